// The two downloads of the tab "Alta de Artículos" ("Descargar Artículos" and
// "Descargar Existencia") and the warehouse dialog that comes before them (and before
// the reorder-point download).
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/user_port.h"
#include "sheet/values.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::articles {

struct Warehouse {
    std::int64_t id = 0;  // ALMACEN_ID
    std::string name;     // NOMBRE
};

// The warehouse dialog's results.
struct WarehouseChoice {
    std::int64_t warehouseId = 0;      // 0 until "Aceptar"
    sheet::Date date = sheet::Today();  // dFecha, "Existencias Al"
    bool lastCost = false;             // cheUltimoCosto "Ultimo Costo"
    // The flag the stock procedure takes.
    std::string lastCostFlag() const { return lastCost ? "S" : "N"; }
};

// TfrmSelecAlmacen ("Almácen"): the warehouses to choose from, read in its own
// transaction; for the stock download it also shows the group "Existencias Al" with
// the date and "Ultimo Costo".
class WarehouseDialog {
public:
    static constexpr const char* kCaption = "Almácen";
    static constexpr const char* kLabel = "Seleccione almácen.";
    static constexpr const char* kAccept = "Aceptar";
    static constexpr const char* kStockGroup = "Existencias Al";  // gExistencia
    static constexpr const char* kLastCost = "Ultimo Costo";      // cheUltimoCosto

    explicit WarehouseDialog(Tdm& dm);
    // How the caller prepares it: the group shown for the stock download, hidden for
    // the article and reorder-point downloads.
    void prepare(bool showStockGroup) { showsStockGroup_ = showStockGroup; }
    bool showsStockGroup() const { return showsStockGroup_; }
    // On show: its transaction started afresh, no warehouse chosen, the list read, the date today.
    void show();
    const std::vector<Warehouse>& warehouses() const { return warehouses_; }
    // "Aceptar" with a warehouse selected and the date and box as set.
    void accept(std::int64_t warehouseId, const sheet::Date& date, bool lastCost);
    const WarehouseChoice& choice() const { return choice_; }
    // The warehouse of exactly that name, for a choice made by name (velmora-cli --almacen).
    std::optional<std::int64_t> idOf(const std::string& name) const;

private:
    Tdm& dm_;
    db::Transaction transaction_;
    std::vector<Warehouse> warehouses_;
    WarehouseChoice choice_;
    bool showsStockGroup_ = false;
};

// The first step of every download that needs a warehouse: without one chosen it shows
// "Se cancela el proceso por no seleccionar un almácen" and stops the download.
std::function<bool()> requireWarehouse(UserPort& port, const WarehouseChoice& choice);

// btnDescargaArticulosClick ("Descargar Artículos"): every article with what the article
// load takes, its levels in the chosen warehouse and its last purchase cost.
DownloadResult downloadArticles(Tdm& dm, UserPort& port, const WarehouseChoice& choice);

// btnDescargaExistenciaClick ("Descargar Existencia"): stock and unit value in the chosen
// warehouse on the chosen date, articles with a stock other than zero.
DownloadResult downloadStock(Tdm& dm, UserPort& port, const WarehouseChoice& choice);

}  // namespace velmora::articles
