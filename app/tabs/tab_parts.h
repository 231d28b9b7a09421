// Pieces every loader tab is made of: the path row with "Examinar", the template list,
// and the log box bound to a load log.
#pragma once

#include "frame/load_log.h"
#include "frame/user_port.h"

#include <QGroupBox>
#include <QString>
#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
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
