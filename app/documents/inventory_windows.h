// TfrmDoctosEntradaInv ("Entrada de inventario") and TfrmDoctosSalidaInv ("Salida de
// inventario"): fixed-size modal windows over the core windows of documents/, created
// once with the main window. Each shows its own progress bar through a port of its own.
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"
#include "documents/inventory_entry.h"
#include "documents/inventory_exit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

class ColumnsChooser;

// A document window's port: its own progress bar; messages and file choices go on to
// the desktop port. A run takes no other input, so pending events are not run.
class DocumentWindowPort : public UserPort {
public:
    explicit DocumentWindowPort(UserPort& desktop) : desktop_(desktop) {}
    void setProgressBar(QProgressBar* bar) { bar_ = bar; }

    void message(const std::string& text, const std::string& caption, Icon icon) override;
    bool askYesNo(const std::string& text, const std::string& caption, Icon icon) override;
    std::optional<std::string> chooseOpenFile(const FileChoice& choice) override;
    std::optional<std::string> chooseSaveFile(const FileChoice& choice) override;
    std::optional<std::string> chooseFolder(const std::string& title) override;
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void showProgress() override;
    void hideProgress() override;
    void processEvents() override {}

private:
    UserPort& desktop_;
    QProgressBar* bar_ = nullptr;
};

// The controls both inventory windows have, kept in step with their core window.
class InventoryDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* edRuta;
    QPushButton* btnExaminar;
    QComboBox* dbConcepto;
    QLineEdit* edFolio;
    QComboBox* dbAlmacen;
    QDateEdit* dFecha;
    QPushButton* btnCargarArticulo;
    QProgressBar* pProgreso;
    QPlainTextEdit* mLog;
    QCheckBox* cheEncabezado;
    QPushButton* btnColumnas;
    ColumnsChooser* columns;

protected:
    InventoryDialog(AppContext& context, RunHost& host, QWidget* parent);
    // Builds the controls over the core window; `labels` are the window's fixed texts.
    // `columns`: what the window reads, for "Columnas…".
    void build(documents::InventoryWindow& core, const char* caption, const char* conceptLabel,
               const char* loadButton, const std::vector<std::string>& labels, const LoadTemplate& columns);
    void showEvent(QShowEvent* event) override;
    // The core's values shown in the controls (after a reset or a run).
    virtual void showCore();
    virtual void IniciarControles() = 0;
    virtual void conceptChosen(std::int64_t id) = 0;
    virtual void warehouseChosen(std::int64_t id) = 0;
    virtual documents::ImportResult load() = 0;

    static void fill(QComboBox* combo, const std::vector<documents::ListEntry>& entries, std::int64_t chosen);
    static std::int64_t idAt(QComboBox* combo, int index);

    AppContext& context_;
    RunHost& host_;
    DocumentWindowPort port_;
    QGridLayout* choices_ = nullptr;  // where a window adds its own combos

private:
    void passControlsToCore();

    documents::InventoryWindow* core_ = nullptr;
};

class TfrmDoctosEntradaInv : public InventoryDialog {
    Q_OBJECT
public:
    TfrmDoctosEntradaInv(AppContext& context, RunHost& host, QWidget* parent);
    documents::InventoryEntryWindow core;

protected:
    void IniciarControles() override { core.IniciarControles(); }
    void conceptChosen(std::int64_t id) override { core.dbConcepto = id; }
    void warehouseChosen(std::int64_t id) override { core.dbAlmacen = id; }
    documents::ImportResult load() override { return core.btnCargarArticuloClick(); }
};

class TfrmDoctosSalidaInv : public InventoryDialog {
    Q_OBJECT
public:
    TfrmDoctosSalidaInv(AppContext& context, RunHost& host, QWidget* parent);
    documents::InventoryExitWindow core;
    QComboBox* dbDestino;

protected:
    void showCore() override;
    void IniciarControles() override { core.IniciarControles(); }
    void conceptChosen(std::int64_t id) override;
    void warehouseChosen(std::int64_t id) override { core.dbAlmacenCloseUp(id); }
    documents::ImportResult load() override { return core.btnCargarArticuloClick(); }
};

// The openers of the picture buttons "Importar Entrada" and "Importar Salida".
QDialog* makeEntryWindow(AppContext& context, RunHost& host, QWidget* parent);
QDialog* makeExitWindow(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
