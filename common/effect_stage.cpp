/*
 * Prepares a library call: the sizes of its result, the surfaces it draws on and reads from, and
 * its arguments. result_size and drawn_whole work out sizes of the kind set_stage takes; set_stage
 * then fills the stage's D, C and S, and export_args copies them into the arguments, so it is of
 * use only after set_stage has returned true.
 */
#include "effect_stage.h"

#include <algorithm>
#include <cmath>

namespace kr32app {

// Rounds to the nearest pixel and never goes below 1, so a surface can be made: a width of 101 at
// wNum 0.5 gives 51.
std::pair<int, int> result_size(const Effect& e, const OptionValue& value, int w, int h) {
    auto whole = [](double x) { return static_cast<int>(std::lround(x)); };
    switch (e.signature.call) {
        case Call::Stretch: return {std::max(1, whole(value("wNum") * w)), std::max(1, whole(h * value("hNum")))};
        case Call::Zoom: return {std::max(1, whole(value("wNum") * w)), std::max(1, whole(h * value("wNum")))};
        case Call::RotFrame: {
            // The diagonal holds the picture at any angle. The products are taken in double, as w
            // * w could overflow an int.
            const int m = std::max(1, whole(std::sqrt(double(w) * w + double(h) * h)));
            return {m, m};
        }
        default: return {w, h};
    }
}

bool draws_on_fresh_surface(const Effect& e) {
    const Call c = e.signature.call;
    return c == Call::Animation || c == Call::RotFrame || c == Call::Stretch || c == Call::Zoom;
}

DrawnPart drawn_whole(const Effect& e, const OptionValue& value, int w, int h) {
    // The scales stretch the picture onto [0, trunc(size * factor)) along
    // each axis, a size below 1 drawing nothing (the library's rule), and
    // the platform's scaled copy writes every pixel there.
    auto part = [](int size, double factor) {
        const double v = std::trunc(size * factor);
        // The range is tested before the cast, because converting a double too large for an int is
        // undefined.
        return v >= 1 && v <= INT32_MAX ? static_cast<int>(v) : 0;
    };
    DrawnPart d;
    if (e.signature.call == Call::Stretch) d = {part(w, value("wNum")), part(h, value("hNum"))};
    else if (e.signature.call == Call::Zoom) d = {part(w, value("wNum")), part(h, value("wNum"))};
    // If either axis comes to 0 nothing is drawn, so the other must not count as covered.
    return d.width > 0 && d.height > 0 ? d : DrawnPart{};
}

bool set_stage(Stage& s, const Effect& e, int w, int h, int rw, int rh, DrawnPart drawn) {
    if (!s.picture || !s.picture->ok()) return false;
    if (draws_on_fresh_surface(e)) {
        // A surface already in the stage is used again, so it must be at least rw x rh.
        if (!s.dest) s.dest = std::make_unique<MemorySurface>(rw, rh);
        SurfacePixels view;
        if (!s.dest->ok() || !LockSurfacePixels(s.dest->dc(), &view)) return false;
        const COLORREF face = s.empty_box ? *s.empty_box : GetSysColor(COLOR_BTNFACE);
        // The face, and in the scales' box the picture where it still shows,
        // everywhere but where the effect draws over.
        const bool box = e.signature.call == Call::Stretch || e.signature.call == Call::Zoom;
        // Clamped to the surface, so that the fill below never starts past the end of a row.
        const int dw = std::min(drawn.width, rw), dh = std::min(drawn.height, rh);
        for (int y = 0; y < rh; ++y) {
            uint32_t* row = view.base + std::ptrdiff_t(y) * view.stride;
            const int from = y < dh ? dw : 0;  // the columns left of it are drawn over
            std::fill(row + from, row + rw, face);
        }
        UnlockSurfacePixels(s.dest->dc(), 1);
        if (box) {
            // Mostly this mends the gap between rounding and truncation: at a width of 101 and
            // wNum 0.5 the box is 51 wide but 50 are drawn, so column 50 is copied from the
            // picture.
            const int bw = std::min(w, rw), bh = std::min(h, rh);
            // Right of the drawn part, then below it.
            if (bw > dw) BitBlt(s.dest->dc(), dw, 0, bw - dw, std::min(bh, dh), s.picture->dc(), dw, 0, SRCCOPY);
            if (bh > dh) BitBlt(s.dest->dc(), 0, dh, bw, bh - dh, s.picture->dc(), 0, dh, SRCCOPY);
        }
        s.D = s.dest->dc();
        s.C = s.picture->dc();
    } else {
        s.D = s.picture->dc();
        if (e.whole_picture_always) {
            s.copy = std::make_unique<MemorySurface>(w, h);
            if (!s.copy->ok()) return false;
            BitBlt(s.copy->dc(), 0, 0, w, h, s.D, 0, 0, SRCCOPY);
        }
        s.C = s.copy ? s.copy->dc() : s.D;
    }
    // Without whole_picture_always, S is the destination itself, even on a fresh surface.
    s.S = e.whole_picture_always ? s.C : s.D;
    return true;
}

// Fills each field whatever the call, so value must answer for options the effect does not have.
// Without a rect the area is the whole picture.
ExportArgs export_args(const Effect& e, const Stage& s, const OptionValue& value, int w, int h, int rw,
                       std::optional<Rectangle> rect, HDC second, int bw, int bh) {
    ExportArgs a;
    a.dest = s.D;
    // The animations and the turned frame read the picture's copy.
    a.source = e.signature.call == Call::Animation || e.signature.call == Call::RotFrame ? s.C : s.S;
    a.second = second;
    a.second_width = bw, a.second_height = bh;
    if (rect) a.left = rect->x, a.top = rect->y, a.width = rect->w, a.height = rect->h;
    else a.width = w, a.height = h;
    a.max_width = rw;
    a.pt_x = int(value("PtX"));
    // The spelling follows the parameter lists, where KR2Magnify alone has PtY.
    a.pt_y = int(value(e.signature.call == Call::Magnify ? "PtY" : "Pty"));
    a.num = int(value("Num")), a.speed = int(value("Speed")), a.angle = int(value("Angle"));
    a.fill_mode = int(value("FillMode")), a.sel_lux = int(value("SelLux"));
    a.mode = int(value("Mode")), a.ray = int(value("Ray")), a.zoom = int(value("Zoom"));
    a.color = COLORREF(value("Color"));
    // The fills' mode 2 fills with the demo's transparent colour.
    if (e.signature.call == Call::Fill && a.num == 2) a.color = GetSysColor(COLOR_BTNFACE);
    a.color1 = COLORREF(value("Color1")), a.color2 = COLORREF(value("Color2"));
    a.w_num = value("wNum"), a.h_num = value("hNum");
    return a;
}

}  // namespace kr32app
