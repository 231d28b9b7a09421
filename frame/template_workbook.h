// The template workbook of a loader: its header row built from the template list the
// tab shows, for the user to fill the rows under it.
#pragma once

#include "sheet/writers.h"

#include <string>
#include <vector>

namespace velmora {

// Other captions a user's workbook may give one column of a template: our download's
// caption for it and the usual words for it (frame/column_match.h).
struct CaptionSynonyms {
    std::string column;  // its template letters
    std::vector<std::string> captions;
};

// The template of a load: the lines its tab lists and the columns its rows must fill.
// These lists are the load's own: its rows are tested against `required`
// (requiredIndexes) and its template workbook marks `required` and `key`, whatever the
// "(*)" of the lines says, so that what the template asks for and what the load refuses
// cannot part.
struct LoadTemplate {
    std::vector<std::string> lines;     // as the tab lists them
    std::vector<std::string> required;  // letters of the columns whose empty cell refuses the row
    // The column whose empty cell ends the data; empty for a load that reads every row of
    // the region. It is needed all the same, so the template marks it too.
    std::string key;
    // Beside the list, the other captions its columns go by when row 1 holds captions.
    std::vector<CaptionSynonyms> synonyms = {};
    // The first captions our download of the same catalog writes, when its layout is not the
    // template's: a row 1 that begins with them is that download loaded back, and the letters
    // read it as they always did.
    std::vector<std::string> downloadHeader = {};
};

// RowWork::requiredColumns of a load reading `columns`: the positions of the template's
// required columns among them. A letter the load does not read is a fault of the program
// (std::logic_error).
std::vector<std::size_t> requiredIndexes(const LoadTemplate& loadTemplate, const std::vector<std::string>& columns);

// The columns of a template list. A list whose lines name their columns ("[A] CLAVE(*)")
// places each at its letter, and its indented lines ("     Valores: S, N") become the
// note of the column they follow; section titles ("------- PRECIOS -------") and blank
// lines are left out. A list without letters holds one column per line, in order.
// The required columns and the key are marked.
std::vector<sheet::HeaderCell> templateHeader(const LoadTemplate& loadTemplate);

// Writes the template workbook (.xlsx, .xls or .csv by the target's extension).
void writeTemplateWorkbook(const std::string& path, const LoadTemplate& loadTemplate);

}  // namespace velmora
