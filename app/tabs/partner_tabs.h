// The loader tabs of the "Otros" folder besides the places: "Alta de Clientes" (load,
// update and download of clients), "Alta de Proveedores" and "RFC LCO". Each is the path
// field with "Examinar", its template list, its header box, its run buttons and its log,
// built as the article tabs are.
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"

#include <QWidget>

namespace velmora {

QWidget* makeClientsTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeSuppliersTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeRfcLcoTab(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
