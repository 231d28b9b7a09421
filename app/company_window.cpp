/*
 * Lists the companies the session user may open and connects the one chosen. Each show refills the
 * list. When virtualised, it first connects the configuration database found from the session's
 * data folder, and the listing always goes through companiesOf. Accepting needs a selected item,
 * then connects that company, reports its path and checks the database version; an unsupported
 * version ends the program. Failures are saved to the trace under a step name instead of leaving
 * the window.
 */
#include "app/company_window.h"

#include "app/login_window.h"
#include "app/virtual_host.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

TfrmEmpresa::TfrmEmpresa(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName("TfrmEmpresa");
    setWindowTitle("Empresas");
    LT = new QListWidget(this);
    LT->setObjectName("LT");
    // With sorting on, names appear in alphabetical order whatever order companiesOf returns them
    // in.
    LT->setSortingEnabled(true);
    LT->setSelectionMode(QAbstractItemView::SingleSelection);
    btnAceptar = new QPushButton("Aceptar", this);
    btnAceptar->setObjectName("btnAceptar");
    btnCancelar = new QPushButton("Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    // With auto-default off, Enter does not press either button on its own.
    btnAceptar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Seleccione la empresa con la que desea trabajar", this));
    layout->addWidget(LT);
    layout->addLayout(buttons);
    moveFocusOnEnter(this, {LT, btnAceptar});

    connect(btnAceptar, &QPushButton::clicked, this, [this] { btnAceptarClick(); });
    connect(LT, &QListWidget::itemDoubleClicked, this, [this] { btnAceptarClick(); });
    // Cancelling hides the window before ending the program, so it does not stay on screen while
    // the application quits.
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        hide();
        context_.endProgram();
    });
}

void TfrmEmpresa::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list is rebuilt on every show, so the companies are read again each time the window
    // appears.
    fillList();
}

void TfrmEmpresa::fillList() {
    Session& s = context_.session;
    context_.trace.append("Conecto y se localizan empresas autorizadas. \t" + s.user);
    if (context_.virtualised) {
        s.configPath = configurationPath(s.dataFolder);
        context_.trace.append("Se inicia conexion: " + s.configPath + " " + s.accessKind);
        try {
            context_.dm.connectConfig(configSettings(s));
            context_.trace.append("CONECTO... ");
        } catch (const std::exception&) {
            // A failed configuration connection is only traced, and the listing below is still
            // attempted.
            context_.writeTrace("EMPRESA");
        }
    }
    try {
        listCompanies();
    } catch (const std::exception&) {
        context_.writeTrace("EMPRESA2");
        context_.port.message("No se pudo conectar a revisar las empresas de la conexión.", "", Icon::None);
    }
    if (context_.virtualised) {
        // Selecting row 0 makes an immediate Accept succeed. Outside virtualisation no row is
        // selected, so Accept beeps until the user picks one.
        if (LT->count() > 0) LT->setCurrentRow(0);
    } else {
        btnAceptar->setFocus();
    }
}

void TfrmEmpresa::listCompanies() {
    LT->clear();
    auto trace = [this](const std::string& line) { context_.trace.append(line); };
    for (const std::string& name : companiesOf(context_.dm, context_.session.user, trace))
        LT->addItem(QString::fromStdString(name));
}

void TfrmEmpresa::btnAceptarClick() {
    QListWidgetItem* item = LT->currentItem();
    // currentItem can be set while the item is deselected, so both checks are needed before
    // connecting.
    if (!item || !item->isSelected()) {
        QApplication::beep();
        return;
    }
    connectCompany(item->text().toStdString());
    // The window hides and reports Accepted whether or not the connection worked; companyConnected
    // tells the caller which it was.
    hide();
    setResult(QDialog::Accepted);
}

void TfrmEmpresa::connectCompany(const std::string& name) {
    Session& s = context_.session;
    // The flag is cleared first, so it stays false after an exception or an unsupported version.
    context_.companyConnected = false;
    try {
        velmora::connectCompany(context_.dm, s, name, [this](const std::string& line) { context_.trace.append(line); });
        showDatabasePath(s.databasePath);
        context_.trace.append("Se intenta validar compatibilidad con la version");
        if (!versionSupported(databaseVersion(context_.dm))) {
            context_.port.message("Error la versión no es compatible con tu base de datos.", "Quorva", Icon::Error);
            context_.trace.append("Error, la base de datos no es compatible con esta version.");
            // Returning here skips setting companyConnected, which stays false while the program
            // ends.
            context_.endProgram();
            return;
        }
        context_.companyConnected = true;
    } catch (const std::exception&) {
        // No message: the main window opens without a company and every load reports it.
        std::filesystem::path file = context_.writeTrace("MAIN");
        // The saved trace is sent to the user through the virtualisation host, and then the trace
        // starts over.
        if (host::MSP_VirtualUI_VirtualizadoActivo() && !file.empty()) {
            host::MSP_VirtualUI_DescargarArchivo(file.string());
            context_.trace.start();
        }
        try {
            // An error while disconnecting is swallowed, so the original failure is the only one
            // recorded.
            context_.dm.disconnectCompany();
        } catch (const std::exception&) {
        }
    }
}

}  // namespace velmora
