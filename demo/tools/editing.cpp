// The Edit and Picture menus and the edit popup: cut, copy and paste of the
// selection through the floating picture, cropping to the selection, and
// fixing what is shown into the picture.
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <cmath>

#include "drawing.h"
#include "form1.h"

namespace kr32demo {

void Form1::mnuEdit_Click(int Index) {
    switch (Index) {
        case 0:
            Command2_Click();
            break;
        case 2:
            Copy_Selection(true);
            break;
        case 3:
            Copy_Selection(false);
            break;
        case 4:
            Paste_Selection();
            break;
        case 6:
            Command7_Click();
            break;  // "&Print": the chosen effect's documentation box
        case 8:
            Edit_Selection();
            break;
        default:
            break;
    }
}

void Form1::PopE_Click(int Index) {
    if (Index == 6)
        mnuSel_Click(4);  // "&Select all": the whole picture
    else
        mnuEdit_Click(Index);
}

void Form1::mnuP_Click(int Index) {
    if (Index == 0) Update_Picture();
    if (Index == 2) Command2_Click();
}

void Form1::Copy_Selection(bool cut) {
    if (SelMode == 1) Polygon_Pos();
    Catch_Selection();
    PicWork->set_region(selection_region());
    // The clipboard takes the whole box, not cut to a circle or polygon.
    const QImage box = PicWork->shown_image();
    if (!box.isNull()) QGuiApplication::clipboard()->setImage(box);
    if (cut) {
        const COLORREF back = Picture1->back_colour();
        if (SelMode == 0) {
            fill_disc(Picture1->hDC(), QPoint(static_cast<int>(std::lround(SelX)), static_cast<int>(std::lround(SelY))),
                      CircleRadius, back);
        } else if (SelMode == 1) {
            // The polygon is covered by the empty scratch picture, shaped so.
            PicImage->empty_picture();
            PicImage->set_region(selection_region());
            PicImage->move(Picture1->pos() + QPoint(static_cast<int>(SelX), static_cast<int>(SelY)));
            PicImage->resize_box(SelWidth, SelHeight);
            PicImage->show();
            PicImage->raise();
        } else {
            const int x = static_cast<int>(std::lround(SelX)), y = static_cast<int>(std::lround(SelY));
            fill_box(Picture1->hDC(), x, y, x + SelWidth, y + SelHeight, back);
        }
        Catch_Picture1();
    }
    SelDrawn = true;
}

void Form1::Paste_Selection() {
    PicWork->move(Picture1->pos());
    PicWork->resize_box(SelWidth, SelHeight);
    PicWork->show();
    PicWork->raise();
}

void Form1::Edit_Selection() {
    Copy_Selection(false);
    Picture1->empty_picture();
    Picture1->resize_box(SelWidth, SelHeight);
    Paste_Selection();
    Update_Picture();
}

void Form1::Update_Picture() {
    Catch_Picture1();
    PicWork->set_region(CreateRectRgn(0, 0, PicWork->width(), PicWork->height()));
    PicWork->empty_picture();
    PicWork->hide();
}

}  // namespace kr32demo
