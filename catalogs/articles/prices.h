// The tab "Precios Artículos": prices of articles in the ERP's price lists from a
// workbook (creating a missing list when asked), and the prices of one list written
// back to a workbook after the price-list dialog.
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::articles {

// ListBox2, the template shown beside the path field.
extern const LoadTemplate kPriceTemplate;

// The tab's check boxes, and the user stamped on the lists the load creates.
struct PriceLoadOptions {
    bool createList = false;      // cheCreaPrecio "Crear Lista de precio."
    bool updateExisting = false;  // cheActualizaPre "Actualizar si el precio existe"
    std::string user;             // the session's user name (USUARIO_ULT_MODIF of new lists)
};

// btnCargarPreciosClick ("Cargar Precios").
RunResult loadPrices(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                     const PriceLoadOptions& options);

// One entry of the price-list dialog's combo box.
struct PriceList {
    std::int64_t id = 0;  // PRECIO_EMPRESA_ID
    std::string name;     // NOMBRE
};

// TfrmPrecioEmpresa ("Precio empresa"): the lists to choose from, read in its own
// transaction, and the chosen one.
class PriceListDialog {
public:
    static constexpr const char* kCaption = "Precio empresa";
    static constexpr const char* kLabel = "Seleccione lista de precios.";
    static constexpr const char* kAccept = "Aceptar";

    explicit PriceListDialog(Tdm& dm);
    // On show: its transaction started afresh, no list chosen, the lists read by name.
    void show();
    const std::vector<PriceList>& lists() const { return lists_; }
    // "Aceptar" with a list selected.
    void accept(std::int64_t priceListId) { chosen_ = priceListId; }
    // 0 until "Aceptar".
    std::int64_t chosenId() const { return chosen_; }
    // The list of exactly that name, for a choice made by name (velmora-cli --lista).
    std::optional<std::int64_t> idOf(const std::string& name) const;

private:
    Tdm& dm_;
    db::Transaction transaction_;
    std::vector<PriceList> lists_;
    std::int64_t chosen_ = 0;
};

// The download's choice: the dialog's result.
struct PriceDownloadOptions {
    std::int64_t priceListId = 0;  // 0: no list chosen
};

// btnDescargarPrecioClick ("Descargar Precios"), after the dialog.
DownloadResult downloadPrices(Tdm& dm, UserPort& port, const PriceDownloadOptions& options);

}  // namespace velmora::articles
