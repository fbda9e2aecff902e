// Selection areas: the four modes, the mouse on the picture, the rubber
// bands and the polygon's vertices.
#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <cmath>

#include "catalogue.h"
#include "drawing.h"
#include "form1.h"

namespace kr32demo {

// Starts a selection afresh in the mode Index, which becomes SelMode; 3 and numbers outside 0 to 4
// change nothing. The position and size are zeroed, so nothing of the former selection carries
// over.
void Form1::mnuSel_Click(int Index) {
    if (Index < 0 || Index > 4 || Index == 3) return;
    Picture1->clear_drawing();
    LabPtX->set_caption(QString());
    LabPtY->set_caption(QString());
    CircleLeft = CircleTop = CircleRadius = 0;
    SelX = SelY = 0;
    SelWidth = SelHeight = 0;
    for (int i = 0; i < 5; ++i) {
        mnuSel[i]->setChecked(i == Index);
        PopSel[i]->setChecked(i == Index);
    }
    SelMode = Index;
    // The caption doubles as the polygon's state: "Draw_Polygon" while vertices are being added,
    // "Polygon" once it is closed. The mouse handlers compare these exact words.
    LabRun->set_caption(Index == 1 ? QStringLiteral("Draw_Polygon") : QString());
    if (Index == 1) {
        ListX->clear();
        ListY->clear();
    }
    if (Index == 4) {
        SelX = SelY = 0;
        SelWidth = Picture1->width();
        SelHeight = Picture1->height();
    }
}

void Form1::Picture1_MouseDown(Qt::MouseButton Button, int X, int Y) {
    if (CurAction == kTrsptRgn) {
        SelectedColor = GetPixel(Picture1->hDC(), X, Y);
        drag_anchor_ = QPoint(X, Y);
        return;
    }
    if (Button == Qt::RightButton) {
        // While a polygon is being drawn, the right button closes it instead of opening a menu.
        if (SelMode == 1 && LabRun->caption() == QLatin1String("Draw_Polygon"))
            Polygon_Point(2, X, Y);
        else
            (SelDrawn ? PopEdit : MenuPopSel)->popup(QCursor::pos());
        return;
    }
    if (Button != Qt::LeftButton) return;
    switch (SelMode) {
        case 0:
        case 2:
            SelDrawn = false;
            Picture1->clear_drawing();
            // In mode 0 this point is the circle's centre, in mode 2 the corner where the drag
            // began.
            SelX = X;
            SelY = Y;
            SelWidth = SelHeight = 0;
            [[fallthrough]];
        case 4:
            LabPtX->set_caption(QString::number(X));
            LabPtY->set_caption(QString::number(Y));
            break;
        case 1:
            // A press after the polygon was closed drops its vertices and begins a new one with
            // this point.
            if (LabRun->caption() == QLatin1String("Polygon")) {
                LabRun->set_caption(QStringLiteral("Draw_Polygon"));
                ListX->clear();
                ListY->clear();
                SelDrawn = false;
                Picture1->clear_drawing();
            }
            Polygon_Point(1, X, Y);
            break;
    }
}

void Form1::Picture1_MouseMove(Qt::MouseButtons Buttons, int X, int Y) {
    const bool left = Buttons & Qt::LeftButton;
    if (CurAction == kTrsptRgn && left) {
        // The shaped picture follows the pointer across the window.
        Picture1->move(Picture1->pos() + QPoint(X, Y) - drag_anchor_);
        return;
    }
    if (CurAction == kMagnify) {
        Magnify_Step(X, Y);
        return;
    }
    // Must come before the clearing below, which would wipe out the edges drawn so far.
    if (left && SelMode == 1) return;
    if (left) {
        Picture1->clear_drawing();
        if (SelMode == 0) {
            // With the centre at (100, 100) and the pointer at (130, 140), the radius is 50, the
            // box's corner (50, 50) and its sides 100.
            CircleRadius = static_cast<int>(std::lround(std::hypot(SelX - X, SelY - Y)));
            invert_dotted_circle(Picture1->hDC(), QPoint(static_cast<int>(SelX), static_cast<int>(SelY)), CircleRadius);
            CircleLeft = static_cast<int>(SelX) - CircleRadius;
            CircleTop = static_cast<int>(SelY) - CircleRadius;
            SelWidth = SelHeight = 2 * CircleRadius;
        } else if (SelMode == 2) {
            // Both sizes are negative while dragging left or up; Picture1_MouseUp puts that right.
            SelWidth = X - static_cast<int>(SelX);
            SelHeight = Y - static_cast<int>(SelY);
            draw_focus_rect(Picture1->hDC(), static_cast<int>(SelX), static_cast<int>(SelY),
                            static_cast<int>(SelX) + SelWidth, static_cast<int>(SelY) + SelHeight);
        }
        SelDrawn = true;
    }
    LabX->set_caption(QString::number(X));
    LabY->set_caption(QString::number(Y));
}

// On a picture 200 wide, a drag from x = 150 to 260 ends as x = 150 with width 50. Circles are not
// cut this way, as other modes return at once.
void Form1::Picture1_MouseUp(Qt::MouseButton Button, int, int) {
    if (Button != Qt::LeftButton || SelMode != 2 || CurAction == kTrsptRgn) return;
    // A rectangle dragged up or left, or past the picture's edges, becomes
    // the part of the picture it covers, with its corner at the top left.
    const QRect dragged = QRect(QPoint(static_cast<int>(SelX), static_cast<int>(SelY)), QSize(SelWidth, SelHeight))
                              .normalized()
                              .intersected(QRect(QPoint(0, 0), Picture1->size()));
    SelX = dragged.x();
    SelY = dragged.y();
    SelWidth = dragged.width();
    SelHeight = dragged.height();
}

void Form1::Polygon_Point(int Button, int X, int Y) {
    const int count = ListX->count();
    if (Button == 1) {
        // PolyPts is filled by the same index in Polygon_Pos, so this limit also keeps that loop
        // within bounds. A full polygon can still be closed.
        if (count >= kMaxPolygonPoints) return;
        if (count > 0) invert_dotted_line(Picture1->hDC(), polygon_vertex(count - 1), QPoint(X, Y));
        ListX->addItem(QString::number(X));
        ListY->addItem(QString::number(Y));
    } else if (Button == 2 && count > 0) {
        invert_dotted_line(Picture1->hDC(), polygon_vertex(0), polygon_vertex(count - 1));
        LabRun->set_caption(QStringLiteral("Polygon"));
        SelDrawn = true;
    }
}

// The vertices live as text in two parallel lists, so i must be a valid row in both.
QPoint Form1::polygon_vertex(int i) const {
    return QPoint(ListX->item(i)->text().toInt(), ListY->item(i)->text().toInt());
}

// Finds the box around the vertices and stores them relative to its corner, the form in which
// selection_region uses them; Copy_Selection therefore calls this first. Vertices (30, 20), (70,
// 20) and (50, 60) give the corner (30, 20), the size 40x40 and the points (0, 0), (40, 0) and
// (20, 40).
void Form1::Polygon_Pos() {
    const int n = ListX->count();
    if (n == 0) return;
    QPoint low = polygon_vertex(0), high = low;
    for (int i = 1; i < n; ++i) {
        const QPoint v = polygon_vertex(i);
        low = QPoint(std::min(low.x(), v.x()), std::min(low.y(), v.y()));
        high = QPoint(std::max(high.x(), v.x()), std::max(high.y(), v.y()));
    }
    SelX = low.x();
    SelY = low.y();
    SelWidth = high.x() - low.x();
    SelHeight = high.y() - low.y();
    for (int i = 0; i < n; ++i) {
        const QPoint v = polygon_vertex(i) - low;
        PolyPts[static_cast<size_t>(i)] = POINT{v.x(), v.y()};
    }
}

}  // namespace kr32demo
