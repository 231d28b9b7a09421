// Loading 100,000 articles (every template column filled: lines repeating, 16 % tax,
// list and minimum prices, reorder data, SAT key) through the article master load, workbook
// reading included, against raw object-API inserts of the same rows in the same run, row by
// row and in EXECUTE BLOCK batches at several block sizes (the load's yardstick); and
// the same load from a CSV file of those rows and with the row-outcome copy, against the
// plain load from .xlsx.
#include "catalogs/articles/article_master.h"
#include "data/script.h"
#include "erp/creator.h"
#include "frame/load_extras.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"
#include "data/latin1.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

// Rows per run; each row fills the template's 34 columns, A to AH.
constexpr int kArticles = 100000;
// Article i gets line i % kLines, and line l belongs to group l % kGroups, so the load should
// create exactly kGroups + kLines new groups and lines.
constexpr int kLines = 50;
constexpr int kGroups = 10;

// Set by BM_ArticlesRawInsert and read by BM_ArticleMasterLoad, which is registered after it;
// while it is 0 the ratio counter is left out.
double rawSeconds = 0;  // the raw insert of this run, for the ratio

using bench::SilentPort;

fs::path folder() { return bench::scratchFolder("velmora-bench-articles"); }

// The reference company with the 16 % value added tax and the peso's key: no articles.
fs::path freshCompany() {
    // Built and seeded once per process; every call after that hands back a copy made by
    // bench::runCopy, so each iteration starts from the same database with no articles.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(file));
        // The raw inserts name this tax as IMPUESTO_ID 100 and this currency as MONEDA_ID 1.
        db::runScript(attachment,
                      "INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, PCTJE_IMPUESTO) "
                      "VALUES (100, 'IVA 16%', 44, 'P', 16);\n"
                      "INSERT INTO CLAVES_CAT_SEC (CLAVE_CAT_SEC_ID, NOMBRE_TABLA, ELEM_ID, CLAVE) "
                      "VALUES (30, 'MONEDAS', 1, 'MXN');\nCOMMIT;\n");
        return file;
    }();
    return bench::runCopy(original, folder());
}

std::string n(int i) { return std::to_string(i); }
std::string keyOf(int i) { return "ART-" + n(i); }
std::string alternateOf(int i) { return "ALT-" + n(i); }
std::string nameOf(int i) { return "Artículo de prueba número " + n(i); }
std::string lineOf(int i) { return "LÍNEA " + n(i % kLines); }
std::string groupOf(int i) { return "GRUPO " + n(i % kGroups); }

// A to AH of one article.
std::vector<std::string> articleCells(int i) {
    // Where both paths carry a value, it is the value the raw inserts bind: units, content 12,
    // weight 0.5, the SAT key, the 16 % tax, price 100, aisle, and level quantities 100, 20 and
    // 10.
    return {keyOf(i), alternateOf(i), nameOf(i), "PIEZA", "CAJA", "12", "N", "S", "N", "0.5", "S", lineOf(i),
            groupOf(i), "50202306", "A", "01/01/2025", "Sin causa", "S", "16", "116", "100", "N", "MXN", "10", "12",
            "1.05", "Pasillo " + n(i % 20), "100", "20", "10", "S", "N", "5", "365"};
}

const std::string& workbook() {
    // Written once per process, with the row count and the 34-column width passed alongside the
    // rows.
    static const std::string path = [] {
        sheet::TextTable rows;
        for (int i = 0; i < kArticles; ++i) rows.push_back(articleCells(i));
        return bench::writeWorkbook(folder() / "articulos.xlsx", kArticles, 34, std::move(rows));
    }();
    return path;
}

// ---- the same rows through the raw object API, with hand-made messages

// The company attached through the client library alone, as SYSDBA in the ERP's character set.
Firebird::IAttachment* attachRaw(Firebird::IMaster* master, Firebird::ThrowStatusWrapper& status, const fs::path& file) {
    using namespace Firebird;
    // The parameter block carries only the user name and the character set, which matches the
    // Latin-1 conversion in Insert::text.
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_lc_ctype, "ISO8859_1");
    IAttachment* attachment = master->getDispatcher()->attachDatabase(&status, file.c_str(),
                                                                      dpb->getBufferLength(&status), dpb->getBuffer(&status));
    // The builder is needed only for the attach call, so it is disposed of right after.
    dpb->dispose();
    return attachment;
}

// The inserts both yardsticks send, row by row and in blocks: the same rows either way.
const char* const kGroupSql =
    "INSERT INTO GRUPOS_LINEAS (GRUPO_LINEA_ID, NOMBRE, APLICAR_FACTOR_VENTA, FACTOR_VENTA, OCULTO) "
    "VALUES (?, ?, 'N', 0, 'N')";
const char* const kLineSql =
    "INSERT INTO LINEAS_ARTICULOS (LINEA_ARTICULO_ID, NOMBRE, APLICAR_FACTOR_VENTA, OCULTO, "
    "FACTOR_VENTA, GRUPO_LINEA_ID) VALUES (?, ?, 'N', 'N', 0, ?)";
// There are 23 parameters, bound by index 0 to 22 in the same order in both insertEverything
// functions.
const char* const kArticleSql =
    "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE, ES_ALMACENABLE, ES_JUEGO, ESTATUS, FECHA_SUSP, "
    "CAUSA_SUSP, LINEA_ARTICULO_ID, UNIDAD_VENTA, UNIDAD_COMPRA, CONTENIDO_UNIDAD_COMPRA, "
    "PESO_UNITARIO, ES_PESO_VARIABLE, SEGUIMIENTO, DIAS_GARANTIA, ES_IMPORTADO, "
    "ES_SIEMPRE_IMPORTADO, PCTJE_ARANCEL, ES_PRECIO_VARIABLE, APLICAR_FACTOR_VENTA, FACTOR_VENTA, "
    "RED_PRECIO_CON_IMPTO, FACTOR_RED_PRECIO_CON_IMPTO) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kKeySql =
    "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID, "
    "CONTENIDO_EMPAQUE) VALUES (?, ?, ?, ?, 1)";
const char* const kTaxSql =
    "INSERT INTO IMPUESTOS_ARTICULOS (IMPUESTO_ART_ID, ARTICULO_ID, IMPUESTO_ID, UNIDADES_IMPUESTO, "
    "TIPO_SELECCION) VALUES (?, ?, ?, 0, 'T')";
const char* const kPriceSql =
    "INSERT INTO PRECIOS_ARTICULOS (PRECIO_ARTICULO_ID, ARTICULO_ID, PRECIO_EMPRESA_ID, PRECIO, "
    "MONEDA_ID, MARGEN, MARKUP) VALUES (?, ?, ?, ?, ?, ?, ?)";
// The warehouse is written into the SQL, so every level row goes to the same ALMACEN_ID.
const char* const kLevelSql =
    "INSERT INTO NIVELES_ARTICULOS (NIVEL_ART_ID, ARTICULO_ID, ALMACEN_ID, LOCALIZACION, "
    "INVENTARIO_MAXIMO, PUNTO_REORDEN, INVENTARIO_MINIMO) VALUES (?, ?, 19, ?, ?, ?, ?)";
// Only the article id and the key are parameters, so unlike the other inserts this row takes no id
// from the generator.
const char* const kSatSql =
    "INSERT INTO DATOS_ADICIONALES (DATOS_ADICIONALES_ID, NOM_TABLA, ELEM_ID, TIPO_REG, CLAVE, DATOS) "
    "VALUES (-1, 'ARTICULOS', ?, '2', ?, NULL)";

namespace raw {

using namespace Firebird;

// A prepared insert plus one input message buffer. The setters write into that buffer at the
// offsets the metadata gives and clear the null flag, and execute sends it. Values stay in the
// buffer between executes, so a parameter that is not set again resends its previous value.
class Insert {
public:
    Insert(ThrowStatusWrapper& status, IAttachment* att, ITransaction* tra, const char* sql) : status_(status) {
        // The statement is prepared in SQL dialect 3, and prefetching its metadata lets
        // getInputMetadata answer right away.
        statement_ = att->prepare(&status, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        meta_ = statement_->getInputMetadata(&status);
        // The buffer starts zeroed, so every null flag is 0 (not null) until null() is called.
        buffer_.assign(meta_->getMessageLength(&status), 0);
    }
    // Every owner destroys its Insert objects before the transaction commits and the attachment
    // detaches, so the statement is freed while the connection is still open.
    ~Insert() {
        meta_->release();
        statement_->free(&status_);
    }
    // Goes through scaled(), so an integer column with scale 0 gets llround(v · 1); ids this small
    // convert exactly through double.
    Insert& integer(unsigned i, std::int64_t v) {
        return scaled(i, static_cast<double>(v));
    }
    // DOUBLE columns take v as it is. SQL_LONG stores v · 10^(−scale) rounded into 32 bits, and
    // any other type is written as a 64-bit integer the same way. For example, at scale −2 the
    // value 100 / 1.16 = 86.2069… becomes 8621, which reads back as 86.21.
    Insert& scaled(unsigned i, double v) {
        unsigned char* at = field(i);
        switch (meta_->getType(&status_, i)) {
        case SQL_DOUBLE: std::memcpy(at, &v, sizeof v); break;
        case SQL_LONG: {
            auto x = static_cast<ISC_LONG>(std::llround(v * std::pow(10.0, -meta_->getScale(&status_, i))));
            std::memcpy(at, &x, sizeof x);
            break;
        }
        default: {
            auto x = static_cast<ISC_INT64>(std::llround(v * std::pow(10.0, -meta_->getScale(&status_, i))));
            std::memcpy(at, &x, sizeof x);
        }
        }
        return *this;
    }
    // The text is converted to Latin-1 because the attachment uses ISO8859_1, so "Artículo" takes
    // one byte per letter. CHAR fields are filled with blanks to their declared length and then
    // overwritten, while VARCHAR fields get a 2-byte length followed by the bytes.
    Insert& text(unsigned i, const std::string& utf8) {
        const std::string bytes = db::utf8ToLatin1(utf8);
        unsigned char* at = field(i);
        if (meta_->getType(&status_, i) == SQL_TEXT) {
            std::memset(at, ' ', meta_->getLength(&status_, i));
            std::memcpy(at, bytes.data(), bytes.size());
        } else {
            auto length = static_cast<ISC_USHORT>(bytes.size());
            std::memcpy(at, &length, sizeof length);
            std::memcpy(at + 2, bytes.data(), bytes.size());
        }
        return *this;
    }
    // The flag stays at −1 until the next setter for that index calls field(), which resets it to
    // 0.
    Insert& null(unsigned i) {
        short flag = -1;
        std::memcpy(buffer_.data() + meta_->getNullOffset(&status_, i), &flag, sizeof flag);
        return *this;
    }
    void execute(ITransaction* tra) { statement_->execute(&status_, tra, meta_, buffer_.data(), nullptr, nullptr); }
    IMessageMetadata* metadata() const { return meta_; }
    const std::vector<unsigned char>& buffer() const { return buffer_; }

private:
    // Every setter passes through here, so writing a value always marks the parameter as not null.
    unsigned char* field(unsigned i) {
        short flag = 0;
        std::memcpy(buffer_.data() + meta_->getNullOffset(&status_, i), &flag, sizeof flag);
        return buffer_.data() + meta_->getOffset(&status_, i);
    }
    ThrowStatusWrapper& status_;
    IStatement* statement_;
    IMessageMetadata* meta_;
    std::vector<unsigned char> buffer_;
};

// This is the row-by-row yardstick: one transaction, one execute per row, and one generator round
// trip per id.
void insertEverything(const fs::path& file) {
    IMaster* master = fb_get_master_interface();
    IStatus* st = master->getStatus();
    ThrowStatusWrapper status(st);
    IAttachment* att = attachRaw(master, status, file);
    ITransaction* tra = att->startTransaction(&status, 0, nullptr);
    {
        // GEN_ID with step 1 means each id is a separate SELECT. Each article takes seven ids,
        // because the SAT row takes none.
        IStatement* gen = att->prepare(&status, tra, 0, "SELECT GEN_ID(ID_CATALOGOS, 1) FROM RDB$DATABASE", 3,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* genOut = gen->getOutputMetadata(&status);
        std::vector<unsigned char> genBuf(genOut->getMessageLength(&status));
        // The lambda reads the single BIGINT at column 0's offset in the output message.
        auto nextId = [&] {
            IResultSet* rs = gen->openCursor(&status, tra, nullptr, nullptr, genOut, 0);
            rs->fetchNext(&status, genBuf.data());
            rs->close(&status);
            ISC_INT64 v;
            std::memcpy(&v, genBuf.data() + genOut->getOffset(&status, 0), sizeof v);
            return v;
        };
        Insert group(status, att, tra, kGroupSql);
        Insert line(status, att, tra, kLineSql);
        Insert article(status, att, tra, kArticleSql);
        Insert key(status, att, tra, kKeySql);
        Insert tax(status, att, tra, kTaxSql);
        Insert price(status, att, tra, kPriceSql);
        Insert level(status, att, tra, kLevelSql);
        Insert sat(status, att, tra, kSatSql);

        // Groups go in before lines and lines before articles, because each later insert binds ids
        // returned by the earlier ones.
        std::vector<std::int64_t> groups, lines;
        for (int g = 0; g < kGroups; ++g) {
            groups.push_back(nextId());
            group.integer(0, groups.back()).text(1, groupOf(g)).execute(tra);
        }
        for (int l = 0; l < kLines; ++l) {
            lines.push_back(nextId());
            line.integer(0, lines.back()).text(1, lineOf(l)).integer(2, groups[l % kGroups]).execute(tra);
        }
        // Each article sends eight inserts: the article, two keys, the tax, two prices, the level
        // and the SAT row. That makes 800,000 inserts for 100,000 articles, plus the 60 groups and
        // lines.
        for (int i = 0; i < kArticles; ++i) {
            const std::int64_t id = nextId();
            article.integer(0, id).text(1, nameOf(i)).text(2, "S").text(3, "N").text(4, "A").null(5).null(6)
                .integer(7, lines[i % kLines]).text(8, "PIEZA").text(9, "CAJA").scaled(10, 12).scaled(11, 0.5)
                .text(12, "N").text(13, "S").integer(14, 365).text(15, "S").text(16, "N").scaled(17, 5)
                .text(18, "N").text(19, "S").scaled(20, 1.05).text(21, "S").scaled(22, 0.01);
            article.execute(tra);
            // The key and the alternate key go in as two rows that differ only in their text and
            // in the role id.
            key.integer(0, nextId()).text(1, keyOf(i)).integer(2, id).integer(3, 17).execute(tra);
            key.integer(0, nextId()).text(1, alternateOf(i)).integer(2, id).integer(3, 18).execute(tra);
            tax.integer(0, nextId()).integer(1, id).integer(2, 100).execute(tra);
            price.integer(0, nextId()).integer(1, id).integer(2, 42).scaled(3, 100).integer(4, 1).scaled(5, 10)
                .scaled(6, 12).execute(tra);
            // 100 / 1.16 is the price of 100 with the 16 % tax taken out; it is stored with
            // whatever scale column 3 declares.
            price.integer(0, nextId()).integer(1, id).integer(2, 43).scaled(3, 100 / 1.16).integer(4, 1).scaled(5, 0)
                .scaled(6, 0).execute(tra);
            level.integer(0, nextId()).integer(1, id).text(2, "Pasillo " + n(i % 20)).scaled(3, 100).scaled(4, 20)
                .scaled(5, 10).execute(tra);
            // ELEM_ID is the article's own id.
            sat.integer(0, id).text(1, "50202306").execute(tra);
        }
        genOut->release();
        gen->free(&status);
    }
    // The inner scope has already destroyed the Insert objects and freed the generator statement,
    // so all of them are released before commit and detach.
    tra->commit(&status);
    att->detach(&status);
    st->dispose();
}

}  // namespace raw

// ---- the same rows sent as EXECUTE BLOCK statements of up to `blockRows` rows each, the
// shape the loads queue their inserts in, with hand-made messages and ids taken from the
// generator a thousand at a time

namespace batched {

using namespace Firebird;

// One insert's rows, queued as single-row messages and sent in blocks: the largest power
// of two that fits what is waiting, within `limit` rows and a 64 KB message.
class BlockInsert {
public:
    // Derives from the single-row metadata the type declaration of each parameter for the EXECUTE
    // BLOCK header. It also estimates the bytes of one row: each parameter's length plus 2 for a
    // VARCHAR length and 2 for the null flag, rounded up to 8. For example, a 200-byte VARCHAR
    // counts as 208 bytes and an 8-byte integer as 16.
    BlockInsert(ThrowStatusWrapper& status, IAttachment* att, ITransaction* tra, const char* sql, unsigned limit)
        : status_(status), att_(att), row_(status, att, tra, sql), sql_(sql) {
        IMessageMetadata* meta = row_.metadata();
        count_ = meta->getCount(&status);
        std::size_t rowBytes = 0;
        for (unsigned i = 0; i < count_; ++i) {
            const unsigned type = meta->getType(&status, i), length = meta->getLength(&status, i);
            const int scale = meta->getScale(&status, i);
            std::string declaration;
            switch (type) {
            case SQL_TEXT: declaration = "CHAR(" + std::to_string(length) + ") CHARACTER SET ISO8859_1"; break;
            case SQL_VARYING: declaration = "VARCHAR(" + std::to_string(length) + ") CHARACTER SET ISO8859_1"; break;
            // NUMERIC precision follows the storage width (4, 9 or 18 digits), and the metadata's
            // negative scale is negated for the declaration.
            case SQL_SHORT: declaration = scale ? "NUMERIC(4, " + std::to_string(-scale) + ")" : "SMALLINT"; break;
            case SQL_LONG: declaration = scale ? "NUMERIC(9, " + std::to_string(-scale) + ")" : "INTEGER"; break;
            case SQL_INT64: declaration = scale ? "NUMERIC(18, " + std::to_string(-scale) + ")" : "BIGINT"; break;
            case SQL_DOUBLE: declaration = "DOUBLE PRECISION"; break;
            case SQL_TYPE_DATE: declaration = "DATE"; break;
            // Any type not listed above is declared as TIMESTAMP.
            default: declaration = "TIMESTAMP"; break;
            }
            declarations_.push_back(declaration);
            rowBytes += (length + 2 + 2 + 7) / 8 * 8;
        }
        // Caps the rows per block so that a block's message stays under about 60,000 bytes, while
        // still allowing at least one row. For example, at 400 bytes per row a requested 256
        // becomes 150.
        limit_ = std::max<std::size_t>(1, std::min<std::size_t>(limit, 60000 / rowBytes));
    }
    // Only the block statements are freed here; row_ frees its own single-row statement in its
    // destructor.
    ~BlockInsert() {
        for (auto& [rows, block] : blocks_) {
            block.meta->release();
            block.statement->free(&status_);
        }
    }
    // Bind through this Insert, then call queue(), which copies its buffer.
    raw::Insert& row() { return row_; }
    // Keeps the row bound in row() for the next send.
    void queue() { queued_.push_back(row_.buffer()); }
    // Splits the queue into blocks, each the largest power of two that fits both limit_ and the
    // rows still waiting. For example, 300 rows with limit_ 128 go as 128, 128, 32, 8 and 4. Using
    // only powers of two keeps the number of distinct prepared blocks down to about log2(limit_) +
    // 1.
    void send(ITransaction* tra) {
        std::size_t at = 0;
        while (at < queued_.size()) {
            std::size_t size = 1;
            while (size * 2 <= std::min(limit_, queued_.size() - at)) size *= 2;
            Block& block = blockOf(tra, size);
            IMessageMetadata* single = row_.metadata();
            // Row r's parameter i goes to slot r · count_ + i of the block message. Each copy
            // takes the null flag and the full declared length of the field, plus the 2 length
            // bytes for a VARCHAR.
            for (std::size_t r = 0; r < size; ++r)
                for (unsigned i = 0; i < count_; ++i) {
                    const unsigned target = static_cast<unsigned>(r) * count_ + i;
                    const unsigned char* from = queued_[at + r].data();
                    unsigned char* to = block.buffer.data();
                    std::memcpy(to + block.meta->getNullOffset(&status_, target), from + single->getNullOffset(&status_, i),
                                sizeof(short));
                    std::memcpy(to + block.meta->getOffset(&status_, target), from + single->getOffset(&status_, i),
                                single->getLength(&status_, i) + (single->getType(&status_, i) == SQL_VARYING ? 2 : 0));
                }
            block.statement->execute(&status_, tra, block.meta, block.buffer.data(), nullptr, nullptr);
            at += size;
        }
        // Cleared only after every block has been executed, because each block copies straight
        // from the queued buffers.
        queued_.clear();
    }

private:
    struct Block {
        IStatement* statement;
        IMessageMetadata* meta;
        std::vector<unsigned char> buffer;
    };
    // Each block size is built and prepared once, then cached. For two rows of kGroupSql the
    // header declares R0_0, R0_1, R1_0 and R1_1, and the body repeats the insert with each '?'
    // replaced in turn by :R0_0, :R0_1, then :R1_0, :R1_1.
    Block& blockOf(ITransaction* tra, std::size_t rows) {
        auto found = blocks_.find(rows);
        if (found != blocks_.end()) return found->second;
        std::string text = "EXECUTE BLOCK (";
        for (std::size_t r = 0; r < rows; ++r)
            for (unsigned i = 0; i < count_; ++i)
                text += (r || i ? ", R" : "R") + std::to_string(r) + "_" + std::to_string(i) + " " + declarations_[i] + " = ?";
        text += ") AS BEGIN\n";
        for (std::size_t r = 0; r < rows; ++r) {
            std::string statement;
            unsigned parameter = 0;
            for (const char* c = sql_; *c; ++c)
                statement += *c == '?' ? ":R" + std::to_string(r) + "_" + std::to_string(parameter++) : std::string(1, *c);
            text += statement + ";\n";
        }
        text += "END";
        Block block;
        // Prepared in dialect 3 without the prefetch flag, so the input metadata is asked for
        // separately on the next line.
        block.statement = att_->prepare(&status_, tra, static_cast<unsigned>(text.size()), text.c_str(), 3, 0);
        block.meta = block.statement->getInputMetadata(&status_);
        block.buffer.assign(block.meta->getMessageLength(&status_), 0);
        // References returned from a std::map stay valid when later block sizes are added to it.
        return blocks_.emplace(rows, std::move(block)).first->second;
    }

    ThrowStatusWrapper& status_;
    IAttachment* att_;
    raw::Insert row_;
    const char* sql_;
    // Parameters per row: the stride of the slots in a block message.
    unsigned count_ = 0;
    std::vector<std::string> declarations_;
    std::size_t limit_ = 1;
    std::vector<std::vector<unsigned char>> queued_;
    // Keyed by rows per block; send() only ever asks for powers of two.
    std::map<std::size_t, Block> blocks_;
};

// Uses the same rows and ids as raw::insertEverything, but takes ids from the generator 1000 at a
// time, queues each table's rows, and sends them in blocks of up to blockRows rows.
void insertEverything(const fs::path& file, unsigned blockRows) {
    IMaster* master = fb_get_master_interface();
    IStatus* st = master->getStatus();
    ThrowStatusWrapper status(st);
    IAttachment* att = attachRaw(master, status, file);
    ITransaction* tra = att->startTransaction(&status, 0, nullptr);
    {
        IStatement* gen = att->prepare(&status, tra, 0, "SELECT GEN_ID(ID_CATALOGOS, 1000) FROM RDB$DATABASE", 3,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* genOut = gen->getOutputMetadata(&status);
        std::vector<unsigned char> genBuf(genOut->getMessageLength(&status));
        ISC_INT64 next = 0, last = 0;  // the ids reserved and not yet used: (next, last]
        auto nextId = [&] {
            // Once the reserved range is used up, GEN_ID(…, 1000) moves the generator on by 1000.
            // For example, a generator at 5000 returns 6000, next becomes 5000, and ids 5001 to
            // 6000 are handed out.
            if (next == last) {
                IResultSet* rs = gen->openCursor(&status, tra, nullptr, nullptr, genOut, 0);
                rs->fetchNext(&status, genBuf.data());
                rs->close(&status);
                std::memcpy(&last, genBuf.data() + genOut->getOffset(&status, 0), sizeof last);
                next = last - 1000;
            }
            return ++next;
        };
        // The BlockInsert is returned as a prvalue, so C++17 builds each one in place and no copy
        // of its prepared statement is made.
        auto insert = [&](const char* sql) { return BlockInsert(status, att, tra, sql, blockRows); };
        BlockInsert group = insert(kGroupSql);
        BlockInsert line = insert(kLineSql);
        BlockInsert article = insert(kArticleSql);
        BlockInsert key = insert(kKeySql);
        BlockInsert tax = insert(kTaxSql);
        BlockInsert price = insert(kPriceSql);
        BlockInsert level = insert(kLevelSql);
        BlockInsert sat = insert(kSatSql);
        // Groups and lines are left out of this list because each is sent once, in full, before
        // the article loop starts.
        BlockInsert* const tables[] = {&article, &key, &tax, &price, &level, &sat};

        std::vector<std::int64_t> groups, lines;
        for (int g = 0; g < kGroups; ++g) {
            groups.push_back(nextId());
            group.row().integer(0, groups.back()).text(1, groupOf(g));
            group.queue();
        }
        group.send(tra);
        for (int l = 0; l < kLines; ++l) {
            lines.push_back(nextId());
            line.row().integer(0, lines.back()).text(1, lineOf(l)).integer(2, groups[l % kGroups]);
            line.queue();
        }
        line.send(tra);
        // The tables are flushed every blockRows articles and after the last one. With blockRows
        // 128 that is 781 full flushes (99,968 articles) and a final one of 32. When the byte cap
        // leaves the limit at 128, a full flush sends the 256 key rows as two blocks of 128.
        for (int i = 0; i < kArticles; ++i) {
            const std::int64_t id = nextId();
            article.row().integer(0, id).text(1, nameOf(i)).text(2, "S").text(3, "N").text(4, "A").null(5).null(6)
                .integer(7, lines[i % kLines]).text(8, "PIEZA").text(9, "CAJA").scaled(10, 12).scaled(11, 0.5)
                .text(12, "N").text(13, "S").integer(14, 365).text(15, "S").text(16, "N").scaled(17, 5)
                .text(18, "N").text(19, "S").scaled(20, 1.05).text(21, "S").scaled(22, 0.01);
            article.queue();
            key.row().integer(0, nextId()).text(1, keyOf(i)).integer(2, id).integer(3, 17);
            key.queue();
            key.row().integer(0, nextId()).text(1, alternateOf(i)).integer(2, id).integer(3, 18);
            key.queue();
            tax.row().integer(0, nextId()).integer(1, id).integer(2, 100);
            tax.queue();
            price.row().integer(0, nextId()).integer(1, id).integer(2, 42).scaled(3, 100).integer(4, 1).scaled(5, 10)
                .scaled(6, 12);
            price.queue();
            price.row().integer(0, nextId()).integer(1, id).integer(2, 43).scaled(3, 100 / 1.16).integer(4, 1)
                .scaled(5, 0).scaled(6, 0);
            price.queue();
            level.row().integer(0, nextId()).integer(1, id).text(2, "Pasillo " + n(i % 20)).scaled(3, 100)
                .scaled(4, 20).scaled(5, 10);
            level.queue();
            sat.row().integer(0, id).text(1, "50202306");
            sat.queue();
            // The articles first: the other rows name them.
            if ((i + 1) % blockRows == 0 || i + 1 == kArticles)
                for (BlockInsert* table : tables) table->send(tra);
        }
        genOut->release();
        gen->free(&status);
    }
    tra->commit(&status);
    att->detach(&status);
    st->dispose();
}

}  // namespace batched

// The fresh company is made while the timer is paused. Only the inserts are timed, and this run's
// own clock also gives rawSeconds for the load's ratio.
void BM_ArticlesRawInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fs::path file = freshCompany();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        raw::insertEverything(file);
        rawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kArticles);
}

// The yardstick of the load: the same rows in blocks of up to state.range(0) rows (fewer
// where a block's message would pass 64 KB); the fastest block size is the one to hold
// the load to.
double batchedSeconds = 0;  // the fastest block size of this run

// Each block size registered below is a separate single-iteration run, so batchedSeconds ends up
// as the fastest of the four.
void BM_ArticlesBatchedInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fs::path file = freshCompany();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        batched::insertEverything(file, static_cast<unsigned>(state.range(0)));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (batchedSeconds == 0 || seconds < batchedSeconds) batchedSeconds = seconds;
    }
    state.SetItemsProcessed(state.iterations() * kArticles);
}

// Connecting, building the options and resetting the peak memory all happen while the timer is
// paused; only loadArticles is timed. A failed load or an unexpected count of log lines marks the
// run as skipped.
void BM_ArticleMasterLoad(benchmark::State& state) {
    const std::string& path = workbook();
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        SilentPort port;
        LoadLog log;
        articles::ArticleMasterOptions options;
        options.path = path;
        // The reset sits just before timing resumes, so peak_MB covers only the load.
        bench::resetPeakMemory();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        if (articles::loadArticles(dm, port, log, options) != RunResult::Completed)
            state.SkipWithError("the load failed");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = bench::peakMemoryMb();
        // One line per new group and line, then the end message and "TERMINADO": no row was skipped.
        if (log.lines().size() != kGroups + kLines + 2) state.SkipWithError("a row was skipped");
    }
    state.SetItemsProcessed(state.iterations() * kArticles);
    state.counters["peak_MB"] = peak;
    // A ratio appears only when its yardstick ran earlier in the same process; if that benchmark
    // was filtered out, its time stays 0 and the counter is omitted.
    if (rawSeconds > 0) state.counters["ratio_to_raw"] = seconds / rawSeconds;
    if (batchedSeconds > 0) state.counters["ratio_to_batched"] = seconds / batchedSeconds;
}

// ---- the same load from a CSV file, and with the row-outcome copy

double xlsxSeconds = 0;  // the plain load of this run, for the ratios below

// The benchmark workbook's rows saved as CSV, as read back by the loads.
const std::string& csvFile() {
    // Reads the xlsx back cell by cell, columns A to AH through ColumnLetters, so the CSV holds
    // the same text the xlsx load reads. It is built once per process.
    static const std::string path = [] {
        sheet::Spreadsheet book;
        book.OpenWorkbook(workbook());
        sheet::TextTable rows;
        for (int r = 1; r <= kArticles; ++r) {
            rows.emplace_back();
            for (uint32_t c = 0; c < 34; ++c) rows.back().push_back(book.CellText(sheet::ColumnLetters(c), r));
        }
        return bench::writeWorkbook(folder() / "articulos.csv", kArticles, 34, std::move(rows));
    }();
    return path;
}

// One article master load of `path`, timed; the outcome copy when `outcome` is not empty.
double timedLoad(benchmark::State& state, const std::string& path, const std::string& outcome) {
    // The setup matches BM_ArticleMasterLoad, plus load extras whose outcome path is empty unless
    // a copy is asked for. The scope object lives until the function returns, so it covers the
    // timed load.
    state.PauseTiming();
    Tdm dm;
    dm.connectCompany(bench::localSettings(freshCompany()));
    SilentPort port;
    LoadLog log;
    articles::ArticleMasterOptions options;
    options.path = path;
    LoadExtras extras;
    extras.outcomePath = outcome;
    ScopedLoadExtras scope(extras);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    if (articles::loadArticles(dm, port, log, options) != RunResult::Completed) state.SkipWithError("the load failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The same check as in the master load: kGroups + kLines + 2 log lines, meaning no row was
    // skipped.
    if (log.lines().size() != kGroups + kLines + 2) state.SkipWithError("a row was skipped");
    return seconds;
}

void BM_ArticleLoadFromXlsx(benchmark::State& state) {
    const std::string& path = workbook();
    // Stores the plain load's time for the CSV and outcome-copy ratios, which are registered after
    // this benchmark.
    for (auto _ : state) xlsxSeconds = timedLoad(state, path, "");
    state.SetItemsProcessed(state.iterations() * kArticles);
}

void BM_ArticleLoadFromCsv(benchmark::State& state) {
    const std::string& path = csvFile();
    double seconds = 0;
    for (auto _ : state) seconds = timedLoad(state, path, "");
    state.SetItemsProcessed(state.iterations() * kArticles);
    if (xlsxSeconds > 0) state.counters["ratio_to_xlsx"] = seconds / xlsxSeconds;
}

void BM_ArticleLoadWithOutcomeCopy(benchmark::State& state) {
    const std::string& path = workbook();
    const std::string outcome = (folder() / "articulos_RESULTADO.xlsx").string();
    double seconds = 0;
    for (auto _ : state) seconds = timedLoad(state, path, outcome);
    state.SetItemsProcessed(state.iterations() * kArticles);
    // For example, 40 s plain and 46 s with the copy gives extra_pct 15.
    if (xlsxSeconds > 0) state.counters["extra_pct"] = (seconds - xlsxSeconds) / xlsxSeconds * 100;
}

// Each benchmark runs once, in registration order, which is what lets the later runs use the times
// of the earlier ones for their ratios.
BENCHMARK(BM_ArticlesRawInsert)->Iterations(1)->Unit(benchmark::kMillisecond);
// Four block sizes, each run separately on its own fresh company.
BENCHMARK(BM_ArticlesBatchedInsert)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleMasterLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleLoadFromXlsx)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleLoadFromCsv)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleLoadWithOutcomeCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
