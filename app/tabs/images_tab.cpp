/*
 * Builds the "Imagenes" tab and links its controls to an articles::ArticleImages core made from
 * the tab's dm. Opening the tab while connected runs images_.show() through the host. The core's
 * onShow callback then runs showLists(), which refills every combo, puts the filter back on item 0
 * and disables both picture buttons. "Mostrar listado" packs every control into one choice through
 * listChoice() and enables the picture buttons once the core shows a list. The grid reads rows
 * straight from the core through ArticleListModel, and each change of current row redraws that
 * row's picture.
 */
#include "app/tabs/images_tab.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

// The grid's rows straight from the core's list: the list may hold thousands of
// articles, so nothing is copied into widgets.
class ArticleListModel : public QAbstractTableModel {
public:
    // Keeps a reference to the core, not a copy of its list, so the grid shows the list as it
    // stood at the last reset().
    ArticleListModel(const articles::ArticleImages& images, QObject* parent)
        : QAbstractTableModel(parent), images_(images) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: only the invisible root has rows, one for each entry of the core's list.
        return parent.isValid() ? 0 : static_cast<int>(images_.list().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        // Row n is entry n of the core's list. Column 0 shows its key and column 1 its name.
        const articles::ListedArticle& row = images_.list().at(static_cast<std::size_t>(index.row()));
        return QString::fromStdString(index.column() == 0 ? row.key : row.name);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return section == 0 ? QString("Clave") : QString("Artículo");
    }
    // Nothing changes between begin and end. The pair only makes attached views ask rowCount() and
    // data() again, so it must follow every change to the core's list, as refreshList() does.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const articles::ArticleImages& images_;
};

namespace {

QComboBox* combo(const char* objectName, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    return box;
}

// A combo's rows, the first one current.
void fill(QComboBox* box, const std::vector<articles::CatalogItem>& items) {
    // Each item shows the catalog name and carries its id as data, which chosen() reads back.
    box->clear();
    for (const articles::CatalogItem& item : items)
        box->addItem(QString::fromStdString(item.name), QVariant::fromValue<qlonglong>(item.id));
    // An empty catalog leaves no current item (-1), so chosen() then yields nullopt rather than a
    // stale id.
    box->setCurrentIndex(items.empty() ? -1 : 0);
}

std::optional<std::int64_t> chosen(const QComboBox* box) {
    // No current item means nothing was chosen, which becomes an empty optional in listChoice()
    // and in the load options.
    if (box->currentIndex() < 0) return std::nullopt;
    return box->currentData().toLongLong();
}

// The picker starts at the current time in whole seconds: filter 1 compares exactly.
QDateTime nowInSeconds() {
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds. For example, 10:15:30.742 becomes 10:15:30.000.
    return now.addMSecs(-now.time().msec());
}

}  // namespace

ImagesTab::ImagesTab(AppContext& context, RunHost& host, QWidget* parent)
    : QWidget(parent), context_(context), host_(host), images_(context.dm) {
    setObjectName("tabImagenes");
    edRutaImagenes = new QLineEdit(this);
    edRutaImagenes->setObjectName("edRutaImagenes");
    btnExaminarImagenes = button("Examinar", "btnExaminarImagenes", this);
    dbRolImagen = combo("dbRolImagen", this);
    dbRolClave = combo("dbRolClave", this);
    // The filter group starts on item 0, the one that enables none of the filter controls.
    rgListaArticulosImagenes = new RadioGroup(QString::fromUtf8(articles::kImageFilterGroup),
                                              articles::kImageFilterItems, 0, this);
    rgListaArticulosImagenes->setObjectName("rgListaArticulosImagenes");
    dhFechaHoraCreacion = new QDateTimeEdit(nowInSeconds(), this);
    dhFechaHoraCreacion->setObjectName("dhFechaHoraCreacion");
    dhFechaHoraCreacion->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    dhFechaHoraCreacion->setCalendarPopup(true);
    dbcLineaArticulo = combo("dbcLineaArticulo", this);
    dbClasificador = combo("dbClasificador", this);
    dbcValorClasificador = combo("dbcValorClasificador", this);
    btnCargarListado = button("Mostrar listado", "btnCargarListado", this);
    wdbArticulos = new QTableView(this);
    wdbArticulos->setObjectName("wdbArticulos");
    // The widths are set after setModel, because the header has no sections before a model is
    // attached.
    model_ = new ArticleListModel(images_, this);
    wdbArticulos->setModel(model_);
    wdbArticulos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wdbArticulos->setSelectionBehavior(QAbstractItemView::SelectRows);
    wdbArticulos->setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnWidths();
    dbImagenArticulo = new QLabel(this);
    dbImagenArticulo->setObjectName("dbImagenArticulo");
    dbImagenArticulo->setMinimumSize(200, 200);
    dbImagenArticulo->setAlignment(Qt::AlignCenter);
    btnCargarImagenes = button("Cargar imagenes", "btnCargarImagenes", this);
    btnDescargarImagenes = button("Descargar imagenes", "btnDescargarImagenes", this);
    mLogImagen = logBox(log_, "mLogImagen", this);
    cheIgnorarArticuloImg = new QCheckBox(QString::fromUtf8(articles::kIgnoreWithPictureBox), this);
    cheIgnorarArticuloImg->setObjectName("cheIgnorarArticuloImg");

    auto* path = new QHBoxLayout;
    path->addWidget(edRutaImagenes, 1);
    path->addWidget(btnExaminarImagenes);
    auto* choices = new QGridLayout;
    choices->addWidget(new QLabel(articles::kImageRoleLabel, this), 0, 0);
    choices->addWidget(dbRolImagen, 0, 1);
    choices->addWidget(new QLabel(articles::kKeyRoleLabel, this), 1, 0);
    choices->addWidget(dbRolClave, 1, 1);
    choices->addWidget(dhFechaHoraCreacion, 2, 1);
    choices->addWidget(dbcLineaArticulo, 3, 1);
    choices->addWidget(dbClasificador, 4, 1);
    choices->addWidget(dbcValorClasificador, 5, 1);
    choices->addWidget(btnCargarListado, 6, 1);
    auto* filters = new QHBoxLayout;
    filters->addWidget(rgListaArticulosImagenes);
    filters->addLayout(choices, 1);
    auto* listAndPicture = new QHBoxLayout;
    listAndPicture->addWidget(wdbArticulos, 2);
    listAndPicture->addWidget(dbImagenArticulo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCargarImagenes);
    buttons->addWidget(btnDescargarImagenes);
    buttons->addWidget(cheIgnorarArticuloImg);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(articles::kImageFolderLabel, this));
    layout->addLayout(path);
    layout->addLayout(filters);
    layout->addLayout(listAndPicture, 2);
    layout->addLayout(buttons);
    layout->addWidget(mLogImagen, 1);

    connect(btnExaminarImagenes, &QPushButton::clicked, this, [this] { btnExaminarImagenesClick(); });
    // Every filter item runs the same handler, which enables the controls that match the item now
    // chosen.
    for (int i = 0; i < rgListaArticulosImagenes->count(); ++i)
        connect(rgListaArticulosImagenes->item(i), &QAbstractButton::clicked, this,
                [this] { rgListaArticulosImagenesClick(); });
    // The classifier's values are read when focus leaves the combo, not on each change of its
    // current item. eventFilter() catches the FocusOut.
    dbClasificador->installEventFilter(this);
    connect(btnCargarListado, &QPushButton::clicked, this, [this] { btnCargarListadoClick(); });
    connect(btnCargarImagenes, &QPushButton::clicked, this, [this] { btnCargarImagenesClick(); });
    connect(btnDescargarImagenes, &QPushButton::clicked, this, [this] { btnDescargarImagenesClick(); });
    // The selection model exists only once setModel has run, so this connection must come after
    // it.
    connect(wdbArticulos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrentPicture(); });
    // The core calls showLists() after show() and after a completed load, so each refill of the
    // tab goes through this one callback.
    images_.onShow([this] { showLists(); });
    // Starting state: the controls are enabled for item 0, and neither picture button works until
    // a list is shown.
    rgListaArticulosImagenesClick();
    setImageButtons(false);
}

ImagesTab::~ImagesTab() = default;

void ImagesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown as the current page, not a window coming back from the task bar.
    if (!event->spontaneous() && context_.dm.fdConexion.connected()) host_.runExclusive([this] { tabImagenesShow(); });
}

bool ImagesTab::eventFilter(QObject* watched, QEvent* event) {
    // Passes the event on to the base class after acting, so the combo still handles its own focus
    // loss.
    if (watched == dbClasificador && event->type() == QEvent::FocusOut) dbClasificadorExit();
    return QWidget::eventFilter(watched, event);
}

void ImagesTab::setImageButtons(bool enabled) {
    btnCargarImagenes->setEnabled(enabled);
    btnDescargarImagenes->setEnabled(enabled);
}

void ImagesTab::tabImagenesShow() { images_.show(); }

void ImagesTab::showLists() {
    edRutaImagenes->clear();
    rgListaArticulosImagenes->setItemIndex(0);
    refreshList();
    fill(dbRolImagen, images_.imageRoles());
    fill(dbRolClave, images_.keyRoles());
    fill(dbcLineaArticulo, images_.lines());
    fill(dbClasificador, images_.classifiers());
    fill(dbcValorClasificador, images_.values());
    // Items 2 to 4 filter by line or classifier, so they are disabled when the core returns no
    // lines or no classifiers.
    rgListaArticulosImagenes->item(2)->setEnabled(!images_.lines().empty());
    rgListaArticulosImagenes->item(3)->setEnabled(!images_.classifiers().empty());
    rgListaArticulosImagenes->item(4)->setEnabled(!images_.classifiers().empty());
    // Re-applies the enabling for item 0, which was just set in code rather than clicked.
    rgListaArticulosImagenesClick();
    setImageButtons(false);
}

void ImagesTab::rgListaArticulosImagenesClick() {
    const int item = rgListaArticulosImagenes->itemIndex();
    // Item 1 filters by creation date, 2 by line, 3 by classifier, and 4 by classifier plus value.
    dhFechaHoraCreacion->setEnabled(item == 1);
    dbcLineaArticulo->setEnabled(item == 2);
    dbClasificador->setEnabled(item == 3 || item == 4);
    dbcValorClasificador->setEnabled(item == 4);
}

void ImagesTab::dbClasificadorExit() {
    // With no classifier chosen (an empty catalog), the value combo keeps its current contents.
    auto classifier = chosen(dbClasificador);
    if (!classifier) return;
    host_.runExclusive([&] {
        images_.readValues(*classifier);
        // The value combo is refilled for the classifier just left, and its first value becomes
        // current.
        fill(dbcValorClasificador, images_.values());
    });
}

void ImagesTab::btnExaminarImagenesClick() {
    // In a virtualised session no folder dialog is opened; a warning is shown and the path is left
    // as it was.
    if (context_.virtualised) {
        context_.port.message(articles::kVirtualisedBrowseWarning, "Quorva", Icon::Warning);
        return;
    }
    // A cancelled dialog yields no folder, so the path field is left unchanged.
    if (auto folder = context_.port.chooseFolder(articles::kFolderDialogTitle))
        edRutaImagenes->setText(QString::fromStdString(*folder));
}

articles::ImageListChoice ImagesTab::listChoice() const {
    articles::ImageListChoice choice;
    choice.imageRole = chosen(dbRolImagen);
    choice.keyRole = chosen(dbRolClave);
    // A negative index, when no item is chosen, is clamped to filter 0. For example, -1 becomes 0.
    choice.filter = static_cast<articles::ImageFilter>(std::max(0, rgListaArticulosImagenes->itemIndex()));
    const QDateTime stamp = dhFechaHoraCreacion->dateTime();
    // Every control is read even when disabled; the date and time go in field by field with 0
    // milliseconds.
    choice.creation = {{stamp.date().year(), stamp.date().month(), stamp.date().day()},
                       {stamp.time().hour(), stamp.time().minute(), stamp.time().second(), 0}};
    choice.line = chosen(dbcLineaArticulo);
    choice.classifier = chosen(dbClasificador);
    choice.value = chosen(dbcValorClasificador);
    return choice;
}

void ImagesTab::btnCargarListadoClick() {
    host_.runExclusive([this] {
        // Both buttons once a list is shown, whether or not the company shows any line.
        if (images_.showList(context_.port, listChoice())) setImageButtons(true);
        // The grid is reset whatever showList returned, so it always matches the core's current
        // list.
        refreshList();
    });
}

void ImagesTab::btnCargarImagenesClick() {
    host_.runExclusive([this] {
        // The load takes the folder text, the chosen image role's id (possibly empty) and the box
        // that skips articles that already have a picture.
        const articles::ImageLoadOptions options{edRutaImagenes->text().toStdString(), chosen(dbRolImagen),
                                                 cheIgnorarArticuloImg->isChecked()};
        // A completed load resets the tab through showLists().
        images_.loadImages(context_.port, log_, options);
    });
}

void ImagesTab::btnDescargarImagenesClick() {
    // The download needs only the folder, as plain text from the path field.
    host_.runExclusive([this] { images_.downloadImages(context_.port, log_, edRutaImagenes->text().toStdString()); });
}

// "Clave" 20 characters wide, "Artículo" 70; a model reset gives the header its defaults back.
void ImagesTab::setColumnWidths() {
    // With an average character width of 7 px, the columns get 140 px and 490 px.
    const int character = wdbArticulos->fontMetrics().averageCharWidth();
    wdbArticulos->setColumnWidth(0, 20 * character);
    wdbArticulos->setColumnWidth(1, 70 * character);
}

void ImagesTab::refreshList() {
    // The reset drops the selection and the widths, so both are set again before the picture is
    // drawn.
    model_->reset();
    setColumnWidths();
    // An empty list leaves no current index, and showCurrentPicture() then clears the label.
    if (model_->rowCount() > 0) wdbArticulos->setCurrentIndex(model_->index(0, 0));
    showCurrentPicture();
}

void ImagesTab::showCurrentPicture() {
    const QModelIndex current = wdbArticulos->currentIndex();
    QImage picture;
    if (current.isValid()) {
        // The picture is fetched by row position, the same index the model uses for its rows.
        const std::string bytes = images_.picture(static_cast<std::size_t>(current.row()));
        // The bytes are decoded as JPG. Empty bytes or a failed decode leave the image null, which
        // clears the label below.
        if (!bytes.empty()) picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "JPG");
    }
    if (picture.isNull()) {
        dbImagenArticulo->clear();
        return;
    }
    // The image is scaled once to the label's size at this moment, keeping its aspect ratio.
    dbImagenArticulo->setPixmap(QPixmap::fromImage(picture).scaled(dbImagenArticulo->size(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation));
}

QWidget* makeImagesTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ImagesTab(context, host, parent);
}

}  // namespace velmora
