/*
 * Builds the client, supplier and "RFC LCO" tabs as ArticleLoaderTab instances, each from a
 * description of its control names, template, header box and runs. Every run lambda receives the
 * tab and passes the core its dm, port, log and request(). The client tab's download list holds
 * two buttons: a plain download, and an update that reuses loadClients in Update mode.
 */
#include "app/tabs/partner_tabs.h"

#include "app/tabs/article_tabs.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"

namespace velmora {

namespace {

// The same header box caption serves all three tabs; only the object name changes.
NamedControl headerBox(const char* objectName) { return {objectName, "El archivo tiene encabezados"}; }

// The load and update buttons share this call and differ only in mode.
void loadClients(ArticleLoaderTab& tab, partners::ClientMode mode) {
    partners::loadClients(tab.context.dm, tab.context.port, tab.log, tab.request(), mode);
}

}  // namespace

QWidget* makeClientsTab(AppContext& context, RunHost& host, QWidget* parent) {
    // Designated initializers must follow the member order of ArticleTabDescription. Omitted
    // members take their defaults: no groups, no boxes, no notes, and a dry run offered.
    return new ArticleLoaderTab(
        {.objectName = "CargarClientes",
         .pathField = "edRutaCliente",
         .browse = {"btnExaminaCli", "Examinar"},
         .templateList = "ltClientes",
         .templateLines = &partners::kClientTemplate,
         .headerBox = headerBox("cheEncabezadoClientes"),
         .load = {{"btnCargaCliente", "Cargar Clientes"},
                  [](ArticleLoaderTab& tab) { loadClients(tab, partners::ClientMode::Load); }},
         .downloads = {{{"btnDescargaCli", "Descargar Cliente"},
                        [](ArticleLoaderTab& tab) { partners::downloadClients(tab.context.dm, tab.context.port); }},
                       {{"btnActualizarCliente", "Actualizar Cliente"},
                        [](ArticleLoaderTab& tab) { loadClients(tab, partners::ClientMode::Update); }}},
         .logBox = "mLogClientes"},
        context, host, parent);
}

QWidget* makeSuppliersTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {.objectName = "TabSheet1",
         .pathField = "edRutaProveedor",
         .browse = {"btnExaminaProv", "Examinar"},
         .templateList = "ListBox14",
         .templateLines = &partners::kSupplierTemplate,
         .headerBox = headerBox("cheEncabezadoProveedor"),
         .load = {{"btnProveedor", "Cargar Proveedor"},
                  [](ArticleLoaderTab& tab) {
                      // The supplier tab has no download buttons, only its load.
                      partners::loadSuppliers(tab.context.dm, tab.context.port, tab.log, tab.request());
                  }},
         .logBox = "mLogProveedor"},
        context, host, parent);
}

QWidget* makeRfcLcoTab(AppContext& context, RunHost& host, QWidget* parent) {
    // Two notes sit above the template list and one below it. This tab alone turns off the dry
    // run.
    return new ArticleLoaderTab(
        {.objectName = "tabRFCLCO",
         .pathField = "edRutaLCO",
         .browse = {"btnExaminarRFCLCO", "Examinar"},
         .templateList = "ListBox17",
         .templateLines = &partners::kRfcLcoTemplate,
         .headerBox = headerBox("cheEncabezadoLCO"),
         .notes = {{"lTituloLCO", "Lista de contribuyentes obligados", TabNote::AboveTemplate},
                   {"lPlantillaLCO", "Plantilla", TabNote::AboveTemplate},
                   {"lObligatorioLCO", "(*) Obligatorio", TabNote::BelowTemplate}},
         .load = {{"btnCargarLCO", "Cargar LCO"},
                  [](ArticleLoaderTab& tab) {
                      // The LCO load gets the same tab request as the other loads. Its download
                      // below needs only dm and port.
                      partners::loadRfcLco(tab.context.dm, tab.context.port, tab.log, tab.request());
                  }},
         .downloads = {{{"btnDescargarLCO", "Descargar LCO"},
                        [](ArticleLoaderTab& tab) { partners::downloadRfcLco(tab.context.dm, tab.context.port); }}},
         .logBox = "mLogLCO",
         .offersDryRun = false},
        context, host, parent);
}

}  // namespace velmora
