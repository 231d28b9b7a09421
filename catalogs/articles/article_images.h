// The tab "Imagenes": pictures of articles in one image role, loaded from a folder of
// JPEG files named after a key of the articles, or written into such a folder.
//
//     ArticleImages images(dm);
//     images.show();                                    // the tab's lists, no article list
//     ImageListChoice choice{.imageRole = 180, .keyRole = 17};
//     if (images.showList(port, choice))                // "Mostrar listado"
//         images.loadImages(port, log, {"/fotos", 180, false});
//
// The article list keeps, per row, the key, the name and whether a picture is stored;
// a picture itself is read only when it is shown or written, one at a time.
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/user_port.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::articles {

inline const char* kImageFolderLabel = "Ruta de la carpeta de imagenes";
inline const char* kImageRoleLabel = "Rol imagen";
inline const char* kKeyRoleLabel = "Rol de clave";
inline const char* kImageFilterGroup = "Filtro de arículos";
inline const std::vector<std::string> kImageFilterItems{"Todos los artículos", "Fecha de creación",
                                                        "Línea de artículos", "Clasificador de artículos",
                                                        "Valor del clasificador"};
inline const char* kIgnoreWithPictureBox = "Ignorar si el artículo ya contiene imagen en el rol de imagen.";
inline const char* kFolderDialogTitle = "Selecciona una carpeta";
inline const char* kVirtualisedBrowseWarning =
    "La importación de imagenes debe ser cargada desde una ejecucion de escritorio.";

// The items of "Filtro de arículos", in order.
enum class ImageFilter { All, CreationTime, Line, Classifier, ClassifierValue };

// A row of one of the tab's combos.
struct CatalogItem {
    std::int64_t id = 0;
    std::string name;
};

// What "Mostrar listado" reads from the tab; an empty optional is a combo with nothing chosen.
struct ImageListChoice {
    std::optional<std::int64_t> imageRole = std::nullopt;
    std::optional<std::int64_t> keyRole = std::nullopt;
    ImageFilter filter = ImageFilter::All;
    db::Timestamp creation = {};  // filter 1: matched exactly, date and time
    std::optional<std::int64_t> line = std::nullopt;
    std::optional<std::int64_t> classifier = std::nullopt;
    std::optional<std::int64_t> value = std::nullopt;
};

struct ListedArticle {
    std::string key;  // empty when the article has no key in the role
    std::string name;
    std::int64_t articleId = 0;
    bool hasPicture = false;  // in the image role the list was read with
};

struct ImageLoadOptions {
    std::string folder;                    // edRutaImagenes
    std::optional<std::int64_t> imageRole; // dbRolImagen as it is now
    bool ignoreWithPicture = false;        // cheIgnorarArticuloImg
};

enum class ImageRunResult { Completed, Stopped, Declined };

// The file a key's picture goes by: the key without "*", "\" and "/", then ".jpg";
// nothing when that could be anything but a plain file directly inside the folder on
// Linux or Windows (empty, a control character, one of < > : " | ?, a device name).
std::optional<std::string> pictureFileName(const std::string& key);

// Folder + the platform's separator + file name.
std::string picturePath(const std::string& folder, const std::string& fileName);

class ArticleImages {
public:
    explicit ArticleImages(Tdm& dm);
    ~ArticleImages();

    // Showing the tab: fdTransCat restarted, the combos' lists read, the values of the
    // first classifier read, the article list dropped.
    void show();
    // Called at the end of every show(), including the one a completed load ends with:
    // the desktop tab refills its controls there.
    void onShow(std::function<void()> listener) { showListener_ = std::move(listener); }
    const std::vector<CatalogItem>& imageRoles() const { return imageRoles_; }
    const std::vector<CatalogItem>& keyRoles() const { return keyRoles_; }
    const std::vector<CatalogItem>& lines() const { return lines_; }
    const std::vector<CatalogItem>& classifiers() const { return classifiers_; }
    const std::vector<CatalogItem>& values() const { return values_; }
    // Leaving the classifier combo: the values of that classifier.
    void readValues(std::int64_t classifierId);

    // "Mostrar listado". False when a message stopped it (a role, line, classifier or
    // value not chosen); the previous list then stays.
    bool showList(UserPort& port, const ImageListChoice& choice);
    bool listed() const { return listed_; }
    const std::vector<ListedArticle>& list() const { return list_; }
    // The stored picture of a listed row (empty when there is none), read now.
    std::string picture(std::size_t row);

    // "Cargar imagenes" and "Descargar imagenes". A failure rolls the load back and is
    // thrown on to the caller's general error report.
    ImageRunResult loadImages(UserPort& port, LoadLog& log, const ImageLoadOptions& options);
    ImageRunResult downloadImages(UserPort& port, LoadLog& log, const std::string& folder);

private:
    struct Statements;
    std::vector<CatalogItem> readCatalog(const char* sql);
    void requireList() const;
    std::string storedPicture(std::int64_t articleId);

    Tdm& dm_;
    std::unique_ptr<Statements> statements_;
    std::vector<CatalogItem> imageRoles_, keyRoles_, lines_, classifiers_, values_;
    std::vector<ListedArticle> list_;
    std::int64_t listedImageRole_ = 0;
    bool listed_ = false;
    bool running_ = false;  // a load or download walks list_: no reset meanwhile
    std::function<void()> showListener_;
};

}  // namespace velmora::articles
