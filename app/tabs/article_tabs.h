// The loader tabs of the "Artículos" folder: "Alta de Artículos", "Precios Artículos",
// "Puntos de reorden", "Datos Particulares Artículos", "Clasificadores", "Asigna
// Clasificador al Artículo", "Crear Juegos", "Etiquetas de artículos", "Factores de
// venta", "Claves artículos", "Claves SAT" and "Impuestos de artículos". Each is a path
// field with "Examinar", its template list, its header box (when it has one) and
// options, a load button, its downloads and its log. They differ only in names, options
// and the core calls, so one tab class is built from each tab's description.
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class ArticleLoaderTab;
class LoadExtrasControls;
class RadioGroup;

struct NamedControl {
    const char* objectName;
    const char* caption;
};

// A check box of the tab's own and whether it starts ticked.
struct OptionBox {
    NamedControl control;
    bool ticked = false;
};

// A radio group: its items in order and the one chosen when the tab is made.
struct OptionGroup {
    NamedControl control;
    const std::vector<std::string>* items;
    int itemIndex = 0;
};

// A fixed text of the tab: above or under its template list, beside its options or above
// the log.
struct TabNote {
    enum Place { AboveTemplate, BelowTemplate, BeforeBoxes, AfterBoxes, AboveLog };
    const char* objectName;
    const char* text;
    Place place;
    bool warning = false;
};

// A button that starts a run, and the run.
struct RunButton {
    NamedControl control;
    std::function<void(ArticleLoaderTab&)> run;
};

// What makes one tab: its controls' names and captions, its template and its runs.
struct ArticleTabDescription {
    const char* objectName;
    const char* pathField;
    NamedControl browse;
    const char* templateList;
    const LoadTemplate* templateLines;
    NamedControl headerBox;  // objectName nullptr: the tab has no header box
    bool untickHeaderOnShow = false;
    std::vector<OptionGroup> groups;
    std::vector<OptionBox> boxes;
    std::vector<TabNote> notes;
    RunButton load;
    std::vector<RunButton> downloads;
    const char* logBox;
    bool offersDryRun = true;  // false: the load commits before its end
};

class ArticleLoaderTab : public QWidget {
    Q_OBJECT
public:
    ArticleLoaderTab(const ArticleTabDescription& description, AppContext& context, RunHost& host,
                     QWidget* parent = nullptr);

    void browseClick();

    // The path field and header box, as the row loader takes them.
    LoadRequest request() const;
    // Whether the tab's i-th own box is ticked.
    bool ticked(std::size_t box) const;
    // The chosen item of the tab's i-th radio group.
    int choice(std::size_t group) const;

    AppContext& context;
    LoadLog log;
    QLineEdit* pathField;
    QCheckBox* headerBox = nullptr;
    std::vector<RadioGroup*> groups;
    std::vector<QCheckBox*> boxes;
    QPushButton *browseButton, *loadButton;
    std::vector<QPushButton*> downloadButtons;
    QPlainTextEdit* logBox;
    LoadExtrasControls* extras;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLayout* templateColumn();
    QWidget* optionsColumn();
    QPushButton* runButton(const RunButton& run, bool load = false);

    ArticleTabDescription description_;
    RunHost& host_;
};

QWidget* makeArticleMasterTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makePricesTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeReorderTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeParticularDataTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeClassifiersTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeClassifierAssignmentTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeKitsTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeLabelsTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeSalesFactorsTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeArticleKeysTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeSatKeysTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeArticleTaxesTab(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
