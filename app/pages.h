// The folders of the main window and their sub-pages, in order. A sub-page without a
// factory is not built yet and shows only its caption and "Disponible próximamente".
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"

#include <QWidget>

class QDialog;
#include <vector>

namespace velmora {

using PageFactory = QWidget* (*)(AppContext& context, RunHost& host, QWidget* parent);

struct SubPage {
    const char* caption;
    PageFactory factory;  // nullptr: not built yet
};

struct Folder {
    const char* caption;
    std::vector<SubPage> pages;
    const char* firstShown;
};

const std::vector<Folder>& mainFolders();

// The picture buttons of "Documentos": three columns, two rows per sub-page. Each window
// is created once, with the main window, and its button shows it modally.
using DocumentWindowFactory = QDialog* (*)(AppContext& context, RunHost& host, QWidget* parent);

struct DocumentButton {
    const char* caption;
    DocumentWindowFactory create;  // nullptr: the window is not built yet
};

struct DocumentPage {
    const char* caption;
    std::vector<DocumentButton> buttons;
};

const std::vector<DocumentPage>& documentPages();

}  // namespace velmora
