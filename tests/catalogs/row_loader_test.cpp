#include "data/platform.h"
#include "frame/row_loader.h"
#include "tests/support/company_fixture.h"

#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sstream>

namespace velmora {
namespace {

using test::Shown;

// A loader that adds countries from columns A and B, trimming cells.
class CountryWork : public RowWork {
public:
    explicit CountryWork(Tdm& dm) : dm_(dm) {}
    std::vector<std::string> columns() const override { return {"A", "B"}; }
    bool trimsCells() const override { return true; }
    std::vector<std::size_t> requiredColumns() const override { return {1}; }
    void begin(db::Transaction& tr) override {
        tr_ = &tr;
        insert_ = std::make_unique<db::Statement>(dm_.fdConexion,
                                                  "INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV) VALUES (-1, :N, :A)");
    }
    void row(const Row& row, LoadLog& log) override {
        insert_->set("N", row[0]).set("A", row[1]).execute(*tr_);
        log.add("NUEVO\t" + row[0]);
    }

private:
    Tdm& dm_;
    db::Transaction* tr_ = nullptr;
    std::unique_ptr<db::Statement> insert_;
};

class RowLoaderTest : public test::CompanyTest {
protected:
    RunResult run(Loader loader, const test::Rows& rows, bool header = false) {
        const auto path = test::writeWorkbook(folder / "libro.xlsx", rows);
        CountryWork work(dm);
        return runRowLoader(loaderSettings(loader), dm, port, log, {path, header}, work);
    }
    std::int64_t added() { return count("SELECT COUNT(*) FROM PAISES WHERE NOMBRE STARTING WITH 'P-'"); }
};

TEST_F(RowLoaderTest, HeaderRowIsCountedButNeverRead) {
    EXPECT_EQ(run(Loader::Prices, {{"", "sin nombre en la cabecera"}, {"  P-1  ", " A "}, {"P-2", ""}}, true),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO\tP-1", "IGNORADO\tLINEA: 3\tFALTA ALGUN CAMPO OBLIGATORIO",
                                                     "TERMINADO"}));
    EXPECT_EQ(port.eventRounds, 3);
    EXPECT_EQ(query("SELECT NOMBRE_ABREV FROM PAISES WHERE NOMBRE = 'P-1'"), (test::Rows{{"A"}}));
}

TEST_F(RowLoaderTest, AnEmptyFirstKeyEndsAtOnce) {
    EXPECT_EQ(run(Loader::Prices, {{"", "x"}, {"P-1", "A"}}), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"TERMINADO"}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"TERMINADO", "EXPORTACION", Icon::Information}}));
    EXPECT_EQ(added(), 0);
}

TEST_F(RowLoaderTest, CancelRollsBackAndLogsTheCancelLine) {
    cancelFlag().raise();  // a press before the run does not count: the run lowers the flag
    port.onEvents = [](int round) {
        if (round == 2) cancelFlag().raise();
    };
    EXPECT_EQ(run(Loader::Prices, {{"P-1", "A"}, {"P-2", "B"}, {"P-3", "C"}}), RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO\tP-1", "NUEVO\tP-2", "PROCESO CANCELADO POR EL USAURIO."}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    EXPECT_TRUE(port.saveDialogs.empty());
    EXPECT_EQ(added(), 0);
    EXPECT_FALSE(cancelFlag().raised());
    EXPECT_FALSE(port.progressShown);
}

TEST_F(RowLoaderTest, DirectSaveCancelWritesTheLogInTheProgramFolder) {
    const auto file = platform::writableProgramFolder() / "LOG_CLIENTES.TXT";
    std::filesystem::remove(file);
    port.onEvents = [](int) { cancelFlag().raise(); };
    EXPECT_EQ(run(Loader::Clients, {{"P-Ñandú", "A"}, {"P-2", "B"}}), RunResult::Cancelled);
    EXPECT_EQ(log.lines().back(), "SE CANCELO EL PROCESO....");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "NUEVO\tP-\xD1" "and\xFA\r\nSE CANCELO EL PROCESO....\r\n");  // Windows-1252
    std::filesystem::remove(file);
    EXPECT_EQ(added(), 0);
}

// A loader whose tab checks things before opening, reads choices inside the failure path
// and has a head step that may end the run before any row.
class CheckedWork : public CountryWork {
public:
    using CountryWork::CountryWork;
    std::optional<std::string> warning;
    bool clearsFirst = false;
    bool choiceMissing = false;
    bool rows = true;
    std::optional<std::string> precondition() const override { return warning; }
    bool clearsLogBeforeChecks() const override { return clearsFirst; }
    void readChoices() override {
        if (choiceMissing) throw std::runtime_error("sin elegir");
    }
    bool beforeRows(LoadLog& log) override {
        log.add("CABECERA");
        return rows;
    }
};

TEST_F(RowLoaderTest, TheTabsOwnChecksStopOrEndTheRunBeforeItsRows) {
    const auto path = test::writeWorkbook(folder / "libro.xlsx", {{"P-1", "A"}});
    struct Case {
        std::string label;
        std::function<void(CheckedWork&)> set;
        RunResult result;
        std::vector<std::string> lines;
        std::vector<Shown> messages;
    } cases[] = {
        {"aviso, el log queda", [](CheckedWork& w) { w.warning = "Falta algo."; }, RunResult::Stopped, {"anterior"},
         {{"Falta algo.", "Quorva", Icon::Warning}}},
        {"aviso, el log se vacía antes",
         [](CheckedWork& w) {
             w.warning = "Falta algo.";
             w.clearsFirst = true;
         },
         RunResult::Stopped, {}, {{"Falta algo.", "Quorva", Icon::Warning}}},
        {"elección faltante", [](CheckedWork& w) { w.choiceMissing = true; }, RunResult::Failed, {"anterior"},
         {{"Ocurrio un error\r\rError: sin elegir", "Quorva", Icon::Error}}},
        {"cabecera que termina", [](CheckedWork& w) { w.rows = false; }, RunResult::Completed,
         {"CABECERA", "TERMINADO"}, {{"TERMINADO", "EXPORTACION", Icon::Information}}},
        {"cabecera y filas", [](CheckedWork&) {}, RunResult::Completed, {"CABECERA", "NUEVO\tP-1", "TERMINADO"},
         {{"TERMINADO", "EXPORTACION", Icon::Information}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        port.messages.clear();
        log.clear();
        log.add("anterior");
        CheckedWork work(dm);
        c.set(work);
        EXPECT_EQ(runRowLoader(loaderSettings(Loader::Countries), dm, port, log, {path, false}, work), c.result);
        EXPECT_EQ(log.lines(), c.lines);
        EXPECT_EQ(port.messages, c.messages);
        EXPECT_FALSE(port.progressShown);
        EXPECT_FALSE(dm.fdOtroTrans.active());
    }
    EXPECT_EQ(added(), 1);
}

}  // namespace
}  // namespace velmora
