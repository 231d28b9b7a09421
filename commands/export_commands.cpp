/*
 * Turns each document export window into a download command whose options fill the window's
 * controls before its export button is pressed. documentExport serves any DocumentExport
 * description, and salesListExport serves the period list of quotes or orders. Both build their
 * help text from the same kind lists that their options are read with. Each command carries a run
 * lambda and a check lambda. The run lambda builds the window, sets its fields from the line and
 * returns btnImportarClick's result. The check lambda repeats only the option checks, so a bad
 * --tipo, --folio or date fails before any window exists. exportCommands builds the three commands
 * once and hands out that same list on every call.
 */
#include "commands/export_commands.h"

#include "documents/document_export.h"
#include "documents/sales_list_export.h"
#include "sheet/values.h"

#include <string>

namespace velmora::cli {
namespace {

using documents::DocumentExport;
using documents::DocumentExportWindow;
using documents::SalesListExportWindow;

// The --tipo words of a radio group's items, "a|b|c".
template <typename Kind>
std::string kindWords(const std::vector<Kind>& kinds) {
    // Each option after the first is preceded by a bar, so options "a" and "b" give "a|b"; an
    // empty list gives an empty text.
    std::string words;
    for (const Kind& k : kinds) words += (words.empty() ? "" : "|") + std::string(k.option);
    return words;
}

// The item chosen by --tipo, or `fallback` without it; an unknown word is a usage error.
template <typename Kind>
int kindOption(const CommandLine& line, const std::vector<Kind>& kinds, int fallback) {
    // The match is exact and case-sensitive and returns the item's index: with options "a" and
    // "b", --tipo b gives 1, while --tipo B is a usage error.
    auto word = line.value("--tipo");
    if (!word) return fallback;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (*word == kinds[i].option) return static_cast<int>(i);
    throw UsageError{"--tipo lleva " + kindWords(kinds) + ": " + *word};
}

// Lists each item as option ("item") and then names kinds[first] as the default, so first must be
// a valid index into kinds.
std::string kindHelp(const char* group, const std::vector<documents::ExportKind>& kinds, int first) {
    std::string text = std::string(group) + ": ";
    for (std::size_t i = 0; i < kinds.size(); ++i)
        text += (i ? ", " : "") + std::string(kinds[i].option) + " (\"" + kinds[i].item + "\")";
    return text + "; por omisión " + kinds[first].option;
}

// The length comes from sheet::ContarCaracteres rather than the byte size, and is compared with
// documents::kFolioLength; a line without --folio passes here.
void checkFolio(const CommandLine& line) {
    auto folio = line.value("--folio");
    if (folio && sheet::ContarCaracteres(*folio) > static_cast<std::size_t>(documents::kFolioLength))
        throw UsageError{"--folio lleva a lo más 9 caracteres: " + *folio};
}

// --fecha-inicial and --fecha-final: DD/MM/AAAA, today without them.
sheet::Date periodDate(const CommandLine& line, const std::string& option) {
    auto text = line.value(option);
    if (!text) return sheet::Today();
    // The parser is given the current year, and the exact length check of 10 then rejects short
    // forms such as 1/2/2024 even if the parser accepts them.
    auto date = sheet::ParseRegionalDate(*text, sheet::Regional::from(".", "dd/MM/yyyy"), sheet::Today().year);
    if (!date || text->size() != 10) throw UsageError{option + " lleva una fecha DD/MM/AAAA: " + *text};
    return *date;
}

// Appended to every export command's description, so the help text of each one lists the exit
// codes.
const std::string kExitCodes =
    "\nCódigos de salida: 0 \"Exportado...\"; 1 un mensaje detuvo la exportación antes de escribir el libro (sin "
    "folio, sin documento, sin registros) o falla; 2 uso incorrecto (tipo desconocido, fecha mal escrita, folio de más "
    "de 9 caracteres); 3 \"CANCELADO\" (Ctrl-C).";

// Both lambdas hold d by reference, so the DocumentExport passed in must outlive the returned
// command; the description uses the last of d.labels as its column list.
DownloadCommand documentExport(const char* name, const DocumentExport& d, const char* what) {
    std::vector<OptionHelp> options{
        {"--folio", "Folio del documento (a lo más 9 caracteres; 123 se busca como 000000123)", true},
        {"--tipo", kindHelp(documents::captions::kKinds, d.kinds, d.firstKind), true},
        {"--incluir-encabezado",
         std::string(d.infoBox) + (d.infoLabel ? std::string(" ") + d.infoLabel : "") + ": " +
             documents::captions::kInfoHint},
    };
    // --incluir-componentes is offered only for exports that have a component filter.
    if (d.componentFilter) options.push_back({"--incluir-componentes", documents::captions::kComponents});
    return {name,
            std::string(what) + " (ventana \"" + d.caption + "\"). Columnas: " + d.labels.back() + kExitCodes,
            options,
            [&d](Tdm& dm, UserPort& port, const CommandLine& line) {
                DocumentExportWindow window(d, dm, port);
                // The fields are assigned after IniciarControles, so they are the values
                // btnImportarClick reads; without --tipo, rDocumento keeps the value it already
                // had.
                window.IniciarControles();
                // An absent --folio becomes an empty folio; a given one is upper-cased with
                // sheet::UpperLatin1 before it is searched for.
                window.edFolio = sheet::UpperLatin1(line.value("--folio").value_or(""));
                window.rDocumento = kindOption(line, d.kinds, window.rDocumento);
                // Boxes follow the flags alone: a box whose flag is absent ends up unticked.
                window.cheInfo = line.flag("--incluir-encabezado");
                window.cheComponentes = line.flag("--incluir-componentes");
                return window.btnImportarClick();
            },
            false,
            [&d](const CommandLine& line) {
                // Runs the same checks as the run lambda without building a window, and discards
                // kindOption's result; any problem surfaces as a UsageError.
                checkFolio(line);
                kindOption(line, d.kinds, d.firstKind);
            }};
}

DownloadCommand salesListExport() {
    const auto& kinds = SalesListExportWindow::kKindItems;
    return {"lista-ventas",
            std::string("Las cotizaciones o pedidos pendientes de un periodo con sus renglones (ventana \"") +
                SalesListExportWindow::kCaption +
                "\"), en el formato que lee \"importar lista-ventas\". Crea o reemplaza antes el procedimiento "
                "QUORVA_EXP_PEDIDO. *Solo exporta documentos pendientes." + kExitCodes,
            {{"--tipo",
              "Tipo de documento: cotizacion (\"Cotización\") o pedido (\"Pedido\"); por omisión pedido", true},
             {"--fecha-inicial", "Periodo: primer día, DD/MM/AAAA (por omisión, hoy)", true},
             {"--fecha-final", "al: último día, DD/MM/AAAA (por omisión, hoy)", true}},
            [](Tdm& dm, UserPort& port, const CommandLine& line) {
                SalesListExportWindow window(dm, port);
                // FormShow runs first, and the type and period are assigned after it, so the
                // line's values are the ones btnImportarClick reads.
                window.FormShow();
                window.rDocumento = kindOption(line, SalesListExportWindow::kKindItems, window.rDocumento);
                window.dFechaInicial = periodDate(line, "--fecha-inicial");
                window.dFechaFinal = periodDate(line, "--fecha-final");
                return window.btnImportarClick();
            },
            false,
            [&kinds](const CommandLine& line) {
                // The result is discarded, so the fallback index does not matter here; only an
                // unknown --tipo word throws.
                kindOption(line, kinds, 1);
                periodDate(line, "--fecha-inicial");
                periodDate(line, "--fecha-final");
            }};
}

}  // namespace

const std::vector<DownloadCommand>& exportCommands() {
    // A function-local static is built on the first call only, and every caller gets the same
    // vector in this order: venta, lista-ventas, punto-venta.
    static const std::vector<DownloadCommand> commands{
        documentExport("venta", documents::salesDocumentExport(), "Los renglones de un documento de ventas"),
        salesListExport(),
        documentExport("punto-venta", documents::pointOfSaleExport(),
                       "Los renglones de un documento del punto de venta"),
    };
    return commands;
}

}  // namespace velmora::cli
