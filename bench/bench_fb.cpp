// Inserting articles with their principal key: two generator values and two inserts
// per row in one transaction, through the access layer and through the raw object API.
#include "data/fb.h"
#include "data/latin1.h"
#include "data/script.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

// Rows per iteration; each takes two generator values and two inserts, so 200,000 of each per run.
constexpr int kRows = 100000;

// A generator and the two tables, ending with COMMIT so the schema is committed before the
// benchmarks prepare against it.
const char* kSchema = R"SQL(
CREATE GENERATOR ID_CATALOGOS;
CREATE TABLE ARTICULOS (
  ARTICULO_ID INTEGER NOT NULL PRIMARY KEY,
  NOMBRE VARCHAR(200) NOT NULL,
  UNIDAD_VENTA VARCHAR(20),
  ESTATUS CHAR(1) DEFAULT 'A'
);
CREATE TABLE CLAVES_ARTICULOS (
  CLAVE_ARTICULO_ID INTEGER NOT NULL PRIMARY KEY,
  CLAVE_ARTICULO VARCHAR(20) NOT NULL,
  ARTICULO_ID INTEGER NOT NULL,
  ROL_CLAVE_ART_ID INTEGER NOT NULL
);
COMMIT;
)SQL";

const char* kInsertArticle =
    "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE, UNIDAD_VENTA, ESTATUS) VALUES (:ID, :NOMBRE, :UNIDAD, :ESTATUS)";
// ROL_CLAVE_ART_ID is fixed at 17 here and in the raw version.
const char* kInsertKey =
    "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
    "VALUES (:ID, :CLAVE, :ARTICULO, 17)";

// Any file left by an earlier run is removed first, then the database is created and given the
// schema; the creating attachment ends when the function returns.
fs::path freshDatabase(const char* name) {
    fs::path file = fs::temp_directory_path() / name;
    fs::remove(file);
    db::Attachment creator;
    creator.create(file.string());
    db::runScript(creator, kSchema);
    return file;
}

// A non-ASCII name, so the raw version has to convert it to Latin-1.
std::string articleName(int row) { return "Artículo de prueba número " + std::to_string(row); }
std::string keyText(int row) { return "ART-" + std::to_string(row); }

void BM_InsertArticlesThroughLayer(benchmark::State& state) {
    for (auto _ : state) {
        // Creating and connecting to the database are untimed.
        state.PauseTiming();
        fs::path file = freshDatabase("velmora-bench-layer.fdb");
        db::Attachment attachment;
        attachment.connect({file.string(), "SYSDBA", "", "1", "", ""});
        db::Transaction tr(attachment);
        state.ResumeTiming();

        // Timed: transaction start, prepares, all rows and one commit.
        tr.start();
        db::Generator ids(attachment, "ID_CATALOGOS");
        db::Statement article(attachment, kInsertArticle);
        db::Statement key(attachment, kInsertKey);
        for (int row = 0; row < kRows; ++row) {
            // Kept to link the key row to its article.
            std::int64_t articleId = ids.next(tr);
            article.set("ID", articleId).set("NOMBRE", articleName(row)).set("UNIDAD", "Pieza").set("ESTATUS", "A");
            article.execute(tr);
            // The key's own id is a second generator value.
            key.set("ID", ids.next(tr)).set("CLAVE", keyText(row)).set("ARTICULO", articleId);
            key.execute(tr);
        }
        tr.commit();

        // Disconnect and file removal are untimed.
        state.PauseTiming();
        attachment.disconnect();
        fs::remove(file);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same work written directly against the object API, with hand-made messages.
namespace raw {

using namespace Firebird;

// Writes a VARCHAR into a message: a 2-byte length in host byte order, then the bytes; "Pieza"
// gives length 5 followed by its five bytes. The text must already be in the attachment's
// character set.
void putVarchar(unsigned char* at, const std::string& latin1) {
    auto length = static_cast<ISC_USHORT>(latin1.size());
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + 2, latin1.data(), latin1.size());
}

}  // namespace raw

void BM_InsertArticlesRawApi(benchmark::State& state) {
    using namespace Firebird;
    // Obtained once and reused by every iteration.
    IMaster* master = fb_get_master_interface();
    for (auto _ : state) {
        state.PauseTiming();
        fs::path file = freshDatabase("velmora-bench-raw.fdb");
        IStatus* st = master->getStatus();
        // ThrowStatusWrapper turns each failing call into an exception.
        ThrowStatusWrapper status(st);
        IProvider* provider = master->getDispatcher();
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        // ISO8859_1 makes the Latin-1 bytes written for the name match the connection's character
        // set.
        dpb->insertString(&status, isc_dpb_lc_ctype, "ISO8859_1");
        IAttachment* att = provider->attachDatabase(&status, file.c_str(), dpb->getBufferLength(&status),
                                                    dpb->getBuffer(&status));
        state.ResumeTiming();

        // Timing starts with the transaction, as in the layer version.
        ITransaction* tra = att->startTransaction(&status, 0, nullptr);
        // Dialect 3, where GEN_ID returns a BIGINT, read back as ISC_INT64 in nextId.
        IStatement* gen = att->prepare(&status, tra, 0, "SELECT GEN_ID(ID_CATALOGOS, 1) FROM RDB$DATABASE", 3,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        IStatement* article = att->prepare(&status, tra, 0,
                                           "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE, UNIDAD_VENTA, ESTATUS) "
                                           "VALUES (?, ?, ?, ?)",
                                           3, IStatement::PREPARE_PREFETCH_METADATA);
        IStatement* key = att->prepare(&status, tra, 0,
                                       "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, "
                                       "ARTICULO_ID, ROL_CLAVE_ART_ID) VALUES (?, ?, ?, 17)",
                                       3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* genOut = gen->getOutputMetadata(&status);
        IMessageMetadata* articleIn = article->getInputMetadata(&status);
        IMessageMetadata* keyIn = key->getInputMetadata(&status);
        std::vector<unsigned char> genBuf(genOut->getMessageLength(&status));
        // Input buffers start zeroed, so every null indicator stays 0 and no parameter is sent as
        // null.
        std::vector<unsigned char> articleBuf(articleIn->getMessageLength(&status), 0);
        std::vector<unsigned char> keyBuf(keyIn->getMessageLength(&status), 0);
        // Address of field i inside a message buffer, from the metadata offset.
        auto at = [&](IMessageMetadata* meta, std::vector<unsigned char>& buf, unsigned i) {
            return buf.data() + meta->getOffset(&status, i);
        };
        // Each id costs one cursor open, one fetch and one close; the 64-bit value is narrowed to
        // ISC_LONG for the INTEGER keys.
        auto nextId = [&] {
            IResultSet* rs = gen->openCursor(&status, tra, nullptr, nullptr, genOut, 0);
            rs->fetchNext(&status, genBuf.data());
            rs->close(&status);
            ISC_INT64 v;
            std::memcpy(&v, genBuf.data() + genOut->getOffset(&status, 0), sizeof v);
            return static_cast<ISC_LONG>(v);
        };
        const std::string unit = "Pieza", active = "A";
        for (int row = 0; row < kRows; ++row) {
            ISC_LONG articleId = nextId();
            // Four bytes, matching the INTEGER column.
            std::memcpy(at(articleIn, articleBuf, 0), &articleId, sizeof articleId);
            raw::putVarchar(at(articleIn, articleBuf, 1), db::utf8ToLatin1(articleName(row)));
            raw::putVarchar(at(articleIn, articleBuf, 2), unit);
            // ESTATUS is CHAR(1): when described as SQL_TEXT it takes the single byte with no
            // length prefix, otherwise it is written as a VARCHAR.
            if (articleIn->getType(&status, 3) == SQL_TEXT)
                std::memcpy(at(articleIn, articleBuf, 3), active.data(), 1);
            else
                raw::putVarchar(at(articleIn, articleBuf, 3), active);
            article->execute(&status, tra, articleIn, articleBuf.data(), nullptr, nullptr);

            ISC_LONG keyId = nextId();
            std::memcpy(at(keyIn, keyBuf, 0), &keyId, sizeof keyId);
            // Key text is plain ASCII, so it goes in without conversion.
            raw::putVarchar(at(keyIn, keyBuf, 1), keyText(row));
            // The same id as the article's, linking the key row to it.
            std::memcpy(at(keyIn, keyBuf, 2), &articleId, sizeof articleId);
            key->execute(&status, tra, keyIn, keyBuf.data(), nullptr, nullptr);
        }
        tra->commit(&status);

        // Releases are untimed: metadata, statements, detach, then the builder and the status.
        state.PauseTiming();
        genOut->release();
        articleIn->release();
        keyIn->release();
        gen->free(&status);
        article->free(&status);
        key->free(&status);
        att->detach(&status);
        dpb->dispose();
        st->dispose();
        fs::remove(file);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Registered first, so the raw version runs before the layer.
BENCHMARK(BM_InsertArticlesRawApi)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertArticlesThroughLayer)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
