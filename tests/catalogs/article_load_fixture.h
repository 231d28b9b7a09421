// Tests of the article master and kit loads: a copy of the demo company (its articles,
// keys, kits, taxes and currencies) per test, and rows built from column letters.
#pragma once

#include "tests/support/company_fixture.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

using Cells = std::map<std::string, std::string>;  // column letters to cell text

// Position of a column from its letters: A is 0, AA is 26.
inline std::size_t columnIndex(const std::string& letters) {
    std::size_t index = 0;
    for (char c : letters) index = index * 26 + static_cast<std::size_t>(c - 'A' + 1);
    return index - 1;
}

// A template row `width` columns wide: `base` overlaid with `changes`.
inline std::vector<std::string> templateRow(std::size_t width, const Cells& base, const Cells& changes = {}) {
    std::vector<std::string> row(width);
    for (const auto* cells : {&base, &changes})
        for (const auto& [letters, text] : *cells) row.at(columnIndex(letters)) = text;
    return row;
}

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ArticleLoadTest : public DemoCompanyTest {
protected:
    // Everything of the catalogs a load may touch, to show that a run left nothing.
    std::vector<std::int64_t> catalogCounts() {
        std::vector<std::int64_t> counts;
        for (const char* table : {"ARTICULOS", "CLAVES_ARTICULOS", "IMPUESTOS_ARTICULOS", "PRECIOS_ARTICULOS",
                                  "NIVELES_ARTICULOS", "LINEAS_ARTICULOS", "GRUPOS_LINEAS", "DATOS_ADICIONALES",
                                  "JUEGOS_DET"})
            counts.push_back(count(std::string("SELECT COUNT(*) FROM ") + table));
        return counts;
    }
};

}  // namespace velmora::test
