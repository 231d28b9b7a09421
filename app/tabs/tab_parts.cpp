#include "app/tabs/tab_parts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

void chooseWorkbook(UserPort& port, QLineEdit* pathField) {
    auto file = port.chooseOpenFile({"Selecciona un archivo de texto",
                                     "Excel|*.xls|Excel XLSX|*.xlsx|Todos los archivos (*.*)|*.*", "", ""});
    if (file) pathField->setText(QString::fromStdString(*file));
}

QListWidget* templateList(const std::vector<std::string>& columns, QWidget* parent) {
    auto* list = new QListWidget(parent);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string letter = i < 26 ? std::string(1, static_cast<char>('A' + i))
                                    : std::string(1, static_cast<char>('A' + i / 26 - 1)) +
                                          static_cast<char>('A' + i % 26);
        list->addItem(QString::fromStdString(letter + "  " + columns[i]));
    }
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setMaximumHeight(list->sizeHintForRow(0) * static_cast<int>(columns.size() + 1) + 6);
    return list;
}

QPlainTextEdit* logBox(LoadLog& log, const QString& objectName, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    log.onClear([box] { box->clear(); });
    log.onLine([box](const std::string& line) { box->appendPlainText(QString::fromStdString(line)); });
    return box;
}

QPushButton* button(const QString& caption, const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

QLabel* note(const QString& text, const QString& objectName, bool warning, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    if (warning) label->setStyleSheet("color: #c00000");
    return label;
}

RadioGroup::RadioGroup(const QString& title, const std::vector<std::string>& items, int itemIndex, QWidget* parent,
                       int columns)
    : QGroupBox(title, parent), items_(new QButtonGroup(this)) {
    QVBoxLayout* single = columns <= 1 ? new QVBoxLayout(this) : nullptr;
    QGridLayout* grid = single ? nullptr : new QGridLayout(this);
    const int perColumn = single ? 1 : static_cast<int>((items.size() + columns - 1) / columns);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(QString::fromStdString(items[i]), this);
        items_->addButton(item, static_cast<int>(i));
        if (single)
            single->addWidget(item);
        else
            grid->addWidget(item, static_cast<int>(i) % perColumn, static_cast<int>(i) / perColumn);
    }
    setItemIndex(itemIndex);
}

int RadioGroup::itemIndex() const { return items_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (QAbstractButton* item = items_->button(index)) item->setChecked(true);
}

QRadioButton* RadioGroup::item(int index) const { return static_cast<QRadioButton*>(items_->button(index)); }

int RadioGroup::count() const { return static_cast<int>(items_->buttons().size()); }

}  // namespace velmora
