/*
 * Implements the desktop UserPort on Qt: messages and questions become message boxes, file and
 * folder choices become Qt file dialogs, and progress goes to an optional bar. Program text passes
 * through messageText, which turns \r\n and lone \r into \n, and filters in "name|patterns" form
 * pass through qtFilter. Once platform::terminationRequested() holds, each interactive call
 * returns its neutral answer without showing anything. Chosen paths are returned with the
 * platform's native separators.
 */
#include "app/qt_port.h"

#include "data/platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace velmora {

namespace {

QString toQt(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    // Any other icon value shows no icon.
    default: return QMessageBox::NoIcon;
    }
}

// An empty title falls back to the application name.
QString caption(const std::string& text) { return text.empty() ? QApplication::applicationName() : toQt(text); }

}  // namespace

QString messageText(const std::string& text) {
    QString out = toQt(text);
    // \r\n is replaced before lone \r, so a Windows line end becomes one break instead of two.
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    return out;
}

QString qtFilter(const std::string& filter) {
    QStringList parts = toQt(filter).split('|');
    QStringList filters;
    // The parts come in name/pattern pairs, and a trailing name without patterns is dropped. For
    // "Texto|*.txt;*.csv" the result is "Texto (*.txt *.csv)", and entries are joined with ";;".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // "Archivo de texto (*.txt)" already shows its patterns: Qt reads them from the name.
        filters << (parts[i].contains("(" + patterns + ")") ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters.join(";;");
}

// While the program is asked to end (SIGTERM, SIGHUP) nobody is there to answer: a box
// would hold the run and the exit. Messages are skipped, questions answered No, choices
// cancelled.
void QtPort::message(const std::string& text, const std::string& title, Icon icon) {
    if (platform::terminationRequested()) return;
    QMessageBox box(qtIcon(icon), caption(title), messageText(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool QtPort::askYesNo(const std::string& text, const std::string& title, Icon icon) {
    if (platform::terminationRequested()) return false;
    QMessageBox box(qtIcon(icon), caption(title), messageText(text), QMessageBox::NoButton, parent_);
    // Only a click on Sí returns true; "No" or closing the box any other way returns false.
    QPushButton* yes = box.addButton("Sí", QMessageBox::YesRole);
    box.addButton("No", QMessageBox::NoRole);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<std::string> QtPort::chooseOpenFile(const FileChoice& choice) {
    if (platform::terminationRequested()) return std::nullopt;
    QString file = QFileDialog::getOpenFileName(parent_, toQt(choice.title), QDir::currentPath(), qtFilter(choice.filter));
    if (file.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(file).toStdString();
}

std::optional<std::string> QtPort::chooseSaveFile(const FileChoice& choice) {
    if (platform::terminationRequested()) return std::nullopt;
    QFileDialog dialog(parent_, toQt(choice.title), QDir::currentPath(), qtFilter(choice.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(toQt(choice.defaultExtension));
    // A proposed name is preselected, and Qt appends the default suffix when the typed name has
    // none.
    if (!choice.proposedName.empty()) dialog.selectFile(toQt(choice.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
}

std::optional<std::string> QtPort::chooseFolder(const std::string& title) {
    if (platform::terminationRequested()) return std::nullopt;
    QString folder = QFileDialog::getExistingDirectory(parent_, toQt(title), QDir::currentPath());
    if (folder.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(folder).toStdString();
}

void QtPort::setProgressMaximum(int maximum) {
    // A negative maximum is clamped to 0. Without a bar, every progress call does nothing.
    if (bar_) bar_->setMaximum(std::max(maximum, 0));
}

void QtPort::setProgressPosition(int position) {
    // The position is capped at the maximum: 120 against a maximum of 100 shows 100.
    if (bar_) bar_->setValue(std::min(position, bar_->maximum()));
}

void QtPort::showProgress() {
    if (!bar_) return;
    // Reset to 0 on each show so a new run does not start where the last one stopped, and the
    // panel around the bar, if there is one, is enabled.
    bar_->setValue(0);
    bar_->show();
    if (panel_) panel_->setEnabled(true);
}

void QtPort::hideProgress() {
    if (bar_) bar_->hide();
}

void QtPort::processEvents() { QApplication::processEvents(); }

}  // namespace velmora
