// The header row of a template workbook, built from the template list a tab shows.
#include "frame/template_workbook.h"

#include <gtest/gtest.h>

namespace velmora::sheet {

void PrintTo(const HeaderCell& c, std::ostream* out) {
    *out << "{" << c.caption << ", " << c.required << ", " << c.comment << "}";
}

}  // namespace velmora::sheet

namespace velmora {
namespace {

using sheet::HeaderCell;

struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<HeaderCell> header;
};

TEST(TemplateHeader, CaptionsRequiredMarksAndHintsComeFromTheTemplateList) {
    const Case cases[] = {
        {"one column per line when the list names no letters",
         {"PAIS (*)", "NOMBRE ABREVIADO (*)", "CLAVE FISCAL"},
         {{"PAIS (*)", true, ""}, {"NOMBRE ABREVIADO (*)", true, ""}, {"CLAVE FISCAL", false, ""}}},
        {"lettered lines: trailing tabs trimmed, sections skipped, hints as notes of the column they follow",
         {"------- DATOS GENERALES -------", "[A] CLAVE(*)\t", "[B] ES JUEGO (**)", "     Valores: S, N", "",
          "------- PRECIOS -------", "[C] ESTATUS (**)", "    Valores: A-Activo, V-Susp.Venta,",
          "                  C-Susp.Compra"},
         {{"[A] CLAVE(*)", true, ""},
          {"[B] ES JUEGO (**)", false, "Valores: S, N"},
          {"[C] ESTATUS (**)", false, "Valores: A-Activo, V-Susp.Venta,\nC-Susp.Compra"}}},
        {"a letter with a blank inside the brackets and a gap before it",
         {"[A] CLAVE(*)", "[C ]ESTATUS (*)"},
         {{"[A] CLAVE(*)", true, ""}, {"", false, ""}, {"[C ]ESTATUS (*)", true, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(templateHeader(c.lines), c.header);
    }
}

}  // namespace
}  // namespace velmora
