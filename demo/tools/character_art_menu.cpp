// The "&KR2Ascii" menu: the whole picture redrawn as characters.
#include <QPushButton>

#include "busy_pointer.h"
#include "character_art.h"
#include "form1.h"
#include "messages.h"
#include "surface_image.h"

namespace kr32demo {

void Form1::mnuBW_Click(int Index) { character_art_chosen(Index == 0 ? kBlackAndWhiteCharacters : kBlackAndWhiteWoof); }

void Form1::mnuCol_Click(int Index) { character_art_chosen(Index == 0 ? kColouredCharacters : kColouredWoof); }

// The warning is only a notice: once it is closed, the whole picture is redrawn whatever SelMode
// holds.
void Form1::character_art_chosen(int kCol) {
    if (SelMode != 4)
        show_message(this, QStringLiteral("This function works with the whole selection."),
                     QStringLiteral("No selection required"), QMessageBox::Warning);
    if (kCol == kBlackAndWhiteCharacters || kCol == kBlackAndWhiteWoof)
        Pic_Ascii_BW(kCol);
    else
        Pic_Ascii_Colors(kCol);
    Command1->hide();
    Command2->show();
}

void Form1::Pic_Ascii_BW(int kCol) { render_as_characters(kCol); }

void Form1::Pic_Ascii_Colors(int kCol) { render_as_characters(kCol); }

// Both menus end here, told apart by kCol alone. The samples must be taken from the screen before
// Picture1 is emptied and resized, because the characters are made from what it shows.
void Form1::render_as_characters(int kCol) {
    BusyPointer busy;
    const int W = Picture1->width(), H = Picture1->height();
    SelWidth = W;
    SelHeight = H;
    SelX = SelY = 0;
    // Only whole cells count: a 100 x 50 picture gives 16 columns and 6 rows, and Picture1 ends up
    // 96 x 48.
    const int columns = W / kCellWidth, rows = H / kCellHeight;
    // One sample a cell: the picture as shown, shrunk by the platform.
    PicWork->resize_box(columns, rows);
    for (PictureBox* box : {Picture1, PicWork, PicImage, PicGlass}) box->sync_placement();
    POINT origin{0, 0};
    ClientToScreen(Picture1->hWnd(), &origin);
    HDC screen = GetDC(0);
    // The full W x H is squeezed into the samples, so the strip left over by the cell division is
    // shrunk in, not cut off.
    StretchBlt(PicWork->hDC(), 0, 0, columns, rows, screen, origin.x, origin.y, W, H, SRCCOPY);
    ReleaseDC(0, screen);
    const QImage samples = read_surface(PicWork->hDC(), 0, 0, columns, rows);

    Picture1->clear_drawing();
    Picture1->empty_picture();
    Picture1->set_back_colour(RGB(255, 255, 255));
    Picture1->resize_box(columns * kCellWidth, rows * kCellHeight);
    // A picture under 6 pixels wide or 8 high has no cells and stays blank.
    if (columns > 0 && rows > 0) draw_on_surface(Picture1->hDC(), 0, 0, render_characters(samples, kCol));
}

}  // namespace kr32demo
