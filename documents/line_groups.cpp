#include "documents/line_groups.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace velmora::documents {

namespace {

// Lines waiting at most: about one batch of inserts.
constexpr std::size_t kGroupLines = 256;
// Questions in one EXECUTE BLOCK: its parameters and answers stay far below the engine's limits.
constexpr std::size_t kBlockQuestions = 64;

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

bool startsWith(const std::string& text, const char* word) {
    std::size_t i = text.find_first_not_of(" \t\r\n");
    for (std::size_t k = 0; word[k]; ++k, ++i)
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != word[k]) return false;
    return true;
}

// The single question with each :INPUT renamed for line `line` of a block.
std::string renamed(const std::string& sql, std::size_t line) {
    std::string out;
    for (std::size_t i = 0; i < sql.size();) {
        if (sql[i] == ':' && i + 1 < sql.size() && nameChar(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && nameChar(sql[end])) ++end;
            out += ":Q" + std::to_string(line) + "_" + sql.substr(i + 1, end - i - 1);
            i = end;
        } else {
            out.push_back(sql[i++]);
        }
    }
    return out;
}

std::string answerName(std::size_t line, std::size_t output) {
    return "R" + std::to_string(line) + "_" + std::to_string(output);
}

void bindValue(db::Statement& statement, const std::string& name, const QuestionValue& value) {
    std::visit(
        [&](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
                statement.setNull(name);
            else
                statement.set(name, v);
        },
        value);
}

}  // namespace

ProcedureAnswers::ProcedureAnswers(db::Attachment& connection, Shape shape)
    : connection_(connection), shape_(std::move(shape)), selects_(startsWith(shape_.single, "SELECT")),
      single_(connection, shape_.single) {}

ProcedureAnswers::~ProcedureAnswers() = default;

Answers ProcedureAnswers::one(db::Transaction& transaction, const Question& question) {
    for (std::size_t i = 0; i < shape_.inputs.size(); ++i) bindValue(single_, shape_.inputs[i].name, question[i]);
    Answers answers;
    bool found = true;
    if (selects_)
        found = single_.openFirst(transaction);
    else
        single_.execute(transaction);
    for (const Column& output : shape_.outputs)
        if (output.wanted)
            answers.push_back(found && !single_.isNull(output.name) ? std::optional(single_.asDouble(output.name))
                                                                   : std::nullopt);
    if (selects_) single_.close();
    return answers;
}

// EXECUTE BLOCK (Q0_A INTEGER = :Q0_A, ...) RETURNS (R0_0 NUMERIC(18,6), ...) AS BEGIN
//   EXECUTE PROCEDURE P(:Q0_A, ...) RETURNING_VALUES :R0_0, ...;     or
//   FOR SELECT ... FROM P(:Q0_A) INTO :R0_0, ... DO LEAVE;            (its first row)
//   ... SUSPEND; END
std::string ProcedureAnswers::blockText(std::size_t lines) const {
    std::string inputs, outputs, body;
    for (std::size_t line = 0; line < lines; ++line) {
        for (const Column& input : shape_.inputs) {
            const std::string name = "Q" + std::to_string(line) + "_" + input.name;
            inputs += (inputs.empty() ? "" : ", ") + name + " " + input.type + " = :" + name;
        }
        std::string into;
        for (std::size_t k = 0; k < shape_.outputs.size(); ++k) {
            outputs += (outputs.empty() ? "" : ", ") + answerName(line, k) + " " + shape_.outputs[k].type;
            into += (into.empty() ? ":" : ", :") + answerName(line, k);
        }
        const std::string question = renamed(shape_.single, line);
        body += selects_ ? "FOR " + question + " INTO " + into + " DO LEAVE;\n"
                         : question + " RETURNING_VALUES " + into + ";\n";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (" + outputs + ") AS BEGIN\n" + body + "SUSPEND;\nEND";
}

db::Statement& ProcedureAnswers::block(std::size_t lines) {
    auto& known = blocks_[lines];
    if (!known) known = std::make_unique<db::Statement>(connection_, blockText(lines));
    return *known;
}

std::vector<Answers> ProcedureAnswers::many(db::Transaction& transaction, const std::vector<Question>& questions) {
    std::vector<Answers> answers;
    answers.reserve(questions.size());
    for (std::size_t at = 0; at < questions.size();) {
        // Blocks of a few sizes only, each prepared once; the last question fills a block's
        // free places (asking it again changes nothing), so that one block takes them all.
        const std::size_t count = std::min(kBlockQuestions, questions.size() - at);
        std::size_t lines = 2;
        while (lines < count) lines *= 2;
        db::Statement& statement = block(lines);
        for (std::size_t line = 0; line < lines; ++line)
            for (std::size_t i = 0; i < shape_.inputs.size(); ++i)
                bindValue(statement, "Q" + std::to_string(line) + "_" + shape_.inputs[i].name,
                          questions[at + std::min(line, count - 1)][i]);
        if (!statement.openFirst(transaction)) throw db::Error("EXECUTE BLOCK sin respuesta");
        for (std::size_t line = 0; line < count; ++line) {
            Answers& one = answers.emplace_back();
            for (std::size_t k = 0; k < shape_.outputs.size(); ++k) {
                if (!shape_.outputs[k].wanted) continue;
                const std::string name = answerName(line, k);
                one.push_back(statement.isNull(name) ? std::nullopt : std::optional(statement.asDouble(name)));
            }
        }
        statement.close();
        at += count;
    }
    return answers;
}

LineGroup::LineGroup(LoadLog& log, db::Transaction& transaction, ProcedureAnswers* answers)
    : log_(log), transaction_(transaction), answers_(answers) {}

void LineGroup::row(int number, const std::function<void()>& handle) {
    held_.setRow(number);
    try {
        handle();
    } catch (const db::RowFailure& e) {
        // A row queued outside the group (a header) refused: what waits is dropped with the run.
        dropLines(e.row() > 0 ? e.row() : std::numeric_limits<int>::max());
        throw;
    } catch (...) {
        // Line by line, the rows before this one were stored and logged before it failed.
        settle();
        throw;
    }
}

std::function<void(const Row&, const std::string&)> LineGroup::unstorableRows() {
    return [this](const Row& row, const std::string& reason) {
        held_.setRow(row.number);
        held_.ignored(row.number, reason);
    };
}

void LineGroup::add(int row, std::optional<Question> question, std::function<void(const Answers*)> store) {
    if (question) ++questions_;
    lines_.push_back({row, std::move(question), std::move(store)});
    if (!db::batchingEnabled() || lines_.size() >= kGroupLines) settle();
}

void LineGroup::settle() {
    const int current = db::currentRow();
    try {
        storeLines();
        db::setCurrentRow(current);
        transaction_.attachment().flushQueued();
    } catch (const db::RowFailure& e) {
        dropLines(e.row() > 0 ? e.row() : std::numeric_limits<int>::max());
        throw;
    } catch (...) {
        dropLines(std::numeric_limits<int>::max());
        throw;
    }
    dropLines(std::numeric_limits<int>::max());
}

void LineGroup::dropLines(int beforeRow) {
    lines_.clear();
    questions_ = 0;
    release(beforeRow);
}

void LineGroup::storeLines() {
    std::vector<Answers> answers;
    bool oneByOne = !db::batchingEnabled() || questions_ < 2;
    if (!oneByOne) {
        std::vector<Question> questions;
        for (const Line& line : lines_)
            if (line.question) questions.push_back(*line.question);
        try {
            answers = answers_->many(transaction_, questions);
        } catch (const db::RowFailure&) {
            throw;
        } catch (const db::Error&) {
            // A question the procedure refuses: asked again line by line, the failing one is
            // met in its turn and names its row.
            oneByOne = true;
        }
    }
    // What the database refuses while a line is asked about or stored names that line's row.
    std::size_t next = 0;
    for (const Line& line : lines_) {
        db::setCurrentRow(line.row);
        try {
            if (!line.question) {
                line.store(nullptr);
            } else if (!oneByOne) {
                line.store(&answers[next++]);
            } else {
                const Answers one = answers_->one(transaction_, *line.question);
                line.store(&one);
            }
        } catch (const db::RowFailure&) {
            throw;
        } catch (const db::Error& e) {
            throw db::RowFailure(e.what(), line.row);
        }
    }
}

// The held log lines go to the window's log: all of them, or those of the rows before a
// refused one.
void LineGroup::release(int beforeRow) {
    const auto& lines = held_.lines();
    const auto& rows = held_.lineRows();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (rows[i] < beforeRow) log_.add(lines[i]);
    held_.clear();
}

}  // namespace velmora::documents
