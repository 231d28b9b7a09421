// The document windows as velmora-cli imports: inventory entries and exits, purchase
// and sales documents, and the sales document list.
#include "commands/commands.h"

#include "documents/inventory_entry.h"
#include "documents/inventory_exit.h"
#include "documents/purchase_document.h"
#include "documents/sales_document.h"
#include "documents/sales_list_import.h"

namespace velmora::cli {

namespace {

// ---- "Importar Entrada" and "Importar Salida"

using documents::ImportResult;
using documents::InventoryEntryWindow;
using documents::InventoryExitWindow;

// The entry of a window's list chosen by --name; a name not in the list is said and
// chooses nothing, and the window's own rule follows.
std::int64_t listChoice(UserPort& port, const CommandLine& line, const std::string& option, const char* what,
                        const std::vector<documents::ListEntry>& list) {
    // Without the option the result is 0, the same value a name missing from the list gives after
    // sayNotFound reports it, so callers cannot tell the two cases apart.
    auto name = line.value(option);
    if (!name) return 0;
    if (auto id = documents::idOf(list, *name)) return *id;
    sayNotFound(port, what, *name);
    return 0;
}

// The entry and exit windows share these options and differ only in the concept label. The third
// field is left out only for --encabezados, which setInventoryControls reads as a flag, not as a
// value.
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
    window.edRuta = path;
    // A missing --folio becomes an empty box, so the window's own "Escribe un Folio" rule applies.
    // A given folio is uppercased before it reaches the box.
    window.edFolio = sheet::UpperLatin1(line.value("--folio").value_or(""));
    window.dFecha = dateOption(line);
    window.cheEncabezado = line.flag("--encabezados");
}

ImportResult importEntry(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                         const CommandLine& line) {
    // The listener is attached before anything else runs, so print receives every log line the
    // window writes from initialization to the load.
    InventoryEntryWindow window(dm, port);
    window.mLog.onLine(print);
    window.IniciarControles();
    setInventoryControls(window, path, line);
    // Unlike the exit window, the entry window gets its concept and warehouse assigned straight,
    // with no close-up handler. Both are assigned even without their option, which leaves 0 in the
    // combo.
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
    // The exit window gets its choices through its close-up handlers, so it reacts to each one. A
    // combo whose option is absent keeps the state IniciarControles gave it. The order concept,
    // warehouse, destination matters, because destinoEnabled depends on the concept chosen first.
    if (line.value("--concepto"))
        window.dbConceptoCloseUp(listChoice(port, line, "--concepto", "el concepto", window.concepts()));
    if (line.value("--almacen"))
        window.dbAlmacenCloseUp(listChoice(port, line, "--almacen", "el almacén", window.warehouses()));
    // The destination combo is enabled for the transfer concept only, and chosen after the origin.
    if (line.value("--destino") && window.destinoEnabled())
        window.dbDestinoCloseUp(listChoice(port, line, "--destino", "el almacén", window.destinations()));
    // A --destino given with any concept other than the transfer is skipped without a message.
    return window.btnCargarArticuloClick();
}

// ---- "Importar documento de compras" and "Importar documento de ventas"

using documents::CommercialWindow;
using documents::PurchaseWindow;
using documents::SalesWindow;

// A box of the window that holds at most 9 characters.
void checkBoxWidth(const CommandLine& line, const std::string& option) {
    // An absent option passes. This runs from the command's OptionCheck, so an overlong value is a
    // usage error before any database work starts.
    auto text = line.value(option);
    if (text && sheet::ContarCaracteres(*text) > documents::kDocumentFolioWidth)
        throw UsageError{option + " admite a lo más 9 caracteres: " + *text};
}

// The item of a drop-down list named by its option word; -1 without the option.
int listWord(const CommandLine& line, const std::string& option, const std::vector<std::string>& words) {
    // The result is the word's position in the list. With kPurchaseTypeWords, "--tipo recepcion"
    // gives 1 and an absent --tipo gives -1. "--tipo venta" throws "--tipo es
    // orden|recepcion|compra: venta".
    auto word = line.value(option);
    if (!word) return -1;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == *word) return static_cast<int>(i);
    std::string known;
    for (const std::string& w : words) known += (known.empty() ? "" : "|") + w;
    throw UsageError{option + " es " + known + ": " + *word};
}

// Each word's position is the value passed on. porcentaje is 0 and importe is 1, and that index is
// cast straight to DiscountKind. The type words go by index to cboTipoChange or cboTipo, so each
// list must keep the window's item order.
const std::vector<std::string> kDiscountWords{"porcentaje", "importe"};
const std::vector<std::string> kPurchaseTypeWords{"orden", "recepcion", "compra"};
const std::vector<std::string> kSalesTypeWords{"cotizacion", "pedido"};

// The words that differ between the two windows' options.
struct CommercialCommand {
    // Holds only literals and a reference to one of the word lists above, so the two instances
    // below can be namespace-level constants shared by the option help, the checks and the control
    // setting.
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

const CommercialCommand kPurchaseCommand{
    "--proveedor", "Proveedor", "el proveedor", kPurchaseTypeWords,
    "Tipo de documento: orden (Orden de compra, por omisión), recepcion (Recepcion de mercacia) o compra (Compra)",
    "--fecha-entrega", "Fecha de Entrega DD/MM/AAAA (por omisión, hoy)", "--remision-factura",
    "Remision/Factura, a lo más 9 caracteres (la recepción y la compra lo piden)"};

const CommercialCommand kSalesCommand{
    "--cliente", "Clientes", "el cliente", kSalesTypeWords,
    "Tipo de documento: cotizacion (Cotización) o pedido (Pedido, por omisión)", "--fecha-oc-vigencia",
    "Fecha OC/Vigencia DD/MM/AAAA (por omisión, hoy)", "--orden-compra",
    "Orden de compra, a lo más 9 caracteres (el pedido lo pide; la cotización no lo lleva)"};

// The party default text appears in both the party help and the warehouse help. For example, the
// purchase help reads "Proveedor por su nombre exacto (sin él, ninguno)".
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

OptionCheck commercialCheck(const CommercialCommand& c) {
    // The lambda keeps a reference to c, and it is handed only kPurchaseCommand and kSalesCommand,
    // which last for the whole program. The calls' results are thrown away; they run only for the
    // usage errors they raise.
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
    // The type goes first because its change handler runs and can enable or disable the second
    // folio box that importPurchase and importSale test afterwards. A bad --tipo has already been
    // refused by commercialCheck.
    if (const int type = listWord(line, "--tipo", c.typeWords); type >= 0) typeChange(type);
    window.edRuta = path;
    // The party, warehouse and currency are set only when their option is given. This keeps the
    // reset default otherwise: no supplier for purchases, and the first client by name for sales,
    // as the help states.
    if (line.value(c.partyOption)) window.dbParty = listChoice(port, line, c.partyOption, c.partyWhat, window.parties());
    if (line.value("--almacen"))
        window.dbAlmacenes = listChoice(port, line, "--almacen", "el almacén", window.warehouses());
    if (line.value("--moneda")) window.dbMoneda = listChoice(port, line, "--moneda", "la moneda", window.currencies());
    // The folio and the discount go into their boxes unchanged. Their width was already checked by
    // commercialCheck.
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
    // The remission or invoice folio is written only when the chosen type left its box enabled.
    // Otherwise the option is ignored without a message.
    if (auto folio = line.value("--remision-factura"); folio && window.edFolioRemFacEnabled)
        window.edFolioRemFac = *folio;
    return window.btnImportarClick();
}

ImportResult importSale(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                        const CommandLine& line) {
    SalesWindow window(dm, port);
    window.mLog.onLine(print);
    window.FormShow();
    setCommercialControls(window, port, path, line, kSalesCommand,
                          [&window](int type) { window.cboTipoChange(type); });
    // The purchase-order folio follows the same rule: with the quotation type its box is disabled,
    // so the option is ignored.
    if (auto folio = line.value("--orden-compra"); folio && window.edFolioOCEnabled) window.edFolioOC = *folio;
    return window.btnImportarClick();
}

// ---- "Importar lista de documento de ventas"

using documents::SalesListWindow;

std::vector<std::string> salesListLabels() {
    // The help lists the header columns, then the line columns, each indented two spaces under its
    // heading, followed by the window's own labels.
    std::vector<std::string> labels{"Encabezaso del pedido:"};
    for (const std::string& item : SalesListWindow::kHeaderItems) labels.push_back("  " + item);
    labels.push_back("Detalle del pedido:");
    for (const std::string& item : SalesListWindow::kLineItems) labels.push_back("  " + item);
    labels.insert(labels.end(), SalesListWindow::kLabels.begin(), SalesListWindow::kLabels.end());
    return labels;
}

ImportResult importSalesList(Tdm& dm, UserPort& port, const LoadLog::Listener& print, const std::string& path,
                             const CommandLine& line) {
    SalesListWindow window(dm, port);
    window.mLog.onLine(print);
    window.FormShow();
    window.edRuta = path;
    // Here the type index is assigned straight to cboTipo, with no change handler, so cotizacion
    // is 0 and pedido is 1. Without --tipo the window keeps its own default.
    if (const int type = listWord(line, "--tipo", kSalesTypeWords); type >= 0) window.cboTipo = type;
    if (line.value("--moneda")) window.dbMoneda = listChoice(port, line, "--moneda", "la moneda", window.currencies());
    return window.btnImportarClick();
}

}  // namespace

const std::vector<ImportCommand>& importCommands() {
    // The fields are given in order: name, description, labels, options, run, checkOptions,
    // exitCodes. "entrada" and "salida" have no option check, and only "lista-ventas" gives its
    // own exit codes. The table is built on the first call and reused afterwards.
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
             // The exit window takes the shared inventory options plus --destino, which takes
             // effect only with the transfer concept.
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
