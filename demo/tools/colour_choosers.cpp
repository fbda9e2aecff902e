// The colour choosers: "&Palette" sets SelectedColor, "Col&1" and "Col&2"
// the two gradient colours, each through the one colour dialog Dialog1.
#include "colour_value.h"
#include "form1.h"

namespace kr32demo {

void Form1::Command3_Click() {
    if (auto c = Dialog1.choose_colour(this)) {
        SelectedColor = to_colorref(*c);
        LabColor->set_caption(QString::number(SelectedColor));
    }
}

void Form1::LabColor_Change() { set_back_colour(LabColor, SelectedColor); }

void Form1::Command5_Click() {
    if (auto c = Dialog1.choose_colour(this)) {
        set_back_colour(labCol1, to_colorref(*c));
        Color1 = to_colorref(*c);
    }
}

void Form1::Command6_Click() {
    if (auto c = Dialog1.choose_colour(this)) {
        set_back_colour(labCol2, to_colorref(*c));
        Color2 = to_colorref(*c);
    }
}

}  // namespace kr32demo
