#include "app/desktop.h"

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/qt_port.h"
#include "data/platform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

namespace velmora {

int runDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QStyle* style = QStyleFactory::create("Quorva 2025"))
        QApplication::setStyle(style);
    else
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setApplicationName("Velmora");
    // Qt's own dialogs (file choosers, buttons) in Spanish, like the rest of the program.
    QTranslator qtSpanish;
    if (qtSpanish.load("qtbase_es", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtSpanish);

    Tdm dm;
    QtPort port;
    AppContext context(dm, port);
    TfrmVelmor window(context);
    port.setParent(&window);
    port.setProgressBar(window.pProgreso, window.pPieProgreso);
    bool ending = false;
    context.endProgram = [&] {
        if (ending) return;
        ending = true;
        window.hide();
        QTimer::singleShot(0, &app, &QApplication::quit);
    };
    // SIGTERM and SIGHUP end the program: a run in progress takes its cancel path at its
    // next row, then the windows close and the connections with them.
    platform::installTerminationHandlers();
    QTimer termination;
    QObject::connect(&termination, &QTimer::timeout, &app, [&] {
        if (platform::terminationRequested()) context.endProgram();
    });
    termination.start(200);
    window.show();
    const int code = app.exec();
    dm.shutdownEngine();  // before the windows and the connections go
    return code;
}

}  // namespace velmora
