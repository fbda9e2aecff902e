// Cut, copy and paste of a selection, cropping to it, fixing what is shown
// into the picture, and the magnifier.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QScrollBar>
#include <QtTest>

#include "colour_value.h"
#include "demo_folder.h"
#include "dialogs.h"

using namespace kr32demo;
using namespace kr32demo::test;

namespace {

// Points are in the widget's own coordinates. In rectangle mode the point `to` lies just outside
// the box: (5, 4) to (15, 10) selects 10 x 6 pixels.
void drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// The conversion gives the clipboard's image the format of the test pictures; otherwise a
// comparison could fail on the format with equal pixels.
QImage clipboard() { return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32); }

// The box keeps its back colour as a COLORREF, with red in the low byte, while QImage pixels have
// blue there, so it is converted before comparing.
QRgb back(Form1& form) { return to_qrgb(form.Picture1->back_colour()); }

}  // namespace

// Drives the menus and the mouse as a user would and compares the results with pieces cut from the
// known start picture. Entries 2, 3, 4 and 8 of mnuEdit cut, copy, paste and crop; mnuSel 0, 1, 2
// and 4 choose circle, polygon, rectangle and whole picture. PicWork is the floating piece laid
// over Picture1. Each test starts a form of its own, so no selection carries over, but the
// clipboard is shared and outlives the form.
class EditingTest : public QObject {
    Q_OBJECT
    DemoFolder folder_;
    // The same seeded picture that DemoFolder saves by default, so expected results can be cut
    // from it without asking the form.
    const QImage picture_ = test_picture();

private slots:
    void copyInCircleModeTakesTheWholeBox() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[0]->trigger();
        drag(form->Picture1, QPoint(20, 14), QPoint(26, 14));  // radius 6
        // Clears what an earlier test may have left, so the comparison below sees this copy.
        QGuiApplication::clipboard()->clear();
        form->mnuEdit[3]->trigger();
        // A centre of (20, 14) and a radius of 6 give the box from (14, 8), 12 pixels each way.
        QCOMPARE(clipboard(), picture_.copy(14, 8, 12, 12));  // corners included
        QVERIFY(form->PicWork->isHidden());
        QVERIFY(form->SelDrawn);
        QCOMPARE(form->Picture1->picture(), picture_);
        // Pasted at the corner, cut to the circle; again at the corner after a drag.
        form->PopE[4]->trigger();
        QVERIFY(form->PicWork->isVisible());
        QCOMPARE(form->PicWork->pos(), form->Picture1->pos());
        // The circle is made by the widget's mask alone. The pixels of the piece, compared below,
        // still fill the whole box.
        QVERIFY(!form->PicWork->mask().contains(QPoint(0, 0)));
        QVERIFY(form->PicWork->mask().contains(QPoint(6, 6)));
        QCOMPARE(form->PicWork->shown_image(), picture_.copy(14, 8, 12, 12));
        QTest::mousePress(form->PicWork, Qt::LeftButton, {}, QPoint(6, 6));
        QTest::mouseMove(form->PicWork, QPoint(16, 9));
        // The piece follows the pointer by (10, 3), so when the button is released the pointer is
        // at (6, 6) of the moved widget again.
        QTest::mouseRelease(form->PicWork, Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(form->PicWork->pos() != form->Picture1->pos());
        form->mnuEdit[4]->trigger();
        QCOMPARE(form->PicWork->pos(), form->Picture1->pos());
    }

    void cutLeavesTheBackColour() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[2]->trigger();
        drag(form->Picture1, QPoint(5, 4), QPoint(15, 10));
        form->mnuEdit[2]->trigger();
        QCOMPARE(clipboard(), picture_.copy(5, 4, 10, 6));
        // The piece that was cut stays visible in place as the floating copy, while the picture
        // beneath it is checked separately through picture().
        QCOMPARE(form->PicWork->shown_image(), picture_.copy(5, 4, 10, 6));
        const QImage after = form->Picture1->picture();
        // Both sides of the border are covered: each pixel in the 10 x 6 box has the back colour,
        // and each other pixel keeps its old value.
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 41; ++x)
                QCOMPARE(after.pixel(x, y), QRect(5, 4, 10, 6).contains(x, y) ? back(*form) : picture_.pixel(x, y));
        QVERIFY(form->SelDrawn);
        // The whole picture cut: nothing but the back colour.
        form->mnuSel[4]->trigger();
        form->PopE[2]->trigger();
        const QImage empty = form->Picture1->picture();
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 41; ++x) QCOMPARE(empty.pixel(x, y), back(*form));
    }

    void cuttingAPolygonCoversItWithTheEmptyScratchPicture() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[1]->trigger();
        for (QPoint p : {QPoint(2, 2), QPoint(30, 2), QPoint(2, 20)})
            QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, p);
        // The right click closes the polygon and adds no corner: the clipboard's box below starts
        // at (2, 2), not at (1, 1).
        QTest::mouseClick(form->Picture1, Qt::RightButton, {}, QPoint(1, 1));
        form->mnuEdit[2]->trigger();
        const QImage after = form->Picture1->picture();
        QCOMPARE(after.pixel(4, 4), back(*form));               // inside the triangle
        // This point lies inside the bounding box but outside the triangle. Measured from the
        // corner it is at 23/28 and 13/18 of the two sides, which add up to more than 1.
        QCOMPARE(after.pixel(25, 15), picture_.pixel(25, 15));  // beyond its long side
        QCOMPARE(after.pixel(35, 25), picture_.pixel(35, 25));
        // The clipboard takes the whole bounding box, 28 x 18, even though the cut itself follows
        // the triangle.
        QCOMPARE(clipboard(), picture_.copy(2, 2, 28, 18));
    }

    void editSelectionCropsThePicture() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[4]->trigger();
        // Cropping to the whole picture must change neither its size nor its pixels.
        form->mnuEdit[8]->trigger();
        QCOMPARE(form->Picture1->size(), QSize(41, 29));
        QCOMPARE(form->Picture1->picture(), picture_);
        form->mnuSel[2]->trigger();
        drag(form->Picture1, QPoint(5, 4), QPoint(25, 20));
        form->mnuEdit[8]->trigger();
        QCOMPARE(form->Picture1->size(), QSize(20, 16));
        QCOMPARE(form->Picture1->picture(), picture_.copy(5, 4, 20, 16));
        QVERIFY(form->PicWork->isHidden());
        QVERIFY(!form->SelDrawn);
        // The selection itself is gone after the crop, but the rectangle mode stays on for the
        // next one.
        QCOMPARE(form->SelMode, 2);
    }

    void updatePictureKeepsWhatLiesOverThePicture() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[2]->trigger();
        // (QTest takes the point (0, 0) for the widget's centre: corners start at (1, 1).)
        drag(form->Picture1, QPoint(1, 1), QPoint(11, 11));
        form->mnuEdit[3]->trigger();
        form->mnuEdit[4]->trigger();
        // Dragged so that it hangs over the picture's right edge.
        QTest::mousePress(form->PicWork, Qt::LeftButton, {}, QPoint(1, 1));
        // The piece moves by (36, 5). It is 10 wide, so columns 36 to 45 would be covered, and the
        // picture ends at column 40.
        QTest::mouseMove(form->PicWork, QPoint(37, 6));
        QTest::mouseRelease(form->PicWork, Qt::LeftButton, {}, QPoint(1, 1));
        form->mnuP[0]->trigger();
        QCOMPARE(form->Picture1->size(), QSize(41, 29));
        const QImage after = form->Picture1->picture();
        // Five of the ten columns lie over the picture and are kept. The picture does not grow to
        // take the rest.
        QCOMPARE(after.copy(36, 5, 5, 10), picture_.copy(1, 1, 5, 10));
        QCOMPARE(after.copy(0, 0, 36, 29), picture_.copy(0, 0, 36, 29));
        QVERIFY(form->PicWork->isHidden());
    }

    void theMagnifierInPlaceAndInItsGlass() {
        auto form = folder_.start();
        QVERIFY(form);
        {
            // Clicks away a message that choosing the magnifier may bring up; left open, it would
            // block the test.
            MessageBoxAnswerer ok;
            form->List1->setCurrentRow(21);
        }
        form->HScroll1->setValue(10);  // a 20 x 20 glass
        form->HScroll2->setValue(2);
        // Glass on: the picture stays as it is, the glass shows the enlargement.
        QTest::mouseMove(form->Picture1, QPoint(20, 14));
        QCOMPARE(form->Picture1->shown_image(), picture_);
        QCOMPARE(form->PicGlass->size(), QSize(20, 20));
        const QImage glass = form->PicGlass->shown_image();
        // The middle of the glass shows the pixel under the pointer. At factor 2 each source pixel
        // covers 2 x 2, so (11, 11) shows the same one.
        QCOMPARE(glass.pixel(10, 10), picture_.pixel(20, 14));
        QCOMPARE(glass.pixel(11, 11), picture_.pixel(20, 14));  // twice as large
        // Glass off: the square is drawn around the pointer and moves with it.
        QTest::mouseClick(form->Check1, Qt::LeftButton);
        QCOMPARE(form->MagnifyMode, 0);
        QTest::mouseMove(form->Picture1, QPoint(10, 10));
        QImage shown = form->Picture1->shown_image();
        QVERIFY(shown != picture_);
        QCOMPARE(shown.pixel(10, 10), picture_.pixel(10, 10));
        QCOMPARE(shown.pixel(35, 25), picture_.pixel(35, 25));  // far from it
        QTest::mouseMove(form->Picture1, QPoint(30, 18));
        shown = form->Picture1->shown_image();
        // Around (10, 10) the old square covered this corner, while the one around (30, 18) begins
        // near column 20 and row 8. The area must therefore have been restored from the picture.
        QCOMPARE(shown.copy(0, 0, 18, 8), picture_.copy(0, 0, 18, 8));  // the first square is gone
    }
};

QTEST_MAIN(EditingTest)
#include "editing_test.moc"
