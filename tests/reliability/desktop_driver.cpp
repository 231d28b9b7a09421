// The desktop program as a user of the virtualised start drives it: once the company
// window lists the companies it picks DEMO and accepts, and when the main window shows
// the company's database in its status bar it prints "EMPRESA ABIERTA" on stdout. The
// rest is the program itself (runDesktop), so a test can signal it as a process.
#include "app/company_window.h"
#include "app/desktop.h"
#include "app/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void drive() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* company = qobject_cast<velmora::TfrmEmpresa*>(window); company && company->isVisible()) {
                const auto found = company->LT->findItems("DEMO", Qt::MatchExactly);
                if (found.isEmpty()) continue;
                company->LT->setCurrentItem(found.front());
                company->btnAceptar->click();
            } else if (auto* main = qobject_cast<velmora::TfrmVelmor*>(window);
                       main && !main->estBarraPanels[0]->text().isEmpty()) {
                std::printf("EMPRESA ABIERTA\n");
                std::fflush(stdout);
                timer->stop();
            }
        }
    });
    timer->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    qAddPreRoutine(drive);
    return velmora::runDesktop(argc, argv);
}
