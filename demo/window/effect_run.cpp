// Running an effect: Start checks the selection and the insert point,
// chooses the surfaces, makes the one library call, times it to the
// second and commits what the picture shows. Undo throws every change
// since the picture file was loaded away and chooses the next effect.
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <cmath>

#include "busy_pointer.h"
#include "catalogue.h"
#include "form1.h"
#include "korel32.h"
#include "messages.h"
#include "picture_budget.h"

namespace kr32demo {

namespace {

// Rounds to the nearest pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int whole(double v) { return static_cast<int>(std::lround(v)); }

// The time text: immediate, one second, or n seconds.
QString time_text(int seconds) {
    if (seconds == 0) return QStringLiteral("Time processing : immediate");
    if (seconds == 1) return QStringLiteral("Time processing : 1 second");
    return QStringLiteral("Time processing : %1 seconds").arg(seconds);
}

// Animations draw many frames in one call; while it runs, each frame is
// repainted before the call goes on.
class SynchronousRepaint {
public:
    // The flag is static and is set to false at the end, not back to its earlier value, so two of
    // these objects must not be nested: the inner one would end the repainting for the outer one.
    SynchronousRepaint() { PictureBox::set_synchronous_repaint(true); }
    ~SynchronousRepaint() { PictureBox::set_synchronous_repaint(false); }
};

}  // namespace

// Refusals come first and return before anything on the picture changes. After them Start gives
// way to Undo and the list is locked, whether or not Select_Pics_in_Process() finds an area to
// work on.
void Form1::Command1_Click() {
    const Effect& e = effect(CurAction);
    // Modes 0 and 1 are the circle and the polygon. The guard's value picks only the wording;
    // either message leads to the same reset and to selection mode 4, which works on the whole
    // picture.
    if ((SelMode == 0 || SelMode == 1) && e.guard != Guard::None) {
        show_message(this,
                     e.guard == Guard::SelectionMode
                         ? QStringLiteral("This function does'nt work with selection mode.")
                         : QStringLiteral("This function does'nt work with circular and polygonal selections."),
                     kProgramTitle, QMessageBox::Critical);
        Initialize();
        mnuSel_Click(4);
        return;
    }
    // An empty caption means that no point has been picked. Testing the text and not its number
    // keeps a point at 0, 0 valid.
    if (e.needs_point && LabPtX->caption().isEmpty() && LabPtY->caption().isEmpty()) {
        show_message(this, QStringLiteral("Select a point on the picture"), QStringLiteral("Point selection..."),
                     QMessageBox::Warning);
        return;
    }
    if (CurAction == 35) {  // the turned picture grows to its diagonal over the texts
        Label4->set_caption(QString());
        Frame5->hide();
        Frame9->hide();
        repaint();
    }
    {
        // The inner block ends the busy pointer before the transparency message below appears, so
        // the user answers that message with the normal pointer.
        BusyPointer busy;
        Picture1->clear_drawing();
        List1->setEnabled(false);
        Command1->hide();
        Command2->show();
        LabStop->set_caption(QStringLiteral("1"));
        // The library call holds up the event loop, so the locked list and the swapped buttons are
        // painted now; a queued repaint would wait until the effect is over.
        List1->repaint();
        Frame2->repaint();
        Select_Pics_in_Process();
    }
    if (CurAction == kTrsptRgn)
        show_message(this, QStringLiteral("Drag the new transparent picture on the form..."),
                     QStringLiteral("Transparency"), QMessageBox::Information);
    LabStop->set_caption(QString());
}

// Sets the surfaces and the rectangle that call_effect() reads, for one of three cases: from
// Picture3 onto Picture1, Picture1 onto itself, or a selection worked on in PicWork. An early
// return skips Catch_Picture1(), so a refused or failed effect is not committed.
void Form1::Select_Pics_in_Process() {
    BusyPointer busy;
    const Effect& e = effect(CurAction);
    if (e.whole_picture_always) {
        DestDC = Picture1->hDC();
        SrcDC = Picture3->hDC();
        SelWidth = Picture1->width();
        SelHeight = Picture1->height();
        if (!Select_Process(CurAction)) return;
    } else if (SelMode == 4) {
        DestDC = SrcDC = Picture1->hDC();
        SelX = SelY = 0;
        SelWidth = Picture1->width();
        SelHeight = Picture1->height();
        if (!Select_Process(CurAction)) return;
    } else {
        if (SelMode == 0) {
            SelX = CircleLeft;
            SelY = CircleTop;
            // The circle is handled as its enclosing square: left 30 and radius 40 give a box 80
            // wide, from x = 30 up to 110.
            SelWidth = SelHeight = 2 * CircleRadius;
        } else if (SelMode == 1) {
            Polygon_Pos();
        }
        // No area to work on (nothing dragged, a polygon of one or two
        // vertices): the picture stays as it is.
        if (SelWidth <= 0 || SelHeight <= 0 || (SelMode == 1 && ListX->count() < 3)) return;
        if (CurAction == 12 && OptNum > 2) {  // the flips "(selection)" work inside the picture itself
            DestDC = SrcDC = Picture1->hDC();
            if (!Select_Process(CurAction)) return;
        } else {
            // The position is noted before SelX and SelY are set to 0 below. The effect then works
            // in PicWork's own coordinates, while the box itself lies over the selected spot.
            const int x = whole(SelX), y = whole(SelY);
            // PicWork and Picture1 have the same parent, so Picture1's position has to be added to
            // turn a point in the picture into a place on the form.
            PicWork->move(Picture1->pos() + QPoint(x, y));
            PicWork->resize_box(SelWidth, SelHeight);
            // PicWork needs the selected pixels before the call, because it is both source and
            // destination.
            copy_shown(PicWork->hDC(), 0, 0, SelWidth, SelHeight, x, y);
            DestDC = SrcDC = PicWork->hDC();
            SelX = SelY = 0;
            if (!Select_Process(CurAction)) return;
            Set_SelectRgn();
        }
    }
    Catch_Picture1();
}

// Runs the effect and shows its time. On failure it returns before the labels are touched, and the
// caller leaves the picture uncommitted.
bool Form1::Select_Process(int ActionType) {
    BusyPointer busy;
    // Both readings are cut to whole seconds before they are subtracted. A call from 10.9 to 11.1
    // s shows 1 second, and one from 10.1 to 10.9 s shows immediate.
    const int noted = clock().msecsSinceStartOfDay() / 1000;
    if (!call_effect(ActionType)) return false;
    const int elapsed = clock().msecsSinceStartOfDay() / 1000 - noted;
    Label3->set_caption(QString());
    // A run past midnight gives a negative difference, such as 1 - 86399; the old time text then
    // stays.
    if (elapsed >= 0) LabTime->set_caption(time_text(elapsed));
    LabTime->raise();
    return true;
}

// Works in three steps: refuse a result that is too large, prepare the picture, then call the
// library function through the pointer type its signature names. It returns false when the size is
// refused or the function is not found.
bool Form1::call_effect(int ActionType) {
    const Effect& e = effect(ActionType);
    // W and H keep the size from before any resize below; the stretch and zoom calls pass them on
    // as the original size, together with the factors.
    const int X = whole(SelX), Y = whole(SelY), W = SelWidth, H = SelHeight;
    const HDC D = DestDC, S = SrcDC;
    const int PtX = LabPtX->caption().toInt(), PtY = LabPtY->caption().toInt();
    const HDC B = Picture2->hDC(), C = Picture3->hDC();
    const int BmpWidth = Picture2->width(), BmpHeight = Picture2->height();

    // A picture box scaled far up would hold more pixels than the program
    // can: refused before the box takes the size.
    QSize scaled;
    // A default QSize is not valid, so effects that do not scale skip the budget check. A width of
    // 200 with a factor of 1.5 asks for 300.
    if (e.signature.call == Call::Stretch) scaled = QSize(whole(OptWNum * W), whole(H * OptHNum));
    if (e.signature.call == Call::Zoom) scaled = QSize(whole(OptWNum * W), whole(H * OptWNum));
    if (e.signature.call == Call::RotFrame) {
        const double w = Picture1->width(), h = Picture1->height();
        // The diagonal is the side of a square that holds the picture at any angle: 300 x 400
        // needs 500 x 500.
        const int m = whole(std::sqrt(w * w + h * h));
        scaled = QSize(m, m);
    }
    if (scaled.isValid() && !kr32app::fits_budget(scaled.width(), scaled.height(), pixel_budget)) {
        show_message(this, over_budget_text(QStringLiteral("The result"), scaled, pixel_budget), kProgramTitle,
                     QMessageBox::Warning);
        return false;
    }
    // What a call changes on the picture itself before it is made.
    switch (e.signature.call) {
        case Call::Fill:
            // This changes the member itself, so the colour stays selected after the call. It must
            // come before the switch that passes SelectedColor on.
            if (OptNum == 2) SelectedColor = TransparentColor;
            break;
        case Call::Animation:
            Picture1->empty_picture();
            break;
        case Call::Stretch:
            // The same expression as in the budget check, so the box takes exactly the size that
            // was tested.
            Picture1->resize_box(whole(OptWNum * W), whole(H * OptHNum));
            break;
        case Call::Zoom:
            Picture1->resize_box(whole(OptWNum * W), whole(H * OptWNum));
            break;
        default:
            break;
    }
    int M = 0;
    if (e.signature.call == Call::RotFrame) {
        SelWidth = Picture1->width();
        SelHeight = Picture1->height();
        // Has to be worked out before the box grows. Taken afterwards, a 300 x 400 picture would
        // give 707 from its new 500 x 500 size and not 500.
        M = whole(std::sqrt(double(SelWidth) * SelWidth + double(SelHeight) * SelHeight));
        Picture1->resize_box(M, M);
        Picture1->empty_picture();
    }

    void* f = library_.find(e.name);
    if (!f) return false;
    SynchronousRepaint repaint_each_frame;
    // Each case borrows the type of one library function for a whole group with the same
    // parameters. The catalogue's signature must therefore match the function found by name: the
    // cast switches off the compiler's check, and a wrong type is undefined behaviour.
    switch (e.signature.call) {
        case Call::RectNum:
            reinterpret_cast<decltype(&KR2Blur)>(f)(D, X, Y, S, W, H, OptNum);
            break;
        case Call::RectColor:
            reinterpret_cast<decltype(&KR2Emboss)>(f)(D, X, Y, S, W, H, SelectedColor);
            break;
        case Call::Rect:
            reinterpret_cast<decltype(&KR2Invert)>(f)(D, X, Y, S, W, H);
            break;
        case Call::Flip:
            reinterpret_cast<decltype(&KR2Flip)>(f)(D, X, Y, S, W, H, OptNum, OptFillMode);
            break;
        case Call::TubeLight:
            reinterpret_cast<decltype(&KR2TubeLight)>(f)(D, X, Y, S, W, H, SelectedColor, OptSelLux, OptNum);
            break;
        case Call::RotBmp:
            // The destination size is the whole of Picture1, while W and H describe the source
            // block.
            reinterpret_cast<decltype(&KR2RotBmp)>(f)(D, X, Y, Picture1->width(), Picture1->height(), S, W, H, OptAngle,
                                                      OptNum);
            break;
        case Call::Blend:
            reinterpret_cast<decltype(&KR2Blend)>(f)(D, PtX, PtY, B, BmpWidth, BmpHeight, OptNum);
            break;
        case Call::Fill:
            reinterpret_cast<decltype(&KR2FillArea)>(f)(D, PtX, PtY, W, H, B, BmpWidth, BmpHeight, SelectedColor,
                                                        OptNum);
            break;
        case Call::Gradient:
            reinterpret_cast<decltype(&KR2Gradient)>(f)(D, W, H, Color1, Color2, OptNum);
            break;
        case Call::Mix:
            reinterpret_cast<decltype(&KR2Mix)>(f)(D, X, Y, W, H, B, BmpWidth, BmpHeight, OptNum);
            break;
        case Call::SpotLight:
            reinterpret_cast<decltype(&KR2SpotLight)>(f)(D, PtX, PtY, OptNum, SelectedColor);
            break;
        case Call::Tile:
            reinterpret_cast<decltype(&KR2TileBmp)>(f)(D, W, H, B, BmpWidth, BmpHeight);
            break;
        case Call::TrsptRgn:
            reinterpret_cast<decltype(&KR2TrsptRgn)>(f)(Picture1->hWnd(), W, H, SelectedColor, OptNum);
            break;
        case Call::Animation:
            reinterpret_cast<decltype(&KR2Spin)>(f)(D, C, W, H, OptNum, OptSpeed);
            break;
        case Call::RotFrame:
            // SelWidth and SelHeight were set above to the size before the box grew; M is the side
            // of the new square.
            reinterpret_cast<decltype(&KR2RotFrame)>(f)(Picture1->hDC(), M, C, SelWidth, SelHeight, OptAngle);
            break;
        case Call::Stretch:
            reinterpret_cast<decltype(&KR2Stretch)>(f)(D, S, W, H, OptWNum, OptHNum);
            break;
        case Call::Zoom:
            reinterpret_cast<decltype(&KR2Zoom)>(f)(D, S, W, H, OptWNum);
            break;
        case Call::Magnify:
            break;  // the magnifier runs on mouse moves, never from Start
    }
    return true;
}

void Form1::Command2_Click() {
    // This test needs CurAction as it was during the run, so it comes before the list moves on.
    if (CurAction == kTrsptRgn) Restore_Pictures_Rgn();
    Initialize();
    QString failed;
    if (!Initialize_Pictures(&failed)) {
        show_message(this, QStringLiteral("The picture \"%1\" cannot be read.").arg(failed), kProgramTitle,
                     QMessageBox::Critical);
        end_program(1);
        // Leaves here so that no further effect is chosen without its pictures.
        return;
    }
    // After the last effect the list starts again at row 0; one row further would be past its end
    // and select nothing.
    List1->setCurrentRow(CurAction == kEffectCount - 1 ? 0 : CurAction + 1);
}

}  // namespace kr32demo
