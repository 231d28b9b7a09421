// The tab "Imagenes" of "Artículos": a folder, an image role and a key role, the
// article list with its filters, the current row's picture, and the buttons that load
// the list's pictures from the folder or write them into it. No workbook.
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"
#include "app/tabs/tab_parts.h"
#include "catalogs/articles/article_images.h"
#include "frame/load_log.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace velmora {

class ArticleListModel;

class ImagesTab : public QWidget {
    Q_OBJECT
public:
    ImagesTab(AppContext& context, RunHost& host, QWidget* parent = nullptr);
    ~ImagesTab() override;

    // The handlers, named after their controls.
    void tabImagenesShow();
    void btnExaminarImagenesClick();
    void rgListaArticulosImagenesClick();
    void dbClasificadorExit();
    void btnCargarListadoClick();
    void btnCargarImagenesClick();
    void btnDescargarImagenesClick();

    QLineEdit* edRutaImagenes;
    QPushButton* btnExaminarImagenes;
    QComboBox* dbRolImagen;
    QComboBox* dbRolClave;
    RadioGroup* rgListaArticulosImagenes;
    QDateTimeEdit* dhFechaHoraCreacion;
    QComboBox* dbcLineaArticulo;
    QComboBox* dbClasificador;
    QComboBox* dbcValorClasificador;
    QPushButton* btnCargarListado;
    QTableView* wdbArticulos;
    QLabel* dbImagenArticulo;
    QPushButton* btnCargarImagenes;
    QPushButton* btnDescargarImagenes;
    QPlainTextEdit* mLogImagen;
    QCheckBox* cheIgnorarArticuloImg;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls refilled after the core's lists are read (showing the tab, a completed load).
    void showLists();
    articles::ImageListChoice listChoice() const;
    void refreshList();
    void setColumnWidths();
    void showCurrentPicture();
    void setImageButtons(bool enabled);

    AppContext& context_;
    RunHost& host_;
    LoadLog log_;
    articles::ArticleImages images_;
    ArticleListModel* model_;
};

QWidget* makeImagesTab(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
