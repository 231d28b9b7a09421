// The desktop user port: Qt message boxes and file dialogs with the program's captions,
// the main window's shared progress panel, and pending events once per row.
#pragma once

#include "frame/user_port.h"

#include <QString>

class QProgressBar;
class QWidget;

namespace velmora {

class QtPort : public UserPort {
public:
    explicit QtPort(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void setProgressBar(QProgressBar* bar, QWidget* panel) {
        bar_ = bar;
        panel_ = panel;
    }

    void message(const std::string& text, const std::string& caption, Icon icon) override;
    bool askYesNo(const std::string& text, const std::string& caption, Icon icon) override;
    std::optional<std::string> chooseOpenFile(const FileChoice& choice) override;
    std::optional<std::string> chooseSaveFile(const FileChoice& choice) override;
    std::optional<std::string> chooseFolder(const std::string& title) override;
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void showProgress() override;
    void hideProgress() override;
    void processEvents() override;

private:
    QWidget* parent_;
    QProgressBar* bar_ = nullptr;
    QWidget* panel_ = nullptr;
};

// "Excel|*.xls|Excel XLSX|*.xlsx" in Qt's form: "Excel (*.xls);;Excel XLSX (*.xlsx)".
QString qtFilter(const std::string& filter);

// Carriage returns of message texts as line breaks.
QString messageText(const std::string& text);

}  // namespace velmora
