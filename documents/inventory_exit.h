// The window "Salida de inventario" (TfrmDoctosSalidaInv): one inventory exit document
// from a workbook, applied by the ERP; with the transfer concept, a transfer into a
// destination warehouse that the ERP balances first.
#pragma once

#include "documents/inventory.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::documents {

extern const std::vector<std::string> kExitLabels;
// The columns it reads, with the captions and synonyms that find them.
extern const LoadTemplate kExitColumns;

class InventoryExitWindow : public InventoryWindow {
public:
    static constexpr const char* kCaption = "Salida de inventario";
    static constexpr const char* kConceptLabel = "Conceptos de Salida.";
    static constexpr const char* kDestinationLabel = "Almacén Destino";
    static constexpr const char* kLoadButton = "Cargar";  // btnCargarArticulo
    static constexpr const char* kHeaderBox = "Contiene encabezados";
    static constexpr std::int64_t kTransferConcept = 36;

    InventoryExitWindow(Tdm& dm, UserPort& port);

    // FormShow: progress hidden, the date today, folio and log cleared, the lists read again.
    void IniciarControles();
    // The transfer concept opens the destination list and enables its combo; any other
    // concept closes and disables it.
    void dbConceptoCloseUp(std::int64_t conceptId);
    // Origin and destination are compared when a combo closes (and only then): a warning
    // and the focus on the other combo.
    void dbAlmacenCloseUp(std::int64_t warehouseId);
    void dbDestinoCloseUp(std::int64_t warehouseId);
    // "Cargar": "Escribe un Folio" for an empty folio, else the import.
    ImportResult btnCargarArticuloClick();

    const std::vector<ListEntry>& destinations() const { return destinations_; }  // fdDestino
    bool destinoEnabled() const { return destinoEnabled_; }
    std::int64_t dbDestino = 0;  // the chosen destination's ALMACEN_ID, 0: none
    // Where the focus goes after a close-up warning ("dbDestino", "dbAlmacen").
    std::function<void(const char* control)> moveFocus = [](const char*) {};

private:
    void reset(bool keepLog) override;
    bool Inventarios(DocumentRun& run);
    bool transfer() const { return dbConcepto == kTransferConcept; }

    std::vector<ListEntry> destinations_;
    bool destinoEnabled_ = false;
};

}  // namespace velmora::documents
