/*
 * Works out which workbook column feeds each template column of a load by comparing captions in a
 * normalized form. parseColumnChoices turns the user's "COLUMNA=Fuente" text into the hand choices
 * that findColumns applies first. findColumns builds a Field per template column from the template
 * header, its synonym lists and its required list. Row-1 captions are then matched against those
 * fields, and the column letters decide unless something lands away from its own letter.
 * captionKey is the one comparison form shared by the choices, the fields and the captions, so a
 * change to it changes every match.
 */
#include "frame/column_match.h"

#include "frame/row_checks.h"
#include "sheet/cells.h"
#include "sheet/error.h"
#include "sheet/spreadsheet.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velmora {

// Appends `more` after the shared list in order, without removing duplicates; the list is taken by
// value so the shared list itself is untouched.
std::vector<std::string> withCaptions(std::vector<std::string> captions, const std::vector<std::string>& more) {
    captions.insert(captions.end(), more.begin(), more.end());
    return captions;
}

namespace {

// The base letter of U+00C0 .. U+00FF, lower case; "" for the signs among them.
const char* foldedLatin1(unsigned char low) {
    // Indexed by the second byte of a two-byte UTF-8 sequence led by 0xC3, which encodes
    // U+00C0..U+00FF; its low six bits give the place, e.g. "é" = C3 A9, A9 & 0x3F = 41, which is
    // row E0..EF, slot 9, giving "e".
    static const char* const table[64] = {
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // C0..CF
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "ss",  // D0..DF
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // E0..EF
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y",   // F0..FF
    };
    return table[low & 0x3F];
}

// The caption without its "[X]" prefix and its notes in brackets ("(*)", "(Clv. Nombre o ID)").
std::string withoutMarks(std::string_view caption) {
    // Leading blanks are skipped so that a " [B]" prefix is still found; an unclosed '[' drops the
    // rest of the caption, and an all-blank caption returns "".
    std::size_t from = caption.find_first_not_of(" \t");
    if (from != std::string_view::npos && caption[from] == '[') {
        const std::size_t close = caption.find(']', from);
        from = close == std::string_view::npos ? caption.size() : close + 1;
    }
    if (from == std::string_view::npos) return "";
    std::string out;
    // Brackets nest, so "(a (b) c)" is dropped whole; a ')' with no open '(' is kept, and '*' is
    // dropped anywhere outside brackets.
    int depth = 0;
    for (std::size_t i = from; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '(') ++depth;
        else if (c == ')' && depth > 0) --depth;
        else if (depth == 0 && c != '*') out += c;
    }
    return out;
}

std::string upperLetters(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Column letters as a person writes them ("b", "AB"); nothing for any other text.
std::optional<std::string> asLetters(const std::string& text) {
    // More than three letters is never taken as a column; ColumnFromLetters then rejects letters
    // out of the sheet's range by throwing SheetError, which here means "not letters".
    if (text.empty() || text.size() > 3) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    const std::string letters = upperLetters(text);
    try {
        sheet::ColumnFromLetters(letters);
    } catch (const sheet::SheetError&) {
        return std::nullopt;
    }
    return letters;
}

struct Field {
    std::string letters;            // its template letters
    std::string name;               // its name in the log lines
    std::vector<std::string> keys;  // every caption that names it, as captionKey
    bool required = false;
};

// Each Field lines up by index with `columns`, which findColumns relies on when it fills
// layout.sources[i].
std::vector<Field> fieldsOf(const LoadTemplate& loadTemplate, const std::vector<std::string>& columns) {
    const std::vector<sheet::HeaderCell> header = templateHeader(loadTemplate);
    std::vector<Field> fields;
    for (const std::string& letters : columns) {
        Field f;
        f.letters = letters;
        const uint32_t at = sheet::ColumnFromLetters(letters);
        // A letter past the template header gives an empty caption, so the field is named by its
        // letters and has keys only from synonyms.
        const std::string caption = at < header.size() ? header[at].caption : "";
        f.name = columnName(caption);
        if (f.name.empty()) f.name = letters;
        // Empty keys are skipped, so a caption of only marks or blanks never matches anything, and
        // duplicates are kept out.
        auto addKey = [&f](const std::string& text) {
            const std::string key = captionKey(text);
            if (!key.empty() && std::find(f.keys.begin(), f.keys.end(), key) == f.keys.end()) f.keys.push_back(key);
        };
        addKey(caption);
        for (const CaptionSynonyms& s : loadTemplate.synonyms)
            if (s.column == letters)
                for (const std::string& synonym : s.captions) addKey(synonym);
        const auto& req = loadTemplate.required;
        // The template's key column counts as required even when it is absent from the required
        // list.
        f.required = std::find(req.begin(), req.end(), letters) != req.end() || loadTemplate.key == letters;
        fields.push_back(std::move(f));
    }
    return fields;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

std::vector<ColumnChoice> parseColumnChoices(const std::string& text) {
    std::vector<ColumnChoice> choices;
    std::size_t from = 0;
    // Using <= lets the loop take the text after the last comma; a trailing comma or a blank item
    // yields an empty item, which is skipped.
    while (from <= text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(from, comma - from);
        from = comma + 1;
        if (trimmed(item).empty()) continue;
        const std::size_t equals = item.find('=');
        const std::string column = equals == std::string::npos ? "" : trimmed(item.substr(0, equals));
        const std::string source = equals == std::string::npos ? "" : trimmed(item.substr(equals + 1));
        // Both sides must be non-blank here, so this text cannot express the blank source
        // ColumnChoice allows.
        if (column.empty() || source.empty())
            throw std::invalid_argument("Cada columna se elige como COLUMNA=Encabezado o COLUMNA=Letra: " + trimmed(item));
        // Duplicates are compared by captionKey, so "Artículo" and "ARTICULO" count as the same
        // column twice.
        for (const ColumnChoice& c : choices)
            if (captionKey(c.column) == captionKey(column))
                throw std::invalid_argument("La columna " + column + " se elige dos veces");
        choices.push_back({column, source});
    }
    if (choices.empty()) throw std::invalid_argument("No se eligió ninguna columna: COLUMNA=Encabezado o COLUMNA=Letra");
    return choices;
}

// "[B] Artículo (*)": withoutMarks leaves " Artículo ", the blanks are dropped, "í" (C3 AD) folds
// to "i" and the ASCII letters are lowered, giving "articulo".
std::string captionKey(std::string_view caption) {
    const std::string text = withoutMarks(caption);
    std::string key;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC3 && i + 1 < text.size()) {
            key += foldedLatin1(static_cast<unsigned char>(text[++i]));
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            ++i;  // a no-break space is a blank
        } else if (c <= ' ' || c == '_' || c == '.' || c == '-') {
            continue;
        } else {
            // Other UTF-8 bytes are kept unchanged, so accents outside U+00C0..U+00FF still
            // distinguish captions.
            key += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
        }
    }
    return key;
}

std::string columnName(std::string_view caption) {
    std::string name;
    for (char c : withoutMarks(caption)) {
        const bool blank = c == ' ' || c == '\t';
        // Runs of spaces and tabs become one space and leading blanks are dropped; the trailing
        // blank is trimmed below.
        if (blank && (name.empty() || name.back() == ' ')) continue;
        name += blank ? ' ' : c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::vector<std::string> headerCaptions(const sheet::Spreadsheet& book) {
    std::vector<std::string> captions;
    // Only the used columns are read, so the vector index is the zero-based column and matches
    // letterOf in findColumns.
    const int columns = book.UsedColumnCount();
    for (int c = 0; c < columns; ++c)
        captions.push_back(trimmed(book.CellText(sheet::ColumnLetters(static_cast<uint32_t>(c)), 1)));
    return captions;
}

ColumnLayout findColumns(const LoadTemplate& loadTemplate, const std::vector<std::string>& columns,
                         const std::vector<std::string>& captions, const std::vector<ColumnChoice>& choices) {
    ColumnLayout layout;
    layout.sources = columns;
    // With no header and no choices every column is read at its template letter, with no lines.
    if (captions.empty() && choices.empty()) return layout;

    const auto& download = loadTemplate.downloadHeader;
    // A row 1 that starts with our download's own header, compared by key, is the template layout;
    // extra captions after it do not change that.
    if (choices.empty() && !download.empty() && captions.size() >= download.size() &&
        std::equal(download.begin(), download.end(), captions.begin(),
                   [](const std::string& a, const std::string& b) { return captionKey(a) == captionKey(b); }))
        return layout;

    const std::vector<Field> fields = fieldsOf(loadTemplate, columns);
    std::vector<std::vector<std::string>> found(fields.size());  // every workbook column that names a field
    std::vector<bool> chosen(fields.size(), false);
    std::vector<bool> usedCaption(captions.size(), false);
    auto letterOf = [](std::size_t c) { return sheet::ColumnLetters(static_cast<uint32_t>(c)); };

    for (const ColumnChoice& choice : choices) {
        const std::string key = captionKey(choice.column);
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) {
            return captionKey(f.name) == key || std::find(f.keys.begin(), f.keys.end(), key) != f.keys.end();
        });
        // Any unknown choice ends matching at once with a failure; the partly filled layout is
        // returned as it stands.
        if (key.empty() || field == fields.end()) {
            layout.failure = "La carga no tiene la columna " + choice.column;
            return layout;
        }
        const auto i = static_cast<std::size_t>(field - fields.begin());
        chosen[i] = true;
        // A blank source marks the field as chosen, so captions cannot claim it, and it later gets
        // source "".
        if (trimmed(choice.source).empty()) continue;  // chosen to be read from no column
        const std::string sourceKey = captionKey(choice.source);
        std::vector<std::size_t> at;
        // A caption match wins over letters: with CLAVE=B and a caption "b" in column D, CLAVE is
        // read from D.
        for (std::size_t c = 0; c < captions.size(); ++c)
            if (!sourceKey.empty() && captionKey(captions[c]) == sourceKey) at.push_back(c);
        if (at.size() > 1) {
            std::vector<std::string> letters;
            for (std::size_t c : at) letters.push_back(letterOf(c));
            layout.failure = "El encabezado " + choice.source + " aparece más de una vez: " + joined(letters, ", ");
            return layout;
        }
        if (at.size() == 1) {
            usedCaption[at[0]] = true;
            found[i] = {letterOf(at[0])};
        } else if (auto letters = asLetters(choice.source)) {
            const uint32_t c = sheet::ColumnFromLetters(*letters);
            // A letter choice beyond the header still counts; it only marks a caption as used when
            // one exists there.
            if (c < usedCaption.size()) usedCaption[c] = true;
            found[i] = {*letters};
        } else {
            layout.failure = "No hay una columna " + choice.source + " en el libro";
            return layout;
        }
    }

    std::vector<std::size_t> unused;
    // One caption may be given to several unchosen fields that share its key; captions with an
    // empty key are neither matched nor reported unused.
    for (std::size_t c = 0; c < captions.size(); ++c) {
        if (usedCaption[c]) continue;
        const std::string key = captionKey(captions[c]);
        if (key.empty()) continue;
        bool matched = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (chosen[i] || std::find(fields[i].keys.begin(), fields[i].keys.end(), key) == fields[i].keys.end())
                continue;
            found[i].push_back(letterOf(c));
            matched = true;
        }
        if (!matched) unused.push_back(c);
    }

    // A column found at its own letter and elsewhere too stays at its letter: the template's
    // place decides, and the other caption is unused.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (found[i].size() < 2) continue;
        const auto own = std::find(found[i].begin(), found[i].end(), fields[i].letters);
        if (own == found[i].end()) continue;
        for (const std::string& other : found[i])
            if (other != fields[i].letters) unused.push_back(sheet::ColumnFromLetters(other));
        found[i] = {fields[i].letters};
    }
    // Captions set aside by the own-letter rule are added after the scan, so sorting keeps the
    // unused lines in column order.
    std::sort(unused.begin(), unused.end());
    bool outOfPlace = false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!found[i].empty() && found[i].front() != fields[i].letters) outOfPlace = true;
    layout.byCaption = !choices.empty() || outOfPlace;
    // A header that places nothing of the load away from its letter is the template's own
    // layout, or no header of this load at all: the letters decide and the run logs what it
    // always logged.
    if (!layout.byCaption) return layout;

    // From here the captions decide, so a field found in two columns is an error rather than a
    // guess.
    std::vector<std::string> matched, missing;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (found[i].size() > 1) {
            layout.failure = "La columna " + fields[i].name + " aparece más de una vez: " + joined(found[i], ", ") +
                             "; elija una a mano";
            return layout;
        }
        // Without captions, a column not chosen stays at its letter.
        if (found[i].empty() && captions.empty() && !chosen[i]) found[i] = {fields[i].letters};
        // A field found nowhere reads from no column; only required ones make the run fail, and
        // optional ones stay out of the COLUMNAS line.
        layout.sources[i] = found[i].empty() ? "" : found[i].front();
        if (!found[i].empty()) matched.push_back(fields[i].name + "=" + found[i].front());
        else if (fields[i].required) missing.push_back(fields[i].name);
    }
    layout.lines.push_back("COLUMNAS: " + joined(matched, ", "));
    for (std::size_t c : unused) layout.lines.push_back("COLUMNA SIN USAR: " + captions[c] + " (" + letterOf(c) + ")");
    // The failure is set after the lines, so the caller still has the matched and unused columns
    // to log.
    if (!missing.empty())
        layout.failure = (missing.size() == 1 ? "Falta la columna " : "Faltan las columnas ") + joined(missing, ", ");
    return layout;
}

}  // namespace velmora
