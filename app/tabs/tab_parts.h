// Pieces every loader tab is made of: the path row with "Examinar", the template list,
// and the log box bound to a load log.
#pragma once

#include "sheet/load_log.h"
#include "sheet/user_port.h"

#include <QString>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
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

}  // namespace velmora
