// Where a load finds its columns in a workbook whose row 1 holds captions.
#include "frame/column_match.h"

#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/article_taxes.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/classifiers.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"
#include "catalogs/articles/sat_keys.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/places.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"
#include "sheet/cells.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

// The seven load columns of the price template, A to G. findColumns gets them as the default
// letters, and every case that falls back expects them unchanged as sources.
const std::vector<std::string> kPriceColumns{"A", "B", "C", "D", "E", "F", "G"};

// One findColumns case. captions is row 1, and an empty list means there is no header. choices are
// the user's column picks. sources holds one letter per load column A..G, with an empty string for
// a column left unread. lines are the expected log lines, and failure is the expected error, empty
// on success.
struct Case {
    const char* what;
    std::vector<std::string> captions;  // row 1; none: no header
    std::vector<ColumnChoice> choices;
    std::vector<std::string> sources;   // where A..G of the price load are read
    std::vector<std::string> lines;
    std::string failure;
};

TEST(FindColumns, CaptionsPlaceTheColumnsOnlyWhenTheyMoveThemAndAMissingOneEndsTheRun) {
    // A copy of the template letters, used both as the default columns and as the expected sources
    // of every fallback case.
    const std::vector<std::string> letters = kPriceColumns;
    // Captions count only when they move a column off its own letter. The template's own captions,
    // a download of ours, captions of another load, or a header short a required column that moves
    // nothing all give the letters and no line. Once something moves, every required column must
    // be found. In the shuffled case, load column B (ARTICULO) comes from C, Descripción, and D
    // (PRECIO) comes from B, precio (*). Notas and Total are logged as unused, and F and G stay
    // unread.
    const Case cases[] = {
        {"no header: the letters", {}, {}, letters, {}, ""},
        {"the template's own captions: the letters, as without captions",
         {"[A] CLAVE ARTICULO", "[B] ARTICULO (*)", "[C] NOMBRE_PRECIO (*)", "[D] PRECIO (*)", "[E] MARGEN",
          "[F] MARKUP", "[G] MONEDA (Clv. Nombre o ID)", "Notas"},
         {},
         letters,
         {},
         ""},
        {"two required columns missing", {"Descripción", "Notas"}, {}, {},
         {"COLUMNAS: ARTICULO=A", "COLUMNA SIN USAR: Notas (B)"},
         "Faltan las columnas NOMBRE_PRECIO, PRECIO"},
        {"our own price download loaded back: the letters, as always",
         {"Clave_Principal", "Articulo", "Precio", "Margen", "Markup"}, {}, letters, {}, ""},
        {"captions of another load, nothing moved: the letters, no line",
         {"RFC", "Ciudad", "Estado"}, {}, letters, {}, ""},
        {"a header missing a required column, nothing moved: the letters as without captions",
         {"Clave", "Artículo", "Notas"}, {}, letters, {}, ""},
        {"shuffled, with synonyms, accents, case, blanks, marks and columns of the user's own",
         {"Notas", "precio (*)", "  Descripción ", "LISTA DE PRECIOS", "Código", "Total", "[X] Márgen"},
         {},
         {"E", "C", "D", "B", "G", "", ""},
         {"COLUMNAS: CLAVE ARTICULO=E, ARTICULO=C, NOMBRE_PRECIO=D, PRECIO=B, MARGEN=G",
          "COLUMNA SIN USAR: Notas (A)", "COLUMNA SIN USAR: Total (F)"},
         ""},
        {"captions in English", {"Price", "Name", "Lista", "Code"}, {}, {"D", "B", "C", "A", "", "", ""},
         {"COLUMNAS: CLAVE ARTICULO=D, ARTICULO=B, NOMBRE_PRECIO=C, PRECIO=A"}, ""},
        {"a required column missing from a layout of the user's own",
         {"Precio", "Descripción", "Notas"}, {}, {},
         {"COLUMNAS: ARTICULO=B, PRECIO=A", "COLUMNA SIN USAR: Notas (C)"}, "Falta la columna NOMBRE_PRECIO"},
        {"a caption that appears twice, away from its letter", {"Precio", "Lista", "Artículo", "Descripción"}, {},
         {}, {}, "La columna ARTICULO aparece más de una vez: C, D; elija una a mano"},
        {"a caption twice, once at its own letter: that one", {"Artículo", "Artículo", "Lista", "Precio"}, {},
         letters, {}, ""},
        {"the twice-found column chosen by hand, by letter",
         {"Precio", "Lista", "Artículo", "Descripción"}, {{"articulo", "d"}}, {"", "D", "B", "A", "", "", ""},
         {"COLUMNAS: ARTICULO=D, NOMBRE_PRECIO=B, PRECIO=A", "COLUMNA SIN USAR: Artículo (C)"}, ""},
        {"chosen by caption: a caption no list knows",
         {"Importe", "Producto X", "Lista"}, {{"ARTICULO", "producto x"}, {"PRECIO", "Importe"}},
         {"", "B", "C", "A", "", "", ""}, {"COLUMNAS: ARTICULO=B, NOMBRE_PRECIO=C, PRECIO=A"}, ""},
        {"chosen without a header: letters only, the others stay at their letters",
         {}, {{"ARTICULO", "E"}, {"MARGEN", "B"}}, {"A", "E", "C", "D", "B", "F", "G"},
         {"COLUMNAS: CLAVE ARTICULO=A, ARTICULO=E, NOMBRE_PRECIO=C, PRECIO=D, MARGEN=B, MARKUP=F, MONEDA=G"}, ""},
        {"an optional column chosen to be read from none, though its caption is there",
         {"Precio", "Descripción", "Lista", "Margen"}, {{"MARGEN", ""}}, {"", "B", "C", "A", "", "", ""},
         {"COLUMNAS: ARTICULO=B, NOMBRE_PRECIO=C, PRECIO=A", "COLUMNA SIN USAR: Margen (D)"}, ""},
        {"without a header, a column chosen to be read from none stays unread", {}, {{"MARGEN", " "}},
         {"A", "B", "C", "D", "", "F", "G"},
         {"COLUMNAS: CLAVE ARTICULO=A, ARTICULO=B, NOMBRE_PRECIO=C, PRECIO=D, MARKUP=F, MONEDA=G"}, ""},
        {"a required column chosen to be read from none", {"Precio", "Descripción", "Lista"}, {{"PRECIO", ""}}, {},
         {"COLUMNAS: ARTICULO=B, NOMBRE_PRECIO=C", "COLUMNA SIN USAR: Precio (A)"}, "Falta la columna PRECIO"},
        {"a chosen caption the workbook does not hold", {"Precio"}, {{"ARTICULO", "Descripción larga"}}, {}, {},
         "No hay una columna Descripción larga en el libro"},
        {"a chosen column the load does not have", {"Precio"}, {{"COLOR", "A"}}, {}, {},
         "La carga no tiene la columna COLOR"},
    };
    // The price load: B, C and D required, B the key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Choices match the load column without regard to case (articulo, d) and may name a
        // caption or a letter. A blank choice leaves the column unread and logs its caption as
        // unused. With no header, the choices are letters and the unchosen columns keep their
        // letters. A caption found twice fails unless one copy sits at the column's own letter.
        const ColumnLayout layout = findColumns(articles::kPriceTemplate, letters, c.captions, c.choices);
        EXPECT_EQ(layout.failure, c.failure);
        EXPECT_EQ(layout.lines, c.lines);
        // Sources are checked only when the case expects success; the failing cases give none.
        if (c.failure.empty()) EXPECT_EQ(layout.sources, c.sources);
    }
}

// The parser splits on commas into column=value pairs, trimming blanks around both sides and
// dropping a trailing empty item. It throws invalid_argument on empty text, a pair without = or
// with an empty side, or a column named twice in any letter case.
TEST(FindColumns, ChoicesAreReadAsColumnEqualsCaptionOrLetter) {
    EXPECT_EQ(parseColumnChoices("ARTICULO=Descripción, CLAVE = B,"),
              (std::vector<ColumnChoice>{{"ARTICULO", "Descripción"}, {"CLAVE", "B"}}));
    for (const char* bad : {"", "ARTICULO", "ARTICULO=", "=B", "ARTICULO=A,articulo=B"})
        EXPECT_THROW(parseColumnChoices(bad), std::invalid_argument) << bad;
}

// For each template, every caption and synonym is reduced by captionKey, and no key may lead to
// two different columns, or one caption in row 1 could place two load columns at once.
TEST(FindColumns, NoCaptionNamesTwoColumnsOfOneLoad) {
    using namespace articles;
    using namespace partners;
    // The keys only label the trace of a failing template.
    const std::map<std::string, const LoadTemplate*> templates{
        {"articulos", &kArticleTemplate}, {"precios", &kPriceTemplate}, {"reorden", &kReorderTemplate},
        {"datos", &kParticularDataTemplate}, {"factores", &kSalesFactorTemplate}, {"claves", &kArticleKeyTemplate},
        {"sat", &kSatKeyTemplate}, {"impuestos", &kArticleTaxTemplate}, {"clasificadores", &kClassifierTemplate},
        {"asignar", &kClassifierAssignmentTemplate}, {"juegos", &kKitTemplate}, {"etiquetas", &kLabelTemplate},
        {"clientes", &kClientTemplate}, {"proveedores", &kSupplierTemplate}, {"paises", &places::kCountryTemplate},
        {"estados", &places::kStateTemplate}, {"ciudades", &places::kCityTemplate}, {"lco", &kRfcLcoTemplate},
    };
    for (const auto& [name, t] : templates) {
        SCOPED_TRACE(name);
        std::map<std::string, std::string> owner;  // caption key -> its column
        const auto header = templateHeader(*t);
        // Captions whose key is empty are skipped. The first claim of a key records its column,
        // and a later claim passes only when it names that same column.
        auto claim = [&](const std::string& caption, const std::string& column) {
            const std::string key = captionKey(caption);
            if (key.empty()) return;
            auto [at, added] = owner.emplace(key, column);
            EXPECT_TRUE(added || at->second == column) << caption << " names " << at->second << " and " << column;
        };
        // Header cell c belongs to column letter c, counted from A at zero, so the template
        // captions are claimed before the synonyms that point at columns by letter.
        for (std::size_t c = 0; c < header.size(); ++c)
            claim(header[c].caption, sheet::ColumnLetters(static_cast<uint32_t>(c)));
        for (const CaptionSynonyms& s : t->synonyms)
            for (const std::string& caption : s.captions) claim(caption, s.column);
    }
}

}  // namespace
}  // namespace velmora
