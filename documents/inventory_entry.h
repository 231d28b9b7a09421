// The window "Entrada de inventario" (TfrmDoctosEntradaInv): one inventory entry
// document from a workbook, its lines with their customs entries, applied by the ERP.
#pragma once

#include "documents/inventory.h"

#include <string>
#include <vector>

namespace velmora::documents {

// The template and notes the window shows.
extern const std::vector<std::string> kEntryLabels;
// The columns it reads, with the captions and synonyms that find them.
extern const LoadTemplate kEntryColumns;

class InventoryEntryWindow : public InventoryWindow {
public:
    static constexpr const char* kCaption = "Entrada de inventario";
    static constexpr const char* kConceptLabel = "Conceptos de Entrada.";
    static constexpr const char* kLoadButton = "Cargar ";  // btnCargarArticulo
    static constexpr const char* kHeaderBox = "Contiene encabezados";

    InventoryEntryWindow(Tdm& dm, UserPort& port);

    // FormShow: the date today, progress hidden, the transaction restarted, the lists read.
    // The path, folio, choices, header box and log keep what they held.
    void IniciarControles();
    // "Cargar ": "Escribe un Folio" for an empty folio, else the import.
    ImportResult btnCargarArticuloClick();

private:
    void reset(bool keepLog) override;
    bool Inventarios(DocumentRun& run);
};

}  // namespace velmora::documents
