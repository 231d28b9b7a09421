/*
 * Checks a freshly created reference company database. A fixture connects to it and starts one
 * transaction before each test, and the helpers run their queries inside that transaction. The
 * tests look up tables, procedures, generators and the role in the system tables and confirm that
 * rows with fixed keys exist. They also check that a row inserted with key -1 receives the next
 * ID_CATALOGOS value.
 */
#include "data/fb.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

// Connected to a fresh reference company database.
class CompanyDatabase : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before freshCompany uses it; tr
    // is already bound to attachment and is started only once the connection is made.
    void SetUp() override {
        attachment.connect(test::localSettings(test::freshCompany(folder)));
        tr.start();
    }

    // Collects column 0 of every row into a set, so duplicates collapse; the queries TRIM the
    // names because system-table names are padded with spaces.
    std::set<std::string> names(const char* sql) {
        db::Statement query(attachment, sql);
        std::set<std::string> found;
        query.open(tr);
        while (query.fetch()) found.insert(query.asString(std::size_t{0}));
        return found;
    }

    // Only the first row's first column is read.
    std::int64_t count(const std::string& sql) {
        db::Statement query(attachment, sql);
        query.openFirst(tr);
        return query.asInt64(std::size_t{0});
    }

    // The declaration order matters: tr takes attachment in its initializer, and members are
    // destroyed in reverse, so the transaction goes first, then the attachment, then the folder.
    test::TempFolder folder;
    db::Attachment attachment;
    db::Transaction tr{attachment};
};

TEST_F(CompanyDatabase, HoldsEveryTableAndProcedureTheProgramUses) {
    const char* tables[] = {
        "ARTICULOS", "CLAVES_ARTICULOS", "ROLES_CLAVES_ARTICULOS", "LINEAS_ARTICULOS", "GRUPOS_LINEAS", "IMPUESTOS",
        "IMPUESTOS_ARTICULOS", "MONEDAS", "CLAVES_CAT_SEC", "PRECIOS_EMPRESA", "PRECIOS_ARTICULOS",
        "NIVELES_ARTICULOS", "ALMACENES", "DATOS_ADICIONALES", "ATRIBUTOS", "LISTAS_ATRIBUTOS", "LIBRES_ARTICULOS",
        "CLASIFICADORES_CAT", "CLASIFICADORES_CAT_VALORES", "ELEMENTOS_CAT_CLASIF", "JUEGOS_DET",
        "ROLES_IMAGENES_ARTICULOS", "IMAGENES_ARTICULOS", "PAISES", "ESTADOS", "CIUDADES", "RFCS_LCO", "CLIENTES",
        "CLAVES_CLIENTES", "DIRS_CLIENTES", "CONDICIONES_PAGO", "TIPOS_CLIENTES", "ZONAS_CLIENTES", "VENDEDORES",
        "COBRADORES", "PROVEEDORES", "CLAVES_PROVEEDORES", "TIPOS_PROV", "CONDICIONES_PAGO_CP", "PRECIOS_CLI_CLI",
        "PRECIOS_CLI_TIPO", "PRECIOS_CLI_ZONA", "CONCEPTOS_IN", "DOCTOS_IN", "DOCTOS_IN_DET", "PEDIMENTOS", "ADUANAS",
        "DESGLOSE_EN_PEDIMENTOS", "DOCTOS_CM", "DOCTOS_CM_DET", "VENCIMIENTOS_CARGOS_CM", "DOCTOS_VE",
        "DOCTOS_VE_DET", "DOCTOS_PV", "DOCTOS_PV_DET", "VERSIONES_DB"};
    const char* procedures[] = {
        "APLICA_DOCTO_IN", "APLICA_DOCTO_CM", "APLICA_DOCTO_VE", "CALC_TOTALES_DOCTO_CM", "CALC_TOTALES_DOCTO_VE",
        "ALTA_COMPONENTES_VE", "CUADRA_TRASPASO_IN", "GET_DSCTO_ART", "GET_SUCURSAL_ALMACEN", "GET_TIPO_CAMBIO_S",
        "GET_ULTCOM_ART", "EXIVAL_ART", "ORSP_LISTA_ARTICULOS"};
    // COALESCE counts user tables whose system flag is null as well as those where it is 0.
    std::set<std::string> foundTables =
        names("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    for (const char* table : tables) EXPECT_TRUE(foundTables.count(table)) << table;
    bool anyPolicy = false, anyDiscount = false;
    // rfind(prefix, 0) == 0 tests whether a name starts with the prefix. At least one POLITICAS_
    // table and one DSCTOS_ table must exist, whatever the rest of their names.
    for (const std::string& t : foundTables) {
        anyPolicy |= t.rfind("POLITICAS_", 0) == 0;
        anyDiscount |= t.rfind("DSCTOS_", 0) == 0;
    }
    EXPECT_TRUE(anyPolicy && anyDiscount);

    std::set<std::string> foundProcedures = names("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES");
    for (const char* procedure : procedures) EXPECT_TRUE(foundProcedures.count(procedure)) << procedure;

    std::set<std::string> generators = names("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS");
    EXPECT_TRUE(generators.count("ID_CATALOGOS") && generators.count("ID_DOCTOS"));
    EXPECT_TRUE(names("SELECT TRIM(RDB$ROLE_NAME) FROM RDB$ROLES").count("USUARIO_MICROSIP"));
}

TEST_F(CompanyDatabase, FixedRowsTheProgramReliesOn) {
    EXPECT_EQ(count("SELECT MAX(VERSION_DB) FROM VERSIONES_DB"), 1265);
    const std::string checks[] = {
        "SELECT COUNT(*) FROM ROLES_CLAVES_ARTICULOS WHERE ROL_CLAVE_ART_ID IN (17, 18)",
        "SELECT COUNT(*) FROM ROLES_CLAVES_CLIENTES WHERE ROL_CLAVE_CLI_ID IN (2, 3)",
        "SELECT COUNT(*) FROM ROLES_CLAVES_PROVEEDORES WHERE ROL_CLAVE_PROV_ID IN (49, 50)",
        "SELECT COUNT(*) FROM PRECIOS_EMPRESA WHERE PRECIO_EMPRESA_ID IN (42, 43)",
    };
    // Each query names two keys, so both rows must exist for the count to be 2.
    for (const std::string& sql : checks) EXPECT_EQ(count(sql), 2) << sql;
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALMACENES WHERE ALMACEN_ID = 19"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MONEDAS WHERE MONEDA_ID = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIPOS_IMPUESTOS WHERE TIPO_IMPTO_ID = 44"), 1);
}

TEST_F(CompanyDatabase, RowsInsertedWithKeyMinusOneTakeAGeneratorKey) {
    db::Generator catalogs(attachment, "ID_CATALOGOS");
    // Calling next draws a value from the generator. The insert is expected to take the following
    // one: with 1000 drawn here, PAIS_ID must come back as 1001.
    std::int64_t before = catalogs.next(tr);
    EXPECT_GE(before, 1000);  // fixed rows keep the keys below
    // RETURNING yields the key that was actually stored, and it is read by name after execute.
    db::Statement insert(attachment, "INSERT INTO PAISES (PAIS_ID, NOMBRE) VALUES (-1, :NOMBRE) RETURNING PAIS_ID");
    insert.set("NOMBRE", "Perú").execute(tr);
    EXPECT_EQ(insert.asInt64("PAIS_ID"), before + 1);
}

}  // namespace
}  // namespace velmora
