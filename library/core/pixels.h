// Reaching a surface's pixels: through one platform call per pixel (the
// reference), or through the platform's direct pixel view (the fast paths).
#pragma once

#include <cstdint>
#include <cstring>

#include "frame.h"
#include "kr32_platform.h"

namespace kr32 {

// One platform call per pixel: the literal behaviour every fast path must
// reproduce, kept as the oracle.
struct CallPixels {
    HDC dc;
    uint32_t get(int32_t x, int32_t y) const { return GetPixel(dc, x, y); }
    void set(int32_t x, int32_t y, uint32_t c) const { SetPixelV(dc, x, y, c); }
};

// The pixels a drawing on the surface can change (empty for a bad handle).
inline Rect writable_rect(HDC dc) {
    RECT box{};
    if (GetClipBox(dc, &box) == RGN_ERROR) return {};
    return {box.left, box.top, box.right, box.bottom};
}

// The walk rectangle without the columns right of, and the rows below, what
// the destination can change. In a column-by-column walk whose every step
// writes only at its own position, those steps write nothing and come after
// every step that can (later in their column, or in a later column): the
// walk leaves the same pixels without them. The rectangle's start stays, as
// effects count their first column and row from it.
inline Rect up_to_writable_end(HDC dest, Rect r) {
    const Rect box = writable_rect(dest);
    r.right = std::max(r.left, std::min(r.right, box.right));
    r.bottom = std::max(r.top, std::min(r.bottom, box.bottom));
    return r;
}

// The background or key colour some effects take: the pixel at absolute
// position (1, 1) of a surface, not (0, 0) and not relative to the
// rectangle, read once before the walk.
inline uint32_t reference_pixel(HDC dc) { return GetPixel(dc, 1, 1); }

// A surface's pixel view, held for the length of a call. usable() is false
// when the surface has no view (the screen, a bad handle) or a clip that is
// not a rectangle; the effect then takes the per-call path.
class SurfaceView {
public:
    explicit SurfaceView(HDC dc) : dc_(dc), locked_(LockSurfacePixels(dc, &view_) != 0) {}
    ~SurfaceView() {
        if (locked_) UnlockSurfacePixels(dc_, changed_);
    }
    SurfaceView(const SurfaceView&) = delete;
    SurfaceView& operator=(const SurfaceView&) = delete;

    bool usable() const { return locked_ && view_.clip_is_rect; }
    Rect clip() const { return {view_.clip_left, view_.clip_top, view_.clip_right, view_.clip_bottom}; }
    uint32_t* row(int32_t y) const { return view_.base + static_cast<intptr_t>(y) * view_.stride; }
    intptr_t stride() const { return view_.stride; }
    // Copies pixels [x, x + n) of row y, the invalid colour outside the clip.
    void fetch_row(int32_t y, int32_t x, int32_t n, uint32_t* out) const;
    // Pixels [x, x + n) of row y where they all lie inside the clip, else null.
    const uint32_t* span(int32_t y, int32_t x, int32_t n) const {
        return y >= view_.clip_top && y < view_.clip_bottom && x >= view_.clip_left && x + n <= view_.clip_right
                   ? row(y) + x
                   : nullptr;
    }
    bool inside(int32_t x, int32_t y) const {
        return x >= view_.clip_left && x < view_.clip_right && y >= view_.clip_top && y < view_.clip_bottom;
    }
    uint32_t get(int32_t x, int32_t y) const { return inside(x, y) ? row(y)[x] : 0xFFFFFFFFu; }
    void set(int32_t x, int32_t y, uint32_t c) const {
        if (inside(x, y)) row(y)[x] = c & 0x00FFFFFFu;
    }
    // Hosts are told of the change when the view is released.
    void mark_changed() { changed_ = true; }

private:
    HDC dc_;
    SurfacePixels view_{};
    bool locked_;
    bool changed_ = false;
};

// The platform's rules (invalid colour outside, writes outside dropped,
// top byte dropped) over a pixel view, without a call per pixel: literal
// walks whose order must stay as stated run on it at memory speed.
struct ViewPixels {
    const SurfaceView& view;
    uint32_t get(int32_t x, int32_t y) const { return view.get(x, y); }
    void set(int32_t x, int32_t y, uint32_t c) const { view.set(x, y, c); }
};

// Tests and benchmarks switch the calling thread to the per-call path to
// compare it with the fast paths.
bool reference_path_forced();
void force_reference_path(bool on);

// Whether an effect may take its fast path over these views: the thread is
// not held to the per-call path and every view is usable.
template <class... Views>
bool fast_path(const Views&... views) {
    return !reference_path_forced() && (views.usable() && ...);
}

}  // namespace kr32
