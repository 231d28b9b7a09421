/*
 * Runs the "Imagenes" tab. It fills the combos from catalog queries in fdTransCat and builds an
 * article list under one of five filters. It also moves JPEG pictures between a folder and
 * IMAGENES_ARTICULOS. showList keeps only keys, names, ids and a has-picture flag, and pictures
 * are read one at a time through the prepared statements in Statements. loadImages and
 * downloadImages both need a list, walk it under the running flag so show() and showList() do
 * nothing meanwhile, and name files through pictureFileName. The load writes inside fdTransOnLine
 * and either commits every row or rolls back and rethrows.
 */
#include "catalogs/articles/article_images.h"

#include "catalogs/articles/jpeg_check.h"
#include "data/platform.h"
#include "frame/lookups.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmora::articles {

namespace fs = std::filesystem;

namespace {

// The combos' queries; each text is lines of one statement, joined by line breaks.
const char* const kImageRolesSql =
    "select r.rol_imagen_art_id, r.nombre from roles_imagenes_articulos r\n"
    "order by r.nombre";
// Like each combo query, it selects the id first and the name second, because readCatalog reads
// them by position.
const char* const kKeyRolesSql =
    "select r.ROL_CLAVE_ART_ID, r.nombre from ROLES_CLAVES_ARTICULOS r\n"
    "order by r.nombre";
// Only lines with OCULTO = 'N' are offered.
const char* const kLinesSql =
    "SELECT LINEA_ARTICULO_ID, NOMBRE FROM LINEAS_ARTICULOS\n"
    "WHERE OCULTO ='N'\n"
    "ORDER BY NOMBRE";
const char* const kClassifiersSql =
    "SELECT C.clasificador_id, C.nombre  FROM clasificadores_cat C\n"
    "ORDER BY C.nombre ";
// Values come in their stored position order for the classifier bound as N_CLASIFICADOR_ID.
const char* const kValuesSql =
    "SELECT CV.valor_clasif_id, CV.valor FROM clasificadores_cat_valores CV\n"
    "WHERE CV.clasificador_id = :N_CLASIFICADOR_ID\n"
    "ORDER BY CV.posicion ";

// Left joins keep articles that have no key in the key role or no picture in the image role; their
// key and imagen come back null. At most one filter text is added after this, then kListOrderSql.
const char* const kListSql =
    "select c.clave_articulo, "
    "a.nombre as Articulo, i.imagen, "
    "a.articulo_id "
    "from articulos a "
    "left join claves_articulos c "
    "on c.articulo_id = a.articulo_id "
    "and c.rol_clave_art_id = :n_rol_clave_id "
    "left join imagenes_articulos i "
    "on i.articulo_id = a.articulo_id "
    "and i.rol_imagen_art_id = :n_rol_imagen_id ";
// Matches the creation timestamp exactly, date and time together.
const char* const kCreationFilterSql = "where a.fecha_hora_creacion = :f_fecha_hora ";
const char* const kLineFilterSql = "where a.linea_articulo_id = :n_linea_id ";
// Inner joins drop unclassified articles. An article with several values of the classifier appears
// once per value.
const char* const kClassifierFilterSql =
    "inner join elementos_cat_clasif e "
    "on e.elemento_id = a.articulo_id "
    "inner join clasificadores_cat_valores v "
    "on v.valor_clasif_id = e.valor_clasif_id "
    "where v.clasificador_id = :n_clasificadores_id ";
const char* const kValueFilterSql =
    "inner join elementos_cat_clasif e "
    "on e.elemento_id = a.articulo_id "
    "where e.valor_clasif_id = :n_valor_clasif_id ";
const char* const kListOrderSql = "order by a.nombre";

// The picture shown or written, read when needed rather than with the list.
const char* const kPictureSql =
    "select first 1 i.imagen from imagenes_articulos i "
    "where i.articulo_id = :n_articulo_id and i.rol_imagen_art_id = :n_rol_imagen_id";

// Whether the article holds a picture row in the role at this moment of the load.
const char* const kStoredPictureSql =
    "select first 1 i.imagen_articulo_id from imagenes_articulos i "
    "where i.articulo_id = :n_ARTICULO_ID and i.rol_imagen_art_id = :n_ROL_IMAGEN_ART_ID";
const char* const kInsertSql =
    "INSERT INTO IMAGENES_ARTICULOS (IMAGEN_ARTICULO_ID, ARTICULO_ID, ROL_IMAGEN_ART_ID, IMAGEN) VALUES (-1, "
    ":n_ARTICULO_ID, :n_ROL_IMAGEN_ART_ID, :imagen);";
const char* const kUpdateSql =
    "UPDATE IMAGENES_ARTICULOS SET imagen = :imagen WHERE ARTICULO_ID = :n_ARTICULO_ID and ROL_IMAGEN_ART_ID = "
    ":n_ROL_IMAGEN_ART_ID;";

const char* const kQuorva = "Quorva";
const char* const kNoFolder = "Localiza la ruta de las imagenes, primero.";
// The reasons start with a tab, so a log line reads action, tab, key or name, tab, reason.
const char* const kNoKey = "\tNo contiene clave el artículo";
const char* const kUnusableName = "\tLa clave no es un nombre de archivo valido";
const char* const kAlreadyHasPicture = "\tEl artículo ya contiene imagen en el rol de imagen";

// Bytes below 0x20 and DEL.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Names Windows opens as devices whatever their extension ("CON.jpg", "lpt1.x.jpg").
bool isDeviceName(const std::string& name) {
    // Only the part before the first dot counts, so "lpt1.x.jpg" is checked as "lpt1". Trailing
    // spaces are then trimmed, so "CON .jpg" still matches.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    static const std::array<const char*, 4> plain{"CON", "PRN", "AUX", "NUL"};
    if (std::find_if(plain.begin(), plain.end(), [&](const char* d) { return stem == d; }) != plain.end()) return true;
    // COM and LPT need something after them. "COM" alone is too short, and "COM10" leaves "10",
    // which is not one digit, so it is false.
    if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
    const std::string number = stem.substr(3);
    // Windows also takes the superscript digits ¹ ² ³ as port numbers.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\u00B9" ||
           number == "\u00B2" || number == "\u00B3";
}

// Reads the whole file as binary. A normal read ends at eof and passes, while a file that cannot
// be opened, or a read that fails before eof, throws.
std::string readFile(const std::string& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("No se pudo leer el archivo " + path);
    return bytes;
}

// A link left at the target is taken away rather than followed, so nothing is ever
// written outside the folder.
void writeFile(const std::string& path, const std::string& bytes) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(fs::path(path), error))) fs::remove(fs::path(path), error);
    // trunc replaces any file of that name.
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check lets a failed final flush show up as an error.
    out.close();
    if (!out) throw std::runtime_error("No se pudo escribir el archivo " + path);
}

// Whether a plain file waits at the path; a folder that cannot be searched is a failure.
bool fileThere(const std::string& path) {
    std::error_code error;
    // A missing path gives false without an error. Any other status error throws, and an existing
    // folder named like the file also gives false.
    fs::file_status status = fs::status(fs::path(path), error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw std::runtime_error("No se pudo leer el archivo " + path + ": " + error.message());
    return fs::is_regular_file(status);
}

// Throws both when the path is not a folder and when its status cannot be read.
void requireFolder(const std::string& folder) {
    std::error_code error;
    if (!fs::is_directory(fs::path(folder), error))
        throw std::runtime_error("No existe la carpeta de imagenes " + folder);
}

// Raises the running flag for the length of a load or download.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    // The destructor lowers the flag even when an exception leaves the scope.
    ~RunningFlag() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

// Example: "A/B*1" becomes "AB1.jpg". "**" strips to empty and gives nothing, "con" is a device
// and gives nothing, and "a:b" has a colon and gives nothing.
std::optional<std::string> pictureFileName(const std::string& key) {
    std::string name;
    for (char c : key)
        if (c != '*' && c != '\\' && c != '/') name += c;
    if (name.empty() || isDeviceName(name)) return std::nullopt;
    for (unsigned char c : name)
        if (isControl(c) || std::string_view("<>:\"|?").find(static_cast<char>(c)) != std::string_view::npos)
            return std::nullopt;
    return name + ".jpg";
}

std::string picturePath(const std::string& folder, const std::string& fileName) {
    // Plain joining: a folder that already ends in a separator gets a second one.
    return folder + platform::kPathSeparator + fileName;
}

// Created on the first show() and kept for the object's life. readValues and storedPicture reuse
// the two prepared statements.
struct ArticleImages::Statements {
    explicit Statements(Tdm& dm) : values(dm.fdConexion, kValuesSql), picture(dm.fdConexion, kPictureSql) {}
    db::Statement values;   // fdValorClasificador
    db::Statement picture;  // the stored picture of one row
};

ArticleImages::ArticleImages(Tdm& dm) : dm_(dm) {}
ArticleImages::~ArticleImages() = default;

// Column 0 is read as the id and column 1 as the name, in fdTransCat, which show() restarts before
// the reads.
std::vector<CatalogItem> ArticleImages::readCatalog(const char* sql) {
    db::Statement query(dm_.fdConexion, sql);
    std::vector<CatalogItem> items;
    query.open(dm_.fdTransCat);
    while (query.fetch()) items.push_back({query.asInt64(std::size_t{0}), query.asString(std::size_t{1})});
    query.close();
    return items;
}

void ArticleImages::show() {
    // While a load or download walks list_, show() must not clear it.
    if (running_) return;
    dm_.fdTransCat.restart();
    if (!statements_) statements_ = std::make_unique<Statements>(dm_);
    list_.clear();
    // Dropping the list makes loadImages and downloadImages refuse until showList runs again.
    listed_ = false;
    imageRoles_ = readCatalog(kImageRolesSql);
    keyRoles_ = readCatalog(kKeyRolesSql);
    lines_ = readCatalog(kLinesSql);
    classifiers_ = readCatalog(kClassifiersSql);
    values_.clear();
    // With no classifiers the values stay empty.
    if (!classifiers_.empty()) readValues(classifiers_.front().id);
    // The listener runs last, after every list is filled.
    if (showListener_) showListener_();
}

void ArticleImages::readValues(std::int64_t classifierId) {
    // A call before any show() runs show() first, which reads the first classifier's values; the
    // requested classifier is then read here. No recursion happens, because statements_ exists by
    // then.
    if (!statements_) show();
    db::Statement& query = statements_->values;
    values_.clear();
    query.set("N_CLASIFICADOR_ID", classifierId).open(dm_.fdTransCat);
    while (query.fetch()) values_.push_back({query.asInt64(std::size_t{0}), query.asString(std::size_t{1})});
    query.close();
}

bool ArticleImages::showList(UserPort& port, const ImageListChoice& choice) {
    if (running_) return false;
    auto stop = [&](const char* text) {
        port.message(text, kQuorva, Icon::Information);
        return false;
    };
    // The checks run in order: image role, key role, then the value the chosen filter needs.
    if (!choice.imageRole) return stop("Seleccione un Rol de imagenes antes.");
    if (!choice.keyRole) return stop("Seleccione un Rol de clave antes.");
    std::string sql = kListSql;
    switch (choice.filter) {
    case ImageFilter::All: break;
    case ImageFilter::CreationTime: sql += kCreationFilterSql; break;
    case ImageFilter::Line:
        if (!choice.line) return stop("Seleccione un linea de imagenes antes de continuar.");
        sql += kLineFilterSql;
        break;
    case ImageFilter::Classifier:
        if (!choice.classifier) return stop("Seleccione un clasificador antes de continuar.");
        sql += kClassifierFilterSql;
        break;
    case ImageFilter::ClassifierValue:
        if (!choice.value) return stop("Seleccione un valor de clasificador antes de continuar.");
        sql += kValueFilterSql;
        break;
    }
    sql += kListOrderSql;

    // Makes sure show() has run; its reset of the list does not matter because list_ is replaced
    // below.
    if (!statements_) show();
    db::Statement query(dm_.fdConexion, sql);
    query.set("n_rol_clave_id", *choice.keyRole).set("n_rol_imagen_id", *choice.imageRole);
    // Sets only the parameter of the filter text added in the first switch.
    switch (choice.filter) {
    case ImageFilter::All: break;
    case ImageFilter::CreationTime: query.set("f_fecha_hora", choice.creation); break;
    case ImageFilter::Line: query.set("n_linea_id", *choice.line); break;
    case ImageFilter::Classifier: query.set("n_clasificadores_id", *choice.classifier); break;
    case ImageFilter::ClassifierValue: query.set("n_valor_clasif_id", *choice.value); break;
    }
    std::vector<ListedArticle> rows;
    query.open(dm_.fdTransCat);
    while (query.fetch())
        rows.push_back({query.asString("clave_articulo"), query.asString("Articulo"), query.asInt64("articulo_id"),
                        !query.isNull("imagen")});
    query.close();
    // list_ is replaced only after a full read, so a failing query leaves the previous list.
    list_ = std::move(rows);
    // Remembered so picture() and downloadImages read the same role the hasPicture flags came
    // from.
    listedImageRole_ = *choice.imageRole;
    listed_ = true;
    return true;
}

// Needs statements_, which exists once showList has run. It returns empty when there is no row or
// the image is null.
std::string ArticleImages::storedPicture(std::int64_t articleId) {
    db::Statement& query = statements_->picture;
    query.set("n_articulo_id", articleId).set("n_rol_imagen_id", listedImageRole_);
    std::string bytes;
    if (query.openFirst(dm_.fdTransCat) && !query.isNull(std::size_t{0})) bytes = query.asString(std::size_t{0});
    query.close();
    return bytes;
}

std::string ArticleImages::picture(std::size_t row) {
    // Empty without a list, for an out-of-range row, or for a row flagged with no picture; no
    // query is made in those cases.
    if (!listed_ || row >= list_.size() || !list_[row].hasPicture) return {};
    return storedPicture(list_[row].articleId);
}

void ArticleImages::requireList() const {
    if (!listed_) throw std::runtime_error("Primero muestre el listado de artículos (\"Mostrar listado\").");
}

ImageRunResult ArticleImages::loadImages(UserPort& port, LoadLog& log, const ImageLoadOptions& options) {
    log.clear();
    // Missing folder text and missing role end with a message and Stopped. A missing list or
    // folder throws, and a "no" to the question gives Declined.
    if (options.folder.empty()) {
        port.message(kNoFolder, kQuorva, Icon::Information);
        return ImageRunResult::Stopped;
    }
    if (!options.imageRole) {
        port.message("Seleccione el rol de la imagen, antes.", kQuorva, Icon::Information);
        return ImageRunResult::Stopped;
    }
    requireList();
    requireFolder(options.folder);
    if (!port.askYesNo("¿Confirma importar las imágenes?", "", Icon::Question)) return ImageRunResult::Declined;

    RunningFlag running(running_);
    db::Transaction& transaction = dm_.fdTransOnLine;
    // The load starts in a freshly restarted fdTransOnLine, so commit and rollback cover only this
    // load.
    transaction.restart();
    try {
        db::Statement stored(dm_.fdConexion, kStoredPictureSql);
        // Which articles hold a picture in a role, read once: only those need asking.
        StoredPairs withPicture("SELECT ARTICULO_ID, ROL_IMAGEN_ART_ID FROM IMAGENES_ARTICULOS");
        db::Statement insert(dm_.fdConexion, kInsertSql);
        db::Statement update(dm_.fdConexion, kUpdateSql);
        // The role comes from options and may differ from the one the list was read with. The
        // hasPicture flags are therefore not used here.
        const std::int64_t role = *options.imageRole;
        for (const ListedArticle& row : list_) {
            port.processEvents();
            if (row.key.empty()) {
                log.add("IGNORADO\t" + row.name + kNoKey);
                continue;
            }
            const std::optional<std::string> name = pictureFileName(row.key);
            if (!name) {
                log.add("IGNORADO\t" + row.key + kUnusableName);
                continue;
            }
            const std::string path = picturePath(options.folder, *name);
            // A key with no file in the folder is skipped without a log line.
            if (!fileThere(path)) continue;
            const std::string bytes = readFile(path);
            // One non-JPEG file stops the whole load and rolls back everything inserted or updated
            // so far.
            if (!isJpeg(bytes)) throw std::runtime_error("El archivo no es una imagen JPEG: " + path);
            bool exists = false;
            // The row-by-row query runs only when withPicture says the pair may be held; otherwise
            // the article is taken as having no picture.
            if (withPicture.mayHold(dm_.fdConexion, transaction, row.articleId, role)) {
                stored.set("n_ARTICULO_ID", row.articleId).set("n_ROL_IMAGEN_ART_ID", role);
                exists = stored.openFirst(transaction);
                stored.close();
            }
            if (exists && options.ignoreWithPicture) {
                log.add("IGNORADO\t" + row.key + kAlreadyHasPicture);
            } else if (exists) {
                log.add("Actualizar\t" + row.key);
                update.set("imagen", bytes).set("n_ARTICULO_ID", row.articleId).set("n_ROL_IMAGEN_ART_ID", role);
                update.execute(transaction);
            } else {
                log.add("Insertado\t" + row.key);
                insert.set("n_ARTICULO_ID", row.articleId).set("n_ROL_IMAGEN_ART_ID", role).set("imagen", bytes);
                insert.execute(transaction);
                // Recording the pair means a repeated article id in the list, as the classifier
                // filter can give, is updated on its second pass rather than inserted again.
                withPicture.add(row.articleId, role);
            }
        }
        // Commits only after every row, so the load is all or nothing.
        transaction.commit();
    } catch (...) {
        // A rollback failure is swallowed so that the original exception is the one rethrown.
        try {
            transaction.rollback();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    // Lowered by hand because show() returns at once while running_ is set. RunningFlag lowers it
    // again on return.
    running_ = false;
    // Refreshes the combos and drops the list, so a further run needs "Mostrar listado" again.
    show();
    log.add("Terminado");
    port.message("Importación terminada.", "", Icon::Information);
    return ImageRunResult::Completed;
}

// Uses no write transaction. Pictures are read through storedPicture in fdTransCat, in the role
// the list was read with, and files written before an exception stay written.
ImageRunResult ArticleImages::downloadImages(UserPort& port, LoadLog& log, const std::string& folder) {
    log.clear();
    if (folder.empty()) {
        port.message(kNoFolder, kQuorva, Icon::Information);
        return ImageRunResult::Stopped;
    }
    requireList();
    requireFolder(folder);
    if (!port.askYesNo("¿Confirma exportar las imágenes?", "", Icon::Question)) return ImageRunResult::Declined;

    RunningFlag running(running_);
    for (const ListedArticle& row : list_) {
        port.processEvents();
        // Rows flagged without a picture are skipped without a log line.
        if (!row.hasPicture) continue;
        if (row.key.empty()) {
            log.add("IGNORADO\t" + row.name + kNoKey);
            continue;
        }
        const std::optional<std::string> name = pictureFileName(row.key);
        if (!name) {
            log.add("IGNORADO\t" + row.key + kUnusableName);
            continue;
        }
        const std::string bytes = storedPicture(row.articleId);
        if (bytes.empty()) continue;  // taken away since the list was read
        if (!isJpeg(bytes))
            throw std::runtime_error("La imagen guardada del artículo con clave " + row.key +
                                     " no es una imagen JPEG.");
        // An existing file is replaced. Keys that strip to the same name, such as "A/B" and "AB",
        // write the same file, and the later row wins.
        writeFile(picturePath(folder, *name), bytes);
    }
    port.message("EXPORTACION TERMINADA", "", Icon::Information);
    return ImageRunResult::Completed;
}

}  // namespace velmora::articles
