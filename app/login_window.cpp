/*
 * Sign-in window. The connection combo is refilled from the profile file on each show. On Aceptar,
 * the user and password go into the session, the chosen profile's access settings are read into
 * the session, and the data module is connected with the resulting configuration settings. Only
 * success sets accepted_, hides the window and calls onAccepted. Cancel, Escape or closing without
 * success ends the program through the context. moveFocusOnEnter adds an event filter that makes
 * Enter advance along a chain of controls.
 */
#include "app/login_window.h"

#include "data/profiles.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const char* kWrongCredentials = "No se pudo conectar, el nombre de usuario o contraseña no son correctos, el servidor o "
                                "la conexiónson incorrectos";

QPixmap keyPicture() {
    // 64×64 on a transparent background. The ring and the two rectangles are drawn first; the
    // white circle is painted last so it shows as a hole in the ring.
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(6, 6, 28, 28);
    painter.drawRect(28, 16, 30, 8);
    painter.drawRect(48, 24, 6, 12);
    painter.setBrush(Qt::white);
    painter.drawEllipse(14, 14, 12, 12);
    return picture;
}

}  // namespace

TfrmLogin::TfrmLogin(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName("TfrmLogin");
    setWindowTitle("Indentificate");
    edUsuario = new QLineEdit(this);
    edUsuario->setObjectName("edUsuario");
    cboConexion = new QComboBox(this);
    cboConexion->setObjectName("cboConexion");
    cboConexion->setEditable(true);
    // Editable so a name can be typed, and NoInsert so typed text is not added to the list.
    // readProfile uses the current text, so a typed name that is not in the file fails.
    cboConexion->setInsertPolicy(QComboBox::NoInsert);
    edPass = new QLineEdit(this);
    edPass->setObjectName("edPass");
    edPass->setEchoMode(QLineEdit::Password);
    edPass->setStyleSheet("lineedit-password-character: 42");  // "*", not the style's dot
    btnAceptar = new QPushButton("Aceptar", this);
    btnAceptar->setObjectName("btnAceptar");
    btnCancelar = new QPushButton("Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    // With auto-default off, Enter does not press a button; moveFocusOnEnter handles Enter
    // instead.
    btnAceptar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);

    auto* picture = new QLabel(this);
    picture->setPixmap(keyPicture());
    auto* form = new QGridLayout;
    auto label = [&](const char* text, QWidget* buddy, int row) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        form->addWidget(l, row, 0);
        form->addWidget(buddy, row, 1);
    };
    label("&Nombre de usuario:", edUsuario, 0);
    label("Cone&xión:", cboConexion, 1);
    label("&Contraseña:", edPass, 2);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(new QLabel("Escriba los datos de accesos para iniciar la sesiòn", this), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancelar);
    buttons->addWidget(btnAceptar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The Tab order matches the Enter chain below.
    setTabOrder(edUsuario, cboConexion);
    setTabOrder(cboConexion, edPass);
    setTabOrder(edPass, btnAceptar);
    setTabOrder(btnAceptar, btnCancelar);
    moveFocusOnEnter(this, {edUsuario, cboConexion, edPass, btnAceptar});

    connect(btnAceptar, &QPushButton::clicked, this, [this] { btnAceptarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        // The window is hidden before the program is ended.
        hide();
        context_.endProgram();
    });
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The file is read again on every show, so changes to it appear the next time the window
    // opens.
    listProfiles();
    edUsuario->setFocus();
}

void TfrmLogin::listProfiles() {
    cboConexion->clear();
    // profileFilePath overrides the default file when it is set.
    std::filesystem::path file = profileFilePath.empty() ? profileFile() : profileFilePath;
    ProfileList profiles;
    try {
        // Qualified because the member listProfiles hides the free function of the same name.
        profiles = velmora::listProfiles(file);
    } catch (const std::exception& e) {
        // On a read error the combo stays empty.
        context_.port.message(e.what(), "Quorva", Icon::Error);
        return;
    }
    if (!profiles.fileFound) {
        context_.port.message("No se encontró el archivo: " + file.string(), "", Icon::None);
        return;
    }
    if (!profiles.connectionsFound) {
        context_.port.message("No se encontró el nodo Conexiones", "", Icon::None);
        return;
    }
    for (const std::string& name : profiles.names) cboConexion->addItem(QString::fromStdString(name));
    if (cboConexion->count() > 0) cboConexion->setCurrentIndex(0);
}

bool TfrmLogin::readProfile(const std::string& name) {
    std::filesystem::path file = profileFilePath.empty() ? profileFile() : profileFilePath;
    std::optional<Profile> profile;
    try {
        // A read error is treated like a missing profile, so the caller shows its "Seleccione una
        // conexión" message.
        profile = velmora::readProfile(file, name);
    } catch (const std::exception&) {
        profile.reset();
    }
    if (!profile) return false;
    Session& s = context_.session;
    // Only these four fields come from the profile; btnAceptarClick has already stored the user
    // and the password.
    s.accessKind = profile->accessKind;
    s.server = profile->server;
    s.protocol = profile->protocol;
    s.dataFolder = profile->dataFolder;
    return true;
}

bool TfrmLogin::testCredentials() {
    Session& s = context_.session;
    // The path is derived from the profile's data folder, so readProfile must succeed before this
    // call.
    s.configPath = configurationPath(s.dataFolder);
    context_.trace.append("Se inicia conexion: " + s.configPath + " " + s.accessKind);
    try {
        context_.dm.connectConfig(configSettings(s));
    } catch (const std::exception& e) {
        context_.writeTrace("LOGIN");
        // Records whether the error means the database is held by another program, which picks the
        // message the caller shows.
        openElsewhere_ = db::openInAnotherProgram(e);
        return false;
    }
    context_.trace.append("CONECTO... ");
    return true;
}

void TfrmLogin::btnAceptarClick() {
    context_.session.user = edUsuario->text().toStdString();
    context_.session.password = edPass->text().toStdString();
    // Cleared before each attempt so a failed attempt leaves the window treated as not signed in.
    accepted_ = false;
    if (!readProfile(cboConexion->currentText().toStdString())) {
        context_.port.message("Seleccione una conexión, o la seleccionada es incorrecta.", "", Icon::None);
        return;
    }
    if (!testCredentials()) {
        context_.port.message(openElsewhere_ ? db::kOpenInAnotherProgram : kWrongCredentials, "Quorva", Icon::Error);
        return;
    }
    accepted_ = true;
    // onAccepted runs only after the window is hidden and its result is set to Accepted.
    hide();
    setResult(QDialog::Accepted);
    onAccepted();
}

void TfrmLogin::reject() {
    // Escape or the window frame: without a successful sign-in the program ends.
    QDialog::reject();
    if (!accepted_) context_.endProgram();
}

void TfrmLogin::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // A close after a successful sign-in does not end the program.
    if (!accepted_) context_.endProgram();
}

namespace {

// Swallows Enter in one control of the chain and gives the focus to the next one.
class EnterMovesFocus : public QObject {
public:
    EnterMovesFocus(QObject* parent, std::vector<QWidget*> chain) : QObject(parent), chain_(std::move(chain)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main keyboard's key and Enter is the keypad's; both advance the focus.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // The bound i + 1 < size leaves the last control unmatched, so Enter there passes through;
        // an empty chain matches nothing.
        for (std::size_t i = 0; i + 1 < chain_.size(); ++i) {
            // An editable combo sends its key presses to its inner line edit, so that edit counts
            // as the combo.
            if (watched == chain_[i] || watched == innerEdit(chain_[i])) {
                // TabFocusReason makes the move behave like Tab; for example, a line edit selects
                // its text when it receives focus this way.
                chain_[i + 1]->setFocus(Qt::TabFocusReason);
                // Returning true swallows the key, so no button or other handler sees it.
                return true;
            }
        }
        return false;
    }

    static QObject* innerEdit(QWidget* control) {
        auto* combo = qobject_cast<QComboBox*>(control);
        // Returns null for anything that is not a combo, and for a combo that is not editable,
        // since it has no line edit.
        return combo ? static_cast<QObject*>(combo->lineEdit()) : nullptr;
    }

private:
    std::vector<QWidget*> chain_;
};

}  // namespace

void moveFocusOnEnter(QWidget* window, std::initializer_list<QWidget*> chain) {
    // One filter serves the whole chain; it is parented to the window, so it is deleted with it.
    auto* filter = new EnterMovesFocus(window, chain);
    for (QWidget* control : chain) {
        control->installEventFilter(filter);
        // The inner edit is watched too, because that is where an editable combo's keys arrive.
        if (QObject* edit = EnterMovesFocus::innerEdit(control)) edit->installEventFilter(filter);
    }
}

}  // namespace velmora
