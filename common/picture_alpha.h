// What a picture's transparency does in a run, the same in every door
// (kr32, the Python package, the browser page):
//
// - A picture has transparency when it has an alpha channel and some pixel's
//   alpha is below 255. One whose every alpha is 255 is opaque: it runs as
//   a picture without alpha, and its result's alpha is 255 everywhere.
// - The effects work on the colours. The alpha goes with the pixels: where
//   an effect keeps each pixel in its place, each keeps its own alpha;
//   where it moves pixels (flips, turns, scales, waves, scatters,
//   animations), the same run, drawing the same random numbers, moves the
//   alpha, drawn as a grey picture. The emptied box the effect draws on
//   (the button face left where nothing is drawn) is opaque there.
// - KR2TrsptRgn cuts the picture to its region: what the region leaves out
//   is transparent black, and elsewhere each pixel keeps its own alpha.
//
// No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue.h"
#include "kr32_platform.h"

namespace kr32app {

enum class AlphaWay {
    Kept,   // each pixel keeps its own
    Moved,  // moved by the same run on the alpha as a grey picture
    Cut,    // KR2TrsptRgn: transparent where its region leaves the picture out
};
AlphaWay alpha_way(const Effect& effect);

// Whether any of the w x h alpha bytes, `step` bytes apart in a row and
// `row` bytes from one row to the next, is below 255.
bool has_transparency(const uint8_t* first_alpha, int w, int h, std::ptrdiff_t row, std::ptrdiff_t step);

// The alpha's grey picture: a grey pixel per alpha value, and back.
inline COLORREF grey_of_alpha(uint8_t alpha) { return alpha * 0x010101u; }
inline uint8_t alpha_of_grey(COLORREF grey) { return uint8_t(grey); }

// What the emptied box holds in the alpha's run: opaque.
inline constexpr COLORREF kOpaqueBox = 0x00FFFFFF;

}  // namespace kr32app
