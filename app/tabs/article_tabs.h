// The tabs "Precios Artículos", "Puntos de reorden", "Datos Particulares Artículos" and
// "Factores de venta": each a path field with "Examinar", its template list, its check
// boxes, a load and a download button and its log. They differ only in names, boxes and
// the core calls, so one tab class is built from each tab's description.
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"
#include "sheet/load_log.h"
#include "sheet/row_loader.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

struct NamedControl {
    const char* objectName;
    const char* caption;
};

class ArticleLoaderTab;

// What makes one tab: its controls' names and captions, its template and its runs.
struct ArticleTabDescription {
    const char* objectName;
    const char* pathField;
    NamedControl browse;
    const char* templateList;
    const std::vector<std::string>* templateLines;
    NamedControl headerBox;
    std::vector<NamedControl> boxes;  // the tab's own options, in order
    NamedControl load, download;
    const char* logBox;
    std::function<void(ArticleLoaderTab&)> runLoad, runDownload;
};

class ArticleLoaderTab : public QWidget {
    Q_OBJECT
public:
    ArticleLoaderTab(const ArticleTabDescription& description, AppContext& context, RunHost& host,
                     QWidget* parent = nullptr);

    void browseClick();
    void loadClick();
    void downloadClick();

    // The path field and header box, as the row loader takes them.
    LoadRequest request() const;
    // Whether the tab's i-th own box is ticked.
    bool ticked(std::size_t box) const;

    AppContext& context;
    LoadLog log;
    QLineEdit* pathField;
    QCheckBox* headerBox;
    std::vector<QCheckBox*> boxes;
    QPushButton *browseButton, *loadButton, *downloadButton;
    QPlainTextEdit* logBox;

private:
    ArticleTabDescription description_;
    RunHost& host_;
};

QWidget* makePricesTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeReorderTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeParticularDataTab(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeSalesFactorsTab(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
