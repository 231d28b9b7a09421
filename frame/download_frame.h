// The shape shared by every catalog download: choose the target file, run one query and
// read it once, gathering its rows under a header row, write them into a new workbook at
// once, fit the columns and save.
//
//     Download d;
//     d.headers = {"PAIS", "NOMBRE ABREVIADO"};
//     d.sql = "SELECT NOMBRE, NOMBRE_ABREV FROM PAISES ORDER BY NOMBRE";
//     DownloadResult result = runDownload(dm, port, d);  // every column as fieldCell()
//
// A download whose columns come from the database (one per key role) reads them in
// `begin`, inside fdOtroTrans, and sets its header titles there; `rowTexts` may then run
// statements of its own per record in the same transaction.
#pragma once

#include "data/tdm.h"
#include "sheet/regional.h"
#include "frame/user_port.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora {

struct Download {
    std::vector<std::string> headers;
    std::string sql;                                   // run on fdOtroQry in fdOtroTrans
    // The query instead of `sql`, when it is made from what `begin` read.
    std::function<std::string()> query;
    std::function<void(db::Statement&)> bind;          // parameters, when the query has any
    // The cells of the current record as WriteBlock takes them; by default every column
    // as fieldCell(). A text cell is "'" + its text: the kind comes from the column, never
    // from what the value looks like.
    std::function<std::vector<std::string>(const db::Statement&)> rowTexts;
    // Asked before the target file (a price list, a warehouse); false stops the download.
    std::function<bool()> choicesFirst;
    // Once fdOtroTrans is started, before the query runs: the download's own reads and
    // prepared statements in that transaction; it may set the header titles.
    std::function<void(db::Transaction& fdOtroTrans, std::vector<std::string>& headers)> begin;

    // Document exports run the same shape from their own windows, which differ in four ways.
    // The window's own transaction instead of fdOtroTrans.
    db::Transaction* transaction = nullptr;
    // False: a cancel flag raised before the export is not lowered at its start, so it
    // stops the export after the first record.
    bool lowersCancelFlag = true;
    // Row 1 from the database (a document row) instead of the header titles, which then
    // stand for an empty row of the export's width; false stops the export after the
    // hook's own message, before anything is written.
    std::function<bool(db::Transaction& transaction, std::vector<std::string>& firstRow)> firstRow;
    // Shown (warning icon, "Quorva") when the query gives no record; nothing is written.
    std::string whenEmpty;
    // The window's own reset, once the rows have begun, however the export ends.
    std::function<void()> closing;
};

enum class DownloadResult { Saved, NoTarget, Cancelled, Stopped };

// Runs a download. A failure of the query or of the file runs the end steps and is
// thrown on to the caller's general error report.
DownloadResult runDownload(Tdm& dm, UserPort& port, const Download& download);

// A field as text the way the download tables hold it: null as empty text, numbers
// with the regional decimal separator and no trailing zeros, dates as the regional
// short date.
std::string fieldText(const db::Statement& query, std::size_t column,
                      const sheet::Regional& regional = sheet::Regional::current());

// A field as the cell the workbook gets, by the column's type: a text column (CHAR,
// VARCHAR, a text built by the query, a boolean) gives a text cell whatever the value
// looks like ("04010", "1E5", "TRUE" stay texts); numbers and dates as fieldText(),
// which the workbook stores as numbers and dates. Null gives an empty cell.
std::string fieldCell(const db::Statement& query, std::size_t column,
                      const sheet::Regional& regional = sheet::Regional::current());

// "'" + text: the cell that holds `text` as a text (an empty text, an empty cell).
std::string textCell(const std::string& text);

// Every column of the current record as fieldCell().
std::vector<std::string> recordTexts(const db::Statement& query);

}  // namespace velmora
