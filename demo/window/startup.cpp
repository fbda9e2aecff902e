// Start-up, the two reset operations and the way the program ends.
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <cmath>

#include "busy_pointer.h"
#include "catalogue.h"
#include "colour_value.h"
#include "form1.h"
#include "messages.h"

namespace kr32demo {

namespace {

// The design colours of the colour swatches.
constexpr COLORREF kLabColorDesign = kDefaultColor;
constexpr COLORREF kLabCol2Design = kDefaultColor2;

}  // namespace

void Form1::come_forward() {
    // Calling show() on a minimised window leaves it minimised, so the normal state has to be
    // restored first.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// Returns false only when a picture cannot be read; the user has then been told which one, and the
// window has not been shown from here.
bool Form1::start_up() {
    BusyPointer busy;
    // With no primary screen, 1024 x 768 stands in. A 1920 x 1080 screen gives a window of 1920 x
    // 1026, as 0.95 * 1080 is 1026.
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().size() : QSize(1024, 768);
    Load_Processes();
    Set_Menu_Bitmaps();
    // Must be set before Initialize_Pictures, which loads the first picture from this path.
    PicFileName = folder_ + QStringLiteral("/mamm.bmp");
    Initialize();
    QString failed;
    if (!Initialize_Pictures(&failed)) {
        show_message(this, QStringLiteral("The picture \"%1\" cannot be read.").arg(failed), kProgramTitle,
                     QMessageBox::Critical);
        return false;
    }
    set_back_colour(LabColor, kLabColorDesign);
    set_back_colour(labCol1, kLabColorDesign);
    set_back_colour(labCol2, kLabCol2Design);
    // The current colours are read back from the swatches, so the swatches must be painted first.
    SelectedColor = back_colour(LabColor);
    LabColor->set_caption(QString::number(SelectedColor));
    Color1 = back_colour(labCol1);
    Color2 = back_colour(labCol2);

    TransparentColor = GetSysColor(COLOR_BTNFACE);
    const QColor shadow = to_qcolor(GetSysColor(COLOR_BTNSHADOW));
    for (QWidget* w : std::initializer_list<QWidget*>{Label4, Label7, Lab[2], Lab[3], LabX, LabY, List1})
        set_text_colour(w, shadow);
    QPalette list = List1->palette();
    list.setColor(QPalette::Base, to_qcolor(GetSysColor(COLOR_BTNHIGHLIGHT)));
    List1->setPalette(list);

    // The window takes the screen's width and 95 % of its height, from the
    // top-left corner; the controls keep their designed places, scaled.
    setFixedSize(screen.width(), static_cast<int>(std::lround(0.95 * screen.height())));
    move(0, 0);
    show();
    mnuSel_Click(4);
    return true;
}

// Also runs from closeEvent before the user is asked, so captions, scroll bars and frames are
// reset even if the program then stays open.
void Form1::Initialize() {
    Label7->hide();
    Label4->set_caption(QString());
    Label5->set_caption(QString());
    Label6->set_caption(QString());
    List1->setEnabled(true);
    LabStop->set_caption(QString());
    Command1->hide();
    Command2->hide();
    LabTime->set_caption(QString());
    LabTime->lower();
    Frame3->setEnabled(false);
    Frame4->setEnabled(false);
    Frame6->setEnabled(false);
    Frame8->hide();
    // A range of 0 to 0 leaves 0 as the only value, so no earlier scroll position survives.
    for (QScrollBar* bar : {HScroll1, HScroll2}) {
        bar->hide();
        bar->setMinimum(0);
        bar->setMaximum(0);
        bar->setValue(0);
    }
    Label1->hide();
    Label1->set_caption(QString());
    Label2->hide();
    Label2->set_caption(QString());
}

// Stops at the first picture that fails and names it through failed_file, which may be null. If
// the second fails, Picture1 is already loaded and shown, and the other boxes have not been
// emptied.
bool Form1::Initialize_Pictures(QString* failed_file) {
    auto fail = [&](const QString& file) {
        if (failed_file) *failed_file = file;
        return false;
    };
    LabStop->set_caption(QString());
    Check1->hide();
    Picture1->move(8, 0);
    if (!Picture1->load_picture(PicFileName, picture_damaged)) return fail(PicFileName);
    Picture1->show();
    const QString second = folder_ + QStringLiteral("/pic02.bmp");
    if (!Picture2->load_picture(second)) return fail(second);
    for (PictureBox* box : {Picture3, PicWork, PicImage}) box->empty_picture();
    PicWork->hide();
    PicImage->hide();
    return true;
}

// A yes has already called end_program by the time true is returned; a no changes nothing here.
bool Form1::Quit_Confirmation() {
    if (!ask_yes_no(this, QStringLiteral("Do you really want to close KOREL32.DLL Demo ?"),
                    QStringLiteral("KOREL32.DLL (Demo)")))
        return false;
    end_program();
    return true;
}

void Form1::end_program(int exit_code) {
    // Set before the exit request, so a later close event is accepted without asking again. The
    // exit call itself returns; the event loop ends afterwards.
    ending_ = true;
    QCoreApplication::exit(exit_code);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (ending_) {
        event->accept();
        return;
    }
    if (CurAction == kTrsptRgn) Restore_Pictures_Rgn();
    Initialize();
    if (Quit_Confirmation())
        event->accept();
    else
        event->ignore();
}

}  // namespace kr32demo
