// A private memory surface for the length of one call.
#pragma once

#include <cstdint>

#include "kr32_platform.h"
#include "seam.h"

namespace kr32 {

// A memory surface compatible with `like`, holding a width x height bitmap;
// both are released when it goes out of scope. ok() is false when either
// could not be made, and every operation on it then does nothing.
class ScratchSurface {
public:
    ScratchSurface(HDC like, int32_t width, int32_t height)
        : dc_(CreateCompatibleDC(like)), bitmap_(dc_ ? create_scratch_bitmap(like, width, height) : 0) {
        if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
    }
    ~ScratchSurface() {
        if (previous_) SelectObject(dc_, previous_);
        if (dc_) DeleteDC(dc_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    ScratchSurface(const ScratchSurface&) = delete;
    ScratchSurface& operator=(const ScratchSurface&) = delete;

    bool ok() const { return previous_ != 0; }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_ = 0;
};

}  // namespace kr32
