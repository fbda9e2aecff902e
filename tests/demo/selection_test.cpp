// Selection areas through synthetic mouse events on the picture: each
// mode's geometry and rubber band, the polygon's states, the popups, and
// the floating selection.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QtTest>

#include "colour_value.h"
#include "demo_folder.h"
#include "dialogs.h"

using namespace kr32demo;
using namespace kr32demo::test;

namespace {

// Reads the pixel back from the picture box's own surface, so it shows rubber bands and committed
// effects as well as the loaded picture.
COLORREF shown(Form1& form, int x, int y) { return GetPixel(form.Picture1->hDC(), x, y); }
// The source pixel in the same COLORREF form that shown() returns, so the two compare directly.
COLORREF original(int x, int y) { return to_colorref(QColor(test_picture().pixel(x, y))); }

// The button stays down through two moves, one at the midpoint and one at the end, so a rubber
// band drawn for the first has to be replaced by the second before the release. From (20,14) to
// (26,14) the first move is at (23,14).
void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(w, button, {}, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, button, {}, to);
}

void left_click(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }

void right_click(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::RightButton, {}, at); }

}  // namespace

// Qt Test runs each private slot as one test. Each test gets its form from start() and checks it
// before use, so a failed start ends that test alone.
class SelectionTest : public QObject {
    Q_OBJECT
    DemoFolder folder_;

private slots:
    void wholePictureSetsTheBoxAndEmptiesTheInsertPoint() {
        auto form = folder_.start();
        QVERIFY(form);
        left_click(form->Picture1, QPoint(12, 7));
        QCOMPARE(form->LabPtX->caption(), QStringLiteral("12"));
        QCOMPARE(form->LabPtY->caption(), QStringLiteral("7"));
        // Mode 2 is chosen first, so the whole-picture mode is entered from another mode and has
        // an insert point to empty.
        form->mnuSel[2]->trigger();
        form->mnuSel[4]->trigger();
        QCOMPARE(form->SelMode, 4);
        QCOMPARE(form->SelX, 0.0);
        QCOMPARE(form->SelY, 0.0);
        // 41 by 29 is the size of the test picture.
        QCOMPARE(form->SelWidth, 41);
        QCOMPARE(form->SelHeight, 29);
        QVERIFY(form->LabPtX->caption().isEmpty());
        QVERIFY(form->LabPtY->caption().isEmpty());
    }

    void theRightClickPopupFollowsTheSelectionMenu() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[0]->trigger();
        right_click(form->Picture1, QPoint(5, 5));
        // With nothing selected a right click opens the popup of modes. After the drag further
        // down, the same click opens the edit popup instead.
        QVERIFY(form->MenuPopSel->isVisible());
        QVERIFY(form->PopSel[0]->isChecked());
        QVERIFY(!form->PopSel[4]->isChecked());
        // trigger() fires the action directly, so the popup need not stay open for the choice that
        // follows.
        form->MenuPopSel->hide();
        form->PopSel[2]->trigger();  // the popup chooses for the menu bar too
        QVERIFY(form->mnuSel[2]->isChecked());
        QCOMPARE(form->SelMode, 2);
        drag(form->Picture1, QPoint(3, 3), QPoint(9, 9));
        right_click(form->Picture1, QPoint(5, 5));
        QVERIFY(form->PopEdit->isVisible());
        form->PopEdit->hide();
    }

    void aCircleIsDraggedFromItsCentre() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[0]->trigger();
        QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(20, 14));
        QTest::mouseMove(form->Picture1, QPoint(26, 22));
        // The pointer is 6 right of the centre and 8 below it, so the radius is sqrt(36 + 64) =
        // 10. The box starts at 20 - 10 = 10 and 14 - 10 = 4, and is twice the radius wide and
        // high.
        QCOMPARE(form->CircleRadius, 10);
        QCOMPARE(form->CircleLeft, 10);
        QCOMPARE(form->CircleTop, 4);
        QCOMPARE(form->SelWidth, 20);
        QCOMPARE(form->SelHeight, 20);
        QVERIFY(form->SelDrawn);
        QCOMPARE(form->LabX->caption(), QStringLiteral("26"));
        QCOMPARE(form->LabY->caption(), QStringLiteral("22"));
        QCOMPARE(form->LabPtX->caption(), QStringLiteral("20"));
        // The rubber band inverts its outline and nothing else.
        QCOMPARE(shown(*form, 30, 14), ~original(30, 14) & 0xFFFFFF);
        // The outline crosses this row at x = 20 + 10 = 30. The centre and the pixel just inside
        // the outline keep their colours.
        QCOMPARE(shown(*form, 20, 14), original(20, 14));
        QCOMPARE(shown(*form, 29, 14), original(29, 14));
        // Past the picture's edge the box starts before it.
        QTest::mouseMove(form->Picture1, QPoint(40, 14));
        QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(40, 14));
        // The radius is now 40 - 20 = 20, so the box starts at 20 - 20 = 0 and 14 - 20 = -6. The
        // negative top is kept: a circle is not clipped to the picture as a rectangle is.
        QCOMPARE(form->CircleLeft, 0);
        QCOMPARE(form->CircleTop, -6);
        QCOMPARE(shown(*form, 30, 14), original(30, 14));  // the old band is gone
    }

    void aRectangleDraggedUpAndLeftBecomesItsBox() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[2]->trigger();
        QTest::mousePress(form->Picture1, Qt::LeftButton, {}, QPoint(30, 20));
        QTest::mouseMove(form->Picture1, QPoint(10, 6));
        // During the drag the width keeps its sign, 10 - 30 = -20. The release turns the box
        // round, so its origin becomes (10,6) and its size 20 by 14.
        QCOMPARE(form->SelWidth, -20);
        // The mask drops the top byte that ~ sets, because a COLORREF holds its colour in the low
        // 24 bits.
        QCOMPARE(shown(*form, 10, 6), ~original(10, 6) & 0xFFFFFF);  // the focus rectangle's corner
        QCOMPARE(shown(*form, 11, 6), original(11, 6));              // every other pixel
        QTest::mouseRelease(form->Picture1, Qt::LeftButton, {}, QPoint(10, 6));
        QCOMPARE(form->SelX, 10.0);
        QCOMPARE(form->SelY, 6.0);
        QCOMPARE(form->SelWidth, 20);
        QCOMPARE(form->SelHeight, 14);
        // Dragged past the picture: only the part over the picture is kept.
        drag(form->Picture1, QPoint(30, 20), QPoint(60, -9));
        // The drag spans x 30 to 60 and y -9 to 20. Cut to the 41 by 29 picture this leaves 41 -
        // 30 = 11 columns and the 20 rows from 0.
        QCOMPARE(form->SelX, 30.0);
        QCOMPARE(form->SelY, 0.0);
        QCOMPARE(form->SelWidth, 11);
        QCOMPARE(form->SelHeight, 20);
    }

    void thePolygonsStates() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[1]->trigger();
        // The caption of LabRun tells the polygon's state: Draw_Polygon while vertices are
        // collected, Polygon once it is closed.
        QCOMPARE(form->LabRun->caption(), QStringLiteral("Draw_Polygon"));
        right_click(form->Picture1, QPoint(5, 5));  // no vertex: nothing
        QCOMPARE(form->LabRun->caption(), QStringLiteral("Draw_Polygon"));
        QVERIFY(!form->MenuPopSel->isVisible());
        left_click(form->Picture1, QPoint(5, 5));
        QCOMPARE(shown(*form, 5, 5), original(5, 5));  // the first vertex draws no line
        left_click(form->Picture1, QPoint(25, 5));
        // The second vertex draws the line from (5,5) to (25,5), which inverts the pixel under the
        // first vertex.
        QCOMPARE(shown(*form, 5, 5), ~original(5, 5) & 0xFFFFFF);
        left_click(form->Picture1, QPoint(15, 20));
        QVERIFY(form->LabPtX->caption().isEmpty());  // no insert point in this mode
        QVERIFY(!form->SelDrawn);
        // The closing click adds no vertex of its own, so the count stays at 3 although the click
        // is at (1,1).
        right_click(form->Picture1, QPoint(1, 1));
        QCOMPARE(form->LabRun->caption(), QStringLiteral("Polygon"));
        QVERIFY(form->SelDrawn);
        QCOMPARE(form->ListX->count(), 3);
        // Finds the vertices' bounding box and makes PolyPts relative to its corner. For (5,5),
        // (25,5) and (15,20) the box is 20 by 15 at (5,5), and the third vertex becomes (15 - 5,
        // 20 - 5) = (10,15).
        form->Polygon_Pos();
        QCOMPARE(form->SelX, 5.0);
        QCOMPARE(form->SelY, 5.0);
        QCOMPARE(form->SelWidth, 20);
        QCOMPARE(form->SelHeight, 15);
        QCOMPARE(form->PolyPts[2].x, 10);
        QCOMPARE(form->PolyPts[2].y, 15);
        // A closed polygon offers the edit popup; a left click starts anew.
        right_click(form->Picture1, QPoint(1, 1));
        QVERIFY(form->PopEdit->isVisible());
        form->PopEdit->hide();
        left_click(form->Picture1, QPoint(7, 8));
        QCOMPARE(form->LabRun->caption(), QStringLiteral("Draw_Polygon"));
        QCOMPARE(form->ListX->count(), 1);
        QVERIFY(!form->SelDrawn);
        QCOMPARE(shown(*form, 5, 5), original(5, 5));  // the old lines are cleared
        // Choosing the mode again empties the vertices.
        form->mnuSel[1]->trigger();
        QCOMPARE(form->ListX->count(), 0);
        // A left drag neither draws nor shows the pointer.
        form->LabX->set_caption(QString());
        drag(form->Picture1, QPoint(3, 3), QPoint(20, 20));
        QVERIFY(form->LabX->caption().isEmpty());
    }

    void aPolygonTakesAtMostFiftyOneVertices() {
        auto form = folder_.start();
        QVERIFY(form);
        form->mnuSel[1]->trigger();
        // The remainders keep x within 0..39 and y within 0..21, inside the picture, so none of
        // the 60 clicks is lost by missing it. Vertices past the 51st are ignored.
        for (int i = 0; i < 60; ++i) left_click(form->Picture1, QPoint(i % 40, (i * 7) % 28));
        QCOMPARE(form->ListX->count(), 51);
        // A full list must still close and pass through Polygon_Pos().
        right_click(form->Picture1, QPoint(1, 1));
        form->Polygon_Pos();
        QCOMPARE(form->LabRun->caption(), QStringLiteral("Polygon"));
    }

    void theFloatingSelectionIsDraggedAndErased() {
        auto form = folder_.start();
        QVERIFY(form);
        {
            // The answerer's scope is limited to the choice of the row, and it is gone before the
            // mouse events start.
            MessageBoxAnswerer ok;
            form->List1->setCurrentRow(19);  // KR2Invert
        }
        form->mnuSel[0]->trigger();
        drag(form->Picture1, QPoint(20, 14), QPoint(26, 14));  // radius 6
        form->Command1_Click();
        QVERIFY(form->PicWork->isVisible());
        // The box of a circle of radius 6 round (20,14) starts at (14,8) and is 12 by 12. The
        // floating picture is placed there, relative to the picture box.
        QCOMPARE(form->PicWork->pos(), form->Picture1->pos() + QPoint(14, 8));
        QCOMPARE(form->PicWork->size(), QSize(12, 12));
        QVERIFY(!form->PicWork->mask().isEmpty());
        QVERIFY(!form->PicWork->mask().contains(QPoint(0, 0)));  // cut to the circle
        QVERIFY(form->PicWork->mask().contains(QPoint(6, 6)));
        const QPoint before = form->PicWork->pos();
        // One step: the picture moves under the pointer, which stays over the same pixel of it.
        QTest::mousePress(form->PicWork, Qt::LeftButton, {}, QPoint(6, 6));
        QTest::mouseMove(form->PicWork, QPoint(9, 8));
        // The widget has moved by (3,2), so the pointer that was at (9,8) in it is now at (6,6),
        // the point where it was pressed.
        QTest::mouseRelease(form->PicWork, Qt::LeftButton, {}, QPoint(6, 6));
        QCOMPARE(form->PicWork->pos(), before + QPoint(3, 2));
        // Committed where it now floats; nothing is written to the folder.
        form->Catch_Picture1();
        // The inverted pixel of the centre (20,14) lands at (20 + 3, 14 + 2) = (23,16).
        QCOMPARE(shown(*form, 23, 16), ~original(20, 14) & 0xFFFFFF);
        QVERIFY(!QFile::exists(folder_.path() + "/temp.bmp"));
        QVERIFY(!form->SelDrawn);
        // The commit cleared the flag. It is set again by hand so that the right click finds a
        // selection to erase.
        form->SelDrawn = true;
        right_click(form->PicWork, QPoint(6, 6));
        QVERIFY(form->MenuErase->isVisible());
        form->PopErase->trigger();
        QVERIFY(form->PicWork->isHidden());
        QVERIFY(form->PicWork->picture().isNull());
    }

    void aFloatingSelectionOffTheScreenIsCommittedWhereItFloats() {
        // A picture larger than the screen, a circle taken beyond the
        // screen's corner, inverted and moved there: committing it composes
        // the picture box's own pixels with the floating circle through its
        // shape, as the screen would show them.
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QImage big(screen.width() + 60, screen.height() + 40, QImage::Format_RGB32);
        // The three channels change at different rates across the picture, so a pixel taken from a
        // neighbouring place has another colour and a wrong offset is noticed.
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, qRgb(x * 7, y * 3, (x + y) * 5));
        DemoFolder large(true, big);
        auto form = large.start();
        QVERIFY(form);
        {
            MessageBoxAnswerer ok;
            form->List1->setCurrentRow(19);  // KR2Invert
        }
        // The centre lies 20 and 14 pixels beyond the screen's corner, with 40 and 26 pixels of
        // picture left past it, so the circle and its move stay on the picture.
        const QPoint centre(screen.width() + 20, screen.height() + 14);
        form->mnuSel[0]->trigger();
        drag(form->Picture1, centre, centre + QPoint(6, 0));  // radius 6
        form->Command1_Click();
        QVERIFY(form->PicWork->isVisible());
        QTest::mousePress(form->PicWork, Qt::LeftButton, {}, QPoint(6, 6));
        QTest::mouseMove(form->PicWork, QPoint(9, 8));
        QTest::mouseRelease(form->PicWork, Qt::LeftButton, {}, QPoint(6, 6));
        const QPoint corner = centre + QPoint(3 - 6, 2 - 6);  // the moved circle's box corner, cut away
        // Read before the commit and not taken from big: the point is 5 pixels from the original
        // centre, within the radius of 6, so the picture box may not show the source colour there.
        const COLORREF under_corner = shown(*form, corner.x(), corner.y());
        form->Catch_Picture1();
        auto at = [&](QPoint p) { return to_colorref(QColor(big.pixel(p))); };
        QCOMPARE(shown(*form, centre.x() + 3, centre.y() + 2), ~at(centre) & 0xFFFFFF);  // the circle's centre, moved
        QCOMPARE(shown(*form, centre.x() - 6, centre.y() - 6), at(centre - QPoint(6, 6)));  // outside the circle
        QCOMPARE(shown(*form, corner.x(), corner.y()), under_corner);
        // The picture's last pixel is also far off the screen, so this shows that the commit kept
        // the whole picture.
        QCOMPARE(shown(*form, big.width() - 1, big.height() - 1), at(QPoint(big.width() - 1, big.height() - 1)));
    }

    void restoringThePicturesGivesBackRectangles() {
        auto form = folder_.start();
        QVERIFY(form);
        // As in Win32, a region given to SetWindowRgn belongs to the window afterwards, so it is
        // not deleted here.
        SetWindowRgn(form->Picture1->hWnd(), CreateEllipticRgn(0, 0, 20, 20), 1);
        SetWindowRgn(form->PicWork->hWnd(), CreateEllipticRgn(0, 0, 5, 5), 1);
        form->PicWork->show();
        QVERIFY(!form->Picture1->mask().isEmpty());
        form->Restore_Pictures_Rgn();
        // The exclusive or of two regions is empty just when they are equal.
        QVERIFY((form->Picture1->mask() ^ QRegion(0, 0, 41, 29)).isEmpty());
        QVERIFY(form->PicWork->isHidden());
        QVERIFY(form->PicImage->isHidden());
        QVERIFY(form->Picture1->picture().isNull());
        // GetWindowRgn copies into a region that must already exist. This one stays the caller's,
        // hence the DeleteObject below. SIMPLEREGION means a single rectangle.
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        QCOMPARE(GetWindowRgn(form->PicWork->hWnd(), shape), SIMPLEREGION);
        DeleteObject(shape);
    }
};

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
