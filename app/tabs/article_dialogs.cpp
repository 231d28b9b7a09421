/*
 * Builds the modal Qt windows for picking a price list or a warehouse, while the core dialog
 * objects supply the entries and keep the result. Each function fills a ChoiceWindow combo with
 * the core's ids and connects Aceptar to hand the chosen id to the core. It then runs the window
 * with exec and returns the core's result.
 */
#include "app/tabs/article_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A fixed-size dialog with a label, a combo box of names keyed by id, and "Aceptar".
struct ChoiceWindow {
    // Declared first so it is constructed before the children, whose constructors receive &dialog
    // as their parent; Qt deletes them along with it.
    QDialog dialog;
    QComboBox* combo;
    QPushButton* accept;
    QVBoxLayout* layout;

    ChoiceWindow(const char* caption, const char* label, const char* comboName, QWidget* parent)
        : dialog(parent), combo(new QComboBox(&dialog)), accept(new QPushButton("Aceptar", &dialog)),
          layout(new QVBoxLayout(&dialog)) {
        dialog.setWindowTitle(QString::fromUtf8(caption));
        dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        combo->setObjectName(comboName);
        accept->setObjectName("btnAceptar");
        layout->addWidget(new QLabel(QString::fromUtf8(label), &dialog));
        layout->addWidget(combo);
    }
    void add(std::int64_t id, const std::string& name) {
        combo->addItem(QString::fromStdString(name), QVariant::fromValue<qlonglong>(id));
    }
    // The selected entry's id; nothing selected leaves the window open.
    std::optional<std::int64_t> selected() const {
        if (combo->currentIndex() < 0) return std::nullopt;
        return combo->currentData().toLongLong();
    }
    // Call this after every control has been added: Aceptar goes last, at the foot, and the fixed
    // size is taken from whatever is visible then.
    void finish() {
        layout->addWidget(accept, 0, Qt::AlignRight);
        dialog.adjustSize();  // the height follows the parts shown
        dialog.setFixedSize(dialog.sizeHint());
    }
};

}  // namespace

articles::PriceDownloadOptions choosePriceList(Tdm& dm, QWidget* parent) {
    articles::PriceListDialog lists(dm);
    lists.show();
    ChoiceWindow window(articles::PriceListDialog::kCaption, articles::PriceListDialog::kLabel, "dbPrecio", parent);
    window.dialog.setObjectName("frmPrecioEmpresa");
    for (const articles::PriceList& list : lists.lists()) window.add(list.id, list.name);
    // The handler captures locals by reference and fires inside exec below, while they are alive;
    // with nothing selected the click does nothing and the window stays open.
    QObject::connect(window.accept, &QPushButton::clicked, &window.dialog, [&] {
        if (auto id = window.selected()) {
            lists.accept(*id);
            window.dialog.accept();
        }
    });
    window.finish();
    window.dialog.exec();
    // When the window is closed without Aceptar, lists.accept never runs, so chosenId keeps the
    // core's initial value.
    return {lists.chosenId()};
}

articles::WarehouseChoice chooseWarehouse(Tdm& dm, bool showStockGroup, QWidget* parent) {
    articles::WarehouseDialog warehouses(dm);
    warehouses.prepare(showStockGroup);
    warehouses.show();
    ChoiceWindow window(articles::WarehouseDialog::kCaption, articles::WarehouseDialog::kLabel, "dbAlmacen", parent);
    window.dialog.setObjectName("frmSelecAlmacen");
    for (const articles::Warehouse& w : warehouses.warehouses()) window.add(w.id, w.name);

    auto* gExistencia = new QGroupBox(articles::WarehouseDialog::kStockGroup, &window.dialog);
    gExistencia->setObjectName("gExistencia");
    auto* dFecha = new QDateEdit(QDate::currentDate(), gExistencia);
    dFecha->setObjectName("dFecha");
    dFecha->setCalendarPopup(true);
    dFecha->setDisplayFormat("dd/MM/yyyy");
    auto* cheUltimoCosto = new QCheckBox(articles::WarehouseDialog::kLastCost, gExistencia);
    cheUltimoCosto->setObjectName("cheUltimoCosto");
    auto* group = new QHBoxLayout(gExistencia);
    group->addWidget(dFecha);
    group->addWidget(cheUltimoCosto);
    window.layout->addWidget(gExistencia);
    // Visibility follows the core's showsStockGroup, which prepare set above, rather than the
    // argument directly.
    gExistencia->setVisible(warehouses.showsStockGroup());

    QObject::connect(window.accept, &QPushButton::clicked, &window.dialog, [&] {
        auto id = window.selected();
        if (!id) return;
        const QDate date = dFecha->date();
        // The date and the box are read even when the group is hidden; in that case they keep
        // today's date and an unticked box.
        warehouses.accept(*id, {date.year(), date.month(), date.day()}, cheUltimoCosto->isChecked());
        window.dialog.accept();
    });
    window.finish();
    window.dialog.exec();
    return warehouses.choice();
}

}  // namespace velmora
