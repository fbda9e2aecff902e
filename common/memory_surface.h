// A memory surface with its bitmap, released with the object. No Qt here:
// the Python package uses it.
#pragma once

#include <cstdint>

#include "kr32_platform.h"

namespace kr32app {

class MemorySurface {
public:
    // Black pixels of its own.
    MemorySurface(int width, int height);
    // Over the caller's memory (CreateBitmapOverMemory), which must outlive it.
    MemorySurface(int width, int height, int stride, uint32_t* pixels);
    ~MemorySurface();
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;
    bool ok() const { return bitmap_ != 0 && previous_ != 0; }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_ = 0;
};

}  // namespace kr32app
