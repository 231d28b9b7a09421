// The tab "Alta de Clientes": clients from a workbook, one client per row, with their
// keys, credit terms, type, zone, seller, collector, tax flags, principal address and
// fiscal data. Load mode creates clients; update mode edits the client of the same name
// (and creates the others). Missing terms, types, zones, sellers, collectors and places
// are created on the way. The download writes every client back to a workbook.
//
//     loadClients(dm, port, log, {"clientes.xlsx", true}, ClientMode::Load);    // "Cargar Clientes"
//     loadClients(dm, port, log, {"clientes.xlsx", true}, ClientMode::Update);  // "Actualizar Cliente"
//     downloadClients(dm, port);                                                  // "Descargar Cliente"
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::partners {

// ltClientes: the template list of the tab.
extern const LoadTemplate kClientTemplate;

// The headers of the client download, in column order.
extern const std::vector<std::string> kClientDownloadHeaders;

// The box shown at the end of a completed client or supplier load.
extern const char* const kPartnerFinishedText;

enum class ClientMode { Load, Update };  // CATALOGO_CLIENTE(MODIFICA)

// btnCargaClienteClick (Load) and btnActualizarClienteClick (Update).
RunResult loadClients(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, ClientMode mode);

// btnDescargaCliClick.
DownloadResult downloadClients(Tdm& dm, UserPort& port);

}  // namespace velmora::partners
