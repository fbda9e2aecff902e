// The magnifier's glass, switched by Check1.
#include <QCheckBox>

#include "form1.h"

namespace kr32demo {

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
