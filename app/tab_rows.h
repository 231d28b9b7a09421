// The sub-page captions of a folder in as many rows as they need, as a multi-line page
// control shows them: a single scrolling tab row would hide half of "Artículos" behind
// arrows. It drives a QTabWidget whose own tab bar is hidden, so the pages keep the
// QTabWidget interface (count, tabText, currentIndex, setCurrentIndex).
#pragma once

#include <QLayout>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QTabWidget;
class QToolButton;

namespace velmora {

// Lays its items left to right and starts a new row when the width runs out.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing = 2);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_;
};

class TabRows : public QWidget {
    Q_OBJECT
public:
    // Shows a button for every page `tabs` holds now; call again after adding pages.
    TabRows(QTabWidget* tabs, QWidget* parent);

    void sync();
    const std::vector<QToolButton*>& buttons() const { return buttons_; }

private:
    QTabWidget* tabs_;
    QButtonGroup* group_;
    FlowLayout* flow_;
    std::vector<QToolButton*> buttons_;
};

}  // namespace velmora
