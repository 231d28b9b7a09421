// velmora-cli with the tab "Imagenes": the folder commands, their role and filter
// options, their usage errors and exit codes.
#include "data/tdm.h"
#include "tests/catalogs/jpeg_bytes.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::Result;

using Names = std::vector<std::string>;

// The option pairs that name the image role and the key role; with() puts them in front of a
// test's own options, and the missing-choice cases leave one out to show that each missing role
// ends with code 1.
const std::vector<std::string> kRoles{"--rol-imagen", "Imagen principal", "--rol-clave", "Clave principal"};

// Each test gets the demo folder with a `fotos` subfolder already made, so a load always has a
// source folder even when no picture has been put in it.
class ImageCommandsTest : public test::DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        // If the base SetUp failed fatally, `demo` may not be usable, so no folder is created.
        if (HasFatalFailure()) return;
        fs::create_directories(demo / "fotos");
    }
    // Builds `COMMAND imagenes FOLDER OPTIONS --responder ANSWER`. The default answer "si" lets a
    // load get past its confirmation question; passing "no" declines it.
    Result images(const char* command, const std::string& folder, std::vector<std::string> options,
                  const char* answer = "si") {
        std::vector<std::string> args{command, "imagenes", folder};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--responder", answer});
        return run(args);
    }
    // Writes the bytes in binary mode so a JPEG reaches disk unchanged. The temporary stream is
    // flushed and closed at the end of the statement, before the next call reads the file.
    void put(const std::string& file, const std::string& bytes) {
        std::ofstream(demo / "fotos" / file, std::ios::binary) << bytes;
    }
    // directory_iterator gives no fixed order, so the names are sorted before they are compared
    // with the sorted lists in the cases.
    Names filesIn(const fs::path& folder) {
        Names names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Opens its own connection to DEMO.fdb and counts stored pictures. This shows what a finished
    // cli run left in the database.
    std::int64_t pictures() {
        Tdm dm;
        dm.connectCompany(test::localSettings(demo / "datos" / "DEMO.fdb"));
        return std::stoll(test::queryRows(dm.fdConexion, "SELECT COUNT(*) FROM IMAGENES_ARTICULOS")[0][0]);
    }
    // Takes `options` by value, so a caller's list is never changed.
    static std::vector<std::string> with(std::vector<std::string> options) {
        options.insert(options.begin(), kRoles.begin(), kRoles.end());
        return options;
    }
};

TEST_F(ImageCommandsTest, LoadsAFolderAndDownloadsItByteForByteThroughEachFilter) {
    // Three different pictures, so the byte checks at the end show that each file came back under
    // its own article.
    const std::string cola = test::smallJpeg(1), toronja = test::smallJpeg(2), cafe = test::smallJpeg(3);
    put("BEB-001.jpg", cola);
    put("BEB-002.jpg", toronja);
    put("ABA-001.jpg", cafe);
    Result loaded = images("cargar", "fotos", with({}));
    ASSERT_EQ(loaded.exit, 0) << loaded.err;
    // The lines come out with ABA-001 first, though it was written last, so the order is not the
    // order of writing.
    EXPECT_EQ(loaded.out, "Insertado\tABA-001\nInsertado\tBEB-001\nInsertado\tBEB-002\nTerminado\n");
    // The question and the echoed answer go to stderr, which leaves stdout with only the result
    // lines.
    EXPECT_NE(loaded.err.find("¿Confirma importar las imágenes? Sí"), std::string::npos) << loaded.err;
    EXPECT_NE(loaded.err.find("Importación terminada."), std::string::npos) << loaded.err;

    // With the line filter, only ABA-001 is taken (the `--linea` case below also gets only that
    // file). It already got a picture in the first load, so `--ignorar-con-imagen` reports it as
    // IGNORADO and stores nothing.
    Result again = images("cargar", "fotos", with({"--ignorar-con-imagen", "--linea", "CAFÉ Y TÉ"}));
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(again.out, "IGNORADO\tABA-001\tEl artículo ya contiene imagen en el rol de imagen\nTerminado\n");

    // One download per filter. Each one writes into a new empty folder and must leave exactly
    // these files there.
    const struct {
        std::vector<std::string> filter;
        Names files;
    } cases[] = {
        {{}, {"ABA-001.jpg", "BEB-001.jpg", "BEB-002.jpg"}},
        {{"--fecha-creacion", "06/01/2025 09:30:00"}, {"BEB-001.jpg", "BEB-002.jpg"}},
        {{"--fecha-creacion", "06/01/2025 09:30:01"}, {}},
        {{"--fecha-creacion", "10/01/2025"}, {}},
        {{"--linea", "CAFÉ Y TÉ"}, {"ABA-001.jpg"}},
        {{"--clasificador", "Marca"}, {"ABA-001.jpg", "BEB-001.jpg", "BEB-002.jpg"}},
        {{"--clasificador", "Presentación", "--valor-clasificador", "Individual"}, {"BEB-002.jpg"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // salida0, salida1 and so on: a separate target per case, so files from an earlier case
        // can't satisfy a later one.
        const std::string target = "salida" + std::to_string(n++);
        fs::create_directories(demo / target);
        Result r = images("descargar", target, with(c.filter));
        EXPECT_EQ(r.exit, 0) << r.err;
        // A download writes nothing to stdout; its end message is on stderr.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("EXPORTACION TERMINADA"), std::string::npos) << r.err;
        EXPECT_EQ(filesIn(demo / target), c.files) << target;
    }
    // salida0 is the unfiltered download that holds all three files, so the byte check runs on it.
    EXPECT_EQ(test::readAll(demo / "salida0" / "BEB-001.jpg"), cola);
    EXPECT_EQ(test::readAll(demo / "salida0" / "BEB-002.jpg"), toronja);
    EXPECT_EQ(test::readAll(demo / "salida0" / "ABA-001.jpg"), cafe);
}

// Each line has a usage error, such as filters used together, a classifier value without a
// classifier, a bad date or hour, `--log`, a missing or extra folder. None has roles or
// `--responder`, so code 2 comes before any of that is looked at.
TEST_F(ImageCommandsTest, UsageErrorsEndWithCodeTwoBeforeAnythingOpens) {
    const std::vector<std::vector<std::string>> cases{
        {"cargar", "imagenes", "fotos", "--linea", "X", "--clasificador", "Marca"},
        {"descargar", "imagenes", "fotos", "--fecha-creacion", "06/01/2025", "--linea", "X"},
        {"cargar", "imagenes", "fotos", "--valor-clasificador", "Individual"},
        {"cargar", "imagenes", "fotos", "--fecha-creacion", "2025-01-06"},
        {"cargar", "imagenes", "fotos", "--fecha-creacion", "06/01/2025 25:00:00"},
        {"cargar", "imagenes", "fotos", "--log", "log.txt"},
        {"cargar", "imagenes"},
        {"descargar", "imagenes", "fotos", "otra"},
    };
    for (const auto& args : cases) {
        Result r = run(args);
        // args.back() names the case that failed.
        EXPECT_EQ(r.exit, 2) << args.back() << "\n" << r.err;
    }
}

TEST_F(ImageCommandsTest, MissingChoicesAndFoldersEndWithCodeOneAndNoEndsWithThree) {
    put("BEB-001.jpg", test::smallJpeg(4));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } failures[] = {
        {{"cargar", "imagenes", "fotos", "--rol-clave", "Clave principal"}, "Quorva: Seleccione un Rol de imagenes antes."},
        {{"descargar", "imagenes", "fotos", "--rol-imagen", "No existe", "--rol-clave", "Clave principal"},
         "Quorva: Seleccione un Rol de imagenes antes."},
        {{"cargar", "imagenes", "fotos", "--rol-imagen", "Imagen principal"}, "Quorva: Seleccione un Rol de clave antes."},
        {with({"--linea", "No existe"}), "Quorva: Seleccione un linea de imagenes antes de continuar."},
        {with({"--clasificador", "No existe"}), "Quorva: Seleccione un clasificador antes de continuar."},
        {with({"--clasificador", "Marca", "--valor-clasificador", "Individual"}),
         "Quorva: Seleccione un valor de clasificador antes de continuar."},
        {with({}), "No existe la carpeta de imagenes no-existe"},
    };
    for (const auto& f : failures) {
        std::vector<std::string> args = f.args;
        // Cases built by with() hold only options, so they get the command, load and folder put in
        // front.
        if (args[0] != "cargar" && args[0] != "descargar") args.insert(args.begin(), {"cargar", "imagenes", "fotos"});
        // A starts-with test: for the folder case, the folder argument is swapped for one that
        // does not exist.
        if (f.message.rfind("No existe la carpeta", 0) == 0) args[2] = "no-existe";
        // Every case answers yes, so a failure can't come from declining.
        args.insert(args.end(), {"--responder", "si"});
        Result r = run(args);
        EXPECT_EQ(r.exit, 1) << r.err;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        // No confirmation question was shown, which shows the choices and the folder are checked
        // before the question.
        EXPECT_EQ(r.err.find("¿Confirma"), std::string::npos) << r.err;
    }
    // None of the failed runs stored a picture.
    EXPECT_EQ(pictures(), 0);

    // Declining ends with code 3 and stores nothing.
    Result declined = images("cargar", "fotos", with({}), "no");
    EXPECT_EQ(declined.exit, 3) << declined.err;
    EXPECT_EQ(pictures(), 0);
    // A bad file next to the good BEB-001 fails the whole load: the count stays 0, so BEB-001 is
    // not kept either.
    put("BEB-002.jpg", "no es jpeg");
    Result notJpeg = images("cargar", "fotos", with({}));
    EXPECT_EQ(notJpeg.exit, 1);
    EXPECT_NE(notJpeg.err.find("El archivo no es una imagen JPEG: fotos/BEB-002.jpg"), std::string::npos) << notJpeg.err;
    EXPECT_EQ(pictures(), 0);
}

TEST_F(ImageCommandsTest, HelpNamesTheFolderAndNoTemplate) {
    for (const char* command : {"cargar", "descargar"}) {
        Result r = run({command, "imagenes", "--help"});
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_NE(r.out.find(std::string(command) + " imagenes CARPETA"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Plantilla"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("--log"), std::string::npos) << r.out;
        for (const char* option : {"--rol-imagen", "--rol-clave", "--fecha-creacion", "--linea", "--clasificador",
                                   "--valor-clasificador"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    // Only the load's help is expected to offer `--ignorar-con-imagen`.
    EXPECT_NE(run({"cargar", "imagenes", "--help"}).out.find("--ignorar-con-imagen"), std::string::npos);
}

}  // namespace
}  // namespace velmora
