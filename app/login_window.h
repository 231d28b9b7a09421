// TfrmLogin: user name, connection profile and password; the credentials are tested
// against the configuration database before the company selection follows.
#pragma once

#include "app/app_context.h"

#include <QDialog>
#include <filesystem>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(AppContext& context, QWidget* parent = nullptr);

    // What follows a successful sign-in (the company selection window).
    std::function<void()> onAccepted = [] {};
    // The profile file; the common application-data folder's one unless set.
    std::filesystem::path profileFilePath;

    bool accepted() const { return accepted_; }
    void listProfiles();
    void btnAceptarClick();

    QLineEdit* edUsuario;
    QComboBox* cboConexion;
    QLineEdit* edPass;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool readProfile(const std::string& name);
    bool testCredentials();

    AppContext& context_;
    bool accepted_ = false;
    bool openElsewhere_ = false;  // the last credential test met a database held by another program
};

// Enter in each control of the chain (but the last) moves the focus to the next one
// instead of pressing a button.
void moveFocusOnEnter(QWidget* window, std::initializer_list<QWidget*> chain);

}  // namespace velmora
