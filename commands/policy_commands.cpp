// The pages of "Políticas de descuento" as velmora-cli commands: the header from the
// options, the detail rows from the workbook.
#include "commands/commands.h"

#include "policies/article_policy.h"
#include "policies/client_policy.h"
#include "policies/maximum.h"
#include "policies/page_captions.h"
#include "policies/page_lists.h"
#include "policies/promotion.h"
#include "policies/volume.h"

#include <chrono>
#include <ctime>

namespace velmora::cli {

namespace {

namespace captions = policies::captions;

// A caption as the terminal shows it: without the accelerator mark.
std::string plain(const char* caption) {
    // Copies every character but '&', so a caption such as "Ha&bilitada" prints as "Habilitada"; a
    // doubled "&&" loses both marks.
    std::string text;
    for (const char* c = caption; *c; ++c)
        if (*c != '&') text += *c;
    return text;
}

// The third field is set only on options the loads read through line.value (names, discounts,
// lists, dates, times); the boxes, read through line.flag, leave it out.
const OptionHelp kUpdatePolicyOption{"--actualizar", captions::kUpdatePolicy};
const OptionHelp kPurgeOption{"--eliminar-detalle", captions::kPurgeDetail};
const OptionHelp kExclusiveOption{"--exclusiva", plain(captions::kExclusive)};
const OptionHelp kEnabledOption{"--habilitada", plain(captions::kEnabled)};
const OptionHelp kDiscountOption{"--descuento", plain(captions::kGeneralDiscount), true};

// Each page passes its own caption for --nombre, so the help text names that page's field while
// the option stays the same.
OptionHelp nameOption(const char* caption) { return {"--nombre", plain(caption), true}; }

// The box and its two date pickers; dayOption checks the pickers' format and requireBoxFor ties
// them to --vigencia.
std::vector<OptionHelp> validityOptions() {
    return {{"--vigencia", plain(captions::kValidity)},
            {"--fecha-ini", "primer día de vigencia, DD/MM/AAAA (con --vigencia; por omisión hoy)", true},
            {"--fecha-fin", "último día de vigencia, DD/MM/AAAA (con --vigencia; por omisión hoy)", true}};
}

// Same pattern as validityOptions, for the hours box; timeOption checks the format.
std::vector<OptionHelp> hourOptions() {
    return {{"--horario", plain(captions::kHours)},
            {"--hora-ini", "hora de inicio, HH:MM o HH:MM:SS (con --horario; por omisión la actual)", true},
            {"--hora-fin", "hora de fin, HH:MM o HH:MM:SS (con --horario; por omisión la actual)", true}};
}

// Flattens the groups in order, so the help lists options in the order the page's groups are
// given.
std::vector<OptionHelp> joined(std::vector<std::vector<OptionHelp>> groups) {
    std::vector<OptionHelp> all;
    for (auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    return all;
}

// The request every policy load shares: the path, --nombre and the folder's boxes.
policies::PolicyRequest policyRequest(const LoadRequest& request, const CommandLine& line) {
    // A missing --nombre becomes an empty name, which pathAndNameWarning reports before any load
    // runs.
    return {request.path, line.value("--nombre").value_or(""), line.flag("--actualizar"),
            line.flag("--eliminar-detalle")};
}

// A DD/MM/AAAA day that exists.
db::Date dayOption(const CommandLine& line, const std::string& name) {
    // With no value the day is today's date from the sheet library, so an unticked validity box
    // still carries a valid day.
    auto text = line.value(name);
    if (!text) {
        sheet::Date today = sheet::Today();
        return {today.year, today.month, today.day};
    }
    // Positions 0, 3 and 6 hold day, month and year: "05/03/2024" gives day 5, month 3, year 2024.
    auto day = digits(*text, 0, 2), month = digits(*text, 3, 2), year = digits(*text, 6, 4);
    // The length and both slashes must match as well as the digits, and isValidDate turns down
    // days the calendar lacks, such as "31/02/2024".
    if (text->size() != 10 || (*text)[2] != '/' || (*text)[5] != '/' || !day || !month || !year ||
        !sheet::isValidDate(*year, *month, *day))
        throw UsageError{name + " lleva una fecha DD/MM/AAAA: " + *text};
    return {*year, *month, *day};
}

// A time of day HH:MM or HH:MM:SS; the current time when the option is not given.
db::Time timeOption(const CommandLine& line, const std::string& name) {
    // An absent option takes the local wall-clock time, with seconds, through localtime_r.
    auto text = line.value(name);
    if (!text) {
        const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&t, &local);
        return {local.tm_hour, local.tm_min, local.tm_sec, 0};
    }
    auto hour = digits(*text, 0, 2), minute = digits(*text, 3, 2);
    // HH:MM has no seconds field, so seconds default to 0 and only the eight-character form
    // overwrites them.
    std::optional<int> second = 0;
    // Accepts "08:30" (five characters) or "08:30:15" (eight, with a second colon at position 5);
    // the first colon must sit at position 2 in both.
    const bool shape = (text->size() == 5 || (text->size() == 8 && (*text)[5] == ':')) && (*text)[2] == ':';
    if (text->size() == 8) second = digits(*text, 6, 2);
    // A failed seconds parse leaves `second` empty and lands here too; ranges are 0–23, 0–59,
    // 0–59, so "24:00" is refused.
    if (!shape || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        throw UsageError{name + " lleva una hora HH:MM o HH:MM:SS: " + *text};
    return {*hour, *minute, *second, 0};
}

// The options of a box's pickers are only read with their box.
void requireBoxFor(const CommandLine& line, const std::string& box, const std::vector<std::string>& options) {
    // Throws when a picker has a value but its box is not ticked, e.g. --fecha-ini without
    // --vigencia.
    for (const std::string& option : options)
        if (line.value(option) && !line.flag(box)) throw UsageError{option + " va con " + box};
}

// `first` and `last` are filled whether or not the box is ticked; the loads copy all three fields
// as they are.
struct Validity {
    bool ticked;
    db::Date first, last;
};

Validity validity(const CommandLine& line) {
    // The pairing is checked before the dates are parsed, so a lone picker reports the missing box
    // rather than a date error.
    requireBoxFor(line, "--vigencia", {"--fecha-ini", "--fecha-fin"});
    return {line.flag("--vigencia"), dayOption(line, "--fecha-ini"), dayOption(line, "--fecha-fin")};
}

// A choice of a page's list by exact name; a name it does not hold chooses nothing.
std::optional<std::int64_t> listChoice(const std::vector<policies::ListEntry>& entries, const CommandLine& line,
                                       const std::string& option) {
    // An absent option yields nullopt; a given name is matched exactly against the entries by
    // idOf.
    auto name = line.value(option);
    return name ? policies::idOf(entries, *name) : std::nullopt;
}

// Usage errors of the policy options, found before anything opens.
void checkPolicyOptions(const CommandLine& line) {
    // Both options may not appear together, since one names a single list and the other picks all
    // of them.
    if (line.value("--lista") && line.flag("--todas-las-listas"))
        throw UsageError{"--lista y --todas-las-listas se excluyen"};
    requireBoxFor(line, "--horario", {"--hora-ini", "--hora-fin"});
    // The parsed values are discarded: these calls run only so a malformed time or date throws
    // UsageError here, before any load starts.
    timeOption(line, "--hora-ini");
    timeOption(line, "--hora-fin");
    validity(line);
}

// The warnings of the pages that check their path and name only.
std::optional<std::string> pathAndNameWarning(const LoadRequest& request, const CommandLine& line) {
    // Option errors throw first; then a missing file, then an empty name, each returned as the one
    // warning.
    checkPolicyOptions(line);
    if (request.path.empty()) return std::string("Seleccione un archivo antes de continuar.");
    // A --nombre given with an empty value counts as missing, just like an absent one.
    if (line.value("--nombre").value_or("").empty()) return std::string("Escriba el nombre de la política.");
    return std::nullopt;
}

// Shared by the article page's load and its warning, so both judge the same values.
policies::ArticlePolicyOptions articlePolicyOptions(const LoadRequest& request, const CommandLine& line) {
    return {policyRequest(request, line), line.value("--descuento").value_or(""), line.flag("--exclusiva")};
}

// Shared by the maximum page's load and its warning; the load then adds validity and the enabled
// box on top.
policies::MaximumOptions maximumOptions(const LoadRequest& request, const CommandLine& line) {
    policies::MaximumOptions o;
    o.policy = policyRequest(request, line);
    o.generalMaximum = line.value("--descuento").value_or("");
    return o;
}

}  // namespace

// Each entry gives the command name, its help, the workbook template, its options, the load and
// the warning check run before it.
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
             // Every option field is filled from the line; options the page offers but the user
             // leaves out take their defaults (empty text, unticked box, today, now).
             policies::PromotionOptions o;
             o.policy = policyRequest(request, line);
             Validity v = validity(line);
             o.validity = v.ticked;
             o.firstDay = v.first;
             o.lastDay = v.last;
             // The start and end times are read even when --horario is not ticked, so they default
             // to the current time.
             o.hours = line.flag("--horario");
             o.startTime = timeOption(line, "--hora-ini");
             o.endTime = timeOption(line, "--hora-fin");
             o.allLists = line.flag("--todas-las-listas");
             o.generalDiscount = line.value("--descuento").value_or("");
             o.exclusive = line.flag("--exclusiva");
             o.enabled = line.flag("--habilitada");
             dm.fdPoliticasTrans.restart();  // the page is shown
             // --lista is resolved only after the restart, against the lists priceLists reads from
             // dm; a name not found leaves no list chosen.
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
             // Volume policies have no hours, lists or general discount; only the validity box and
             // the two boxes are added to the shared request.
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
             policies::ClientPolicyOptions o;
             o.policy = policyRequest(request, line);
             Validity v = validity(line);
             o.validity = v.ticked;
             o.firstDay = v.first;
             o.lastDay = v.last;
             o.enabled = line.flag("--habilitada");
             dm.fdPoliticasTrans.restart();  // the page is shown
             // Both list choices are made after the restart, each by exact name from its own list.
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
             // This page has no validity or enabled options; all its fields come from
             // articlePolicyOptions.
             return policies::loadArticlePolicy(dm, port, log, articlePolicyOptions(request, line));
         },
         [](const LoadRequest& request, const CommandLine& line) {
             // The page's own warning runs only after the shared option checks pass, so a usage
             // error takes precedence.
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
             // Starts from the same options maximumWarning checked, then adds the validity dates
             // and the enabled box, which the warning does not see.
             policies::MaximumOptions o = maximumOptions(request, line);
             Validity v = validity(line);
             o.validity = v.ticked;
             o.firstDay = v.first;
             o.lastDay = v.last;
             o.enabled = line.flag("--habilitada");
             return policies::loadMaximumPolicy(dm, port, log, o);
         },
         [](const LoadRequest& request, const CommandLine& line) {
             // Option usage errors throw before maximumWarning looks at the general maximum and
             // the request.
             checkPolicyOptions(line);
             return policies::maximumWarning(maximumOptions(request, line));
         }},
    };
}

}  // namespace velmora::cli
