// Pieces every loader tab is made of: the path row with "Examinar", the template list,
// and the log box bound to a load log.
#pragma once

#include "frame/column_match.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStyleOptionButton;
class QToolButton;
class QWidget;
class QLayout;

namespace velmora {

// The file chooser of every "Examinar" button: the chosen path goes into the field.
void chooseWorkbook(UserPort& port, QLineEdit* pathField);

// A read-only list showing a template's columns ("A  PAIS (*)" ...).
QListWidget* templateList(const std::vector<std::string>& columns, QWidget* parent);

// A log box that shows every line the load log gets.
QPlainTextEdit* logBox(LoadLog& log, const QString& objectName, QWidget* parent);

QPushButton* button(const QString& caption, const QString& objectName, QWidget* parent);

// A fixed text that wraps; a warning shows in red.
QLabel* note(const QString& text, const QString& objectName, bool warning, QWidget* parent);

// Under the template list of a tab with a header box: columns are found by their captions.
QLabel* captionsNote(QWidget* parent);

// A check box drawn and used as any other, but of its own type: the extras below are the
// same on every tab and stay apart from the boxes of the tab's own options, which the tab
// and its callers find by type.
class ExtraCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    ExtraCheckBox(const QString& text, const QString& objectName, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void initStyleOption(QStyleOptionButton* option) const;
};

// "Columnas…": where each column of a load stands in the chosen workbook, as the captions
// of row 1 found it (frame/column_match.h), with a list per column to change it.
class ColumnsDialog : public QDialog {
    Q_OBJECT
public:
    // `chosen`: what the user chose before for this workbook, shown instead of what was found.
    ColumnsDialog(const LoadTemplate& loadTemplate, const std::vector<std::string>& workbookCaptions, bool header,
                  const std::vector<ColumnChoice>& chosen, QWidget* parent);
    // Every column with a workbook column picked, by its letters.
    std::vector<ColumnChoice> choices() const;
    // The list of the load's i-th column: "(sin columna)", then "A — caption" for each column of the workbook.
    QComboBox* list(std::size_t i) const { return lists_.at(i); }
    std::size_t columnCount() const { return names_.size(); }
    QLabel* state;  // what the matching says: the columns found, or the one missing

private:
    std::vector<std::string> names_;
    std::vector<QComboBox*> lists_;
};

// The letters of a template's columns that have a caption: the columns the dialog lists.
std::vector<std::string> captionedColumns(const LoadTemplate& loadTemplate);

// "Columnas…" beside a header box: the dialog over the workbook a request names. What is
// chosen there goes with the next loads of that workbook by that template.
class ColumnsChooser : public QObject {
    Q_OBJECT
public:
    ColumnsChooser(UserPort& port, QObject* parent);
    QPushButton* addButton(const LoadTemplate& templateLines, std::function<LoadRequest()> request,
                           const QString& objectName, QWidget* parent);
    // Opens the dialog over the request's workbook.
    void choose(const LoadTemplate& templateLines, const LoadRequest& request);
    // What was chosen for this workbook (and template, when one is named); empty: the
    // captions or the letters decide.
    std::vector<ColumnChoice> chosenFor(const std::string& path, const LoadTemplate* templateLines = nullptr) const;
    // Shown instead of running (tests set it to drive the dialog): true accepts.
    std::function<bool(ColumnsDialog&)> showColumns = [](ColumnsDialog& d) { return d.exec() == QDialog::Accepted; };

private:
    UserPort& port_;
    std::vector<ColumnChoice> chosen_;
    std::string path_;
    const LoadTemplate* template_ = nullptr;
};

// What every loader tab adds to its own controls: "Descargar plantilla" beside
// "Examinar", the boxes "Solo validar (no guardar)" and "Guardar resultado por fila", and
// the summary line under the log. The tab places the widgets and runs its load through
// runLoad.
class LoadExtrasControls : public QObject {
    Q_OBJECT
public:
    // `templateLines` nullptr: the tab has several templates and asks for a button for each.
    LoadExtrasControls(UserPort& port, const LoadTemplate* templateLines, bool offersDryRun,
                       QWidget* parent);

    // A "Descargar plantilla" button for one of the tab's templates.
    QToolButton* addTemplateButton(const LoadTemplate& templateLines, const QString& objectName,
                                   QWidget* parent);
    // Runs `load` with the boxes' choices; the summary line shows how it went. A tab with
    // several templates names the one the load reads, so that columns chosen for another
    // stay out of it.
    void runLoad(const std::string& inputPath, const std::function<void()>& load,
                 const LoadTemplate* loadTemplate = nullptr);
    // Asks where and writes the template workbook.
    void downloadTemplate(const LoadTemplate& templateLines);
    // "Columnas…" beside the header box.
    QPushButton* addColumnsButton(const LoadTemplate& templateLines, std::function<LoadRequest()> request,
                                  QWidget* parent, const QString& objectName = "btnColumnas");
    ColumnsChooser* columns;

    QToolButton* templateButton = nullptr;
    ExtraCheckBox* dryRunBox;
    ExtraCheckBox* outcomeBox;
    QLabel* summary;

private:
    UserPort& port_;
};

// A titled column of exclusive choices; the chosen one is known by its index.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const std::vector<std::string>& items, int itemIndex, QWidget* parent,
               int columns = 1);  // items fill each column top to bottom before the next
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;
    int count() const;

private:
    QButtonGroup* items_;
};

}  // namespace velmora
