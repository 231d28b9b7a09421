// The header row of a template workbook, built from the template list a tab shows.
#include "frame/template_workbook.h"

#include <gtest/gtest.h>

namespace velmora::sheet {

// Defining PrintTo in HeaderCell's namespace lets gtest find it by argument-dependent lookup, so a
// failing comparison prints each cell as {caption, required, comment} instead of raw bytes.
void PrintTo(const HeaderCell& c, std::ostream* out) {
    *out << "{" << c.caption << ", " << c.required << ", " << c.comment << "}";
}

}  // namespace velmora::sheet

namespace velmora {
namespace {

using sheet::HeaderCell;

// One table row: the text SCOPED_TRACE reports, the LoadTemplate input written as {lines, required
// column letters, key letter}, and the header cells expected in column order.
struct Case {
    const char* what;
    LoadTemplate loadTemplate;
    std::vector<HeaderCell> header;
};

// The cases show the rules. Unlettered lines map to A, B, C in order. Lettered lines are placed by
// their letter, and a skipped letter gets an empty unmarked cell: A and C give three cells.
// "-------" and blank lines give no cell. An indented hint becomes the comment of the column above
// it, with its continuation lines trimmed and joined by a newline. The key letter is marked along
// with the required letters.
TEST(TemplateHeader, CaptionsAndHintsComeFromTheListAndMarksFromTheRequiredColumns) {
    const Case cases[] = {
        {"one column per line when the list names no letters",
         {{"PAIS (*)", "NOMBRE ABREVIADO (*)", "CLAVE FISCAL"}, {"B"}, "A"},
         {{"PAIS (*)", true, ""}, {"NOMBRE ABREVIADO (*)", true, ""}, {"CLAVE FISCAL", false, ""}}},
        {"lettered lines: trailing tabs trimmed, sections skipped, hints as notes of the column they follow",
         {{"------- DATOS GENERALES -------", "[A] CLAVE(*)\t", "[B] ES JUEGO (**)", "     Valores: S, N", "",
           "------- PRECIOS -------", "[C] ESTATUS (**)", "    Valores: A-Activo, V-Susp.Venta,",
           "                  C-Susp.Compra"},
          {}, "A"},
         {{"[A] CLAVE(*)", true, ""},
          {"[B] ES JUEGO (**)", false, "Valores: S, N"},
          {"[C] ESTATUS (**)", false, "Valores: A-Activo, V-Susp.Venta,\nC-Susp.Compra"}}},
        {"a letter with a blank inside the brackets and a gap before it",
         {{"[A] CLAVE(*)", "[C ]ESTATUS (*)"}, {"A", "C"}, ""},
         {{"[A] CLAVE(*)", true, ""}, {"", false, ""}, {"[C ]ESTATUS (*)", true, ""}}},
        {"the key whose empty cell ends the data is marked with the required columns",
         {{"[A] CLAVE ARTICULO", "[B] ARTICULO (*)", "[C] CLAVE SAT (*)"}, {"C"}, "B"},
         {{"[A] CLAVE ARTICULO", false, ""}, {"[B] ARTICULO (*)", true, ""}, {"[C] CLAVE SAT (*)", true, ""}}},
        // The captions are the tab's texts and stay as they are; the marks follow the load.
        {"a required column without \"(*)\" is marked, a \"(*)\" the load does not require is not",
         {{"[A] CLAVE(*)", "[B] COBRAR IMPUESTOS\t", "[C] NOMBRE_PRECIO (*)"}, {"A", "B"}, ""},
         {{"[A] CLAVE(*)", true, ""}, {"[B] COBRAR IMPUESTOS", true, ""}, {"[C] NOMBRE_PRECIO (*)", false, ""}}},
    };
    // SCOPED_TRACE attaches c.what to any failure, so the loop still says which case broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(templateHeader(c.loadTemplate), c.header);
    }
}

// requiredIndexes turns required letters into positions within the list of columns the load reads.
TEST(TemplateHeader, TheRequiredColumnsArePlacedAmongTheColumnsTheLoadReads) {
    const LoadTemplate lco{{"[A] RFC (*)", "[B] NOMBRE FISCAL (*)", "[C] CODIGO POSTAL", "[D] ESTATUS (*)"},
                           {"B", "C", "D"}, "A"};
    // The key A is at position 0, but only the required B, C and D come back, as 1, 2 and 3.
    EXPECT_EQ(requiredIndexes(lco, {"A", "B", "C", "D"}), (std::vector<std::size_t>{1, 2, 3}));
    // The result follows the order of the required letters, not the read columns: AJ is at
    // position 2 and C at 0, giving {2, 0}.
    EXPECT_EQ(requiredIndexes({{}, {"AJ", "C"}, ""}, {"C", "Z", "AJ"}), (std::vector<std::size_t>{2, 0}));
    // A required column the load does not read is a fault of the program, never a silent pass.
    EXPECT_THROW(requiredIndexes({{}, {"E"}, ""}, {"A", "B"}), std::logic_error);
}

}  // namespace
}  // namespace velmora
