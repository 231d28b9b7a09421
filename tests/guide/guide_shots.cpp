// guide_shots: the pictures of the user's guide, taken from the running desktop program.
//
//   QT_QPA_PLATFORM=offscreen guide_shots DESTINATION [WORK_FOLDER]
//   (or: ninja -C build guide_images, which writes docs/guia/img/)
//
// It makes a fresh demo folder, signs in through the login and company windows as a user
// would, and for every entry of kShots below brings its tab or document window up with the
// demo's example workbook in its path field, runs the tab's load as "Solo validar" where the
// tab offers it (so the log shows what a real run says and the company stays as it was),
// and saves the window with QWidget::grab() as a small indexed-colour PNG.
//
// A new window is one more line in kShots; a window that needs more than its workbook gets
// a `prepare` step.
#include "app/app_context.h"
#include "app/company_window.h"
#include "app/plan_window.h"
#include "app/documents/commercial_windows.h"
#include "app/documents/inventory_windows.h"
#include "app/documents/sales_list_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/pages.h"
#include "app/tabs/article_tabs.h"
#include "app/tabs/images_tab.h"
#include "app/tabs/places_tab.h"
#include "app/tabs/policy_tabs.h"
#include "app/tabs/tab_parts.h"
#include "data/tdm.h"
#include "erp/demo.h"
#include "frame/user_port.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTabWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// The user port of an unattended run: every question is answered "Sí", dialogs are
// cancelled, messages go to stderr so a broken picture can be told from a good one.
class UnattendedPort : public UserPort {
public:
    void message(const std::string& text, const std::string& caption, Icon) override {
        std::cerr << "  mensaje" << (caption.empty() ? "" : " (" + caption + ")") << ": " << text << "\n";
    }
    bool askYesNo(const std::string&, const std::string&, Icon) override { return true; }
    std::optional<std::string> chooseOpenFile(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> chooseSaveFile(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
    void setProgressMaximum(int) override {}
    void setProgressPosition(int) override {}
    void showProgress() override {}
    void hideProgress() override {}
    void processEvents() override { QApplication::processEvents(); }
};

struct Shot {
    const char* image;     // file name in the destination folder
    const char* folder;    // main window folder ("Documentos" for the document windows)
    const char* page;      // its sub-tab, or the caption of the document window's button
    const char* workbook;  // under demo-data/Libros/, put in the path field; nullptr: none
    bool header = false;   // tick the tab's header box
    std::function<void(QWidget*)> prepare = {};  // anything else the window needs filled in
};

// Picks the combo box item with this text, if it is there.
void choose(QWidget* window, const char* objectName, const char* text) {
    if (auto* combo = window->findChild<QComboBox*>(objectName)) {
        const int index = combo->findText(QString::fromUtf8(text));
        if (index >= 0) combo->setCurrentIndex(index);
    }
}

void type(QWidget* window, const char* objectName, const char* text) {
    if (auto* field = window->findChild<QLineEdit*>(objectName)) field->setText(QString::fromUtf8(text));
}

const std::vector<Shot> kShots = {
    {"alta-articulos.png", "Artículos", "Alta de Artículos", "articulos.xlsx", true},
    {"precios.png", "Artículos", "Precios Artículos", "precios.xlsx", true},
    {"puntos-reorden.png", "Artículos", "Puntos de reorden", "reorden.xlsx", true},
    {"datos-particulares.png", "Artículos", "Datos Particulares Artículos", "datos-particulares.xlsx", true},
    {"impuestos.png", "Artículos", "Impuestos de artículos", "impuestos.xlsx"},
    {"claves-sat.png", "Artículos", "Claves SAT", "claves-sat.xlsx"},
    {"claves-articulos.png", "Artículos", "Claves artículos", "claves.xlsx", true},
    {"clasificadores.png", "Artículos", "Clasificadores", "clasificadores.xlsx"},
    {"asignar-clasificadores.png", "Artículos", "Asigna Clasificador al Artículo", "asignar-clasificadores.xlsx", true},
    {"juegos.png", "Artículos", "Crear Juegos", "juegos.xlsx", true},
    {"etiquetas.png", "Artículos", "Etiquetas de artículos", "etiquetas.xlsx", true},
    {"factores.png", "Artículos", "Factores de venta", "factores.xlsx", true},
    {"imagenes.png", "Artículos", "Imagenes", "imagenes"},
    {"clientes.png", "Otros", "Alta de Clientes", "clientes.xlsx", true},
    {"proveedores.png", "Otros", "Alta de Proveedores", "proveedores.xlsx", true},
    {"lugares.png", "Otros", "Paises, Edos, Cds.", "estados.xlsx", true},
    {"rfc-lco.png", "Otros", "RFC LCO", "rfc-lco.xlsx", true},
    {"politica-promo.png", "Políticas de descuento", "Pol. Dscto. Promo", "politica-promo.xlsx", false,
     [](QWidget* w) { type(w, "edNomPromo", "PROMOCION DE TEMPORADA"), type(w, "edDsctoGral", "5"); }},
    {"politica-cliente.png", "Políticas de descuento", "Pol.Dscto.Cliente", "politica-cliente.xlsx", false,
     [](QWidget* w) { type(w, "edPolCliente", "PRECIOS POR ZONA"); }},
    {"politica-articulos.png", "Políticas de descuento", "Pol.Dscto. Artículos", "politica-articulos.xlsx", false,
     [](QWidget* w) { type(w, "edPoliticaArticulo", "DESCUENTO FERRETERIA"), type(w, "edDsctoGralArt", "2"); }},
    {"politica-volumen.png", "Políticas de descuento", "Pol.Dscto.Volumen", "politica-volumen.xlsx", false,
     [](QWidget* w) { type(w, "edPoliticaVol", "VOLUMEN MAYOREO"); }},
    {"politica-maximo.png", "Políticas de descuento", "Pol.Dscto.Máximo", "politica-maximo.xlsx", false,
     [](QWidget* w) { type(w, "edPoliticaMax", "TOPE BEBIDAS"), type(w, "edDsctoGralMax", "20"); }},
    {"documentos.png", "Documentos", nullptr, nullptr},
    {"entrada.png", "Documentos", "Importar Entrada", "entrada.xlsx", true,
     [](QWidget* w) {
         choose(w, "dbConcepto", "Compra"), choose(w, "dbAlmacen", "Almacén general"), type(w, "edFolio", "E-101");
     }},
    {"salida.png", "Documentos", "Importar Salida", "salida.xlsx", true,
     [](QWidget* w) {
         choose(w, "dbConcepto", "Merma"), choose(w, "dbAlmacen", "Almacén general"), type(w, "edFolio", "S-101");
     }},
    {"compra.png", "Documentos", "Importar documento de compras", "compra.xlsx", false,
     [](QWidget* w) {
         choose(w, "dbProveedores", "EMBOTELLADORA DEL BAJÍO, S.A. DE C.V.");
         choose(w, "dbAlmacenes", "Almacén general"), type(w, "edFolio", "OC-101");
     }},
    {"venta.png", "Documentos", "Importar documento de ventas", "venta.xlsx", false,
     [](QWidget* w) {
         choose(w, "dbClientes", "ABARROTES DOÑA LUPITA");
         choose(w, "dbAlmacenes", "Almacén general"), type(w, "edFolio", "P-101"), type(w, "edFolioOC", "OC-77");
     }},
    {"lista-ventas.png", "Documentos", "Importar lista de documento de ventas", "lista-ventas.xlsx"},
    {"exportar-venta.png", "Documentos", "Exportar documento Ventas", nullptr, false,
     [](QWidget* w) { type(w, "edFolio", "1"); }},
    {"exportar-lista-ventas.png", "Documentos", "Exportar lista  de documentos de ventas", nullptr},
    {"exportar-punto-venta.png", "Documentos", "Exportar Punto de venta", nullptr, false,
     [](QWidget* w) { type(w, "edFolio", "1"); }},
};

// Small enough to keep in the repository: 256 colours at most (a window has few), and
// PNG's strongest compression (a quality of 0; a compression level set beside it turns
// compression off in Qt 6).
bool save(QWidget* widget, const fs::path& file) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QImageWriter writer(QString::fromStdString(file.string()), "png");
    writer.setQuality(0);
    if (writer.write(image)) return true;
    std::cerr << file.string() << ": " << writer.errorString().toStdString() << "\n";
    return false;
}

// The path field of a tab or document window, whatever its kind.
QLineEdit* pathFieldOf(QWidget* window) {
    if (auto* tab = window->findChild<ArticleLoaderTab*>()) return tab->pathField;
    if (auto* tab = qobject_cast<ArticleLoaderTab*>(window)) return tab->pathField;
    if (auto* page = qobject_cast<PolicyPage*>(window)) return page->pathField;
    if (auto* places = qobject_cast<PlacesTab*>(window)) return places->edRutaPEC;
    if (auto* images = qobject_cast<ImagesTab*>(window)) return images->edRutaImagenes;
    return window->findChild<QLineEdit*>("edRuta");
}

// The tab's own header box: the one a loader tab names, else the first box whose caption
// speaks of headers.
QCheckBox* headerBoxOf(QWidget* window) {
    if (auto* tab = qobject_cast<ArticleLoaderTab*>(window)) return tab->headerBox;
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (box->text().contains("ncabezado")) return box;
    return nullptr;
}

// A loader tab's load, run as "Solo validar" so the picture shows its log and nothing stays.
void validate(QWidget* window) {
    auto* tab = qobject_cast<ArticleLoaderTab*>(window);
    if (!tab || !tab->extras->dryRunBox->isEnabled()) {
        if (auto* places = qobject_cast<PlacesTab*>(window)) {
            places->extras->dryRunBox->setChecked(true);
            places->btnCargaEdo->click();
        }
        return;
    }
    tab->extras->dryRunBox->setChecked(true);
    tab->loadButton->click();
}

// The page of a sub-tab: the scroll area's content.
QWidget* showPage(TfrmVelmor& window, const Shot& shot) {
    QTabWidget* folders = window.pagePrincipal;
    for (int i = 0; i < folders->count(); ++i) {
        if (folders->tabText(i) != QString::fromUtf8(shot.folder)) continue;
        folders->setCurrentIndex(i);
        auto* tabs = folders->widget(i)->findChild<QTabWidget*>();
        if (!shot.page) {
            if (tabs) tabs->setCurrentIndex(0);
            return folders->widget(i);
        }
        for (int j = 0; tabs && j < tabs->count(); ++j) {
            if (tabs->tabText(j) != QString::fromUtf8(shot.page)) continue;
            tabs->setCurrentIndex(j);
            auto* area = qobject_cast<QScrollArea*>(tabs->widget(j));
            return area ? area->widget() : tabs->widget(j);
        }
    }
    return nullptr;
}

QDialog* openDocumentWindow(AppContext& context, TfrmVelmor& window, const Shot& shot) {
    for (const DocumentPage& page : documentPages())
        for (const DocumentButton& button : page.buttons)
            if (QString::fromUtf8(button.caption) == QString::fromUtf8(shot.page) && button.create)
                return button.create(context, window, &window);
    return nullptr;
}

// "Columnas…" of the prices tab over a workbook of the user's own: its columns shuffled,
// its captions its own, a notes and a total column added.
template <typename Shoot>
void shootColumnsDialog(TfrmVelmor& window, const fs::path& demo, Shoot& shoot) {
    std::cerr << "columnas.png\n";
    const fs::path file = demo / "Libros" / "precios-propio.csv";
    std::ofstream(file, std::ios::binary) << "Notas,Precio,Descripción,Lista de precios,Código,Total\n"
                                             "revisar,81,Café soluble 200 g,Mayoreo,CAF-200,81\n";
    QWidget* page = showPage(window, {"", "Artículos", "Precios Artículos", nullptr});
    auto* tab = page ? qobject_cast<ArticleLoaderTab*>(page) : nullptr;
    if (!tab) tab = page ? page->findChild<ArticleLoaderTab*>() : nullptr;
    if (!tab) return;
    tab->pathField->setText(QString::fromStdString((fs::path("demo-data") / "Libros" / file.filename()).string()));
    tab->headerBox->setChecked(true);
    tab->extras->columns->showColumns = [&shoot](ColumnsDialog& dialog) {
        dialog.show();
        dialog.adjustSize();
        shoot(&dialog, "columnas.png");
        return false;
    };
    if (auto* button = tab->findChild<QPushButton*>("btnColumnas")) button->click();
}

// "Archivo → Plan de carga…" with the demo's plan validated. The demo plan names the
// company PRUEBAS; the pictures are taken in DEMO, so its "empresa" line is left out here.
template <typename Shoot>
void shootPlanWindow(TfrmVelmor& window, const fs::path& demo, Shoot& shoot) {
    std::cerr << "plan-de-carga.png\n";
    const fs::path file = demo / "Plan" / "plan.txt";
    std::ifstream in(file, std::ios::binary);
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("empresa ", 0) != 0) text += line + "\n";
    in.close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    TfrmPlanCarga& plan = *window.frmPlanCarga;
    plan.show();
    plan.openPlan(QString::fromStdString((fs::path("demo-data") / "Plan" / "plan.txt").string()));
    plan.btnValidar->click();
    shoot(&plan, "plan-de-carga.png");
    plan.hide();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "Uso: guide_shots DESTINO [CARPETA_DE_TRABAJO]\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const fs::path destination = fs::absolute(argv[1]);
    const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora-guia";
    fs::remove_all(work);
    fs::create_directories(work);
    fs::create_directories(destination);
    // The path fields then read "demo-data/Libros/...", as the guide writes them.
    fs::current_path(work);
    const fs::path demo = work / "demo-data";
    erp::createDemo(demo, false);

    Tdm dm;
    UnattendedPort port;
    AppContext context(dm, port);
    TfrmVelmor window(context);
    int failures = 0;
    auto shoot = [&](QWidget* widget, const char* name) {
        QApplication::processEvents();
        if (!save(widget, destination / name)) ++failures;
    };

    // Signing in, as the program starts: the profile "Demo", then the company DEMO.
    TfrmLogin& login = *window.frmLogin;
    login.profileFilePath = demo / "Microsip" / "ProgramData.xml";
    login.onAccepted = [] {};
    login.show();
    login.edUsuario->setText("SYSDBA");
    login.edPass->setText("masterkey");
    shoot(&login, "acceso.png");
    login.btnAceptarClick();
    TfrmEmpresa& company = *window.frmEmpresa;
    company.show();
    const auto found = company.LT->findItems("DEMO", Qt::MatchExactly);
    if (found.isEmpty()) {
        std::cerr << "La empresa DEMO no aparece en la lista\n";
        return 1;
    }
    company.LT->setCurrentItem(found.front());
    shoot(&company, "empresas.png");
    company.btnAceptarClick();
    if (!context.companyConnected) {
        std::cerr << "No se abrió la empresa DEMO\n";
        return 1;
    }

    // Taller than the window opens, so that no page needs its scroll bar in a picture.
    window.resize(1100, 780);
    for (const Shot& shot : kShots) {
        std::cerr << shot.image << "\n";
        const bool document = QString::fromUtf8(shot.folder) == "Documentos" && shot.page;
        QWidget* target = document ? openDocumentWindow(context, window, shot) : showPage(window, shot);
        if (!target) {
            std::cerr << "  no se encontró la ventana\n";
            ++failures;
            continue;
        }
        if (document) target->show();
        if (shot.workbook)
            if (QLineEdit* path = pathFieldOf(target))
                path->setText(QString::fromStdString((fs::path("demo-data") / "Libros" / shot.workbook).string()));
        if (shot.header)
            if (QCheckBox* box = headerBoxOf(target)) box->setChecked(true);
        if (shot.prepare) shot.prepare(target);
        if (!document && shot.workbook) validate(target);
        shoot(document ? target : static_cast<QWidget*>(&window), shot.image);
        if (document) {
            target->hide();
            target->deleteLater();
        }
    }
    shootColumnsDialog(window, demo, shoot);
    shootPlanWindow(window, demo, shoot);
    window.close();
    dm.shutdownEngine();
    return failures == 0 ? 0 : 1;
}
