// The article tabs as velmora-cli commands: prices, reorder points, particular data,
// factors, the article master and kits, classifiers and labels, keys, SAT keys and
// taxes, and the pictures of "Imagenes".
#include "commands/commands.h"

#include "catalogs/articles/article_download.h"
#include "catalogs/articles/article_images.h"
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_taxes.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/classifiers.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sat_keys.h"
#include "catalogs/articles/sales_factors.h"

#include <cctype>

namespace velmora::cli {

namespace {

// ---- article tabs: "Precios Artículos", "Puntos de reorden", "Datos Particulares
// Artículos", "Factores de venta" and the downloads of "Alta de Artículos"

const OptionHelp kWarehouseOption{"--almacen", "almacén, por su nombre exacto (ventana \"Almácen\")", true, true};

// The user the company connection signed in with, which is the session's user name.
std::string connectedUser(Tdm& dm) {
    // The user name is read in a short transaction of its own on the company connection, committed
    // right away so it does not stay open during the load.
    db::Transaction transaction(dm.fdConexion);
    transaction.start();
    // RDB$DATABASE has a single row, so the query returns exactly one value.
    db::Statement query(dm.fdConexion, "SELECT CURRENT_USER FROM RDB$DATABASE");
    // When no row comes back, the user is the empty string.
    std::string user = query.openFirst(transaction) ? query.asString(0) : "";
    transaction.commit();
    while (!user.empty() && user.back() == ' ') user.pop_back();
    // Trailing blanks have been stripped by the loop above: "VENTAS   " is returned as "VENTAS".
    return user;
}

// The warehouse dialog answered from the options: an unknown name is said, chooses none,
// and the download then cancels with the dialog's own message.
articles::WarehouseChoice warehouseChoice(Tdm& dm, UserPort& port, const CommandLine& line, bool stockGroup) {
    // The dialog is prepared for the chosen group and shown, as it would be on screen, before a
    // name is looked up in it.
    articles::WarehouseDialog dialog(dm);
    dialog.prepare(stockGroup);
    dialog.show();
    // Only the stock download reads --fecha; the other warehouse downloads pass today's date.
    const sheet::Date date = stockGroup ? dateOption(line) : sheet::Today();
    const std::string name = line.value("--almacen").value_or("");
    if (auto id = dialog.idOf(name))
        dialog.accept(*id, date, stockGroup && line.flag("--ultimo-costo"));
    else
        sayNotFound(port, "el almacén", name);
    // After an unknown name nothing is accepted, so this returns the dialog's choice without a
    // chosen warehouse.
    return dialog.choice();
}

// The price-list dialog answered from --lista, in the same way.
articles::PriceDownloadOptions priceListChoice(Tdm& dm, UserPort& port, const CommandLine& line) {
    // Follows the same order as warehouseChoice: the dialog is shown, the --lista name is looked
    // up in it, and the name is accepted or reported as not found.
    articles::PriceListDialog dialog(dm);
    dialog.show();
    const std::string name = line.value("--lista").value_or("");
    if (auto id = dialog.idOf(name))
        dialog.accept(*id);
    else
        sayNotFound(port, "la lista de precios", name);
    // The download options carry only the chosen id; after an unknown name it is whatever
    // chosenId() holds when nothing was accepted.
    return {dialog.chosenId()};
}

}  // namespace

// Each entry gives the load's word, its help, its template, its options and a function that turns
// the parsed flags into that load's option struct before calling the catalog loader.
std::vector<LoadCommand> articleLoads() {
    return {
        {"precios",
         "Precios de artículos en listas de precios (pestaña \"Precios Artículos\").",
         articles::kPriceTemplate,
         {kArticleHeaderOption,
          {"--crear-lista", "Crear Lista de precio."},
          {"--actualizar", "Actualizar si el precio existe"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The price load is the only one here that also needs the connected user, read by a
             // query for each run before the load starts.
             articles::PriceLoadOptions options{line.flag("--crear-lista"), line.flag("--actualizar"),
                                                connectedUser(dm)};
             return articles::loadPrices(dm, port, log, request, options);
         }},
        {"reorden",
         "Máximo, reorden, mínimo y localización por almacén (pestaña \"Puntos de reorden\").",
         articles::kReorderTemplate,
         {kArticleHeaderOption, {"--actualizar", "Actualizar si existe"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The braces fill the load's one option, the update flag; loadParticularData below
             // uses the same form.
             return articles::loadReorderPoints(dm, port, log, request, {line.flag("--actualizar")});
         }},
        {"datos-particulares",
         "Un dato particular de un artículo por fila (pestaña \"Datos Particulares Artículos\").",
         articles::kParticularDataTemplate,
         {kArticleHeaderOption, {"--actualizar", "Actualizar si existe"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             return articles::loadParticularData(dm, port, log, request, {line.flag("--actualizar")});
         }},
        {"factores",
         "Enciende o apaga el factor de venta de los artículos y fija su valor (pestaña \"Factores de venta\"); "
         "el log se guarda además como LOG_FACTORES.TXT en la carpeta del programa.",
         articles::kSalesFactorTemplate,
         {kArticleHeaderOption},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
             // The factor load takes no options, so the command line is ignored.
             return articles::loadSalesFactors(dm, port, log, request);
         }},
    };
}

// Each download answers its dialog from the options first and then writes the file; the downloads
// without options take the command line only to match the signature.
std::vector<DownloadCommand> articleDownloads() {
    return {
        {"precios",
         "Escribe los precios de una lista (clave, artículo, precio, margen, markup).",
         {{"--lista", "lista de precios, por su nombre exacto (ventana \"Precio empresa\")", true, true}},
         [](Tdm& dm, UserPort& port, const CommandLine& line) {
             // The price download depends on --lista; an unknown list is reported by
             // priceListChoice and then reaches downloadPrices with no list chosen.
             return articles::downloadPrices(dm, port, priceListChoice(dm, port, line));
         }},
        {"reorden",
         "Escribe los puntos de reorden de un almacén (clave, artículo, localización, máximo, reorden, mínimo).",
         {kWarehouseOption},
         [](Tdm& dm, UserPort& port, const CommandLine& line) {
             // The warehouse is asked with stockGroup false, so --fecha and --ultimo-costo are
             // neither read nor offered here.
             return articles::downloadReorderPoints(dm, port, warehouseChoice(dm, port, line, false));
         }},
        {"datos-particulares", "Escribe los datos particulares de los artículos, una columna por campo.", {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return articles::downloadParticularData(dm, port); }},
        {"factores", "Escribe el factor de venta de todos los artículos (clave, artículo, aplicar factor, factor).",
         {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return articles::downloadSalesFactors(dm, port); }},
        {"articulos",
         "Escribe todos los artículos con sus datos, sus niveles en un almácen y su costo de última compra "
         "(\"Descargar Artículos\").",
         {kWarehouseOption},
         [](Tdm& dm, UserPort& port, const CommandLine& line) {
             // Shares the warehouse option with reorden and asks it in the same way.
             return articles::downloadArticles(dm, port, warehouseChoice(dm, port, line, false));
         }},
        {"existencias",
         "Escribe la existencia y el costo de los artículos de un almacén a una fecha, solo los que tienen "
         "existencia distinta de cero (\"Descargar Existencia\").",
         {kWarehouseOption,
          {"--fecha", "existencias al día DD/MM/AAAA (por omisión, hoy)", true},
          {"--ultimo-costo", "Ultimo Costo"}},
         [](Tdm& dm, UserPort& port, const CommandLine& line) {
             // Only this download passes stockGroup true, which makes warehouseChoice read --fecha
             // and --ultimo-costo.
             return articles::downloadStock(dm, port, warehouseChoice(dm, port, line, true));
         }},
    };
}

namespace {

// ---- "Alta de Artículos" (load) and "Crear Juegos"

// The radio groups' items as option values, in the order of their items.
const std::vector<std::string> kDuplicateChoices{"ignorar", "sufijo", "prefijo"};

}  // namespace

// The article load also passes nullptr and false for two unnamed fields of LoadCommand, followed
// by a check function.
std::vector<LoadCommand> articleMasterLoads() {
    return {
        {"articulos",
         "Artículos nuevos con sus claves, línea, impuesto, precios, niveles de reorden y clave SAT (pestaña "
         "\"Alta de Artículos\"). Se graban todos juntos al final; si se cancela, el log se guarda como "
         "LOG_ARTICULOS.TXT en la carpeta del programa.",
         articles::kArticleTemplate,
         {kArticleHeaderOption,
          {"--duplicados", radioHelp(articles::kDuplicatesGroup, articles::kDuplicatesItems, kDuplicateChoices), true},
          {"--clave-duplicada", radioHelp(articles::kDuplicateKeysGroup, articles::kDuplicateKeysItems, kDuplicateChoices), true}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The article master takes path and header in its own options instead of the
             // LoadRequest.
             articles::ArticleMasterOptions options;
             options.path = request.path;
             options.header = request.header;
             // The position of the given word in kDuplicateChoices picks the radio item: "ignorar"
             // the first, "sufijo" the second, "prefijo" the third.
             options.duplicates = radioOption<articles::NameDuplicates>(line, "--duplicados", kDuplicateChoices);
             options.duplicateKeys = radioOption<articles::KeyDuplicates>(line, "--clave-duplicada", kDuplicateChoices);
             return articles::loadArticles(dm, port, log, options);
         },
         nullptr,
         false,
         [](const CommandLine& line) {  // the radio groups' words, before anything opens
             // The parsed values are thrown away; the calls are there only so that a wrong word
             // fails during the option check.
             radioOption<articles::NameDuplicates>(line, "--duplicados", kDuplicateChoices);
             radioOption<articles::KeyDuplicates>(line, "--clave-duplicada", kDuplicateChoices);
         }},
        {"juegos",
         "Juegos (kits) con hasta cinco componentes (pestaña \"Crear Juegos\"). " +
             std::string(articles::kKitUpdateLabel) + " " + articles::kKitWarningLabel +
             " Si falla, el log se guarda como LOG_ART_JUEGOS.TXT en la carpeta del programa.",
         articles::kKitTemplate,
         {kArticleHeaderOption,
          {"--no-remplazar", untickHelp(articles::kKitReplaceBox)},
          {"--no-agregar", untickHelp(articles::kKitAddBox)}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The kit loader also takes path and header in its own options.
             articles::KitOptions options;
             options.path = request.path;
             options.header = request.header;
             // Both boxes start ticked, so replacing and adding components are on unless
             // --no-remplazar or --no-agregar is given.
             options.replaceComponents = !line.flag("--no-remplazar");
             options.addComponents = !line.flag("--no-agregar");
             return articles::loadKits(dm, port, log, options);
         }},
    };
}

// ---- "Clasificadores", "Asigna Clasificador al Artículo" and "Etiquetas de artículos"

std::vector<LoadCommand> classifierLoads() {
    // Three loads; the first reads its options directly, the other two also take the article
    // header option.
    return {
        {"clasificadores",
         "Clasificadores de artículos y sus valores, un valor por fila (pestaña \"Clasificadores\"); la fila 1 "
         "también se lee.",
         articles::kClassifierTemplate,
         {{"--no-agregar-valores", untickHelp(articles::kClassifierAddBox)},
          {"--eliminar-valores", articles::kClassifierDeleteBox}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             articles::ClassifierLoadOptions options;
             // Adding values is on by default, while deleting values needs --eliminar-valores
             // explicitly.
             options.addValues = !line.flag("--no-agregar-valores");
             options.deleteValues = line.flag("--eliminar-valores");
             return articles::loadClassifiers(dm, port, log, request, options);
         }},
        {"asignar-clasificadores",
         "Un valor de un clasificador para cada artículo, una asignación por fila (pestaña \"Asigna Clasificador "
         "al Artículo\"). Si falla, el log se guarda como LOG_ASIG_CLAS_ART.TXT en la carpeta del programa.",
         articles::kClassifierAssignmentTemplate,
         {kArticleHeaderOption,
          {"--no-actualizar", untickHelp(articles::kAssignmentUpdateBox)},
          {"--no-crear", untickHelp(articles::kAssignmentCreateBox)}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             articles::ClassifierAssignmentOptions options;
             // Updating and creating are both on unless one of the --no-* flags is given.
             options.updateValue = !line.flag("--no-actualizar");
             options.createMissing = !line.flag("--no-crear");
             return articles::loadClassifierAssignments(dm, port, log, request, options);
         }},
        {"etiquetas",
         "Etiquetas de los artículos (valores del clasificador \"Etiquetador de artículos\"), una por fila "
         "(pestaña \"Etiquetas de artículos\"). Las etiquetas previas de un artículo se borran solo en su primera "
         "fila. Si falla, el log se guarda como LOG_ASIG_ETIQUETA_ART.TXT en la carpeta del programa.",
         articles::kLabelTemplate,
         {kArticleHeaderOption,
          {"--no-borrar", untickHelp(articles::kLabelDeleteBox)},
          {"--no-crear", untickHelp(articles::kLabelCreateBox)}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             articles::LabelOptions options;
             // The "--no-" flags untick boxes that start ticked, so previous labels are deleted
             // and missing labels created by default.
             options.deletePrevious = !line.flag("--no-borrar");
             options.createLabel = !line.flag("--no-crear");
             return articles::loadLabels(dm, port, log, request, options);
         }},
    };
}

// ---- "Claves artículos", "Claves SAT" and "Impuestos de artículos"

namespace {
// The order has to follow the items of the "same article" radio group, because radioOption picks
// an item by position.
const std::vector<std::string> kSameArticleChoices{"ignorar", "remplazar", "agregar"};

}  // namespace

// Three loads; only claves has a check function, which validates its radio word early.
std::vector<LoadCommand> keyLoads() {
    return {
        {"claves",
         "Claves de artículos existentes por rol de clave, una por fila (pestaña \"Claves artículos\").",
         articles::kArticleKeyTemplate,
         {kArticleHeaderOption,
          {"--crear-rol", articles::kCreateRoleBox},
          {"--no-sufijo-x", untickHelp(articles::kSuffixXBox)},
          {"--mismo-articulo", radioHelp(articles::kSameArticleGroup, articles::kSameArticleItems, kSameArticleChoices),
           true}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             articles::ArticleKeyOptions options;
             options.createRole = line.flag("--crear-rol");
             // The X suffix is on unless --no-sufijo-x is given, while creating roles needs
             // --crear-rol.
             options.suffixX = !line.flag("--no-sufijo-x");
             options.sameArticle = radioOption<articles::SameRoleKey>(line, "--mismo-articulo", kSameArticleChoices);
             return articles::loadArticleKeys(dm, port, log, request, options);
         },
         nullptr,
         false,
         [](const CommandLine& line) {
             // The result is dropped; only a wrong --mismo-articulo word matters at check time.
             radioOption<articles::SameRoleKey>(line, "--mismo-articulo", kSameArticleChoices);
         }},
        {"claves-sat",
         "Clave SAT de artículos existentes, un artículo por fila (pestaña \"Claves SAT\"). La fila 1 es un dato; "
         "Ctrl-C no detiene esta carga (un segundo Ctrl-C termina el programa sin grabar nada).",
         articles::kSatKeyTemplate,
         {{"--actualizar", articles::kUpdateSatBox}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The SAT key load takes only the update flag.
             return articles::loadSatKeys(dm, port, log, request, {line.flag("--actualizar")});
         }},
        {"impuestos",
         "Impuestos del catálogo asignados a artículos existentes, un par artículo-impuesto por fila (pestaña "
         "\"Impuestos de artículos\"). La fila 1 es un dato.",
         articles::kArticleTaxTemplate,
         {{"--remplazar", std::string(articles::kReplaceTaxesBox) +
                              " (los impuestos previos del artículo se borran una vez, en su primera fila)"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // Replacing previous taxes happens only with --remplazar.
             return articles::loadArticleTaxes(dm, port, log, request, {line.flag("--remplazar")});
         }},
    };
}

// Neither key download takes options, so both write every article with no dialog to answer.
std::vector<DownloadCommand> keyDownloads() {
    return {
        {"claves",
         "Escribe los artículos con una columna por rol de clave y su primera clave en cada rol (\"Descargar "
         "claves\").",
         {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return articles::downloadArticleKeys(dm, port); }},
        {"claves-sat", "Escribe la clave principal, el artículo y la clave SAT de todos los artículos (\"Descargar SAT\").",
         {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return articles::downloadSatKeys(dm, port); }},
    };
}

namespace {

// ---- "Imagenes": pictures from and into a folder

const std::vector<OptionHelp> kImageOptions{
    {"--rol-imagen", std::string(articles::kImageRoleLabel) + ", por su nombre", true},
    {"--rol-clave", std::string(articles::kKeyRoleLabel) + ", por su nombre (la clave da el nombre del archivo)", true},
    {"--fecha-creacion", "filtro \"Fecha de creación\": \"DD/MM/AAAA[ HH:MM:SS]\" exacta (sin hora, 00:00:00)", true},
    {"--linea", "filtro \"Línea de artículos\": la línea, por su nombre (las ocultas no)", true},
    {"--clasificador", "filtro \"Clasificador de artículos\": el clasificador, por su nombre", true},
    {"--valor-clasificador", "con --clasificador, filtro \"Valor del clasificador\": el valor, por su nombre", true},
};
// This option belongs to the image load only; imageLoad adds it to the shared options and
// imageDownload does not.
const OptionHelp kIgnoreWithPictureOption{"--ignorar-con-imagen", articles::kIgnoreWithPictureBox};

// Two digits at text[at], within [0, limit).
std::optional<int> twoDigits(const std::string& text, std::size_t at, int limit) {
    // The caller must guarantee text[at + 1] exists; creationOption calls this only after checking
    // a length of 19.
    if (!std::isdigit(static_cast<unsigned char>(text[at])) || !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return std::nullopt;
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    // For hours the limit is 24: "23" gives 23 and "24" gives nothing; minutes and seconds use 60.
    return value < limit ? std::optional<int>(value) : std::nullopt;
}

// --fecha-creacion "DD/MM/AAAA[ HH:MM:SS]"; a time left out is 00:00:00.
std::optional<db::Timestamp> creationOption(const CommandLine& line) {
    auto text = line.value("--fecha-creacion");
    if (!text) return std::nullopt;
    // The same error is thrown for any malformed part, so the message always shows both accepted
    // forms.
    const UsageError wrong{"--fecha-creacion lleva \"DD/MM/AAAA\" o \"DD/MM/AAAA HH:MM:SS\": " + *text};
    // Only the two exact lengths are accepted: 10 for a date alone, 19 for a date and time.
    if (text->size() != 10 && text->size() != 19) throw wrong;
    // The first ten characters are parsed as dd/MM/yyyy; the current year is passed as the year
    // argument.
    auto date = sheet::ParseRegionalDate(text->substr(0, 10), sheet::Regional::from(".", "dd/MM/yyyy"),
                                         sheet::Today().year);
    if (!date) throw wrong;
    db::Timestamp stamp{{date->year, date->month, date->day}, {}};
    if (text->size() == 19) {
        auto hour = twoDigits(*text, 11, 24), minute = twoDigits(*text, 14, 60), second = twoDigits(*text, 17, 60);
        // The separators must sit at fixed positions: a space at 10 and colons at 13 and 16; "
        // 14:30:05" gives hour 14, minute 30, second 5.
        if ((*text)[10] != ' ' || (*text)[13] != ':' || (*text)[16] != ':' || !hour || !minute || !second) throw wrong;
        // The fractional part is always 0.
        stamp.time = {*hour, *minute, *second, 0};
    }
    return stamp;
}

// Checks the image options before anything connects.
void checkImageOptions(const CommandLine& line) {
    const int filters = (line.value("--fecha-creacion") ? 1 : 0) + (line.value("--linea") ? 1 : 0) +
                        (line.value("--clasificador") ? 1 : 0);
    // "--linea A --clasificador B" counts 2 filters and is rejected.
    if (filters > 1) throw UsageError{"Solo un filtro: --fecha-creacion, --linea o --clasificador"};
    if (line.value("--valor-clasificador") && !line.value("--clasificador"))
        throw UsageError{"--valor-clasificador va con --clasificador"};
    // Parsed only so that a malformed date or time fails here; the value is parsed again in
    // listFromOptions.
    creationOption(line);
}

// The combo item shown under that name; nothing (the combo left empty) otherwise.
std::optional<std::int64_t> itemNamed(const std::vector<articles::CatalogItem>& items,
                                      const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    for (const articles::CatalogItem& item : items)
        if (item.name == *name) return item.id;
    return std::nullopt;
}

// The tab shown, its combos chosen from the options and "Mostrar listado" pressed.
bool listFromOptions(articles::ArticleImages& images, UserPort& port, const CommandLine& line) {
    // The tab is shown first, before its role, line and classifier lists are read.
    images.show();
    articles::ImageListChoice choice;
    choice.imageRole = itemNamed(images.imageRoles(), line.value("--rol-imagen"));
    choice.keyRole = itemNamed(images.keyRoles(), line.value("--rol-clave"));
    // Filters are tried in a fixed order: creation time, then line, then classifier;
    // checkImageOptions has already allowed at most one of them.
    if (auto stamp = creationOption(line)) {
        choice.filter = articles::ImageFilter::CreationTime;
        choice.creation = *stamp;
    } else if (auto name = line.value("--linea")) {
        choice.filter = articles::ImageFilter::Line;
        // An unknown line name still selects the line filter, but with no line chosen.
        choice.line = itemNamed(images.lines(), name);
    } else if (auto name = line.value("--clasificador")) {
        choice.classifier = itemNamed(images.classifiers(), name);
        choice.filter = articles::ImageFilter::Classifier;
        // With --valor-clasificador the filter becomes ClassifierValue, and the values are read
        // for the chosen classifier before a value name is looked up.
        if (auto value = line.value("--valor-clasificador")) {
            choice.filter = articles::ImageFilter::ClassifierValue;
            if (choice.classifier) images.readValues(*choice.classifier);
            // An unknown classifier leaves no value chosen.
            choice.value = choice.classifier ? itemNamed(images.values(), value) : std::nullopt;
        }
    }
    // The run stops when listing fails: the load returns Failed and the download Stopped.
    return images.showList(port, choice);
}

RunResult runResult(articles::ImageRunResult result) {
    switch (result) {
    case articles::ImageRunResult::Completed: return RunResult::Completed;
    // Declining maps to a cancelled load; any result other than Completed or Declined counts as a
    // failure.
    case articles::ImageRunResult::Declined: return RunResult::Cancelled;
    default: return RunResult::Failed;
    }
}

}  // namespace

LoadCommand imageLoad() {
    // The load options are the shared image options plus --ignorar-con-imagen.
    std::vector<OptionHelp> options = kImageOptions;
    options.push_back(kIgnoreWithPictureOption);
    LoadCommand command{
        "imagenes",
        "Imágenes de los artículos listados (pestaña \"Imagenes\"): de CARPETA, el archivo clave + \".jpg\" de cada "
        "artículo, según su clave en el rol de clave, se guarda en el rol de imagen. Sin filtro se listan todos "
        "los artículos.",
        {},
        options,
        [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
            articles::ArticleImages images(dm);
            if (!listFromOptions(images, port, line)) return RunResult::Failed;
            // The image role is looked up again by name, now in the list the shown tab holds; the
            // folder comes from request.path.
            articles::ImageLoadOptions options{request.path,
                                               itemNamed(images.imageRoles(), line.value("--rol-imagen")),
                                               line.flag("--ignorar-con-imagen")};
            return runResult(images.loadImages(port, log, options));
        }};
    // takesFolder marks that the load's argument is a folder, and the same image option check runs
    // for both load and download.
    command.takesFolder = true;
    command.checkOptions = checkImageOptions;
    return command;
}

DownloadCommand imageDownload() {
    DownloadCommand command{
        "imagenes",
        "Escribe en CARPETA la imagen de cada artículo listado que la tiene en el rol de imagen, como clave + "
        "\".jpg\" según su clave en el rol de clave (pestaña \"Imagenes\"). Un archivo existente se reemplaza.",
        kImageOptions,
        [](Tdm& dm, UserPort& port, const CommandLine& line) {
            articles::ArticleImages images(dm);
            if (!listFromOptions(images, port, line)) return DownloadResult::Stopped;
            // The download creates its own log and sends its lines to writeLogLine.
            LoadLog log;
            log.onLine(writeLogLine);
            // The third word is the folder the pictures are written to.
            switch (images.downloadImages(port, log, line.words.at(2))) {
            case articles::ImageRunResult::Completed: return DownloadResult::Saved;
            case articles::ImageRunResult::Declined: return DownloadResult::Cancelled;
            // Anything other than Completed or Declined ends the download as Stopped.
            default: return DownloadResult::Stopped;
            }
        }};
    command.takesFolder = true;
    // Shares the image option check with the load.
    command.checkOptions = checkImageOptions;
    return command;
}

}  // namespace velmora::cli
