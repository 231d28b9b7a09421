/*
 * Supplies the widgets and helpers the load tabs share: a file chooser that fills a path field,
 * template and log views, named buttons and notes, a check box drawn by the style, and a radio
 * group. LoadExtrasControls bundles a load's optional extras: the template download, a dry-run
 * box, a per-row outcome box, a summary label and a ColumnsChooser. The chooser reads a workbook's
 * header, shows a ColumnsDialog that maps template columns to sheet columns, and remembers the
 * accepted choices for that path and template. LoadExtrasControls::runLoad hands those choices and
 * the boxes' settings to the load through a ScopedLoadExtras, then shows the summary the load
 * recorded.
 */
#include "app/tabs/tab_parts.h"

#include "frame/load_extras.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "sheet/spreadsheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

void chooseWorkbook(UserPort& port, QLineEdit* pathField) {
    // The filter lists caption and pattern pairs separated by "|"; the last two fields are left
    // empty.
    auto file = port.chooseOpenFile({"Selecciona un archivo de texto",
                                     "Excel|*.xls|Excel XLSX|*.xlsx|Archivos CSV (*.csv)|*.csv|Todos los archivos (*.*)|*.*", "", ""});
    // A cancelled dialog leaves the field as it was.
    if (file) pathField->setText(QString::fromStdString(*file));
}

QListWidget* templateList(const std::vector<std::string>& columns, QWidget* parent) {
    auto* list = new QListWidget(parent);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Letters follow spreadsheet style: index 0 is A and 25 is Z; 27 gives 'A' + 27/26 - 1 = A
        // and 'A' + 27%26 = B, so AB.
        std::string letter = i < 26 ? std::string(1, static_cast<char>('A' + i))
                                    : std::string(1, static_cast<char>('A' + i / 26 - 1)) +
                                          static_cast<char>('A' + i % 26);
        list->addItem(QString::fromStdString(letter + "  " + columns[i]));
    }
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // Height fits every row plus one spare row and 6 pixels, so the list does not scroll; three
    // columns with 20-pixel rows give 20 * 4 + 6 = 86.
    list->setMaximumHeight(list->sizeHintForRow(0) * static_cast<int>(columns.size() + 1) + 6);
    return list;
}

QPlainTextEdit* logBox(LoadLog& log, const QString& objectName, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The callbacks keep the view pointer, so clearing or writing the log updates this view
    // directly.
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
    // Warnings show in dark red; other notes keep the default colour.
    if (warning) label->setStyleSheet("color: #c00000");
    return label;
}

QLabel* captionsNote(QWidget* parent) {
    return note(QString::fromUtf8("Con la casilla de encabezados marcada, las columnas se buscan por su encabezado: "
                                  "en cualquier orden, sin importar mayúsculas, acentos ni espacios, con columnas "
                                  "propias de más. \"Columnas…\" muestra cuáles se encontraron."),
                "lColumnasPorEncabezado", false, parent);
}

// A plain QAbstractButton made checkable and painted as a check box through the style; its height
// does not stretch.
ExtraCheckBox::ExtraCheckBox(const QString& text, const QString& objectName, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setObjectName(objectName);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ExtraCheckBox::initStyleOption(QStyleOptionButton* option) const {
    option->initFrom(this);
    option->text = text();
    // On or Off follows the checked state, and Sunken is added while the button is held down.
    option->state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (isDown()) option->state |= QStyle::State_Sunken;
}

QSize ExtraCheckBox::sizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    // Width is the text plus the indicator and the gap after it; sizeFromContents then adds the
    // style's own margins.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option,
                                     QSize(textSize.width() + indicator, textSize.height()), this);
}

void ExtraCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

LoadExtrasControls::LoadExtrasControls(UserPort& port, const LoadTemplate* templateLines,
                                       bool offersDryRun, QWidget* parent)
    : QObject(parent), columns(new ColumnsChooser(port, parent)), port_(port) {
    // Without template lines no download button is made.
    if (templateLines) templateButton = addTemplateButton(*templateLines, "btnDescargarPlantilla", parent);
    dryRunBox = new ExtraCheckBox("Solo validar (no guardar)", "cheSoloValidar", parent);
    // runLoad also checks isEnabled, so a disabled box never requests a dry run.
    if (!offersDryRun) {
        dryRunBox->setEnabled(false);
        dryRunBox->setToolTip("Esta carga guarda antes de terminar: no se puede validar sin guardar.");
    }
    outcomeBox = new ExtraCheckBox("Guardar resultado por fila", "cheResultadoFila", parent);
    outcomeBox->setToolTip("Al terminar, guarda junto al libro una copia con la columna RESULTADO de cada fila.");
    summary = note("", "lResumenCarga", false, parent);
}

// A tool button: the template is no run, so it stays apart from the run buttons a run disables.
QToolButton* LoadExtrasControls::addTemplateButton(const LoadTemplate& templateLines,
                                                   const QString& objectName, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText("Descargar plantilla");
    b->setObjectName(objectName);
    // templateLines is captured by reference, so the LoadTemplate must outlive the button.
    connect(b, &QToolButton::clicked, this, [this, &templateLines] { downloadTemplate(templateLines); });
    return b;
}

std::vector<std::string> captionedColumns(const LoadTemplate& loadTemplate) {
    std::vector<std::string> letters;
    const std::vector<sheet::HeaderCell> header = templateHeader(loadTemplate);
    for (std::size_t c = 0; c < header.size(); ++c)
        if (!columnName(header[c].caption).empty()) letters.push_back(sheet::ColumnLetters(static_cast<uint32_t>(c)));
    return letters;
}

ColumnsDialog::ColumnsDialog(const LoadTemplate& loadTemplate, const std::vector<std::string>& captions, bool header,
                             const std::vector<ColumnChoice>& chosen, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Columnas");
    setObjectName("dlgColumnas");
    const std::vector<std::string> letters = captionedColumns(loadTemplate);
    const std::vector<std::string> shown = header ? captions : std::vector<std::string>{};
    // Earlier choices are tried first.
    ColumnLayout layout = findColumns(loadTemplate, letters, shown, chosen);
    // If they no longer fit, the columns are found again as if none had been chosen.
    if (!layout.failure.empty() && !chosen.empty()) layout = findColumns(loadTemplate, letters, shown, {});
    // When nothing was found by caption and no choices exist, each template column reads from its
    // own letter.
    if (layout.failure.empty() && !layout.byCaption && chosen.empty()) layout.sources = letters;

    auto* form = new QFormLayout;
    const std::vector<sheet::HeaderCell> templateCells = templateHeader(loadTemplate);
    // The combo offers every column of the workbook header or of the template, whichever is wider.
    const std::size_t width = std::max(captions.size(), templateCells.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        names_.push_back(columnName(templateCells[sheet::ColumnFromLetters(letters[i])].caption));
        auto* list = new QComboBox(this);
        // Entry 0 carries an empty letter, meaning the column is read from nowhere.
        list->addItem("(sin columna)", QString());
        for (std::size_t c = 0; c < width; ++c) {
            const QString letter = QString::fromStdString(sheet::ColumnLetters(static_cast<uint32_t>(c)));
            const std::string caption = header && c < captions.size() ? captions[c] : "";
            list->addItem(caption.empty() ? letter : letter + QString::fromUtf8(" — ") + QString::fromStdString(caption),
                          letter);
        }
        const std::string source = layout.sources.at(i);
        // A source not in the list, such as an empty one, falls back to entry 0.
        list->setCurrentIndex(std::max(0, list->findData(QString::fromStdString(source))));
        lists_.push_back(list);
        form->addRow(QString::fromStdString(names_.back()), list);
    }
    state = new QLabel(this);
    state->setObjectName("lColumnas");
    state->setWordWrap(true);
    std::string text = layout.failure;
    // The failure comes first, then each line, joined by newlines.
    for (const std::string& line : layout.lines) text += (text.empty() ? "" : "\n") + line;
    if (text.empty()) text = header ? "Los encabezados no mueven ninguna columna: se leen por su letra."
                                    : "Sin encabezados, cada columna se lee por su letra.";
    state->setText(QString::fromStdString(text));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(state);
    main->addLayout(form);
    main->addWidget(buttons);
}

std::vector<ColumnChoice> ColumnsDialog::choices() const {
    std::vector<ColumnChoice> out;
    // "(sin columna)" is a choice too: that column is read from none.
    for (std::size_t i = 0; i < lists_.size(); ++i) out.push_back({names_[i], lists_[i]->currentData().toString().toStdString()});
    return out;
}

ColumnsChooser::ColumnsChooser(UserPort& port, QObject* parent) : QObject(parent), port_(port) {}

QPushButton* ColumnsChooser::addButton(const LoadTemplate& templateLines, std::function<LoadRequest()> request,
                                       const QString& objectName, QWidget* parent) {
    QPushButton* b = button(QString::fromUtf8("Columnas…"), objectName, parent);
    b->setToolTip(QString::fromUtf8("Con la casilla de encabezados, las columnas se buscan por su encabezado; "
                                    "aquí se ve dónde se encontró cada una y se puede cambiar."));
    // request is called on each click, so the path and header box are read at that moment.
    connect(b, &QPushButton::clicked, this,
            [this, &templateLines, request = std::move(request)] { choose(templateLines, request()); });
    return b;
}

std::vector<ColumnChoice> ColumnsChooser::chosenFor(const std::string& path, const LoadTemplate* templateLines) const {
    // Choices apply only to the path they were made for; a null template skips the template check,
    // and templates are compared by address.
    if (path != path_ || (templateLines && templateLines != template_)) return {};
    return chosen_;
}

void ColumnsChooser::choose(const LoadTemplate& templateLines, const LoadRequest& request) {
    std::vector<std::string> captions;
    // Any exception while reading the header is shown to the user, and no dialog opens.
    try {
        sheet::Spreadsheet book;
        book.OpenWorkbook(request.path);
        captions = headerCaptions(book);
        book.QuitSpreadsheet();
    } catch (const std::exception& e) {
        return showFailure(port_, e.what());
    }
    ColumnsDialog dialog(templateLines, captions, request.header, chosenFor(request.path, &templateLines),
                         qobject_cast<QWidget*>(parent()));
    // On cancel the earlier choices, path and template stay as they were.
    if (!showColumns(dialog)) return;
    chosen_ = dialog.choices();
    path_ = request.path;
    template_ = &templateLines;
}

QPushButton* LoadExtrasControls::addColumnsButton(const LoadTemplate& templateLines,
                                                  std::function<LoadRequest()> request, QWidget* parent,
                                                  const QString& objectName) {
    return columns->addButton(templateLines, std::move(request), objectName, parent);
}

void LoadExtrasControls::runLoad(const std::string& inputPath, const std::function<void()>& load,
                                 const LoadTemplate* loadTemplate) {
    LoadExtras extras;
    extras.columns = columns->chosenFor(inputPath, loadTemplate);
    extras.dryRun = dryRunBox->isEnabled() && dryRunBox->isChecked();
    // The per-row copy is written next to the input workbook.
    if (outcomeBox->isChecked()) extras.outcomePath = outcomePathBeside(inputPath);
    summary->clear();
    // The previous summary is dropped first, so a load that records none leaves the label empty.
    setLastLoadSummary(std::nullopt);
    {
        // The scope object lives only while load() runs, so these extras apply to this load alone.
        ScopedLoadExtras scope(extras);
        load();
    }
    // The outcome path is appended only when a copy was asked for.
    if (const auto& s = lastLoadSummary()) {
        QString text = QString::fromStdString(s->text());
        if (!extras.outcomePath.empty()) text += QString::fromUtf8(" — resultado por fila: ") + QString::fromStdString(extras.outcomePath);
        summary->setText(text);
    }
}

void LoadExtrasControls::downloadTemplate(const LoadTemplate& templateLines) {
    auto file = port_.chooseSaveFile({"Guardar plantilla como...", "Excel XLSX|*.xlsx|Excel|*.xls|Archivos CSV|*.csv",
                                      "xlsx", "PLANTILLA.xlsx"});
    // Cancelling the save dialog writes nothing.
    if (!file) return;
    try {
        writeTemplateWorkbook(*file, templateLines);
    } catch (const std::exception& e) {
        return showFailure(port_, e.what());
    }
    port_.message("Plantilla guardada en: " + *file, "", Icon::None);
}

RadioGroup::RadioGroup(const QString& title, const std::vector<std::string>& items, int itemIndex, QWidget* parent,
                       int columns)
    : QGroupBox(title, parent), items_(new QButtonGroup(this)) {
    QVBoxLayout* single = columns <= 1 ? new QVBoxLayout(this) : nullptr;
    QGridLayout* grid = single ? nullptr : new QGridLayout(this);
    // perColumn is the rounded-up quotient: 5 items in 2 columns give 3, so items 0 to 2 fill
    // column 0 and items 3 and 4 fill column 1.
    const int perColumn = single ? 1 : static_cast<int>((items.size() + columns - 1) / columns);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(QString::fromStdString(items[i]), this);
        // Each button's id is its index, which itemIndex and setItemIndex use.
        items_->addButton(item, static_cast<int>(i));
        if (single)
            single->addWidget(item);
        else
            grid->addWidget(item, static_cast<int>(i) % perColumn, static_cast<int>(i) / perColumn);
    }
    setItemIndex(itemIndex);
}

// checkedId gives -1 when no item is checked.
int RadioGroup::itemIndex() const { return items_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    // An index with no button, such as -1, changes nothing.
    if (QAbstractButton* item = items_->button(index)) item->setChecked(true);
}

// Gives nullptr for an index with no button.
QRadioButton* RadioGroup::item(int index) const { return static_cast<QRadioButton*>(items_->button(index)); }

int RadioGroup::count() const { return static_cast<int>(items_->buttons().size()); }

}  // namespace velmora
