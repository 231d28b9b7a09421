// Rows of a statement sent together: consecutive inserts, updates or deletes wait and go
// as one EXECUTE BLOCK per block of rows (see Statement::queue).
//
//     db::setCurrentRow(row.number);   // named by RowFailure if the database refuses it
//     insert.set("NOMBRE", name).queue(tr);
//     ...
//     tr.commit();                     // what still waits is sent first
#pragma once

#include "data/connection.h"

namespace velmora::db {

// A queued row the database refused when its batch was sent: what() is the database's
// text, row() the worksheet row it came from (0 when none was set).
class RowFailure : public Error {
public:
    RowFailure(const std::string& text, int row) : Error(text), row_(row) {}
    int row() const { return row_; }

private:
    int row_;
};

// The worksheet row being handled, kept with each row queued from now on (0: none).
void setCurrentRow(int row);
int currentRow();

// Whether inserts are queued and sent in batches: on unless VELMORA_LOTE is "0".
bool batchingEnabled();

}  // namespace velmora::db
