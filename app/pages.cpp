/*
 * Holds the static tables the main window builds its pages from. One is the four folders, each
 * with its sub-page captions and factories and the caption of the tab shown first. The other is
 * the two tabs of document buttons with their window factories. Both tables are function-local
 * statics, built on the first call and returned by reference, so every caller sees the same
 * entries in the same order.
 */
#include "app/pages.h"

#include "app/documents/commercial_windows.h"
#include "app/documents/export_windows.h"
#include "app/documents/inventory_windows.h"
#include "app/documents/sales_list_window.h"
#include "app/tabs/article_tabs.h"
#include "app/tabs/images_tab.h"
#include "app/tabs/partner_tabs.h"
#include "app/tabs/places_tab.h"
#include "app/tabs/policy_tabs.h"

namespace velmora {

const std::vector<Folder>& mainFolders() {
    // Each firstShown must equal one of its folder's sub-page captions exactly, since the main
    // window compares the text. The empty "Documentos" entry names a tab of documentPages()
    // instead.
    static const std::vector<Folder> folders{
        {"Artículos",
         {{"Alta de Artículos", makeArticleMasterTab},
          {"Precios Artículos", makePricesTab},
          {"Puntos de reorden", makeReorderTab},
          {"Datos Particulares Artículos", makeParticularDataTab},
          {"Impuestos de artículos", makeArticleTaxesTab},
          {"Claves SAT", makeSatKeysTab},
          {"Claves artículos", makeArticleKeysTab},
          {"Clasificadores", makeClassifiersTab},
          {"Asigna Clasificador al Artículo", makeClassifierAssignmentTab},
          {"Crear Juegos", makeKitsTab},
          {"Etiquetas de artículos", makeLabelsTab},
          {"Factores de venta", makeSalesFactorsTab},
          {"Imagenes", makeImagesTab}},
         "Alta de Artículos"},
        {"Otros",
         {{"Alta de Clientes", makeClientsTab},
          {"Alta de Proveedores", makeSuppliersTab},
          {"Paises, Edos, Cds.", makePlacesTab},
          {"RFC LCO", makeRfcLcoTab}},
         "Alta de Clientes"},
        {"Políticas de descuento",
         {{"Pol. Dscto. Promo", makePromotionPage},
          {"Pol.Dscto.Cliente", makeClientPolicyPage},
          {"Pol.Dscto. Artículos", makeArticlePolicyPage},
          {"Pol.Dscto.Volumen", makeVolumePage},
          {"Pol.Dscto.Máximo", makeMaximumPage}},
         "Pol. Dscto. Promo"},
        {"Documentos", {}, "Exportar"},
    };
    return folders;
}

const std::vector<DocumentPage>& documentPages() {
    // Buttons are laid out three to a row in the order listed, so the five of "Importar" take two
    // rows and the three of "Exportar" take one.
    static const std::vector<DocumentPage> pages{
        {"Importar",
         {{"Importar Entrada", makeEntryWindow},
          {"Importar Salida", makeExitWindow},
          {"Importar documento de compras", makePurchaseWindow},
          {"Importar documento de ventas", makeSalesWindow},
          {"Importar lista de documento de ventas", makeSalesListWindow}}},
        {"Exportar",
         {{"Exportar documento Ventas", makeSalesExportWindow},
          {"Exportar lista  de documentos de ventas", makeSalesListExportWindow},
          {"Exportar Punto de venta", makePointOfSaleExportWindow}}},
    };
    return pages;
}

}  // namespace velmora
