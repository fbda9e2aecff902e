// The magnifier's glass, switched by Check1.
#include <QCheckBox>

#include "form1.h"
#include "korel32.h"

namespace kr32demo {

// Sets the MagnifyMode that Magnify_Step tests at each pointer move; the glass is cleared before
// hiding so that it does not reappear with an old enlargement.
void Form1::Check1_Click() {
    if (Check1->isChecked()) {
        PicGlass->show();
        MagnifyMode = 1;
    } else {
        PicGlass->clear_drawing();
        PicGlass->hide();
        MagnifyMode = 0;
    }
    Picture1->clear_drawing();
}

}  // namespace kr32demo

namespace kr32demo {

// Reached from Picture1_MouseMove. Both captions are read anew each time, so a change takes effect
// at the next move; a caption that is no number counts as 0.
void Form1::Magnify_Step(int X, int Y) {
    MagnifyRay = Label1->caption().toInt();
    MagnifyZoom = Label2->caption().toInt();
    auto magnify = library_.function<decltype(KR2Magnify)>("KR2Magnify");
    if (MagnifyMode == 0) {
        Picture1->clear_drawing();  // takes the last enlargement away
        if (magnify) magnify(Picture1->hDC(), X, Y, Picture1->hDC(), 0, MagnifyRay, MagnifyZoom);
    } else if (magnify) {
        magnify(PicGlass->hDC(), X, Y, Picture1->hDC(), 1, MagnifyRay, MagnifyZoom);
    }
}

}  // namespace kr32demo
