/*
 * Builds the tables of commands the command line offers: loads, downloads and imports, each
 * pairing a name and Spanish help with template captions, option help and a function that turns
 * the parsed options into the options of a catalog, policy or document routine. Helpers parse
 * dates, times, radio choices and exact-name list choices, and throw UsageError on malformed input
 * so that check functions can fail before anything opens. Load and download commands mostly call a
 * loader directly. Import commands drive a window object as its form would: initialise, set
 * controls from options, press the button. Each table is built once, in a function-local static,
 * on first use.
 */
#include "cli/commands.h"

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
#include "catalogs/partners/clients.h"
#include "catalogs/partners/places.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"
#include "documents/inventory_entry.h"
#include "documents/inventory_exit.h"
#include "documents/purchase_document.h"
#include "documents/sales_document.h"
#include "documents/sales_list_import.h"
#include "policies/article_policy.h"
#include "policies/client_policy.h"
#include "policies/maximum.h"
#include "policies/page_captions.h"
#include "policies/page_lists.h"
#include "policies/promotion.h"
#include "policies/volume.h"
#include "sheet/values.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <iostream>

namespace velmora::cli {

// rfind with position 0 is a prefix test: "politica-promo" and "rfc-lco" give false, while
// "clientes" gives true.
bool offersDryRun(const LoadCommand& command) {
    const bool policy = command.name.rfind("politica-", 0) == 0;
    return !policy && command.name != "rfc-lco";
}

// The document date, from --fecha.
sheet::Date dateOption(const CommandLine& line) { return dateOption(line, "--fecha"); }

// Without the option the date is today. The text must both parse with the day-month-year format
// and be exactly 10 characters, so a day or month written with one digit is refused even if the
// parser accepts it.
sheet::Date dateOption(const CommandLine& line, const std::string& option) {
    auto text = line.value(option);
    if (!text) return sheet::Today();
    auto date = sheet::ParseRegionalDate(*text, sheet::Regional::from(".", "dd/MM/yyyy"), sheet::Today().year);
    if (!date || text->size() != 10) throw UsageError{option + " lleva una fecha DD/MM/AAAA: " + *text};
    return *date;
}

namespace {

// A box ticked by default, taken off by its option.
std::string untickHelp(const char* box) { return std::string("quita \"") + box + "\" (marcada por omisión)"; }

// Header option of the place loads; the article and partner commands use kArticleHeaderOption,
// which differs only in its help text.
const OptionHelp kHeaderOption{"--encabezados", "El archivo contiene encabezados. (la fila 1 no se lee)"};

// Wraps a place loader that takes no command line in a lambda that ignores it. The only option is
// the header box, and the help says that existing rows are not changed.
LoadCommand placeLoad(const char* name, const char* what, const LoadTemplate& columns,
                      RunResult (*load)(Tdm&, UserPort&, LoadLog&, const LoadRequest&)) {
    return {name,
            std::string("Agrega ") + what + " que faltan (pestaña \"Paises, Edos, Cds.\"); los existentes no cambian.",
            columns,
            {kHeaderOption},
            [load](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
                return load(dm, port, log, request);
            }};
}

// Place downloads take no options; the lambda only forwards the connection and port.
DownloadCommand placeDownload(const char* name, const char* what, DownloadResult (*download)(Tdm&, UserPort&)) {
    return {name, std::string("Escribe ") + what + " en un libro con las columnas de su plantilla.", {},
            [download](Tdm& dm, UserPort& port, const CommandLine&) { return download(dm, port); }};
}

// ---- article tabs: "Precios Artículos", "Puntos de reorden", "Datos Particulares
// Artículos", "Factores de venta" and the downloads of "Alta de Artículos"

const OptionHelp kArticleHeaderOption{"--encabezados", "El archivo tiene encabezados (la fila 1 no se lee)"};
const OptionHelp kWarehouseOption{"--almacen", "almacén, por su nombre exacto (ventana \"Almácen\")", true, true};

// The user the company connection signed in with, which is the session's user name.
std::string connectedUser(Tdm& dm) {
    // A transaction of its own is started and committed just for this query, so it does not depend
    // on any transaction a loader holds.
    db::Transaction transaction(dm.fdConexion);
    transaction.start();
    db::Statement query(dm.fdConexion, "SELECT CURRENT_USER FROM RDB$DATABASE");
    // An empty user results when the query returns no row.
    std::string user = query.openFirst(transaction) ? query.asString(0) : "";
    transaction.commit();
    while (!user.empty() && user.back() == ' ') user.pop_back();
    return user;
}

// For example: No existe el almacén "Centro". It is shown as a warning, and the caller carries on
// with nothing chosen.
void sayNotFound(UserPort& port, const std::string& what, const std::string& name) {
    port.message("No existe " + what + " \"" + name + "\".", "", Icon::Warning);
}

// The warehouse dialog answered from the options: an unknown name is said, chooses none,
// and the download then cancels with the dialog's own message.
articles::WarehouseChoice warehouseChoice(Tdm& dm, UserPort& port, const CommandLine& line, bool stockGroup) {
    // The dialog is prepared and shown first, as the form would be, so its list is filled before
    // idOf looks a name up.
    articles::WarehouseDialog dialog(dm);
    dialog.prepare(stockGroup);
    dialog.show();
    // The date and --ultimo-costo are used only for the stock download; the other downloads pass
    // today and false.
    const sheet::Date date = stockGroup ? dateOption(line) : sheet::Today();
    // Without --almacen the name is empty and goes the same way as any other name the list does
    // not hold.
    const std::string name = line.value("--almacen").value_or("");
    if (auto id = dialog.idOf(name))
        dialog.accept(*id, date, stockGroup && line.flag("--ultimo-costo"));
    else
        sayNotFound(port, "el almacén", name);
    return dialog.choice();
}

// The price-list dialog answered from --lista, in the same way.
articles::PriceDownloadOptions priceListChoice(Tdm& dm, UserPort& port, const CommandLine& line) {
    // Same shape as the warehouse choice: show, look up by exact name, accept or say so, then read
    // what the dialog holds.
    articles::PriceListDialog dialog(dm);
    dialog.show();
    const std::string name = line.value("--lista").value_or("");
    if (auto id = dialog.idOf(name))
        dialog.accept(*id);
    else
        sayNotFound(port, "la lista de precios", name);
    return {dialog.chosenId()};
}

// Article tab loads; each lambda maps its flags onto the options struct its loader takes.
std::vector<LoadCommand> articleLoads() {
    return {
        {"precios",
         "Precios de artículos en listas de precios (pestaña \"Precios Artículos\").",
         articles::kPriceTemplate,
         {kArticleHeaderOption,
          {"--crear-lista", "Crear Lista de precio."},
          {"--actualizar", "Actualizar si el precio existe"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The session user is read before the load starts and is handed over with the two
             // boxes.
             articles::PriceLoadOptions options{line.flag("--crear-lista"), line.flag("--actualizar"),
                                                connectedUser(dm)};
             return articles::loadPrices(dm, port, log, request, options);
         }},
        {"reorden",
         "Máximo, reorden, mínimo y localización por almacén (pestaña \"Puntos de reorden\").",
         articles::kReorderTemplate,
         {kArticleHeaderOption, {"--actualizar", "Actualizar si existe"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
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
             return articles::loadSalesFactors(dm, port, log, request);
         }},
    };
}

// Downloads of the article tabs; those that need a warehouse or list answer the same dialog the
// tab would show.
std::vector<DownloadCommand> articleDownloads() {
    return {
        {"precios",
         "Escribe los precios de una lista (clave, artículo, precio, margen, markup).",
         {{"--lista", "lista de precios, por su nombre exacto (ventana \"Precio empresa\")", true, true}},
         [](Tdm& dm, UserPort& port, const CommandLine& line) {
             return articles::downloadPrices(dm, port, priceListChoice(dm, port, line));
         }},
        {"reorden",
         "Escribe los puntos de reorden de un almacén (clave, artículo, localización, máximo, reorden, mínimo).",
         {kWarehouseOption},
         [](Tdm& dm, UserPort& port, const CommandLine& line) {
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
             return articles::downloadArticles(dm, port, warehouseChoice(dm, port, line, false));
         }},
        {"existencias",
         "Escribe la existencia y el costo de los artículos de un almacén a una fecha, solo los que tienen "
         "existencia distinta de cero (\"Descargar Existencia\").",
         {kWarehouseOption,
          {"--fecha", "existencias al día DD/MM/AAAA (por omisión, hoy)", true},
          {"--ultimo-costo", "Ultimo Costo"}},
         [](Tdm& dm, UserPort& port, const CommandLine& line) {
             return articles::downloadStock(dm, port, warehouseChoice(dm, port, line, true));
         }},
    };
}

// ---- "Alta de Artículos" (load) and "Crear Juegos"

// The radio groups' items as option values, in the order of their items.
const std::vector<std::string> kDuplicateChoices{"ignorar", "sufijo", "prefijo"};

// "a, b o c"
std::string alternatives(const std::vector<std::string>& values) {
    // Joins with commas and a final " o ": three values give "ignorar, sufijo o prefijo", two give
    // "a o b", and one gives the value alone.
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : i + 1 == values.size() ? " o " : ", ") + values[i];
    return text;
}

// The item of a radio group chosen by --name VALUE, VALUE being one of the group's own
// option values (one per item, in order); the group's default without it.
template <typename Choice>
Choice radioOption(const CommandLine& line, const std::string& name, const std::vector<std::string>& values) {
    // Without the option the result is Choice{}, the enum's zero, which must be the group's first
    // item. A value's index is cast to the enum, so the values must follow the items' order.
    auto value = line.value(name);
    if (!value) return Choice{};
    for (std::size_t i = 0; i < values.size(); ++i)
        if (*value == values[i]) return static_cast<Choice>(i);
    // For example "--duplicados otro" stops with "--duplicados lleva ignorar, sufijo o prefijo:
    // otro".
    throw UsageError{name + " lleva " + alternatives(values) + ": " + *value};
}

// Pairs each item with the value at the same index, so values needs at least as many entries as
// items. The default named is values[0], matching radioOption's Choice{}.
std::string radioHelp(const char* group, const std::vector<std::string>& items, const std::vector<std::string>& values) {
    std::string text = std::string(group) + ":";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += std::string(i ? "," : "") + " " + values[i] + " (" + items[i] + ")";
    return text + "; por omisión " + values[0];
}

// These loaders take path and header inside their own options rather than a LoadRequest, so both
// are copied from the request.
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
             // Both radio groups share the three words, each mapped to its own enum.
             articles::ArticleMasterOptions options;
             options.path = request.path;
             options.header = request.header;
             options.duplicates = radioOption<articles::NameDuplicates>(line, "--duplicados", kDuplicateChoices);
             options.duplicateKeys = radioOption<articles::KeyDuplicates>(line, "--clave-duplicada", kDuplicateChoices);
             return articles::loadArticles(dm, port, log, options);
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
             articles::KitOptions options;
             options.path = request.path;
             options.header = request.header;
             // The two boxes are ticked by default; each --no- flag unticks one.
             options.replaceComponents = !line.flag("--no-remplazar");
             options.addComponents = !line.flag("--no-agregar");
             return articles::loadKits(dm, port, log, options);
         }},
    };
}

// ---- "Clasificadores", "Asigna Clasificador al Artículo" and "Etiquetas de artículos"


std::vector<LoadCommand> classifierLoads() {
    // This load offers no header option; its help says row 1 is read too.
    return {
        {"clasificadores",
         "Clasificadores de artículos y sus valores, un valor por fila (pestaña \"Clasificadores\"); la fila 1 "
         "también se lee.",
         articles::kClassifierTemplate,
         {{"--no-agregar-valores", untickHelp(articles::kClassifierAddBox)},
          {"--eliminar-valores", articles::kClassifierDeleteBox}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // Adding values is on by default; deleting values is off unless asked for.
             articles::ClassifierLoadOptions options;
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
             // Both boxes start ticked, and each option unticks one.
             articles::ClassifierAssignmentOptions options;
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
             // Deleting previous labels and creating missing ones are both on by default.
             articles::LabelOptions options;
             options.deletePrevious = !line.flag("--no-borrar");
             options.createLabel = !line.flag("--no-crear");
             return articles::loadLabels(dm, port, log, request, options);
         }},
    };
}

// ---- "Claves artículos", "Claves SAT" and "Impuestos de artículos"

const std::vector<std::string> kSameArticleChoices{"ignorar", "remplazar", "agregar"};

// Loads of the key, SAT key and tax tabs; their "ignorar, remplazar, agregar" choice follows the
// same index rule as the article duplicates.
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
             // Creating a role is opt-in, while the X suffix is on unless --no-sufijo-x is given.
             articles::ArticleKeyOptions options;
             options.createRole = line.flag("--crear-rol");
             options.suffixX = !line.flag("--no-sufijo-x");
             options.sameArticle = radioOption<articles::SameRoleKey>(line, "--mismo-articulo", kSameArticleChoices);
             return articles::loadArticleKeys(dm, port, log, request, options);
         }},
        {"claves-sat",
         "Clave SAT de artículos existentes, un artículo por fila (pestaña \"Claves SAT\"). La fila 1 es un dato; "
         "Ctrl-C no detiene esta carga (un segundo Ctrl-C termina el programa sin grabar nada).",
         articles::kSatKeyTemplate,
         {{"--actualizar", articles::kUpdateSatBox}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The SAT key and tax loads take a single flag.
             return articles::loadSatKeys(dm, port, log, request, {line.flag("--actualizar")});
         }},
        {"impuestos",
         "Impuestos del catálogo asignados a artículos existentes, un par artículo-impuesto por fila (pestaña "
         "\"Impuestos de artículos\"). La fila 1 es un dato.",
         articles::kArticleTaxTemplate,
         {{"--remplazar", std::string(articles::kReplaceTaxesBox) +
                              " (los impuestos previos del artículo se borran una vez, en su primera fila)"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             return articles::loadArticleTaxes(dm, port, log, request, {line.flag("--remplazar")});
         }},
    };
}

// Key and SAT downloads have no options; each writes every article.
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

// ---- "Alta de Clientes", "Alta de Proveedores" and "RFC LCO"

LoadCommand clientLoad(const char* name, const char* description, partners::ClientMode mode) {
    // Both client commands share the template and header option; mode, copied into the lambda, is
    // the only difference.
    return {name, description, partners::kClientTemplate, {kArticleHeaderOption},
            [mode](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
                return partners::loadClients(dm, port, log, request, mode);
            }};
}

// Partner loads; the supplier and LCO loads take no options beyond the header box.
std::vector<LoadCommand> partnerLoads() {
    return {
        clientLoad("clientes",
                   "Clientes nuevos con sus claves, condiciones de pago, tipo, zona, cobrador, vendedor, dirección "
                   "principal y datos fiscales (\"Cargar Clientes\"); los catálogos que falten se crean. Si se "
                   "cancela o falla, el log se guarda como LOG_CLIENTES.TXT en la carpeta del programa.",
                   partners::ClientMode::Load),
        clientLoad("actualizar-clientes",
                   "Actualiza el cliente del mismo nombre, su dirección principal y sus claves; los que no existen se "
                   "crean (\"Actualizar Cliente\"). Si se cancela o falla, el log se guarda como LOG_CLIENTES.TXT en "
                   "la carpeta del programa.",
                   partners::ClientMode::Update),
        {"proveedores",
         "Proveedores nuevos con sus claves, condiciones de pago, tipo, moneda, estatus y dirección (pestaña \"Alta "
         "de Proveedores\"); los catálogos que falten se crean. Si se cancela, el log se guarda como "
         "LOG_PROVEEDORES.TXT en la carpeta del programa.",
         partners::kSupplierTemplate,
         {kArticleHeaderOption},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
             return partners::loadSuppliers(dm, port, log, request);
         }},
        {"rfc-lco",
         "Lista de contribuyentes obligados (pestaña \"RFC LCO\"): agrega los RFC nuevos y actualiza los "
         "registrados. Ctrl-C no detiene esta carga (un segundo Ctrl-C termina el programa sin grabar nada).",
         partners::kRfcLcoTemplate,
         {kArticleHeaderOption},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
             return partners::loadRfcLco(dm, port, log, request);
         }},
    };
}

// ---- the pages of "Políticas de descuento"

namespace captions = policies::captions;

// A caption as the terminal shows it: without the accelerator mark.
std::string plain(const char* caption) {
    // Drops every '&', so "&Vigencia" becomes "Vigencia".
    std::string text;
    for (const char* c = caption; *c; ++c)
        if (*c != '&') text += *c;
    return text;
}

// Option help shared by the policy pages, worded with the page captions without their accelerator
// marks.
const OptionHelp kUpdatePolicyOption{"--actualizar", captions::kUpdatePolicy};
const OptionHelp kPurgeOption{"--eliminar-detalle", captions::kPurgeDetail};
const OptionHelp kExclusiveOption{"--exclusiva", plain(captions::kExclusive)};
const OptionHelp kEnabledOption{"--habilitada", plain(captions::kEnabled)};
const OptionHelp kDiscountOption{"--descuento", plain(captions::kGeneralDiscount), true};

// --nombre takes a value, and its help is the name caption of the page.
OptionHelp nameOption(const char* caption) { return {"--nombre", plain(caption), true}; }

// The validity box and its two dates; validity() refuses the dates without the box.
std::vector<OptionHelp> validityOptions() {
    return {{"--vigencia", plain(captions::kValidity)},
            {"--fecha-ini", "primer día de vigencia, DD/MM/AAAA (con --vigencia; por omisión hoy)", true},
            {"--fecha-fin", "último día de vigencia, DD/MM/AAAA (con --vigencia; por omisión hoy)", true}};
}

// The hours box and its two times; checkPolicyOptions refuses the times without the box.
std::vector<OptionHelp> hourOptions() {
    return {{"--horario", plain(captions::kHours)},
            {"--hora-ini", "hora de inicio, HH:MM o HH:MM:SS (con --horario; por omisión la actual)", true},
            {"--hora-fin", "hora de fin, HH:MM o HH:MM:SS (con --horario; por omisión la actual)", true}};
}

// Concatenates option groups in order, so a page's help lists its options in the order of its
// controls.
std::vector<OptionHelp> joined(std::vector<std::vector<OptionHelp>> groups) {
    std::vector<OptionHelp> all;
    for (auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    return all;
}

// The request every policy load shares: the path, --nombre and the folder's boxes.
policies::PolicyRequest policyRequest(const LoadRequest& request, const CommandLine& line) {
    // The path, the policy name (empty without --nombre) and the update and purge boxes.
    return {request.path, line.value("--nombre").value_or(""), line.flag("--actualizar"),
            line.flag("--eliminar-detalle")};
}

// Reads count decimal digits starting at from: digits("07/03", 3, 2) gives 3. A non-digit or the
// end of the text gives nullopt.
std::optional<int> digits(const std::string& text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A DD/MM/AAAA day that exists.
db::Date dayOption(const CommandLine& line, const std::string& name) {
    // Without the option the day is today.
    auto text = line.value(name);
    if (!text) {
        sheet::Date today = sheet::Today();
        return {today.year, today.month, today.day};
    }
    // The shape is checked strictly: slashes at 2 and 5, digits elsewhere, length 10, and a real
    // calendar day, so day 31 of month 02 is refused.
    auto day = digits(*text, 0, 2), month = digits(*text, 3, 2), year = digits(*text, 6, 4);
    if (text->size() != 10 || (*text)[2] != '/' || (*text)[5] != '/' || !day || !month || !year ||
        !sheet::isValidDate(*year, *month, *day))
        throw UsageError{name + " lleva una fecha DD/MM/AAAA: " + *text};
    return {*year, *month, *day};
}

// A time of day HH:MM or HH:MM:SS; the current time when the option is not given.
db::Time timeOption(const CommandLine& line, const std::string& name) {
    // Without the option the time is the current local time, to the second.
    auto text = line.value(name);
    if (!text) {
        const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&t, &local);
        return {local.tm_hour, local.tm_min, local.tm_sec, 0};
    }
    // Hours and minutes are always at 0 and 3; seconds stay 0 for the five-character form.
    auto hour = digits(*text, 0, 2), minute = digits(*text, 3, 2);
    std::optional<int> second = 0;
    // Only "HH:MM" or "HH:MM:SS" pass: "9:30" has length 4 and fails, and "12:30-00" fails on
    // position 5.
    const bool shape = (text->size() == 5 || (text->size() == 8 && (*text)[5] == ':')) && (*text)[2] == ':';
    if (text->size() == 8) second = digits(*text, 6, 2);
    // Ranges are 0–23, 0–59 and 0–59, so "24:00" is refused.
    if (!shape || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        throw UsageError{name + " lleva una hora HH:MM o HH:MM:SS: " + *text};
    return {*hour, *minute, *second, 0};
}

// The options of a box's pickers are only read with their box.
void requireBoxFor(const CommandLine& line, const std::string& box, const std::vector<std::string>& options) {
    // For example --hora-ini without --horario stops with "--hora-ini va con --horario".
    for (const std::string& option : options)
        if (line.value(option) && !line.flag(box)) throw UsageError{option + " va con " + box};
}

// The validity box with its first and last days, each today when not given.
struct Validity {
    bool ticked;
    db::Date first, last;
};

// Both days are parsed even when the box is off, so a malformed date is refused either way.
Validity validity(const CommandLine& line) {
    requireBoxFor(line, "--vigencia", {"--fecha-ini", "--fecha-fin"});
    return {line.flag("--vigencia"), dayOption(line, "--fecha-ini"), dayOption(line, "--fecha-fin")};
}

// A choice of a page's list by exact name; a name it does not hold chooses nothing.
std::optional<std::int64_t> listChoice(const std::vector<policies::ListEntry>& entries, const CommandLine& line,
                                       const std::string& option) {
    // No message is shown: without the option, or with a name the list does not hold, the page's
    // list stays unchosen.
    auto name = line.value(option);
    return name ? policies::idOf(entries, *name) : std::nullopt;
}

// Usage errors of the policy options, found before anything opens.
void checkPolicyOptions(const CommandLine& line) {
    // Each call parses and discards its result, so only its UsageError matters. The list exclusion
    // comes first, then the hours, then the validity.
    if (line.value("--lista") && line.flag("--todas-las-listas"))
        throw UsageError{"--lista y --todas-las-listas se excluyen"};
    requireBoxFor(line, "--horario", {"--hora-ini", "--hora-fin"});
    timeOption(line, "--hora-ini");
    timeOption(line, "--hora-fin");
    validity(line);
}

// The warnings of the pages that check their path and name only.
std::optional<std::string> pathAndNameWarning(const LoadRequest& request, const CommandLine& line) {
    // Usage errors are thrown first. Then the path and the name are checked in that order, and the
    // first one missing gives the warning text.
    checkPolicyOptions(line);
    if (request.path.empty()) return std::string("Seleccione un archivo antes de continuar.");
    if (line.value("--nombre").value_or("").empty()) return std::string("Escriba el nombre de la política.");
    return std::nullopt;
}

// Built the same way for the load and for its warning, so the warning judges exactly the values
// the load will use.
policies::ArticlePolicyOptions articlePolicyOptions(const LoadRequest& request, const CommandLine& line) {
    return {policyRequest(request, line), line.value("--descuento").value_or(""), line.flag("--exclusiva")};
}

// The general maximum is the raw --descuento text, empty when absent.
policies::MaximumOptions maximumOptions(const LoadRequest& request, const CommandLine& line) {
    policies::MaximumOptions o;
    o.policy = policyRequest(request, line);
    o.generalMaximum = line.value("--descuento").value_or("");
    return o;
}

// Policy pages; each lambda copies its options into the page's struct, and its check runs before
// the load.
std::vector<LoadCommand> policyLoads() {
    return {
        {"politica-promo",
         "Crea o actualiza una política de descuento por promoción: el encabezado de las opciones, los descuentos "
         "por grupo, línea o artículo del libro (pestaña \"Pol. Dscto. Promo\"). La fila 1 es un dato.",
         policies::kPromotionTemplate,
         joined({{nameOption(captions::kPromotionName), kUpdatePolicyOption, kPurgeOption,
                  {"--lista", plain(captions::kPriceList) + ", por su nombre exacto", true},
                  {"--todas-las-listas", plain(captions::kAllLists)}, kDiscountOption},
                 validityOptions(), hourOptions(), {kExclusiveOption, kEnabledOption}}),
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             policies::PromotionOptions o;
             o.policy = policyRequest(request, line);
             Validity v = validity(line);
             o.validity = v.ticked;
             o.firstDay = v.first;
             o.lastDay = v.last;
             o.hours = line.flag("--horario");
             o.startTime = timeOption(line, "--hora-ini");
             o.endTime = timeOption(line, "--hora-fin");
             o.allLists = line.flag("--todas-las-listas");
             o.generalDiscount = line.value("--descuento").value_or("");
             o.exclusive = line.flag("--exclusiva");
             o.enabled = line.flag("--habilitada");
             // The lists are read after this restart, so they reflect the data as of the restart.
             dm.fdPoliticasTrans.restart();  // the page is shown
             // An unknown list name leaves priceList empty without a message.
             o.priceList = listChoice(policies::priceLists(dm), line, "--lista");
             return policies::loadPromotionPolicy(dm, port, log, o);
         },
         pathAndNameWarning},
        {"politica-volumen",
         "Crea o actualiza una política de descuento por volumen: niveles por unidades mínimas, general, por grupo, "
         "línea o artículo (pestaña \"Pol.Dscto.Volumen\"). La fila 1 es un dato.",
         policies::kVolumeTemplate,
         joined({{nameOption(captions::kPolicyName), kUpdatePolicyOption, kPurgeOption}, validityOptions(),
                 {kEnabledOption, kExclusiveOption}}),
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The volume page has no hours, lists or general discount.
             policies::VolumeOptions o;
             o.policy = policyRequest(request, line);
             Validity v = validity(line);
             o.validity = v.ticked;
             o.firstDay = v.first;
             o.lastDay = v.last;
             o.enabled = line.flag("--habilitada");
             o.exclusive = line.flag("--exclusiva");
             return policies::loadVolumePolicy(dm, port, log, o);
         },
         pathAndNameWarning},
        {"politica-cliente",
         "Crea o actualiza una política de precios por cliente: lista de precios y política por artículo por "
         "cliente, tipo de cliente o zona (pestaña \"Pol.Dscto.Cliente\"). La fila 1 es un dato.",
         policies::kClientPolicyTemplate,
         joined({{nameOption(captions::kPolicyName), kUpdatePolicyOption, kPurgeOption,
                  {"--lista", plain(captions::kPriceList) + ", por su nombre exacto", true},
                  {"--politica-articulo", plain(captions::kArticlePolicy) + ", por su nombre exacto", true}},
                 validityOptions(), {kEnabledOption}}),
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // Both lists are looked up by exact name after the restart, and either may stay
             // unchosen.
             policies::ClientPolicyOptions o;
             o.policy = policyRequest(request, line);
             Validity v = validity(line);
             o.validity = v.ticked;
             o.firstDay = v.first;
             o.lastDay = v.last;
             o.enabled = line.flag("--habilitada");
             dm.fdPoliticasTrans.restart();  // the page is shown
             o.priceList = listChoice(policies::priceLists(dm), line, "--lista");
             o.articlePolicy = listChoice(policies::articlePolicies(dm), line, "--politica-articulo");
             return policies::loadClientPolicy(dm, port, log, o);
         },
         pathAndNameWarning},
        {"politica-articulos",
         "Crea o actualiza una política de descuento por artículo: descuento general y descuentos por grupo, línea "
         "o artículo (pestaña \"Pol.Dscto. Artículos\"). La fila 1 es un dato.",
         policies::kArticlePolicyTemplate,
         {nameOption(captions::kPolicyName), kUpdatePolicyOption, kPurgeOption, kDiscountOption, kExclusiveOption},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             // The article policy page has no validity or enabled box.
             return policies::loadArticlePolicy(dm, port, log, articlePolicyOptions(request, line));
         },
         [](const LoadRequest& request, const CommandLine& line) {
             checkPolicyOptions(line);
             return policies::articlePolicyWarning(articlePolicyOptions(request, line));
         }},
        {"politica-maximo",
         "Crea o actualiza una política de descuento máximo: máximo general y máximos por grupo, línea o artículo "
         "(pestaña \"Pol.Dscto.Máximo\"). La fila 1 es un dato.",
         policies::kMaximumTemplate,
         joined({{nameOption(captions::kPolicyName), kUpdatePolicyOption, kPurgeOption, kDiscountOption},
                 validityOptions(), {kEnabledOption}}),
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine& line) {
             policies::MaximumOptions o = maximumOptions(request, line);
             Validity v = validity(line);
             o.validity = v.ticked;
             o.firstDay = v.first;
             o.lastDay = v.last;
             o.enabled = line.flag("--habilitada");
             return policies::loadMaximumPolicy(dm, port, log, o);
         },
         [](const LoadRequest& request, const CommandLine& line) {
             checkPolicyOptions(line);
             return policies::maximumWarning(maximumOptions(request, line));
         }},
    };
}

// Partner downloads; neither takes options.
std::vector<DownloadCommand> partnerDownloads() {
    return {
        {"clientes",
         "Escribe todos los clientes con sus claves, catálogos, dirección principal y datos fiscales (\"Descargar "
         "Cliente\").",
         {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return partners::downloadClients(dm, port); }},
        {"rfc-lco", "Escribe la lista de contribuyentes obligados con las columnas de su plantilla (\"Descargar LCO\").",
         {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return partners::downloadRfcLco(dm, port); }},
    };
}

// ---- "Imagenes": pictures from and into a folder

const std::vector<OptionHelp> kImageOptions{
    {"--rol-imagen", std::string(articles::kImageRoleLabel) + ", por su nombre", true},
    {"--rol-clave", std::string(articles::kKeyRoleLabel) + ", por su nombre (la clave da el nombre del archivo)", true},
    {"--fecha-creacion", "filtro \"Fecha de creación\": \"DD/MM/AAAA[ HH:MM:SS]\" exacta (sin hora, 00:00:00)", true},
    {"--linea", "filtro \"Línea de artículos\": la línea, por su nombre (las ocultas no)", true},
    {"--clasificador", "filtro \"Clasificador de artículos\": el clasificador, por su nombre", true},
    {"--valor-clasificador", "con --clasificador, filtro \"Valor del clasificador\": el valor, por su nombre", true},
};
// Offered by the image load only; the download has no use for it.
const OptionHelp kIgnoreWithPictureOption{"--ignorar-con-imagen", articles::kIgnoreWithPictureBox};

// Two digits at text[at], within [0, limit).
std::optional<int> twoDigits(const std::string& text, std::size_t at, int limit) {
    // Reads text[at] and text[at + 1], so callers must ensure both exist; creationOption does this
    // by requiring 19 characters. The limit is exclusive: hours below 24, minutes and seconds
    // below 60.
    if (!std::isdigit(static_cast<unsigned char>(text[at])) || !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return std::nullopt;
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value < limit ? std::optional<int>(value) : std::nullopt;
}

// --fecha-creacion "DD/MM/AAAA[ HH:MM:SS]"; a time left out is 00:00:00.
std::optional<db::Timestamp> creationOption(const CommandLine& line) {
    // Without the option there is no creation filter.
    auto text = line.value("--fecha-creacion");
    if (!text) return std::nullopt;
    const UsageError wrong{"--fecha-creacion lleva \"DD/MM/AAAA\" o \"DD/MM/AAAA HH:MM:SS\": " + *text};
    // Only the 10-character date or the 19-character date and time are accepted.
    if (text->size() != 10 && text->size() != 19) throw wrong;
    auto date = sheet::ParseRegionalDate(text->substr(0, 10), sheet::Regional::from(".", "dd/MM/yyyy"),
                                         sheet::Today().year);
    if (!date) throw wrong;
    // A date alone gets the zero time, 00:00:00.
    db::Timestamp stamp{{date->year, date->month, date->day}, {}};
    if (text->size() == 19) {
        auto hour = twoDigits(*text, 11, 24), minute = twoDigits(*text, 14, 60), second = twoDigits(*text, 17, 60);
        // The separators must be a space at 10 and colons at 13 and 16; an hour of 25 fails its
        // limit and throws the same error.
        if ((*text)[10] != ' ' || (*text)[13] != ':' || (*text)[16] != ':' || !hour || !minute || !second) throw wrong;
        stamp.time = {*hour, *minute, *second, 0};
    }
    return stamp;
}

void checkImageOptions(const CommandLine& line) {
    // Creation time, line and classifier are mutually exclusive filters.
    const int filters = (line.value("--fecha-creacion") ? 1 : 0) + (line.value("--linea") ? 1 : 0) +
                        (line.value("--clasificador") ? 1 : 0);
    if (filters > 1) throw UsageError{"Solo un filtro: --fecha-creacion, --linea o --clasificador"};
    if (line.value("--valor-clasificador") && !line.value("--clasificador"))
        throw UsageError{"--valor-clasificador va con --clasificador"};
    // Parsing here makes a malformed creation time stop before the tab opens.
    creationOption(line);
}

// The combo item shown under that name; nothing (the combo left empty) otherwise.
std::optional<std::int64_t> itemNamed(const std::vector<articles::CatalogItem>& items,
                                      const std::optional<std::string>& name) {
    // Exact, case-sensitive match on the shown name; the first match wins.
    if (!name) return std::nullopt;
    for (const articles::CatalogItem& item : items)
        if (item.name == *name) return item.id;
    return std::nullopt;
}

// The tab shown, its combos chosen from the options and "Mostrar listado" pressed.
bool listFromOptions(articles::ArticleImages& images, UserPort& port, const CommandLine& line) {
    // The tab is shown first so the combo lists are filled before names are matched against them.
    images.show();
    articles::ImageListChoice choice;
    choice.imageRole = itemNamed(images.imageRoles(), line.value("--rol-imagen"));
    choice.keyRole = itemNamed(images.keyRoles(), line.value("--rol-clave"));
    // Filters are taken in this order; checkImageOptions already allows no more than one.
    if (auto stamp = creationOption(line)) {
        choice.filter = articles::ImageFilter::CreationTime;
        choice.creation = *stamp;
    } else if (auto name = line.value("--linea")) {
        choice.filter = articles::ImageFilter::Line;
        choice.line = itemNamed(images.lines(), name);
    } else if (auto name = line.value("--clasificador")) {
        choice.classifier = itemNamed(images.classifiers(), name);
        choice.filter = articles::ImageFilter::Classifier;
        if (auto value = line.value("--valor-clasificador")) {
            choice.filter = articles::ImageFilter::ClassifierValue;
            // The value combo is filled only when the classifier was found; otherwise the value
            // stays empty.
            if (choice.classifier) images.readValues(*choice.classifier);
            choice.value = choice.classifier ? itemNamed(images.values(), value) : std::nullopt;
        }
    }
    // The list is shown with whatever was chosen; an unknown name leaves its combo empty and
    // showList decides.
    return images.showList(port, choice);
}

// Declined maps to Cancelled; every result other than Completed and Declined maps to Failed.
RunResult runResult(articles::ImageRunResult result) {
    switch (result) {
    case articles::ImageRunResult::Completed: return RunResult::Completed;
    case articles::ImageRunResult::Declined: return RunResult::Cancelled;
    default: return RunResult::Failed;
    }
}

// request.path is the folder, since takesFolder is set. The image role is matched again after the
// list so the load uses the role shown in the combo.
LoadCommand imageLoad() {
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
            // The same list the download would show decides which articles get a picture.
            articles::ArticleImages images(dm);
            if (!listFromOptions(images, port, line)) return RunResult::Failed;
            articles::ImageLoadOptions options{request.path,
                                               itemNamed(images.imageRoles(), line.value("--rol-imagen")),
                                               line.flag("--ignorar-con-imagen")};
            return runResult(images.loadImages(port, log, options));
        }};
    command.takesFolder = true;
    command.checkOptions = checkImageOptions;
    return command;
}

// The download has no LoadLog of its own in the command table, so one is made here that prints
// each line as it is written.
DownloadCommand imageDownload() {
    DownloadCommand command{
        "imagenes",
        "Escribe en CARPETA la imagen de cada artículo listado que la tiene en el rol de imagen, como clave + "
        "\".jpg\" según su clave en el rol de clave (pestaña \"Imagenes\"). Un archivo existente se reemplaza.",
        kImageOptions,
        [](Tdm& dm, UserPort& port, const CommandLine& line) {
            articles::ArticleImages images(dm);
            if (!listFromOptions(images, port, line)) return DownloadResult::Stopped;
            LoadLog log;
            log.onLine([](const std::string& text) { std::cout << text << "\n"; });
            // The folder is the third word of the command line.
            switch (images.downloadImages(port, log, line.words.at(2))) {
            case articles::ImageRunResult::Completed: return DownloadResult::Saved;
            case articles::ImageRunResult::Declined: return DownloadResult::Cancelled;
            default: return DownloadResult::Stopped;
            }
        }};
    command.takesFolder = true;
    command.checkOptions = checkImageOptions;
    return command;
}

// The tables of every tab, one after the other.
template <typename Command>
std::vector<Command> joined(std::initializer_list<std::vector<Command>> tables) {
    // Concatenates the tables in the given order; names are not checked for repeats.
    std::vector<Command> commands;
    for (const std::vector<Command>& table : tables) commands.insert(commands.end(), table.begin(), table.end());
    return commands;
}

// The three place loads of the "Paises, Edos, Cds." tab.
std::vector<LoadCommand> placeLoads() {
    return {
        placeLoad("paises", "los países", places::kCountryTemplate, places::loadCountries),
        placeLoad("estados", "los estados", places::kStateTemplate, places::loadStates),
        placeLoad("ciudades", "las ciudades", places::kCityTemplate, places::loadCities),
    };
}

// Place downloads, each writing its catalog with the columns of its template.
std::vector<DownloadCommand> placeDownloads() {
    return {
        placeDownload("paises", "los países", places::downloadCountries),
        placeDownload("estados", "los estados con su país", places::downloadStates),
        placeDownload("ciudades", "las ciudades con su estado", places::downloadCities),
    };
}

}  // namespace

// Built once, on first call, from the tab tables in this order; image loads come as a one-element
// table.
const std::vector<LoadCommand>& loadCommands() {
    static const std::vector<LoadCommand> commands =
        joined<LoadCommand>({placeLoads(), articleLoads(), articleMasterLoads(), classifierLoads(), keyLoads(),
                             {imageLoad()}, partnerLoads(), policyLoads()});
    return commands;
}

// Built once in the same way; tabs without downloads add nothing.
const std::vector<DownloadCommand>& downloadCommands() {
    static const std::vector<DownloadCommand> commands =
        joined<DownloadCommand>(
        {placeDownloads(), articleDownloads(), keyDownloads(), {imageDownload()}, partnerDownloads()});
    return commands;
}

namespace {

// ---- "Importar Entrada" and "Importar Salida"

using documents::ImportResult;
using documents::InventoryEntryWindow;
using documents::InventoryExitWindow;

// The entry of a window's list chosen by --name; a name not in the list is said and
// chooses nothing, and the window's own rule follows.
std::int64_t listChoice(UserPort& port, const CommandLine& line, const std::string& option, const char* what,
                        const std::vector<documents::ListEntry>& list) {
    auto name = line.value(option);
    if (!name) return 0;
    if (auto id = documents::idOf(list, *name)) return *id;
    sayNotFound(port, what, *name);
    return 0;
}

// Both inventory windows share these options; the header help takes the entry window's caption.
std::vector<OptionHelp> inventoryOptions(const char* conceptLabel) {
    return {
        {"--concepto", std::string(conceptLabel) + " por su nombre exacto", true},
        {"--almacen", std::string(documents::kWarehouseLabel) + " por su nombre exacto", true},
        {"--folio", "Folio (sin él, \"Escribe un Folio\")", true},
        {"--fecha", "Fecha DD/MM/AAAA (por omisión, hoy)", true},
        {"--encabezados", std::string(InventoryEntryWindow::kHeaderBox) + " (la fila 1 no se lee)"},
    };
}

// The controls every inventory window shares, set after IniciarControles.
void setInventoryControls(documents::InventoryWindow& window, const std::string& path, const CommandLine& line) {
    // The folio is upper-cased and the date defaults to today, matching what the window's controls
    // would hold.
    window.edRuta = path;
    window.edFolio = sheet::UpperLatin1(line.value("--folio").value_or(""));
    window.dFecha = dateOption(line);
    window.cheEncabezado = line.flag("--encabezados");
}

ImportResult importEntry(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                         const CommandLine& line) {
    // The listener is attached before anything runs, so every line the window writes after this
    // point is printed.
    InventoryEntryWindow window(dm, port);
    window.mLog.onLine(print);
    // Controls are initialised before the options are set, so the options are not overwritten.
    window.IniciarControles();
    setInventoryControls(window, path, line);
    // The entry window takes plain assignments; no change handler runs for its combos.
    window.dbConcepto = listChoice(port, line, "--concepto", "el concepto", window.concepts());
    window.dbAlmacen = listChoice(port, line, "--almacen", "el almacén", window.warehouses());
    return window.btnCargarArticuloClick();
}

ImportResult importExit(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                        const CommandLine& line) {
    InventoryExitWindow window(dm, port);
    window.mLog.onLine(print);
    window.IniciarControles();
    setInventoryControls(window, path, line);
    // The exit window takes its choices through the CloseUp handlers, concept before warehouse, so
    // their reactions run as they would on the form.
    if (line.value("--concepto"))
        window.dbConceptoCloseUp(listChoice(port, line, "--concepto", "el concepto", window.concepts()));
    if (line.value("--almacen"))
        window.dbAlmacenCloseUp(listChoice(port, line, "--almacen", "el almacén", window.warehouses()));
    // The destination combo is enabled for the transfer concept only, and chosen after the origin.
    if (line.value("--destino") && window.destinoEnabled())
        window.dbDestinoCloseUp(listChoice(port, line, "--destino", "el almacén", window.destinations()));
    return window.btnCargarArticuloClick();
}

// ---- "Importar documento de compras" and "Importar documento de ventas"

using documents::CommercialWindow;
using documents::PurchaseWindow;
using documents::SalesWindow;

// A box of the window that holds at most 9 characters.
void checkBoxWidth(const CommandLine& line, const std::string& option) {
    // Counts characters rather than bytes, so accented text gets the same allowance as plain text.
    auto text = line.value(option);
    if (text && sheet::ContarCaracteres(*text) > documents::kDocumentFolioWidth)
        throw UsageError{option + " admite a lo más 9 caracteres: " + *text};
}

// The item of a drop-down list named by its option word; -1 without the option.
int listWord(const CommandLine& line, const std::string& option, const std::vector<std::string>& words) {
    // Without the option the result is -1. An unknown word throws with the choices joined by "|",
    // such as "--tipo es orden|recepcion|compra: x".
    auto word = line.value(option);
    if (!word) return -1;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == *word) return static_cast<int>(i);
    std::string known;
    for (const std::string& w : words) known += (known.empty() ? "" : "|") + w;
    throw UsageError{option + " es " + known + ": " + *word};
}

// Each word's index is the position of its item in the window's drop-down list.
const std::vector<std::string> kDiscountWords{"porcentaje", "importe"};
const std::vector<std::string> kPurchaseTypeWords{"orden", "recepcion", "compra"};
const std::vector<std::string> kSalesTypeWords{"cotizacion", "pedido"};

// The words that differ between the two windows' options.
struct CommercialCommand {
    const char* partyOption;
    const char* partyLabel;
    const char* partyWhat;  // for a name not in the list
    const std::vector<std::string>& typeWords;
    const char* typeHelp;
    const char* deliveryOption;
    const char* deliveryLabel;
    const char* folioOption;  // the second folio box
    const char* folioLabel;
};

// Purchase wording: the party is the supplier, and the second folio is the remission or invoice.
const CommercialCommand kPurchaseCommand{
    "--proveedor", "Proveedor", "el proveedor", kPurchaseTypeWords,
    "Tipo de documento: orden (Orden de compra, por omisión), recepcion (Recepcion de mercacia) o compra (Compra)",
    "--fecha-entrega", "Fecha de Entrega DD/MM/AAAA (por omisión, hoy)", "--remision-factura",
    "Remision/Factura, a lo más 9 caracteres (la recepción y la compra lo piden)"};

// Sales wording: the party is the client, and the second folio is the purchase order.
const CommercialCommand kSalesCommand{
    "--cliente", "Clientes", "el cliente", kSalesTypeWords,
    "Tipo de documento: cotizacion (Cotización) o pedido (Pedido, por omisión)", "--fecha-oc-vigencia",
    "Fecha OC/Vigencia DD/MM/AAAA (por omisión, hoy)", "--orden-compra",
    "Orden de compra, a lo más 9 caracteres (el pedido lo pide; la cotización no lo lleva)"};

// Same options for both windows; partyDefault tells what is chosen without the party and warehouse
// options.
std::vector<OptionHelp> commercialOptions(const CommercialCommand& c, const char* partyDefault) {
    return {
        {c.partyOption, std::string(c.partyLabel) + " por su nombre exacto (" + partyDefault + ")", true},
        {"--almacen", std::string("Almacen por su nombre exacto (") + partyDefault + ")", true},
        {"--folio", "Folio del documento, a lo más 9 caracteres", true},
        {"--tipo", c.typeHelp, true},
        {"--fecha", "Fecha del documento DD/MM/AAAA (por omisión, hoy)", true},
        {c.deliveryOption, c.deliveryLabel, true},
        {c.folioOption, c.folioLabel, true},
        {"--moneda", "Moneda por su nombre exacto (por omisión, la predeterminada)", true},
        {"--descuento-extra", "Dscto Extra, a lo más 9 caracteres (por omisión, 0)", true},
        {"--tipo-descuento", "Tipo de dscto.: porcentaje (Porcentaje, por omisión) o importe (Importe)", true},
    };
}

// c is captured by reference, which holds because both commands are namespace-level constants. Box
// widths, the delivery date and both list words are checked before the window opens.
OptionCheck commercialCheck(const CommercialCommand& c) {
    return [&c](const CommandLine& line) {
        for (const char* option : {"--folio", c.folioOption, "--descuento-extra"}) checkBoxWidth(line, option);
        dateOption(line, c.deliveryOption);
        listWord(line, "--tipo", c.typeWords);
        listWord(line, "--tipo-descuento", kDiscountWords);
    };
}

// The controls after FormShow: the type first (its change handling runs), then the rest.
// A control without its option stays as the reset left it.
void setCommercialControls(CommercialWindow& window, UserPort& port, const std::string& path, const CommandLine& line,
                           const CommercialCommand& c, const std::function<void(int)>& typeChange) {
    // The type goes first because its change handler runs before the other controls are set, so it
    // cannot overwrite them.
    if (const int type = listWord(line, "--tipo", c.typeWords); type >= 0) typeChange(type);
    window.edRuta = path;
    // Each control is touched only when its option is given; an unknown name is said and sets 0.
    if (line.value(c.partyOption)) window.dbParty = listChoice(port, line, c.partyOption, c.partyWhat, window.parties());
    if (line.value("--almacen"))
        window.dbAlmacenes = listChoice(port, line, "--almacen", "el almacén", window.warehouses());
    if (line.value("--moneda")) window.dbMoneda = listChoice(port, line, "--moneda", "la moneda", window.currencies());
    if (auto folio = line.value("--folio")) window.edFolio = *folio;
    if (line.value("--fecha")) window.dFecha = dateOption(line);
    if (line.value(c.deliveryOption)) window.dFechaEntrega = dateOption(line, c.deliveryOption);
    if (auto discount = line.value("--descuento-extra")) window.edDscto = *discount;
    if (const int kind = listWord(line, "--tipo-descuento", kDiscountWords); kind >= 0)
        window.cobTipoDscto = static_cast<documents::DiscountKind>(kind);
}

ImportResult importPurchase(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                            const CommandLine& line) {
    PurchaseWindow window(dm, port);
    window.mLog.onLine(print);
    window.FormShow();
    setCommercialControls(window, port, path, line, kPurchaseCommand,
                          [&window](int type) { window.cboTipoChange(type); });
    // The second folio is set only when the chosen type has enabled its box; otherwise the option
    // is dropped without a message.
    if (auto folio = line.value("--remision-factura"); folio && window.edFolioRemFacEnabled)
        window.edFolioRemFac = *folio;
    // The button's result is the command's result.
    return window.btnImportarClick();
}

ImportResult importSale(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                        const CommandLine& line) {
    SalesWindow window(dm, port);
    window.mLog.onLine(print);
    window.FormShow();
    setCommercialControls(window, port, path, line, kSalesCommand,
                          [&window](int type) { window.cboTipoChange(type); });
    // The purchase-order box is enabled for the order type and not for the quote, and is set only
    // when enabled.
    if (auto folio = line.value("--orden-compra"); folio && window.edFolioOCEnabled) window.edFolioOC = *folio;
    return window.btnImportarClick();
}

// ---- "Importar lista de documento de ventas"

using documents::SalesListWindow;

// Help lines for the sales list: a heading, the header items indented by two spaces, a second
// heading, the line items, then the window's own labels.
std::vector<std::string> salesListLabels() {
    std::vector<std::string> labels{"Encabezaso del pedido:"};
    for (const std::string& item : SalesListWindow::kHeaderItems) labels.push_back("  " + item);
    labels.push_back("Detalle del pedido:");
    for (const std::string& item : SalesListWindow::kLineItems) labels.push_back("  " + item);
    labels.insert(labels.end(), SalesListWindow::kLabels.begin(), SalesListWindow::kLabels.end());
    return labels;
}

// Only the type and currency are set. The type is assigned directly, without a change handler.
ImportResult importSalesList(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                             const CommandLine& line) {
    SalesListWindow window(dm, port);
    window.mLog.onLine(print);
    window.FormShow();
    window.edRuta = path;
    if (const int type = listWord(line, "--tipo", kSalesTypeWords); type >= 0) window.cboTipo = type;
    if (line.value("--moneda")) window.dbMoneda = listChoice(port, line, "--moneda", "la moneda", window.currencies());
    return window.btnImportarClick();
}

}  // namespace

// Built once on first call. Each entry holds a name, help, labels, options, the import function,
// and optionally a check and an exit-code text.
const std::vector<ImportCommand>& importCommands() {
    static const std::vector<ImportCommand> commands{
        {"entrada",
         "Un documento de entrada al inventario con sus renglones y pedimentos (ventana \"Entrada de inventario\"); "
         "se aplica al terminar. El log se guarda además como LOG_INVENTARIO.TXT en la carpeta del programa.",
         documents::kEntryLabels, inventoryOptions(InventoryEntryWindow::kConceptLabel), importEntry},
        {"salida",
         "Un documento de salida del inventario (ventana \"Salida de inventario\"); con el concepto \"Traspaso entre "
         "almacenes\" pasa al almacén destino. Se aplica al terminar. El log se guarda además como LOG_SALIDA.TXT "
         "en la carpeta del programa.",
         documents::kExitLabels,
         [] {
             // The exit command adds the destination option to the shared inventory options.
             std::vector<OptionHelp> options = inventoryOptions(InventoryExitWindow::kConceptLabel);
             options.push_back({"--destino",
                                std::string(InventoryExitWindow::kDestinationLabel) +
                                    " por su nombre exacto (solo con \"Traspaso entre almacenes\")",
                                true});
             return options;
         }(),
         importExit},
        {"compra",
         "Una orden de compra, recepción de mercancía o compra con sus renglones (ventana \"Documento de "
         "compras\"); el ERP calcula sus totales y la aplica. Sin proveedor ni almacén elegidos no empieza. El log "
         "se guarda además como LOG_DOCTO_COMPRA.TXT en la carpeta del programa.",
         documents::kPurchaseLabels, commercialOptions(kPurchaseCommand, "sin él, ninguno"), importPurchase,
         commercialCheck(kPurchaseCommand)},
        {"venta",
         "Una cotización o un pedido con sus renglones y los componentes de sus juegos (ventana \"Documento de "
         "ventas\"); el ERP calcula sus totales y lo aplica. El log se guarda además como LOG_DOCTO_VENTA.TXT en la "
         "carpeta del programa.",
         documents::kSalesLabels, commercialOptions(kSalesCommand, "por omisión, el primero por nombre"), importSale,
         commercialCheck(kSalesCommand)},
        {"lista-ventas",
         "Varias cotizaciones o pedidos de un libro como el que escribe \"exportar lista-ventas\" (ventana "
         "\"frmDoctosVentasLista\"): cada fila 1 es un documento y las filas 1.1 que la siguen sus renglones. El ERP "
         "calcula sus totales; no se aplican. Todo se guarda junto al terminar; una falla no deja ninguno. El log "
         "se guarda además como LOG_DOCTO_LST_VENTA.TXT en la carpeta del programa. Sale con 0 al recorrer el "
         "libro completo (con documentos ignorados o no) y con 1 ante una falla.",
         salesListLabels(),
         {{"--tipo", "Tipo de documento: cotizacion (Cotización) o pedido (Pedido, por omisión)", true},
          {"--moneda", "Moneda por su nombre exacto (por omisión, la moneda local)", true}},
         importSalesList, [](const CommandLine& line) { listWord(line, "--tipo", kSalesTypeWords); },
         "0 libro recorrido completo (con documentos ignorados o no); 1 falla, nada guardado; 2 uso incorrecto."},
    };
    return commands;
}

}  // namespace velmora::cli
