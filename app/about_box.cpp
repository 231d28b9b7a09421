/*
 * Builds a frameless about dialog with a white background, two pictures drawn in code and several
 * centred text lines, stacked in one vertical column. The support link label is the only
 * interactive part. Activating the link passes its address to the desktop's URL handler and then
 * accepts the dialog. A mouse press that reaches the dialog itself also accepts it, which is how
 * the box closes without a title bar.
 */
#include "app/about_box.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

// The same string is used both as the link's target and as its visible text.
const char* TfrmAyudaInfo::kSupportLink = "https://soporte.quorva.mx/remoto";

namespace {

// Draws a 220x56 mark: a 48-pixel rounded square at (4,4) with a white letter, then the name in
// the rectangle from x=62 to the right edge (62+158=220), which leaves a 10-pixel gap after the
// square ends at x=52.
QPixmap logo() {
    QPixmap picture(220, 56);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(4, 4, 48, 48, 10, 10);
    painter.setPen(Qt::white);
    painter.setFont(QFont("Sans", 24, QFont::Bold));
    painter.drawText(QRect(4, 4, 48, 48), Qt::AlignCenter, "V");
    painter.setPen(QColor(0x1f, 0x5f, 0x9f));
    painter.drawText(QRect(62, 4, 158, 48), Qt::AlignVCenter | Qt::AlignLeft, "Velmora");
    return picture;
}

// The second picture, under the support link: a remote-support screen.
QPixmap supportPicture() {
    // Every part is centred on x=48, half of the 96-pixel width. The stand is 16 wide at x=40, the
    // base is 44 wide at x=26, the screen sits 6 pixels inside the 80x50 body, and the green dot
    // is at (14+34, 10+19).
    QPixmap picture(96, 72);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
    painter.drawRoundedRect(8, 4, 80, 50, 6, 6);
    painter.drawRect(40, 54, 16, 8);
    painter.drawRoundedRect(26, 62, 44, 6, 3, 3);
    painter.setBrush(QColor(0xe8, 0xf0, 0xf8));
    painter.drawRect(14, 10, 68, 38);
    painter.setBrush(QColor(0x2e, 0x9e, 0x4f));
    painter.drawEllipse(QPoint(48, 29), 10, 10);
    return picture;
}

// The object name lets each picture label be found by name among the dialog's children.
QLabel* pictureLabel(const QPixmap& pixmap, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Bold text comes from a style sheet on this label alone, so the other lines keep the dialog's
// font.
QLabel* line(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    if (bold) label->setStyleSheet("font-weight: bold");
    return label;
}

}  // namespace

// Without a frame there is no close button, so the link and the mouse-press handler are the ways
// to dismiss the box.
TfrmAyudaInfo::TfrmAyudaInfo(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName("TfrmAyudaInfo");
    setWindowTitle("Ayuda");
    // A palette rather than a style sheet: a type selector would need the namespaced class name.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // The Window colour set in the palette is only painted when automatic background filling is
    // on.
    setAutoFillBackground(true);
    // The argument fills both %1 markers, so the href and the shown text are the same address.
    link = line(QString("<a href=\"%1\">%1</a>").arg(kSupportLink), this);
    // Mouse interaction on the rich-text label is what lets a click on the link emit
    // linkActivated.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(link, &QLabel::linkActivated, this, [this](const QString& url) {
        QDesktopServices::openUrl(QUrl(url));
        // The dialog closes as accepted right after handing the address to the system.
        accept();
    });
    // Widgets are added top to bottom: logo, company lines, version, the support caption and link,
    // and then the support picture.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pictureLabel(logo(), "logo", this));
    layout->addWidget(line("Quorva Sistemas", this, true));
    layout->addWidget(line("Tel. (81) 8000 0000", this));
    layout->addWidget(line("Soporte: soporte@quorva.mx", this));
    layout->addWidget(line("Velmora 3.0", this, true));
    layout->addWidget(line("Soporte Remoto:", this));
    layout->addWidget(link);
    layout->addWidget(pictureLabel(supportPicture(), "supportPicture", this));
    layout->setContentsMargins(24, 16, 24, 16);
}

// The event is not inspected: any button, anywhere on the dialog, accepts it.
void TfrmAyudaInfo::mousePressEvent(QMouseEvent*) { accept(); }

}  // namespace velmora
