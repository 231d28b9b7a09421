/*
 * Tests the articles' images tab. The first tests check the key-to-file-name rule, the path join
 * and the JPEG check without a database; the rest run the tab itself on a copy of the demo
 * company. The fixture shows the tab in SetUp, which reads the role, line and classifier combos.
 * showList then builds the article list for an image role, a key role and a filter. Only after
 * that can loadImages read <key>.jpg files into IMAGENES_ARTICULOS, or downloadImages write stored
 * pictures back out. A finished load resets the tab, so tests list again before the next run, and
 * each run asks a confirmation question that the fake port answers from its queue.
 */
#include "catalogs/articles/article_images.h"
#include "catalogs/articles/jpeg_check.h"
#include "tests/catalogs/demo_company_fixture.h"
#include "tests/catalogs/jpeg_bytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using articles::ArticleImages;
using articles::ImageFilter;
using articles::ImageListChoice;
using articles::ImageRunResult;
using test::Rows;
using test::Shown;
using test::smallJpeg;

using Lines = std::vector<std::string>;

// Image role ids of the demo company; kMainImage is the role that load and stored use by default.
const std::int64_t kMainImage = 180, kPrintedImage = 181;
// Key role ids: kPrincipal lists articles by their principal key and kBarCode by their bar codes,
// and each listed key is a possible file name.
const std::int64_t kPrincipal = 17, kBarCode = 170;

// ---- file names and the JPEG check need no database

TEST(PictureFileName, KeepsOnlyNamesOfPlainFilesInsideTheFolder) {
    // Slashes, backslashes and asterisks are dropped and the rest is kept, so "../IMG" becomes the
    // plain name "..IMG.jpg". A name is refused when nothing is left, when it still holds a colon,
    // <, |, ?, a quote, a tab or DEL, or when it is a reserved device name in any case, with an
    // extension or with a trailing space. COM10 passes.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"A/B-1", "AB-1.jpg"},
        {"*X\\Y", "XY.jpg"},
        {"../IMG", "..IMG.jpg"},
        {"CAFÉ-ñ", "CAFÉ-ñ.jpg"},
        {"COM10", "COM10.jpg"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"*\\/", std::nullopt},
        {"C:X", std::nullopt},
        {"A<B", std::nullopt},
        {"A|B", std::nullopt},
        {"A?", std::nullopt},
        {"\"A\"", std::nullopt},
        {"CON", std::nullopt},
        {"lpt1", std::nullopt},
        {"Nul.txt", std::nullopt},
        {"com9 ", std::nullopt},
        {"A\tB", std::nullopt},
        {"A\x7F", std::nullopt},
    };
    // nullopt means the key cannot serve as a file name.
    for (const auto& [key, name] : cases) EXPECT_EQ(articles::pictureFileName(key), name) << "key: " << key;
}

TEST(PictureFileName, PathJoinsTheFolderWithThePlatformSeparator) {
#ifdef _WIN32
    EXPECT_EQ(articles::picturePath("C:\\fotos", "AB-1.jpg"), "C:\\fotos\\AB-1.jpg");
#else
    EXPECT_EQ(articles::picturePath("/fotos", "AB-1.jpg"), "/fotos/AB-1.jpg");
#endif
}

TEST(JpegCheck, AcceptsWholePicturesAndRefusesCutOrForeignBytes) {
    const std::string good = smallJpeg(10, 48);
    std::string extraneous = good;  // stray bytes before the end marker, as some cameras write
    // Two bytes go just before the last two, the end marker, and the picture is still accepted.
    extraneous.insert(extraneous.size() - 2, "\x12\x34");
    EXPECT_TRUE(articles::isJpeg(good));
    EXPECT_TRUE(articles::isJpeg(extraneous));
    // Half a picture, the first two bytes alone, empty text and another format are all refused.
    EXPECT_FALSE(articles::isJpeg(good.substr(0, good.size() / 2)));
    EXPECT_FALSE(articles::isJpeg(good.substr(0, 2)));
    EXPECT_FALSE(articles::isJpeg(""));
    EXPECT_FALSE(articles::isJpeg("GIF89a no es jpeg"));
    std::string noStart = good;
    noStart[1] = 'X';  // the start-of-image marker broken
    EXPECT_FALSE(articles::isJpeg(noStart));
}

// ---- the tab on a copy of the demo company

class ArticleImagesTest : public test::DemoCompanyTest {
protected:
    // The base SetUp runs first; then the pictures folder is created and the tab shown, so its
    // combos are filled before each test.
    void SetUp() override {
        DemoCompanyTest::SetUp();
        fs::create_directories(pictures);
        images.show();
    }

    // By default this lists for the main image role with principal keys and no filter; it returns
    // false when a choice is missing.
    bool list(ImageListChoice choice = {kMainImage, kPrincipal}) { return images.showList(port, choice); }
    std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        for (const auto& row : images.list()) names.push_back(row.name);
        return names;
    }
    // Writes the bytes in binary under pictures, or under where when it is given.
    void put(const std::string& file, const std::string& bytes, const fs::path& where = {}) {
        std::ofstream(where.empty() ? pictures / file : where / file, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Queues a yes for the confirmation question, then loads from pictures in the given role;
    // ignore set leaves alone articles that already have a picture.
    ImageRunResult load(bool ignore = false, std::int64_t role = kMainImage) {
        port.answers.push_back(true);
        return images.loadImages(port, log, {pictures.string(), role, ignore});
    }
    ImageRunResult download(const fs::path& target) {
        port.answers.push_back(true);
        return images.downloadImages(port, log, target.string());
    }
    // Stored pictures of one role as (article id, bytes) rows, ordered by article id.
    Rows stored(std::int64_t role = kMainImage) {
        return query("SELECT ARTICULO_ID, IMAGEN FROM IMAGENES_ARTICULOS WHERE ROL_IMAGEN_ART_ID = " +
                     std::to_string(role) + " ORDER BY ARTICULO_ID");
    }
    void addKey(const std::string& key, int article, std::int64_t role = kBarCode) {
        execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID, "
                "CONTENIDO_EMPAQUE) VALUES (-1, '" + key + "', " + std::to_string(article) + ", " +
                std::to_string(role) + ", 1)");
    }
    // Inserts the literal straight into the table, so a picture that is no JPEG can be stored
    // without going through the load.
    void storePicture(int article, const std::string& literal, std::int64_t role = kMainImage) {
        execute("INSERT INTO IMAGENES_ARTICULOS (IMAGEN_ARTICULO_ID, ARTICULO_ID, ROL_IMAGEN_ART_ID, IMAGEN) "
                "VALUES (-1, " + std::to_string(article) + ", " + std::to_string(role) + ", '" + literal + "')");
    }
    // File names in a folder, sorted so the comparison does not depend on directory order.
    std::vector<std::string> filesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path pictures = folder / "fotos";
    ArticleImages images{dm};
};

const Shown kLoaded{"Importación terminada.", "", Icon::Information};
const Shown kExportedImages{"EXPORTACION TERMINADA", "", Icon::Information};
const Shown kLoadQuestion{"¿Confirma importar las imágenes?", "", Icon::Question};
const Shown kDownloadQuestion{"¿Confirma exportar las imágenes?", "", Icon::Question};

TEST_F(ArticleImagesTest, ShowingTheTabReadsTheCombosAndTheFirstClassifiersValues) {
    ASSERT_EQ(images.imageRoles().size(), 3u);
    EXPECT_EQ(images.imageRoles()[0].name, "Catálogo impreso");  // by name
    EXPECT_EQ(images.lines().size(), 8u);
    ASSERT_FALSE(images.classifiers().empty());
    EXPECT_EQ(images.classifiers()[0].name, "Etiquetador de artículos");
    ASSERT_EQ(images.values().size(), 3u);
    EXPECT_EQ(images.values()[2].name, "Temporada navideña");  // by position
    // Reading the values of classifier 441 replaces the values list.
    images.readValues(441);
    EXPECT_EQ(images.values()[0].name, "Sierra Alta");
    EXPECT_FALSE(images.listed());

    // With every line hidden, showing the tab again fills no lines.
    execute("UPDATE LINEAS_ARTICULOS SET OCULTO = 'S'");
    images.show();
    EXPECT_TRUE(images.lines().empty());
}

TEST_F(ArticleImagesTest, EachFilterListsItsArticlesByName) {
    ASSERT_TRUE(list());
    EXPECT_EQ(images.list().size(), 24u);
    EXPECT_EQ(images.list().front().name, "Agua mineral 600 ml");
    EXPECT_EQ(images.list().front().key, "BEB-010");

    // The creation filter takes a date and a time; moving the time one second later lists nothing.
    ImageListChoice choice{kMainImage, kPrincipal, ImageFilter::CreationTime, {{2025, 1, 6}, {9, 30, 0, 0}}};
    ASSERT_TRUE(list(choice));
    EXPECT_EQ(listedNames(), (Lines{"Refresco de cola 2 L", "Refresco de toronja 600 ml"}));
    choice.creation.time.second = 1;
    ASSERT_TRUE(list(choice));
    EXPECT_TRUE(images.list().empty());

    // The positional fields after the filter are creation, line id, classifier id and classifier
    // value id; only the fields the filter uses are set.
    ASSERT_TRUE(list({kMainImage, kPrincipal, ImageFilter::Line, {}, 161}));
    EXPECT_EQ(listedNames(), (Lines{"Agua mineral 600 ml", "Jugo de piña 1 L"}));
    ASSERT_TRUE(list({kMainImage, kPrincipal, ImageFilter::Classifier, {}, {}, 442}));
    EXPECT_EQ(listedNames(), (Lines{"Refresco de cola 2 L", "Refresco de toronja 600 ml"}));
    ASSERT_TRUE(list({kMainImage, kPrincipal, ImageFilter::ClassifierValue, {}, {}, 441, 454}));
    EXPECT_EQ(listedNames(), (Lines{"Café de grano Uruapan 1 kg", "Café soluble 200 g"}));
}

// The list joins the article's keys in the chosen role, so a second bar code adds a second row and
// 24 rows become 25.
TEST_F(ArticleImagesTest, AnArticleWithTwoKeysInTheRoleIsListedTwice) {
    addKey("COLA-B", 200);
    ASSERT_TRUE(list({kMainImage, kBarCode}));
    const std::vector<std::string> names = listedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Refresco de cola 2 L"), 2);
    EXPECT_EQ(images.list().size(), 25u);
}

TEST_F(ArticleImagesTest, AMissingChoiceIsSaidAndKeepsThePreviousList) {
    ASSERT_TRUE(list());
    const std::vector<std::pair<ImageListChoice, std::string>> cases{
        {{std::nullopt, kPrincipal}, "Seleccione un Rol de imagenes antes."},
        {{kMainImage, std::nullopt}, "Seleccione un Rol de clave antes."},
        {{kMainImage, kPrincipal, ImageFilter::Line}, "Seleccione un linea de imagenes antes de continuar."},
        {{kMainImage, kPrincipal, ImageFilter::Classifier}, "Seleccione un clasificador antes de continuar."},
        {{kMainImage, kPrincipal, ImageFilter::ClassifierValue, {}, {}, 441},
         "Seleccione un valor de clasificador antes de continuar."},
    };
    // Each missing choice shows its own notice and returns false, and the list from before stays
    // as it was.
    for (const auto& [choice, text] : cases) {
        port.messages.clear();
        EXPECT_FALSE(list(choice));
        EXPECT_EQ(port.messages, (std::vector<Shown>{{text, "Quorva", Icon::Information}}));
    }
    EXPECT_EQ(images.list().size(), 24u);
}

// The first load inserts the picture and the second updates it; each time the stored bytes are
// exactly the file's bytes.
TEST_F(ArticleImagesTest, LoadInsertsThenUpdatesAndStoresTheFileUnchanged) {
    const std::string first = smallJpeg(40), second = smallJpeg(90);
    put("BEB-001.jpg", first);
    ASSERT_TRUE(list());
    EXPECT_EQ(load(), ImageRunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"Insertado\tBEB-001", "Terminado"}));
    EXPECT_EQ(port.questions, (std::vector<Shown>{kLoadQuestion}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{kLoaded}));
    EXPECT_EQ(stored(), (Rows{{"200", first}}));
    EXPECT_FALSE(images.listed());  // the tab is reset

    put("BEB-001.jpg", second);
    ASSERT_TRUE(list());
    // After the first load only the cola (200) is marked as having a picture.
    for (const auto& row : images.list()) EXPECT_EQ(row.hasPicture, row.articleId == 200) << row.name;
    EXPECT_EQ(load(), ImageRunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"Actualizar\tBEB-001", "Terminado"}));
    EXPECT_EQ(stored(), (Rows{{"200", second}}));
}

// Both keys name a file for the cola. The first one handled inserts and the second updates the
// same row. Which comes first is not fixed, so the test finds the insert line and expects the
// update of the other key right after it.
TEST_F(ArticleImagesTest, TwoKeysOfOneArticleGiveOnePictureRow) {
    addKey("COLA-B", 200);
    put("7501000000017.jpg", smallJpeg(1));
    put("COLA-B.jpg", smallJpeg(2));
    ASSERT_TRUE(list({kMainImage, kBarCode}));
    EXPECT_EQ(load(), ImageRunResult::Completed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IMAGENES_ARTICULOS WHERE ARTICULO_ID = 200"), 1);
    const Lines& lines = log.lines();
    ASSERT_GE(lines.size(), 3u);
    const auto cola = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("Insertado\t", 0) == 0; });
    ASSERT_NE(cola, lines.end());
    const std::string other = *cola == "Insertado\tCOLA-B" ? "7501000000017" : "COLA-B";
    EXPECT_EQ(*(cola + 1), "Actualizar\t" + other);
}

TEST_F(ArticleImagesTest, KeylessRowsUnusableNamesAndMissingFilesStoreNothing) {
    addKey("CON", 213);
    put("CON.jpg", smallJpeg(3));
    put("7501000000024.jpg", smallJpeg(4));  // Refresco de toronja
    // Only the hammer has a bar code in this line, and CON is a reserved name, so it is logged;
    // the other articles have no key. The grapefruit soda's file is not used because that article
    // is not in this line.
    ASSERT_TRUE(list({kMainImage, kBarCode, ImageFilter::Line, {}, 165}));  // HERRAMIENTAS
    ASSERT_EQ(load(), ImageRunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{
                               "IGNORADO\tCinta métrica 5 m\tNo contiene clave el artículo",
                               "IGNORADO\tDesarmador de cruz 6 pulgadas\tNo contiene clave el artículo",
                               "IGNORADO\tKit de herramientas para el hogar\tNo contiene clave el artículo",
                               "IGNORADO\tCON\tLa clave no es un nombre de archivo valido",
                               "IGNORADO\tPinzas de electricista 8 pulgadas\tNo contiene clave el artículo",
                               "IGNORADO\tTaladro inalámbrico 12 V\tNo contiene clave el artículo",
                               "Terminado",
                           }));
    EXPECT_TRUE(stored().empty());

    ASSERT_TRUE(list({kMainImage, kBarCode}));
    ASSERT_EQ(load(), ImageRunResult::Completed);  // the grapefruit soda has its file; the cola has none
    // The cola has a bar code but no file, which stores nothing and logs nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IMAGENES_ARTICULOS"), 1);
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "Insertado\t7501000000024"), 1);
}

TEST_F(ArticleImagesTest, TheIgnoreBoxLeavesStoredPictures) {
    const std::string old = smallJpeg(5);
    put("BEB-001.jpg", old);
    ASSERT_TRUE(list());
    ASSERT_EQ(load(), ImageRunResult::Completed);
    put("BEB-001.jpg", smallJpeg(6));
    put("BEB-002.jpg", smallJpeg(7));
    ASSERT_TRUE(list());
    // With ignore set, BEB-001 keeps its old picture and is logged, while BEB-002, which has no
    // picture yet, is inserted.
    ASSERT_EQ(load(true), ImageRunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"IGNORADO\tBEB-001\tEl artículo ya contiene imagen en el rol de imagen",
                                  "Insertado\tBEB-002", "Terminado"}));
    EXPECT_EQ(stored()[0][1], old);
}

TEST_F(ArticleImagesTest, AFileThatIsNoWholeJpegFailsTheRunAndNamesIt) {
    const std::string good = smallJpeg(8, 64);
    // Both plain text and a JPEG cut short count as bad files.
    for (const std::string& bad : {std::string("esto no es una imagen"), good.substr(0, good.size() - 40)}) {
        put("ABA-001.jpg", smallJpeg(9));  // Café soluble: listed before the bad one
        put("BEB-001.jpg", bad);           // Refresco de cola
        ASSERT_TRUE(list());
        port.answers.push_back(true);
        try {
            images.loadImages(port, log, {pictures.string(), kMainImage, false});
            ADD_FAILURE() << "the run went through";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "El archivo no es una imagen JPEG: " + articles::picturePath(pictures.string(), "BEB-001.jpg"));
        }
        // The valid coffee picture handled before the bad one is not kept either, and the
        // transaction is no longer open, so the whole run stores nothing.
        EXPECT_TRUE(stored().empty());
        EXPECT_FALSE(dm.fdTransOnLine.active());
    }
}

// With no answer queued, the question gets no and the run comes back Declined, storing nothing.
TEST_F(ArticleImagesTest, ChecksComeBeforeTheQuestionAndNoStoresNothing) {
    put("BEB-001.jpg", smallJpeg(11));
    ASSERT_TRUE(list());
    EXPECT_EQ(images.loadImages(port, log, {pictures.string(), kMainImage, false}), ImageRunResult::Declined);
    EXPECT_EQ(port.questions, (std::vector<Shown>{kLoadQuestion}));
    EXPECT_TRUE(stored().empty());

    port.questions.clear();
    // An empty folder or no role stops the run with a notice before any question is asked.
    EXPECT_EQ(images.loadImages(port, log, {"", kMainImage, false}), ImageRunResult::Stopped);
    EXPECT_EQ(images.loadImages(port, log, {pictures.string(), std::nullopt, false}), ImageRunResult::Stopped);
    EXPECT_EQ(images.downloadImages(port, log, ""), ImageRunResult::Stopped);
    EXPECT_EQ(port.messages, (std::vector<Shown>{
                                 {"Localiza la ruta de las imagenes, primero.", "Quorva", Icon::Information},
                                 {"Seleccione el rol de la imagen, antes.", "Quorva", Icon::Information},
                                 {"Localiza la ruta de las imagenes, primero.", "Quorva", Icon::Information},
                             }));
    const std::string missing = (folder / "no-existe").string();
    put("archivo.jpg", "x", folder.path());
    // A path that does not exist, or one that names a file, throws for both runs; the missing
    // folder is not created and no question is asked.
    for (const std::string& notFolder : {missing, (folder / "archivo.jpg").string()}) {
        EXPECT_THROW(images.loadImages(port, log, {notFolder, kMainImage, false}), std::runtime_error);
        EXPECT_THROW(images.downloadImages(port, log, notFolder), std::runtime_error);
    }
    EXPECT_TRUE(port.questions.empty());
    EXPECT_FALSE(fs::exists(missing));
}

// Without a list from showList, both buttons throw and ask nothing.
TEST_F(ArticleImagesTest, ButtonsBeforeAListFail) {
    EXPECT_THROW(images.loadImages(port, log, {pictures.string(), kMainImage, false}), std::runtime_error);
    EXPECT_THROW(images.downloadImages(port, log, pictures.string()), std::runtime_error);
    EXPECT_TRUE(port.questions.empty());
}

TEST_F(ArticleImagesTest, DownloadWritesLoadedPicturesByteForByte) {
    addKey("COLA-B", 200);
    const std::string cola = smallJpeg(12, 40), toronja = smallJpeg(13, 24);
    put("7501000000017.jpg", cola);
    put("7501000000024.jpg", toronja);
    ASSERT_TRUE(list({kMainImage, kBarCode}));
    ASSERT_EQ(load(), ImageRunResult::Completed);

    const fs::path target = folder / "salida";
    fs::create_directories(target);
    // A file already at a target name is overwritten.
    put("COLA-B.jpg", "viejo", target);
    ASSERT_TRUE(list({kMainImage, kBarCode}));
    port.messages.clear();
    EXPECT_EQ(download(target), ImageRunResult::Completed);
    // The cola's picture is written once per bar code, so COLA-B.jpg and 7501000000017.jpg hold
    // the same bytes, and a walk with no skipped rows logs nothing.
    EXPECT_EQ(filesIn(target), (Lines{"7501000000017.jpg", "7501000000024.jpg", "COLA-B.jpg"}));
    EXPECT_EQ(read(target / "7501000000017.jpg"), cola);
    EXPECT_EQ(read(target / "COLA-B.jpg"), cola);  // replaced
    EXPECT_EQ(read(target / "7501000000024.jpg"), toronja);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(port.messages, (std::vector<Shown>{kExportedImages}));
    EXPECT_EQ(port.questions.back(), kDownloadQuestion);
}

TEST_F(ArticleImagesTest, DownloadReplacesALinkInsteadOfWritingWhereItPoints) {
    const std::string jpeg = smallJpeg(17);
    put("BEB-010.jpg", jpeg);
    ASSERT_TRUE(list());
    ASSERT_EQ(load(), ImageRunResult::Completed);
    const fs::path outside = folder / "fuera.txt", target = folder / "salida";
    put("fuera.txt", "no se toca", folder.path());
    fs::create_directories(target);
    // The target name is a link to a file outside the folder.
    fs::create_symlink(outside, target / "BEB-010.jpg");
    ASSERT_TRUE(list());
    EXPECT_EQ(download(target), ImageRunResult::Completed);
    EXPECT_EQ(read(outside), "no se toca");
    // The link is replaced by a plain file holding the picture, and the file it pointed to keeps
    // its text.
    EXPECT_FALSE(fs::is_symlink(target / "BEB-010.jpg"));
    EXPECT_EQ(read(target / "BEB-010.jpg"), jpeg);
}

TEST_F(ArticleImagesTest, DownloadPassesOverKeylessRowsAndUnusableNames) {
    const std::string jpeg = smallJpeg(14);
    addKey("AUX", 213);  // the hammer's bar code
    for (const char* file : {"BEB-001.jpg", "BEB-010.jpg", "FER-001.jpg"}) put(file, jpeg);  // cola, water, hammer
    ASSERT_TRUE(list());
    ASSERT_EQ(load(), ImageRunResult::Completed);
    ASSERT_EQ(stored().size(), 3u);

    const fs::path target = folder / "salida";
    fs::create_directories(target);
    ASSERT_TRUE(list({kMainImage, kBarCode}));  // the water has no bar code
    // The water is logged for having no bar code, the hammer's AUX is refused as a reserved name,
    // and only the cola gets a file.
    EXPECT_EQ(download(target), ImageRunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"IGNORADO\tAgua mineral 600 ml\tNo contiene clave el artículo",
                                  "IGNORADO\tAUX\tLa clave no es un nombre de archivo valido"}));
    EXPECT_EQ(filesIn(target), (Lines{"7501000000017.jpg"}));
}

TEST_F(ArticleImagesTest, AStoredPictureThatIsNoJpegEndsTheWalk) {
    const std::string jpeg = smallJpeg(15);
    for (const char* file : {"ABA-001.jpg", "BEB-001.jpg"}) put(file, jpeg);  // coffee, cola
    ASSERT_TRUE(list());
    ASSERT_EQ(load(), ImageRunResult::Completed);
    storePicture(202, "no es jpeg");  // Agua mineral: listed first
    const fs::path target = folder / "salida";
    fs::create_directories(target);
    ASSERT_TRUE(list());
    port.answers.push_back(true);
    try {
        // The water's stored non-JPEG, first in the list, throws with its principal key in the
        // message before any file is written.
        images.downloadImages(port, log, target.string());
        ADD_FAILURE() << "the walk went through";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "La imagen guardada del artículo con clave BEB-010 no es una imagen JPEG.");
    }
    EXPECT_TRUE(filesIn(target).empty());
}

TEST_F(ArticleImagesTest, TheShownPictureIsReadWhenAsked) {
    const std::string jpeg = smallJpeg(16);
    put("BEB-010.jpg", jpeg);
    ASSERT_TRUE(list());
    ASSERT_EQ(load(), ImageRunResult::Completed);
    ASSERT_TRUE(list());
    EXPECT_TRUE(images.list()[0].hasPicture);
    // picture(i) reads the stored bytes of the i-th listed row; a row without a picture, or an
    // index past the list, gives an empty string.
    EXPECT_EQ(images.picture(0), jpeg);
    EXPECT_EQ(images.picture(1), "");
    EXPECT_EQ(images.picture(999), "");
}

}  // namespace
}  // namespace velmora
