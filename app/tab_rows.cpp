/*
 * Wraps tab captions into rows of checkable tool buttons that replace a hidden tab bar.
 * FlowLayout's arrange both places items, when called from setGeometry, and measures the height,
 * when called from heightForWidth. TabRows gives each button the group id of its page index, so a
 * click sets the page and a page change checks the button.
 */
#include "app/tab_rows.h"

#include <QButtonGroup>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace velmora {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Places (or only measures) the items in rows within the rect; returns the height used.
int FlowLayout::arrange(const QRect& rect, bool place) const {
    int x = rect.x(), y = rect.y(), rowHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // A row wraps only when it already holds an item, so an item wider than the rect still
        // gets a row of its own. With rect x 0, width 100, spacing 2 and hints 60 and 50, the
        // second item would start at 62 and end past 100, so it drops to a new row.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    // Returns the bottom of the last row measured from the rect's top; no items gives 0.
    return y + rowHeight - rect.y();
}

TabRows::TabRows(QTabWidget* tabs, QWidget* parent)
    : QWidget(parent), tabs_(tabs), group_(new QButtonGroup(this)), flow_(new FlowLayout(this)) {
    setObjectName("tabRows");
    tabs_->tabBar()->hide();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the parent layout give this widget more height as the buttons wrap
    // into more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(group_, &QButtonGroup::idClicked, tabs_, &QTabWidget::setCurrentIndex);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(buttons_.size())) buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    });
    sync();
}

void TabRows::sync() {
    // Starts after the existing buttons, so a second call adds buttons for new pages only;
    // captions of existing buttons are not refreshed.
    for (int i = static_cast<int>(buttons_.size()); i < tabs_->count(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(tabs_->tabText(i));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus);
        group_->addButton(button, i);
        flow_->addWidget(button);
        buttons_.push_back(button);
    }
    if (tabs_->currentIndex() >= 0) buttons_[static_cast<std::size_t>(tabs_->currentIndex())]->setChecked(true);
}

}  // namespace velmora
