// The seam over our own platform layer, whose compatible bitmaps already
// are black 32-bit pixels with a view.
#include "seam.h"

namespace kr32 {

HBITMAP create_scratch_bitmap(HDC like, int32_t width, int32_t height) {
    return CreateCompatibleBitmap(like, width, height);
}

bool stretches_onto_itself() { return true; }

}  // namespace kr32
