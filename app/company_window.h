// TfrmEmpresa: the companies the user may open; choosing one connects the company
// database and checks its version.
#pragma once

#include "app/app_context.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;

namespace velmora {

class TfrmEmpresa : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmpresa(AppContext& context, QWidget* parent = nullptr);

    // Shows the company path in the main window's status bar.
    std::function<void(const std::string& path)> showDatabasePath = [](const std::string&) {};

    void fillList();
    void btnAceptarClick();

    QListWidget* LT;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listCompanies();
    void connectCompany(const std::string& name);

    AppContext& context_;
};

}  // namespace velmora
