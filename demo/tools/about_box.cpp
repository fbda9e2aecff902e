/*
 * Builds and runs a frameless, round about box. The constructor creates the labels once, at
 * positions in twips that px turns into pixels; Load sizes, places, masks and shows the box, and
 * Unload hides it. Clicks on labels pass through eventFilter, which opens a link for two of them
 * and closes the box for the others, while clicks on the bare box reach mousePressEvent.
 */
#include "about_box.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <cmath>

#include "desktop.h"
#include "fonts.h"
#include "form1.h"
#include "region_mask.h"

namespace kr32demo {

namespace {

constexpr QRgb kOrange = qRgb(255, 128, 0);

}  // namespace

frmAbout::frmAbout(Form1& main)
    : QWidget(&main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), main_(main) {
    setObjectName(QStringLiteral("frmAbout"));
    // The box appears without taking the focus from the window in use, so keys reach it only once
    // it has been activated.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    auto label = [this](const char* name, const QString& text, int l, int t, int w, int h, QRgb colour, QFont font,
                        Qt::Alignment align) {
        auto* lab = new QLabel(text, this);
        lab->setObjectName(QString::fromLatin1(name));
        lab->setGeometry(px(l), px(t), px(w), px(h));
        lab->setFont(font);
        lab->setAlignment(align | Qt::AlignTop);
        QPalette p = lab->palette();
        p.setColor(QPalette::WindowText, QColor(colour));
        lab->setPalette(p);
        // Lets the box see a label's clicks first and tell by the label what to do.
        lab->installEventFilter(this);
        return lab;
    };
    // Created first so that later labels lie above it where they overlap: it reaches down to 1425
    // twips, and Label2(0) starts at 1320.
    Dessin1 = label("Dessin1", QString(), 1080, 0, 1155, 1425, 0, font(), Qt::AlignLeft);
    Dessin1->setPixmap(QPixmap(QStringLiteral(":/kr32demo/dessin1.png")));
    Label2[0] = label("Label2(0)", QStringLiteral("The Korel32 developers"), 720, 1320, 2295, 255, qRgb(192, 192, 192),
                      comic(9, false), Qt::AlignLeft);
    Label1 = label("Label1", QStringLiteral("KOREL32.DLL"), 720, 1560, 2415, 495, kOrange, comic(20.25, true),
                   Qt::AlignLeft);
    Image1 = label("Image1", QString(), 120, 1650, 480, 480, 0, font(), Qt::AlignLeft);
    Image1->setPixmap(QPixmap(QStringLiteral(":/kr32demo/kr32demo.png"))
                          .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    Label2[2] = label("Label2(2)", QStringLiteral("DEMO (version 1.0)"), 720, 2040, 2175, 255, kOrange,
                      comic(8.25, false), Qt::AlignHCenter);
    Label2[1] = label("Label2(1)", QStringLiteral("Free software under the MIT licence"), 120, 2280, 3135, 255,
                      qRgb(255, 224, 192), comic(9, false), Qt::AlignHCenter);
    LabMail = label("LabMail", QStringLiteral("E-mail"), 720, 2520, 735, 255, qRgb(224, 224, 224), comic(9.75, true),
                    Qt::AlignLeft);
    LabMail->setCursor(Qt::PointingHandCursor);
    LabWeb = label("LabWeb", QStringLiteral("Web"), 1920, 2520, 615, 255, qRgb(224, 224, 224), comic(9.75, true),
                   Qt::AlignRight);
    LabWeb->setCursor(Qt::PointingHandCursor);
    LabOk = label("LabOk", QStringLiteral("Ok"), 1560, 2700, 495, 375, kOrange, comic(9.75, true), Qt::AlignHCenter);
    // Outside the ellipse: only the Esc key reaches it.
    Command1 = new QPushButton(QStringLiteral("End"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(0, 0, px(495), px(255));
    Command1->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(Command1, &QPushButton::clicked, this, &frmAbout::Unload);
}

// A twip is 1/1440 inch, so 15 make a pixel at 96 dpi: 3390 twips are 226 pixels at scale 1 and
// 452 at scale 2.
int frmAbout::px(double twips) const { return static_cast<int>(std::lround(twips * main_.scale_factor() / 15.0)); }

void frmAbout::Load() {
    const QSize size(px(3390), px(3240));
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    setFixedSize(size);
    // Centred across, with a quarter of the free height above: on the fallback 1024 x 768 at scale
    // 1, a box of 226 x 216 goes to (399, 138).
    move((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 4);
    // The shape of Shape1, the circle that fills the box.
    const HRGN ellipse = CreateEllipticRgn(2, 2, px(3375), px(3255));
    setMask(region_as_mask(ellipse));
    // The mask has been made from the region by now, and the region belongs to this function, so
    // it is freed here.
    DeleteObject(ellipse);
    show();
    raise();
}

// Only hidden, not destroyed, so Load can show the same box again.
void frmAbout::Unload() { hide(); }

void frmAbout::mousePressEvent(QMouseEvent*) { Unload(); }

// Esc reaches the box's cancel button once the box has the focus, and the
// box itself whenever a key reaches it.
void frmAbout::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        Unload();
    else
        QWidget::keyPressEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    // Other events, painting among them, must go on to the label, hence false.
    if (event->type() != QEvent::MouseButtonPress) return false;
    if (watched == LabMail)
        main_.open_url(QUrl(QStringLiteral("mailto:") + author_email()));
    else if (watched == LabWeb)
        main_.open_url(QUrl(author_web()));
    else
        Unload();  // the picture, the icon, the title and the texts close the box, as does "Ok"
    // Stops the press here. A plain QLabel ignores it, so it would otherwise travel on to the box,
    // whose mousePressEvent would close it even after a click on a link.
    return true;
}

}  // namespace kr32demo
