// Thin RAII layer over Firebird's object API: attachments, transactions, prepared
// statements with :NAME parameters, typed reads with nulls, blobs and procedures, queued
// rows sent as EXECUTE BLOCK, and generator blocks. Text is UTF-8 in this program and
// ISO8859_1 on the connection; the layer converts. The one header callers include:
//
//     db::Attachment company;
//     company.connect(settings);
//     db::Transaction tr(company);
//     tr.start();
//     db::Generator ids(company, "ID_CATALOGOS");
//     db::Statement insert(company, "INSERT INTO PAISES (PAIS_ID, NOMBRE) VALUES (:ID, :NOMBRE)");
//     insert.set("ID", ids.next(tr)).set("NOMBRE", "México").queue(tr);
//     tr.commit();
//
// Each concept has its unit: connection (attachment, errors), transaction (lock wait,
// reservations), statement (prepare, parameters, fetch), values (dates and column kinds),
// batch (queued rows), generators (key blocks).
#pragma once

#include "data/batch.h"
#include "data/connection.h"
#include "data/generators.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "data/values.h"
