// TfrmAyudaInfo: the about box. A click on the support link opens it with the system's
// handler and closes the box; a click anywhere else closes it.
#pragma once

#include <QDialog>

class QLabel;

namespace velmora {

class TfrmAyudaInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAyudaInfo(QWidget* parent = nullptr);
    static const char* kSupportLink;
    QLabel* link;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace velmora
