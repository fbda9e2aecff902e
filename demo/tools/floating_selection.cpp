// The floating selection PicWork, and the operations that move pixels
// between the picture boxes: what Picture1's area shows is read from the
// platform's screen, so floating pictures over it are part of it.
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <cmath>
#include <vector>

#include "busy_pointer.h"
#include "form1.h"
#include "messages.h"

namespace kr32demo {

namespace {

// Copies `box`'s pixels over [part] (in its own coordinates) to dest at
// `to`, through the window's region: what the box shows there.
void copy_through_region(HDC dest, QPoint to, PictureBox& box, const QRect& part) {
    QList<QRect> shown{QRect(QPoint(0, 0), box.size())};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(box.hWnd(), region) != RGN_ERROR) {
        const int32_t count = GetRegionRects(region, nullptr, 0);
        std::vector<RECT> rects(static_cast<size_t>(std::max(count, 0)));
        GetRegionRects(region, rects.data(), count);
        shown.clear();
        for (const RECT& r : rects) shown << QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    }
    DeleteObject(region);
    for (const QRect& r : shown) {
        const QRect piece = r.intersected(part);
        if (!piece.isEmpty())
            BitBlt(dest, to.x() + piece.x() - part.x(), to.y() + piece.y() - part.y(), piece.width(), piece.height(),
                   box.hDC(), piece.x(), piece.y(), SRCCOPY);
    }
}

QPoint screen_origin(HWND window) {
    POINT p{0, 0};
    ClientToScreen(window, &p);
    return {p.x, p.y};
}

}  // namespace

// What Picture1's area shows: the screen over it, where the screen reaches;
// beyond the screen's edges (a picture larger than the screen), Picture1's
// own pixels with every box that floats over it drawn through its region,
// so that nothing of the picture is lost.
bool Form1::copy_shown(HDC dest, int dest_x, int dest_y, int width, int height, int x, int y) {
    const QRect wanted(x, y, width, height);
    const QRect part = wanted.intersected(QRect(QPoint(0, 0), Picture1->size()));
    if (part.isEmpty()) return true;
    for (PictureBox* box : {Picture1, Picture2, Picture3, PicImage, PicWork, PicGlass}) box->sync_placement();
    POINT origin{0, 0};
    if (!ClientToScreen(Picture1->hWnd(), &origin)) return false;
    HDC screen = GetDC(0);
    const BOOL done = BitBlt(dest, dest_x + part.x() - x, dest_y + part.y() - y, part.width(), part.height(), screen,
                             origin.x + part.x(), origin.y + part.y(), SRCCOPY);
    ReleaseDC(0, screen);
    if (!done) return false;

    // The part off the screen, in Picture1's coordinates: the rows above and
    // below the screen, and the columns left and right of it between them.
    const QRect on_screen = QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))
                                .translated(-origin.x, -origin.y)
                                .intersected(part);
    QList<QRect> off_screen;
    if (on_screen.isEmpty()) {
        off_screen << part;
    } else {
        off_screen << QRect(part.left(), part.top(), part.width(), on_screen.top() - part.top())
                   << QRect(part.left(), on_screen.bottom() + 1, part.width(), part.bottom() - on_screen.bottom())
                   << QRect(part.left(), on_screen.top(), on_screen.left() - part.left(), on_screen.height())
                   << QRect(on_screen.right() + 1, on_screen.top(), part.right() - on_screen.right(), on_screen.height());
    }
    // Boxes in the order they lie, bottom to top; the destination's own box
    // is not part of what is shown.
    const QPoint picture_origin(origin.x, origin.y);
    for (const QRect& piece : off_screen) {
        if (piece.isEmpty()) continue;
        for (PictureBox* box : {Picture1, Picture2, Picture3, PicImage, PicWork, PicGlass}) {
            if ((box != Picture1 && !box->isVisible()) || box->hDC() == dest) continue;
            const QPoint offset = screen_origin(box->hWnd()) - picture_origin;  // the box in Picture1's coordinates
            const QRect over = piece.intersected(QRect(offset, box->size()));
            if (over.isEmpty()) continue;
            copy_through_region(dest, QPoint(dest_x + over.x() - x, dest_y + over.y() - y), *box, over.translated(-offset));
        }
    }
    return true;
}

void Form1::Set_SelectRgn() {
    Picture1->clear_drawing();
    PicWork->set_region(selection_region());
    PicWork->show();
    PicWork->raise();
}

HRGN Form1::selection_region() const {
    if (SelMode == 0) return CreateEllipticRgn(0, 0, 2 * CircleRadius, 2 * CircleRadius);
    if (SelMode == 1) {
        const int n = std::min(ListX->count(), kMaxPolygonPoints);
        return n >= 3 ? CreatePolygonRgn(PolyPts.data(), n, WINDING) : CreateRectRgn(0, 0, 0, 0);
    }
    return CreateRectRgn(0, 0, SelWidth, SelHeight);
}

void Form1::Catch_Selection() {
    BusyPointer busy;
    Picture1->clear_drawing();
    int x = static_cast<int>(std::lround(SelX)), y = static_cast<int>(std::lround(SelY));
    if (SelMode == 0) {
        x -= CircleRadius;
        y -= CircleRadius;
        SelWidth = SelHeight = 2 * CircleRadius;
    }
    PicWork->empty_picture();
    PicWork->resize_box(SelWidth, SelHeight);
    if (!copy_shown(PicWork->hDC(), 0, 0, SelWidth, SelHeight, x, y))
        show_message(this, QStringLiteral("7"), kProgramTitle, QMessageBox::Critical);
}

void Form1::Catch_Picture1() {
    BusyPointer busy;
    SelDrawn = false;
    PicImage->empty_picture();
    PicImage->resize_box(Picture1->width(), Picture1->height());
    // Straight from the screen into the picture, through no file.
    const QImage shown = copy_shown(PicImage->hDC(), 0, 0, Picture1->width(), Picture1->height(), 0, 0)
                             ? PicImage->shown_image()
                             : QImage();
    if (shown.isNull() && Picture1->width() > 0 && Picture1->height() > 0) {
        show_message(this, QStringLiteral("7"), kProgramTitle, QMessageBox::Critical);
        return;
    }
    Picture1->set_picture(shown);
    PicImage->empty_picture();
}

void Form1::Restore_Pictures_Rgn() {
    for (PictureBox* box : {Picture1, PicWork, PicImage}) {
        box->set_region(CreateRectRgn(0, 0, box->width(), box->height()));
        box->empty_picture();
    }
    PicWork->hide();
    PicImage->hide();
}

void Form1::PicWork_MouseDown(Qt::MouseButton Button, int X, int Y) {
    if (Button == Qt::RightButton && SelDrawn) MenuErase->popup(QCursor::pos());
    if (Button == Qt::LeftButton) drag_anchor_ = QPoint(X, Y);
}

// The floating picture follows the pointer while the left button is held.
void Form1::PicWork_MouseMove(Qt::MouseButtons Buttons, int X, int Y) {
    if (Buttons & Qt::LeftButton) PicWork->move(PicWork->pos() + QPoint(X, Y) - drag_anchor_);
}

void Form1::PopErase_Click() {
    PicWork->set_region(CreateRectRgn(0, 0, PicWork->width(), PicWork->height()));
    PicWork->empty_picture();
    PicWork->hide();
}

}  // namespace kr32demo
