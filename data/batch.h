// Rows of a statement sent together: consecutive inserts, updates or deletes wait and go
// as one EXECUTE BLOCK per block of rows (see Statement::queue).
//
//     db::setCurrentRow(row.number);   // named by RowFailure if the database refuses it
//     insert.set("NOMBRE", name).queue(tr);
//     ...
//     tr.commit();                     // what still waits is sent first
#pragma once

#include "data/connection.h"

#include <functional>

namespace velmora::db {

// A queued row the database refused when its batch was sent: what() is the database's
// text, row() the worksheet row it came from (0 when none was set).
class RowFailure : public Error {
public:
    RowFailure(const std::string& text, int row, std::size_t mark = kNoMark) : Error(text), row_(row), mark_(mark) {}
    int row() const { return row_; }
    // What setQueueMarks' source said when the refused row was queued.
    std::size_t mark() const { return mark_; }
    static constexpr std::size_t kNoMark = static_cast<std::size_t>(-1);

private:
    int row_;
    std::size_t mark_;
};

// The worksheet row being handled, kept with each row queued from now on (0: none).
void setCurrentRow(int row);
int currentRow();

// A mark kept with each row queued from now on (the length of the load's log, say): a run
// refused later can undo what it did after that row, as if the row had been refused at
// once. No source (the default): RowFailure::kNoMark.
void setQueueMarks(std::function<std::size_t()> source);

// Whether inserts are queued and sent in batches: on unless VELMORA_LOTE is "0".
bool batchingEnabled();

}  // namespace velmora::db
