// Selection modes and the picture boxes' shapes.
#include <QAction>
#include <QListWidget>

#include "form1.h"

namespace kr32demo {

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

void Form1::Restore_Pictures_Rgn() {
    for (PictureBox* box : {Picture1, PicWork, PicImage}) {
        const HRGN region = CreateRectRgn(0, 0, box->width(), box->height());
        // The window owns a region it takes; one it refuses is still ours.
        if (!SetWindowRgn(box->hWnd(), region, 1)) DeleteObject(region);
        box->empty_picture();
    }
    PicWork->hide();
    PicImage->hide();
}

}  // namespace kr32demo
