/*
 * Splits a SQL script into statements and runs them. splitScript reads the text once and skips
 * quoted text and comments, so a terminator inside them is not seen. It cuts a piece at each
 * terminator, and a "SET TERM" piece changes the terminator for the rest of the script. runScript
 * passes those pieces to executeImmediate inside one Transaction and replaces each COMMIT
 * statement with a restart of that transaction.
 */
#include "data/script.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace velmora::db {
namespace {

std::string_view trim(std::string_view text) {
    // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values,
    // which it does not accept.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// True when the piece holds nothing but blanks and comments.
bool onlyComments(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text.substr(i, 2) == "--") {
            std::size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text.substr(i, 2) == "/*") {
            std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            return false;
        }
    }
    // The scan reaches the end only when nothing but blanks and comments was met, so an empty
    // piece also counts as comments only.
    return true;
}

// Drops comments that stand before the statement so that SET TERM and COMMIT are seen.
std::string_view skipLeadingComments(std::string_view text) {
    for (;;) {
        text = trim(text);
        if (text.substr(0, 2) == "--") {
            std::size_t end = text.find('\n');
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        } else if (text.substr(0, 2) == "/*") {
            std::size_t end = text.find("*/");
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
        } else {
            return text;
        }
    }
}

bool isCommit(std::string_view statement) {
    // Matches "COMMIT" or "COMMIT WORK" standing alone, in any case; "COMMIT RETAINING" does not
    // match and runs as an ordinary statement.
    static const std::regex pattern(R"(^\s*COMMIT(\s+WORK)?\s*$)", std::regex::icase);
    return std::regex_match(statement.begin(), statement.end(), pattern);
}

}  // namespace

std::vector<std::string> splitScript(std::string_view script) {
    static const std::regex setTerm(R"(^SET\s+TERM\s+(\S+)\s*$)", std::regex::icase);
    std::vector<std::string> statements;
    // Example: "SET TERM ^ ;" is cut at ";" into "SET TERM ^", so later pieces end at "^" until
    // "SET TERM ; ^" sets ";" back.
    std::string terminator = ";";
    std::size_t start = 0, i = 0;
    while (i < script.size()) {
        char c = script[i];
        if (c == '\'' || c == '"') {
            std::size_t end = script.find(c, i + 1);
            // A doubled quote closes and at once reopens the quoted text; an unclosed quote runs
            // to the end of the script.
            i = end == std::string_view::npos ? script.size() : end + 1;
        } else if (script.substr(i, 2) == "--") {
            std::size_t end = script.find('\n', i);
            i = end == std::string_view::npos ? script.size() : end + 1;
        } else if (script.substr(i, 2) == "/*") {
            std::size_t end = script.find("*/", i + 2);
            i = end == std::string_view::npos ? script.size() : end + 2;
        } else if (script.substr(i, terminator.size()) == terminator) {
            // The terminator is not part of the piece, and the piece is trimmed at both ends
            // before it is tested.
            std::string_view piece = skipLeadingComments(script.substr(start, i - start));
            i += terminator.size();
            std::match_results<std::string_view::const_iterator> match;
            if (std::regex_match(piece.begin(), piece.end(), match, setTerm))
                terminator = match[1].str();
            else if (!onlyComments(piece))
                statements.emplace_back(piece);
            start = i;
        } else {
            ++i;
        }
    }
    // Text after the last terminator becomes a final statement, so a script need not end with a
    // terminator.
    std::string_view rest = skipLeadingComments(script.substr(start));
    if (!onlyComments(rest)) statements.emplace_back(rest);
    return statements;
}

void runScript(Attachment& attachment, std::string_view script) {
    Transaction transaction(attachment);
    transaction.start();
    for (const std::string& statement : splitScript(script)) {
        if (isCommit(statement)) {
            // A COMMIT statement is never sent to the engine; the transaction is restarted in its
            // place and the loop goes on.
            transaction.restart();
            continue;
        }
        try {
            executeImmediate(transaction, statement);
        } catch (const Error& e) {
            // Only the first 300 bytes of the failing statement go into the message, after
            // Firebird's own text.
            std::string excerpt = statement.substr(0, 300);
            throw Error(std::string(e.what()) + "\nSentencia: " + excerpt);
        }
    }
    transaction.commit();
}

}  // namespace velmora::db
