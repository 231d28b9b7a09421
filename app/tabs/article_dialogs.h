// The two choice windows of the article downloads: TfrmPrecioEmpresa ("Precio empresa",
// a price list) and TfrmSelecAlmacen ("Almácen", a warehouse, and for the stock download
// the date and "Ultimo Costo"). What they list and return is the core's.
#pragma once

#include "catalogs/articles/article_download.h"
#include "catalogs/articles/prices.h"

class QWidget;

namespace velmora {

// Shows the price-list window modally; its result, 0 when closed without "Aceptar".
articles::PriceDownloadOptions choosePriceList(Tdm& dm, QWidget* parent);

// Shows the warehouse window modally, its group "Existencias Al" shown only for the
// stock download; warehouse 0 when closed without "Aceptar".
articles::WarehouseChoice chooseWarehouse(Tdm& dm, bool showStockGroup, QWidget* parent);

}  // namespace velmora
