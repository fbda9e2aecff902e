/*
 * Keeps a device context and the bitmap selected into it together for the object's life.
 */
#include "memory_surface.h"

namespace kr32app {

MemorySurface::MemorySurface(int width, int height)
    : dc_(CreateCompatibleDC(0)), bitmap_(CreateCompatibleBitmap(dc_, width, height)) {
    if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

MemorySurface::MemorySurface(int width, int height, int stride, uint32_t* pixels)
    : dc_(CreateCompatibleDC(0)), bitmap_(CreateBitmapOverMemory(width, height, stride, pixels)) {
    if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

MemorySurface::~MemorySurface() {
    // GDI does not delete a bitmap that is still selected, so the previous one goes back first.
    if (previous_) SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

}  // namespace kr32app
