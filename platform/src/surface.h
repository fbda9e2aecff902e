// What a surface handle draws on: a pixel buffer (a memory bitmap or a
// window's client area, maybe clipped to the window's region) or the screen,
// which shows the windows above its own desktop pixels.
#pragma once

#include "state.h"

namespace kr32::platform {

struct Target {
    enum class Type { Buffer, Screen } type = Type::Buffer;
    PixelBuffer* buffer = nullptr;
    const Region* clip = nullptr;  // null: the whole buffer
    HWND window = 0;               // told of changes
    bool read_only = false;        // the stock bitmap

    int32_t width() const;
    int32_t height() const;
    bool visible(int32_t x, int32_t y) const {
        return buffer->inside(x, y) && (!clip || clip->contains(x, y));
    }
};

// False for a bad handle.
bool resolve(HDC dc, Target& target);

// CLR_INVALID outside the surface or its clip.
uint32_t read_pixel(const Target& target, int32_t x, int32_t y);
// False when the position is outside and nothing was written. Does not
// notify: callers tell the host once per operation.
bool write_pixel(const Target& target, int32_t x, int32_t y, uint32_t color);
// Tells the host that a window surface (or, for the screen, some window) changed.
void notify_changed(const Target& target);

}  // namespace kr32::platform
