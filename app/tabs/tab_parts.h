// Pieces every loader tab is made of: the path row with "Examinar", the template list,
// and the log box bound to a load log.
#pragma once

#include "frame/load_log.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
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
    // Runs `load` with the boxes' choices; the summary line shows how it went.
    void runLoad(const std::string& inputPath, const std::function<void()>& load);
    // Asks where and writes the template workbook.
    void downloadTemplate(const LoadTemplate& templateLines);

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
