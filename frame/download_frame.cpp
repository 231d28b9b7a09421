#include "frame/download_frame.h"

#include "sheet/spreadsheet.h"
#include "sheet/values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora {

namespace {

// "116.50" -> "116.5", "3.00" -> "3", with the regional separator.
std::string plainDecimal(std::string text, char separator) {
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text.size() > dot) text[dot] = separator;
    return text;
}

// Up to 15 significant digits, as the program shows floating values.
std::string floatText(double value, char separator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    if (text.find('e') != std::string::npos) {
        std::replace(text.begin(), text.end(), '.', separator);
        return text;
    }
    return plainDecimal(text, separator);
}

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string timeText(const db::Time& t) {
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

std::string dateText(const db::Date& d, const sheet::Regional& regional) {
    return sheet::ShortDateText(sheet::Date{d.year, d.month, d.day}, regional);
}

}  // namespace

std::string fieldText(const db::Statement& query, std::size_t column, const sheet::Regional& regional) {
    if (query.isNull(column)) return {};
    switch (query.columnKind(column)) {
    case db::ColumnKind::Decimal:
        return plainDecimal(query.asString(column), regional.decimal);
    case db::ColumnKind::Float:
        return floatText(query.asDouble(column), regional.decimal);
    case db::ColumnKind::Date:
        return dateText(query.asDate(column), regional);
    case db::ColumnKind::Time:
        return timeText(query.asTime(column));
    case db::ColumnKind::Timestamp: {
        db::Timestamp t = query.asTimestamp(column);
        std::string text = dateText(t.date, regional);
        // A midnight time is not shown, as the short date alone shows the day.
        if (t.time != db::Time{}) text += " " + timeText(t.time);
        return text;
    }
    default:
        return query.asString(column);
    }
}

std::string textCell(const std::string& text) { return "'" + text; }

std::string fieldCell(const db::Statement& query, std::size_t column, const sheet::Regional& regional) {
    if (query.isNull(column)) return {};
    switch (query.columnKind(column)) {
    case db::ColumnKind::Integer:
    case db::ColumnKind::Decimal:
    case db::ColumnKind::Float:
    case db::ColumnKind::Date:
    case db::ColumnKind::Timestamp:
        return fieldText(query, column, regional);
    default:
        return textCell(fieldText(query, column, regional));
    }
}

std::vector<std::string> recordTexts(const db::Statement& query) {
    std::vector<std::string> texts;
    texts.reserve(query.columnCount());
    for (std::size_t i = 0; i < query.columnCount(); ++i) texts.push_back(fieldCell(query, i));
    return texts;
}

namespace {

// Hides the progress bar and closes the workbook however the download ends.
struct EndSteps {
    UserPort& port;
    sheet::Spreadsheet& workbook;
    const std::function<void()>& closing;
    bool opened = false;
    ~EndSteps() {
        if (closing) closing();
        if (opened) workbook.QuitSpreadsheet();
        port.hideProgress();
    }
};

}  // namespace

DownloadResult runDownload(Tdm& dm, UserPort& port, const Download& download) {
    if (download.lowersCancelFlag) cancelFlag().lower();
    if (download.choicesFirst && !download.choicesFirst()) return DownloadResult::Stopped;
    auto target = port.chooseSaveFile({"Guardar archivo como...", "Excel|*.xls|Excel XLSX|*.xlsx|Archivos CSV|*.csv", "xlsx", ""});
    if (!target) {
        port.message("Se cancela el proceso por no seleccionar una ruta valida", "", Icon::Information);
        return DownloadResult::NoTarget;
    }

    db::Transaction& transaction = download.transaction ? *download.transaction : dm.fdOtroTrans;
    transaction.restart();
    std::vector<std::string> headers = download.headers;
    if (download.begin) download.begin(transaction, headers);
    if (download.firstRow) {
        if (!download.firstRow(transaction, headers)) return DownloadResult::Stopped;
    } else {
        // A title is a text, even a role or a field named "2024".
        for (std::string& title : headers)
            if (!title.empty()) title = textCell(title);
    }
    db::Statement fdOtroQry(dm.fdConexion, download.query ? download.query() : download.sql);
    if (download.bind) download.bind(fdOtroQry);
    auto texts = [&download](const db::Statement& record) {
        return download.rowTexts ? download.rowTexts(record) : recordTexts(record);
    };
    // The query runs once and is read to its end before the progress starts: its row
    // count is the progress maximum, and counting with a query of its own would run it
    // (and any procedure it selects from) twice. A download's own statements per record
    // run here, in query order.
    sheet::TextTable table(1, headers);
    fdOtroQry.open(transaction);
    while (fdOtroQry.fetch()) table.push_back(texts(fdOtroQry));
    fdOtroQry.close();
    const int records = static_cast<int>(table.size()) - 1;
    if (records == 0 && !download.whenEmpty.empty()) {
        port.message(download.whenEmpty, "Quorva", Icon::Warning);
        return DownloadResult::Stopped;
    }

    sheet::Spreadsheet workbook;
    EndSteps end{port, workbook, download.closing};
    port.setProgressMaximum(records + 1);
    port.showProgress();
    // Progress and the cancel check after each record.
    auto cancelled = [&](int position) {
        port.setProgressPosition(position);
        port.processEvents();
        if (!cancelFlag().raised()) return false;
        cancelFlag().lower();
        transaction.rollback();
        port.message("CANCELADO", "EXPORTACION", Icon::Information);
        return true;
    };
    // The records are all read: a cancel is taken after the record it comes at.
    for (int position = 1; position <= records; ++position)
        if (cancelled(position)) return DownloadResult::Cancelled;

    workbook.NewWorkbook();
    end.opened = true;
    const int written = static_cast<int>(table.size());
    workbook.WriteBlock(written, static_cast<int>(headers.size()), std::move(table));
    workbook.AutoFitColumns();
    workbook.SaveWorkbookAs(*target);
    port.message("Exportado...", "Quorva", Icon::Information);
    return DownloadResult::Saved;
}

}  // namespace velmora
