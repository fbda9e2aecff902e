#include "picture_alpha.h"

#include <cstring>

#include "option_specs.h"

namespace kr32app {

AlphaWay alpha_way(const Effect& e) {
    if (e.signature.call == Call::TrsptRgn) return AlphaWay::Cut;
    return moves_pixels(e) ? AlphaWay::Moved : AlphaWay::Kept;
}

bool has_transparency(const uint8_t* first, int w, int h, std::ptrdiff_t row, std::ptrdiff_t step) {
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = first + y * row;
        // The AND of a row's alphas, which the compiler vectorises: an
        // opaque picture has every byte looked at.
        uint8_t all = 255;
        for (int x = 0; x < w; ++x) all &= a[x * step];
        if (all != 255) return true;
    }
    return false;
}

}  // namespace kr32app
