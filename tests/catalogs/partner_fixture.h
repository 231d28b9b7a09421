// Tests of the client, supplier and RFC LCO loads and of the address rules: rows built
// from column letters over a filled base row, and the counts of every table a run may touch.
#pragma once

#include "tests/catalogs/article_load_fixture.h"

#include <string>
#include <vector>

namespace velmora::test {

constexpr std::size_t kClientColumns = 36;    // A to AJ
constexpr std::size_t kSupplierColumns = 35;  // A to AI

// A client row with every required column filled.
inline std::vector<std::string> clientRow(const Cells& changes = {}) {
    static const Cells base{{"A", "K-1"}, {"C", "Cliente Uno"}, {"F", "XAXX010101000"}, {"G", "1500.5"},
                            {"H", "CONTADO"}, {"M", "S"}, {"N", "N"}, {"O", "N"}, {"P", "S"}, {"Q", "S"},
                            {"AI", "M"}, {"AJ", "601"}};
    return templateRow(kClientColumns, base, changes);
}

// A supplier row with every required column filled.
inline std::vector<std::string> supplierRow(const Cells& changes = {}) {
    static const Cells base{{"A", "Proveedor Uno"}, {"F", "PUN010101AAA"}, {"G", "2000"}, {"I", "Peso mexicano"},
                            {"J", "CONTADO"}, {"M", "S"}, {"O", "N"}, {"AG", "N"}};
    return templateRow(kSupplierColumns, base, changes);
}

// The place and partner catalogs, to show that a run left nothing of itself.
inline std::vector<std::string> partnerCounts(db::Attachment& company) {
    std::vector<std::string> counts;
    for (const char* table : {"PAISES", "ESTADOS", "CIUDADES", "CONDICIONES_PAGO", "TIPOS_CLIENTES", "ZONAS_CLIENTES",
                              "VENDEDORES", "COBRADORES", "POLITICAS_COMISIONES_VENDEDORES",
                              "POLITICAS_COMISIONES_COBRADORES", "CLIENTES", "DIRS_CLIENTES", "CLAVES_CLIENTES",
                              "CONDICIONES_PAGO_CP", "TIPOS_PROV", "PROVEEDORES", "CLAVES_PROVEEDORES", "RFCS_LCO"})
        counts.push_back(queryRows(company, std::string("SELECT COUNT(*) FROM ") + table).at(0).at(0));
    return counts;
}

}  // namespace velmora::test
