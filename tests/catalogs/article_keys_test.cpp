/*
 * Tests loading article keys from a worksheet and downloading them as one column per key role.
 * Each loaded row reads column A as the article's key, B as its name, C as the role, D as the new
 * key, E as the packaging mark and F as the packaging content. The options are, in order: whether
 * missing roles are created, whether a taken key gets an X suffix, and what to do when the article
 * already has a key in the role. The log lines of a load are compared whole, so their text and
 * order are part of what is tested.
 */
#include "catalogs/articles/article_keys.h"
#include "tests/catalogs/demo_company_fixture.h"

namespace velmora {
namespace {

using articles::ArticleKeyOptions;
using articles::SameRoleKey;
using test::Rows;
using test::Shown;

using Lines = std::vector<std::string>;

class ArticleKeysTest : public test::DemoCompanyTest {
protected:
    // Builds a workbook from the rows and runs the load; header tells the loader to skip the first
    // row.
    RunResult load(const Rows& rows, const ArticleKeyOptions& options = {}, bool header = false) {
        return articles::loadArticleKeys(dm, port, log, {workbook(rows), header}, options);
    }
    // The article's keys in a role, by key id: key and packaging content.
    Rows keys(int article, const std::string& role) {
        // Ordered by key id, so an updated key keeps its place among the others.
        return query("SELECT K.CLAVE_ARTICULO, K.CONTENIDO_EMPAQUE FROM CLAVES_ARTICULOS K JOIN "
                     "ROLES_CLAVES_ARTICULOS R ON R.ROL_CLAVE_ART_ID = K.ROL_CLAVE_ART_ID WHERE K.ARTICULO_ID = " +
                     std::to_string(article) + " AND R.NOMBRE = '" + role + "' ORDER BY K.CLAVE_ARTICULO_ID");
    }
    // The role's packaging flag, which reads back as "True" or "False".
    std::string packaging(const std::string& role) {
        return value("SELECT ES_CLAVE_EMPAQUE FROM ROLES_CLAVES_ARTICULOS WHERE NOMBRE = '" + role + "'");
    }
    std::int64_t allKeys() { return count("SELECT COUNT(*) FROM CLAVES_ARTICULOS"); }
    std::int64_t allRoles() { return count("SELECT COUNT(*) FROM ROLES_CLAVES_ARTICULOS"); }
};

// Article ids in the demo company.
const int kCola = 200, kJabon = 211, kCloro = 212;

TEST_F(ArticleKeysTest, RowsAreCheckedInTheirOrderAndEachRejectionLogged) {
    // Limits at their edges: a 50-character role and a 20-character key pass, while 51 and 21
    // characters are refused.
    const std::string role50(50, 'R'), role51(51, 'R'), key20(20, 'K'), key21(21, 'J');
    const Rows rows{
        {"", "Cloro 950 ml", "", "K-1"},
        {"", "Cloro 950 ml", role50, "LIM-R50"},
        {"", "Cloro 950 ml", role51, "LIM-R51"},
        {"", "Cloro 950 ml", "Código de barras", key20},
        {"", "Jabón líquido para trastes 750 ml", "Código de barras", key21},
        {"", "No existe", "Código de barras", "X-1"},
        {"LIM-002", "Jabón para trastes", "Código de barras", "'7501000000099"},
        {"", "Refresco de cola 2 L", "Código de barras", "'7501000000088"},
        {"", "Cloro 950 ml", "caja", "CJA-1"},
        {"NO-EXISTE", "Otro", "Caja", "CJA-2"},
        {"", "", "Caja", "CJA-3"},
        {"", "Cloro 950 ml", "Caja", "CJA-4"},
    };
    const std::int64_t before = allKeys();
    // Row 1 lacks a key. Row 7 finds the soap by key A although its name differs, and the key
    // loses its leading apostrophe. Row 8 meets the cola's existing bar code under Ignore. "caja"
    // becomes a new role beside "Caja". Row 11, with A and B empty, ends the run, so row 12 is
    // neither logged nor stored.
    EXPECT_EQ(load(rows, {true, true, SameRoleKey::Ignore}), RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{
                               "IGNORADO\tLINEA: 1\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "NUEVO_ROL_CLAVE\t" + role50,
                               "IGNORADO\tCloro 950 ml\tLINEA: 3\tROL DE LA CLAVE EXCEDE 50 CARACTERES",
                               "IGNORADO\tJabón líquido para trastes 750 ml\tLINEA: 5\tLA CLAVE NUEVA EXCEDE 20 CARACTERES",
                               "IGNORADO\tNo existe\tLINEA: 6\tEL ARTICULO NO EXISTE",
                               "IGNORADO\tRefresco de cola 2 L\tLINEA: 8\tEL ARTICULO YA CONTIENE UNA CLAVE EN ESTE ROL.",
                               "NUEVO_ROL_CLAVE\tcaja",
                               "IGNORADO\tOtro\tLINEA: 10\tEL ARTICULO NO EXISTE",
                               "TERMINADO",
                           }));
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    EXPECT_EQ(keys(kCloro, role50), (Rows{{"LIM-R50", "1"}}));
    EXPECT_EQ(keys(kCloro, "Código de barras"), (Rows{{key20, "1"}}));
    EXPECT_EQ(keys(kJabon, "Código de barras"), (Rows{{"7501000000099", "1"}}));  // found through A
    EXPECT_EQ(keys(kCloro, "caja"), (Rows{{"CJA-1", "1"}}));  // names are compared exactly
    EXPECT_EQ(allKeys(), before + 4);                            // nothing after the empty B
    // A created role is neither a packaging role nor a GTIN role.
    EXPECT_EQ(query("SELECT ES_CLAVE_EMPAQUE, ES_GTIN FROM ROLES_CLAVES_ARTICULOS WHERE NOMBRE = 'caja'"),
              (Rows{{"False", "N"}}));
}

TEST_F(ArticleKeysTest, PackagingMarkFollowsTheFirstOfConsecutiveRowsAndContentEveryKey) {
    // The mark of the first row in a run of rows with the same role is applied to the role, and
    // later rows in that run are not. A content that is not a number, or is empty, becomes 1,
    // while 2.5 is kept.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "Caja", "CJA-LIM-1", "", "12"},        // unmarks "Caja"
                    {"", "Cloro 950 ml", "Caja", "CJA-LIM-2", "S", "abc"},      // same role: no re-mark
                    {"", "Cloro 950 ml", "Código de barras", "BAR-LIM", "S", "6"},  // marks it
                    {"", "Cloro 950 ml", "Código de barras", "BAR-LIM-2", "s", "2.5"},
                    {"", "Cloro 950 ml", "Embalaje", "EMB-1", "s", "4"},
                    {"", "Cloro 950 ml", "Tarima", "TAR-1", "S", ""}},
                   {true, true, SameRoleKey::Add}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"NUEVO_ROL_CLAVE\tEmbalaje", "NUEVO_ROL_CLAVE\tTarima", "TERMINADO"}));
    EXPECT_EQ(packaging("Caja"), "False");
    EXPECT_EQ(packaging("Código de barras"), "True");
    EXPECT_EQ(packaging("Embalaje"), "False");  // "s" is not "S"
    EXPECT_EQ(packaging("Tarima"), "True");
    EXPECT_EQ(keys(kCloro, "Caja"), (Rows{{"CJA-LIM-1", "12"}, {"CJA-LIM-2", "1"}}));
    EXPECT_EQ(keys(kCloro, "Código de barras"), (Rows{{"BAR-LIM", "6"}, {"BAR-LIM-2", "2.5"}}));
    EXPECT_EQ(keys(kCloro, "Embalaje"), (Rows{{"EMB-1", "4"}}));
    EXPECT_EQ(keys(kCloro, "Tarima"), (Rows{{"TAR-1", "1"}}));
}

TEST_F(ArticleKeysTest, ARejectedRoleLeavesTheRememberedRole) {
    // Role creation is off, so the second row is refused; the third row is still taken as
    // continuing Caja and does not unmark it, despite its empty E.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "Caja", "CJA-LIM-1", "S"},
                    {"", "Cloro 950 ml", "Rol que no existe", "CJA-LIM-2", ""},
                    {"", "Cloro 950 ml", "Caja", "CJA-LIM-3", ""}},  // still the remembered role
                   {false, true, SameRoleKey::Add}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"IGNORADO\tCloro 950 ml\tLINEA: 2\tROL DE LA CLAVE NO EXISTE", "TERMINADO"}));
    EXPECT_EQ(packaging("Caja"), "True");
    EXPECT_EQ(keys(kCloro, "Caja"), (Rows{{"CJA-LIM-1", "1"}, {"CJA-LIM-3", "1"}}));
}

// Keys are unique across articles and roles: a taken key gets an "X" while another
// article holds it, with the suffix box, or skips the row.
TEST_F(ArticleKeysTest, TakenKeys) {
    // SUFX is held by article 201 and SUF by the cola, both in role 171; a 19-character key is
    // held by 201 and the same key with X by 202, both in role 170.
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, 'SUFX', 201, 171)");
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, 'SUF', 200, 171)");
    const std::string key19(19, 'Q');
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, '" + key19 + "', 201, 170)");
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, '" + key19 + "X', 202, 170)");
    const std::string cloro = "Cloro 950 ml";
    struct Case {
        bool suffix;
        std::vector<std::string> row;
        Lines lines;
        std::string stored;  // the key Cloro gets in the role, or empty
    } cases[] = {
        {true, {"", cloro, "Clave del proveedor", "SUF"},
         {"MODIFICADO\tCloro 950 ml\tLINEA: 1\tSE AGREGO SUFIJO X A LA CLAVE.",
          "MODIFICADO\tCloro 950 ml\tLINEA: 1\tSE AGREGO SUFIJO X A LA CLAVE."},
         "SUFXX"},
        {true, {"", cloro, "Código de barras", key19},
         {"MODIFICADO\tCloro 950 ml\tLINEA: 1\tSE AGREGO SUFIJO X A LA CLAVE.",
          "MODIFICADO\tCloro 950 ml\tLINEA: 1\tSE AGREGO SUFIJO X A LA CLAVE.",
          "IGNORADO\tCloro 950 ml\tLINEA: 1\tLA CLAVE NUEVA EXCEDE 20 CARACTERES, AL AGREGAR EL SUFIJO"},
         ""},
        // Cloro's own principal key, given again in another role.
        {true, {"", cloro, "Código de barras", "LIM-003"},
         {"SIN MODIFICAR\tCloro 950 ml\tLINEA: 1\tLA CLAVE YA PERTENECE AL ARTICULO."}, ""},
        {false, {"", cloro, "Código de barras", "LIM-003"},
         {"IGNORADO\tCloro 950 ml\tLINEA: 1\tLA CLAVE YA EXISTE."}, ""},
        {false, {"", cloro, "Clave del proveedor", "SUF"}, {"IGNORADO\tCloro 950 ml\tLINEA: 1\tLA CLAVE YA EXISTE."}, ""},
    };
    // Each case runs alone with Ignore. The suffix is added again while the longer key is still
    // held, so SUF goes to SUFX and then SUFXX with two lines. The 19-character key reaches 21
    // characters on the second X and is refused. A key Cloro already owns is left as it is, and
    // without the suffix any taken key is refused.
    for (const Case& c : cases) {
        const std::int64_t before = allKeys();
        EXPECT_EQ(load({c.row}, {false, c.suffix, SameRoleKey::Ignore}), RunResult::Completed);
        Lines expected = c.lines;
        expected.push_back("TERMINADO");
        EXPECT_EQ(log.lines(), expected) << c.row[3];
        EXPECT_EQ(allKeys(), before + (c.stored.empty() ? 0 : 1)) << c.row[3];
        if (!c.stored.empty()) {
            EXPECT_EQ(keys(kCloro, c.row[2]), (Rows{{c.stored, "1"}}));
        }
    }
}

TEST_F(ArticleKeysTest, ReplaceChangesTheFirstKeyOfTheRole) {
    // The cola gets a second bar code, so Replace has two keys in the role.
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, '7501000000055', 200, 170)");
    EXPECT_EQ(load({{"", "Refresco de cola 2 L", "Código de barras", "'7509999999999", "", "3"},
                    {"", "Cloro 950 ml", "Código de barras", "'7508888888888"},
                    {"", "Cloro 950 ml", "Clave principal", "LIM-003-N"}},
                   {false, true, SameRoleKey::Replace}),
              RunResult::Completed);
    // The cola's first bar code is rewritten with content 3 and the added one stays. Cloro, which
    // has no bar code, gains one without a log line, and its principal key is replaced.
    EXPECT_EQ(log.lines(),
              (Lines{"ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 1\tCLAVE_ACTUALIZADA\t7509999999999",
                     "ACTUALIZADO\tCloro 950 ml\tLINEA: 3\tCLAVE_ACTUALIZADA\tLIM-003-N", "TERMINADO"}));
    EXPECT_EQ(keys(kCola, "Código de barras"), (Rows{{"7509999999999", "3"}, {"7501000000055", "1"}}));
    EXPECT_EQ(keys(kCloro, "Código de barras"), (Rows{{"7508888888888", "1"}}));
    EXPECT_EQ(keys(kCloro, "Clave principal"), (Rows{{"LIM-003-N", "1"}}));
}

TEST_F(ArticleKeysTest, AddRefusesASecondPrincipalKeyOnly) {
    // With Add the cola keeps its single principal key but gains a second bar code.
    EXPECT_EQ(load({{"", "Refresco de cola 2 L", "Clave principal", "BEB-001-B"},
                    {"", "Refresco de cola 2 L", "Código de barras", "'7501000000062"}},
                   {false, true, SameRoleKey::Add}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"IGNORADO\tRefresco de cola 2 L\tLINEA: 1\tEL ARTICULO YA CONTIENE CLAVE PRINCIPAL",
                                  "TERMINADO"}));
    EXPECT_EQ(keys(kCola, "Clave principal"), (Rows{{"BEB-001", "1"}}));
    EXPECT_EQ(keys(kCola, "Código de barras"), (Rows{{"7501000000017", "1"}, {"7501000000062", "1"}}));
}

TEST_F(ArticleKeysTest, ARoleCreatedForARejectedRowStaysUnlessTheRunIsCancelled) {
    // The new role is written before the article check fails, and it stays.
    EXPECT_EQ(load({{"", "No existe", "Rol nuevo", "K-1"}}, {true, true, SameRoleKey::Ignore}), RunResult::Completed);
    EXPECT_EQ(log.lines(),
              (Lines{"NUEVO_ROL_CLAVE\tRol nuevo", "IGNORADO\tNo existe\tLINEA: 1\tEL ARTICULO NO EXISTE", "TERMINADO"}));
    EXPECT_EQ(packaging("Rol nuevo"), "False");

    const std::int64_t roles = allRoles(), keysBefore = allKeys();
    port.messages.clear();
    port.eventRounds = 0;
    // Raising the cancel flag on the first event round cancels the load, which also undoes the
    // role made for its first row and stores no key.
    port.onEvents = [](int round) {
        if (round == 1) cancelFlag().raise();
    };
    EXPECT_EQ(load({{"", "Cloro 950 ml", "Rol cancelado", "K-2"}, {"", "Cloro 950 ml", "Rol cancelado", "K-3"}},
                   {true, true, SameRoleKey::Ignore}),
              RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (Lines{"NUEVO_ROL_CLAVE\tRol cancelado", "PROCESO CANCELADO POR EL USAURIO."}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    EXPECT_EQ(allRoles(), roles);
    EXPECT_EQ(allKeys(), keysBefore);
}

// A cell ISO8859_1 cannot hold skips its row with a line naming the column and the
// character; the rows around it are stored.
TEST_F(ArticleKeysTest, ACellTheDatabaseCannotHoldSkipsItsRow) {
    // The euro sign, the curly quotes and the en dash are outside ISO8859_1; rows 1 and 5 are
    // still stored, so one role and two keys are added.
    const std::int64_t roles = allRoles(), keysBefore = allKeys();
    EXPECT_EQ(load({{"", "Cloro 950 ml", "Rol nuevo", "K-1"},
                    {"", "Cloro 950 ml", "Código de barras", "K€"},
                    {"", "Cloro “natural”", "Código de barras", "K-2"},
                    {"", "Cloro 950 ml", "Rol 10–20", "K-3"},
                    {"", "Cloro 950 ml", "Código de barras", "K-4"}},
                   {true, true, SameRoleKey::Ignore}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"NUEVO_ROL_CLAVE\tRol nuevo",
                                  "IGNORADO\tLINEA: 2\tLA COLUMNA D TIENE UN CARACTER QUE LA BASE NO ADMITE: €",
                                  "IGNORADO\tLINEA: 3\tLA COLUMNA B TIENE UN CARACTER QUE LA BASE NO ADMITE: “",
                                  "IGNORADO\tLINEA: 4\tLA COLUMNA C TIENE UN CARACTER QUE LA BASE NO ADMITE: –",
                                  "TERMINADO"}));
    EXPECT_EQ(allRoles(), roles + 1);
    EXPECT_EQ(allKeys(), keysBefore + 2);
}

TEST_F(ArticleKeysTest, HeaderRowIsSkippedWithTheBox) {
    // With header set, the first row is neither read as data nor logged.
    EXPECT_EQ(load({{"CLAVE", "ARTICULO", "ROL", "CLAVE NUEVA"}, {"", "Cloro 950 ml", "Caja", "CJA-LIM"}}, {}, true),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"TERMINADO"}));
    EXPECT_EQ(keys(kCloro, "Caja"), (Rows{{"CJA-LIM", "1"}}));
}

TEST_F(ArticleKeysTest, DownloadHasOneColumnPerRoleWithTheFirstKeyAsText) {
    // A second bar code for the cola, which the download does not show: only the first key of each
    // role is written.
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, '7501000000055', 200, 170)");
    port.saveFiles["Guardar archivo como..."] = (folder / "claves.xlsx").string();
    EXPECT_EQ(articles::downloadArticleKeys(dm, port), DownloadResult::Saved);
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kExported}));
    const Rows rows = test::readWorkbook(folder / "claves.xlsx");
    ASSERT_EQ(rows.size(), 25u);  // the header and the 24 articles
    // The roles come after the Articulo column, in name order.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Articulo", "Caja", "Clave alterna", "Clave del proveedor",
                                                 "Clave principal", "Código de barras"}));
    // The progress maximum equals the row count, header included.
    EXPECT_EQ(port.maximum, 25);
    auto row = [&](const std::string& article) {
        for (const auto& r : rows)
            if (r[0] == article) return r;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(row("Refresco de cola 2 L"), (std::vector<std::string>{"Refresco de cola 2 L", "CJA-BEB-001", "00123",
                                                                     "EMB-COLA2L", "BEB-001", "7501000000017"}));
    // A role with no key for the article gives an empty cell.
    EXPECT_EQ(row("Cloro 950 ml"), (std::vector<std::string>{"Cloro 950 ml", "", "", "", "LIM-003", ""}));
}

TEST_F(ArticleKeysTest, DownloadWithoutKeyRolesHasTheArticleColumnOnly) {
    // Every key and key role is removed, so only the article column remains, one cell per row.
    execute("DELETE FROM JUEGOS_DET");
    execute("DELETE FROM CLAVES_ARTICULOS");
    execute("DELETE FROM ROLES_CLAVES_ARTICULOS");
    port.saveFiles["Guardar archivo como..."] = (folder / "claves.xlsx").string();
    EXPECT_EQ(articles::downloadArticleKeys(dm, port), DownloadResult::Saved);
    const Rows rows = test::readWorkbook(folder / "claves.xlsx");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Articulo"}));
    EXPECT_EQ(rows[1].size(), 1u);
}

// The cancel is taken after the article being written: nothing is saved.
TEST_F(ArticleKeysTest, DownloadCancelledAfterTheCurrentArticle) {
    port.saveFiles["Guardar archivo como..."] = (folder / "claves.xlsx").string();
    port.onEvents = [](int round) {
        if (round == 3) cancelFlag().raise();
    };
    EXPECT_EQ(articles::downloadArticleKeys(dm, port), DownloadResult::Cancelled);
    // Three articles were written before the cancel took effect, yet no file is saved, the cancel
    // flag is lowered again and the progress is hidden.
    EXPECT_EQ(port.position, 3);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    EXPECT_FALSE(std::filesystem::exists(folder / "claves.xlsx"));
    EXPECT_FALSE(cancelFlag().raised());
    EXPECT_FALSE(port.progressShown);
}

}  // namespace
}  // namespace velmora
