/*
 * Turns a device context into the pixels behind it, and reads, writes and lends those pixels.
 * resolve fills a Target with a bitmap's buffer, a window's client buffer and clip, or just the
 * screen type; the screen has no single buffer, so locate_on_screen finds the owner of each point.
 * LockSurfacePixels hands out a view, and UnlockSurfacePixels must end it on the same thread,
 * since the records of held views are per thread.
 */
#include "surface.h"

#include "screen.h"
#include "view_check.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kr32::platform {

namespace {

// The buffer that shows screen point (x, y): the topmost window whose client
// area and region hold it, else the desktop. Call with the mutex held.
struct ScreenPoint {
    PixelBuffer* buffer = nullptr;
    int32_t x = 0, y = 0;
    HWND window = 0;
};

ScreenPoint locate_on_screen(int32_t x, int32_t y) {
    State& st = state();
    if (!st.desktop.inside(x, y)) return {};  // a window partly off the screen is not seen there
    // The list runs bottom to top, so the search goes backwards and the first window that holds
    // the point is the one seen.
    for (auto it = st.windows.rbegin(); it != st.windows.rend(); ++it) {
        WindowObject* w = find_window(*it);
        if (!w || !w->visible) continue;
        // Taken in 64 bits, as the difference of two 32-bit coordinates far apart can overflow.
        const int64_t lx = int64_t{x} - w->x, ly = int64_t{y} - w->y;
        if (lx < 0 || ly < 0 || lx >= w->client.width || ly >= w->client.height) continue;
        const auto cx = static_cast<int32_t>(lx), cy = static_cast<int32_t>(ly);
        // The region is in client coordinates. A point outside it falls through to the windows
        // below.
        if (w->region && !w->region->contains(cx, cy)) continue;
        return {&w->client, cx, cy, *it};
    }
    if (st.desktop.inside(x, y)) return {&st.desktop, x, y, 0};
    return {};
}

// The pixel blocks of the views this thread holds, one entry per view: a
// bitmap deleted, or a window destroyed or resized, while a view of it is
// held leaves its block to the view until the view is released.
thread_local std::vector<std::pair<HDC, std::shared_ptr<uint32_t[]>>> held_blocks;

}  // namespace

int32_t Target::width() const { return type == Type::Screen ? state().desktop.width : buffer->width; }
int32_t Target::height() const { return type == Type::Screen ? state().desktop.height : buffer->height; }

// The target holds bare pointers into live objects, so it serves the current call and is not for
// keeping.
bool resolve(HDC dc, Target& target) {
    DcObject* d = find_dc(dc);
    if (!d) return false;
    target = Target{};
    switch (d->type) {
        case DcType::Memory: {
            BitmapObject* b = find_bitmap(d->bitmap);
            if (!b) return false;
            target.buffer = &b->buffer;
            target.read_only = b->stock;
            return true;
        }
        case DcType::Window: {
            WindowObject* w = find_window(d->window);
            if (!w) return false;
            target.buffer = &w->client;
            // Without region_clips_surface, drawing may reach client pixels outside the region;
            // they are stored, yet the screen still shows just what lies inside it.
            target.clip = w->region_clips_surface ? w->region.get() : nullptr;
            target.window = d->window;
            return true;
        }
        case DcType::Screen:
            target.type = Target::Type::Screen;
            return true;
    }
    return false;
}

uint32_t read_pixel(const Target& target, int32_t x, int32_t y) {
    if (target.type == Target::Type::Screen) {
        std::lock_guard lock(state().mutex);
        ScreenPoint p = locate_on_screen(x, y);
        return p.buffer ? p.buffer->row(p.y)[p.x] : CLR_INVALID;
    }
    return target.visible(x, y) ? target.buffer->row(y)[x] : CLR_INVALID;
}

bool write_pixel(const Target& target, int32_t x, int32_t y, uint32_t color) {
    color &= 0x00FFFFFF;
    if (target.type == Target::Type::Screen) {
        HWND window = 0;
        {
            std::lock_guard lock(state().mutex);
            ScreenPoint p = locate_on_screen(x, y);
            if (!p.buffer) return false;
            p.buffer->row(p.y)[p.x] = color;
            window = p.window;
        }
        // A screen target carries no window for notify_changed to tell, so the window found under
        // the point is told here, after the mutex is released.
        if (window) notify(window, WINDOW_CHANGED_PIXELS);
        return true;
    }
    if (target.read_only || !target.visible(x, y)) return false;
    target.buffer->row(y)[x] = color;
    return true;
}

void notify_changed(const Target& target) {
    if (target.window) notify(target.window, WINDOW_CHANGED_PIXELS);
}

}  // namespace kr32::platform

namespace {

kr32::platform::PixelBuffer* memory_pixels(HDC dc) {
    kr32::platform::DcObject* d = kr32::platform::find_dc(dc);
    // Null for the stock bitmap, which sends the caller on to resolve, where that bitmap is marked
    // read-only.
    return d ? d->pixels : nullptr;
}

}  // namespace

using namespace kr32::platform;

extern "C" {

KR32_PLATFORM_API COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
    // A memory surface's own bitmap, the common case, without a full resolve.
    if (const PixelBuffer* b = memory_pixels(dc)) return b->inside(x, y) ? b->row(y)[x] : CLR_INVALID;
    Target t;
    return resolve(dc, t) ? read_pixel(t, x, y) : CLR_INVALID;
}

KR32_PLATFORM_API int32_t GetClipBox(HDC dc, RECT* box) {
    Target t;
    if (!box || !resolve(dc, t)) return RGN_ERROR;
    *box = RECT{0, 0, t.width(), t.height()};
    if (t.type == Target::Type::Buffer && t.clip) {
        RECT r{};
        // The region may reach past the client area, so its box is cut to it: a box of (-5, -5,
        // 50, 300) in a 200 x 100 client becomes (0, 0, 50, 100).
        t.clip->box(r.left, r.top, r.right, r.bottom);
        *box = RECT{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, box->right), std::min(r.bottom, box->bottom)};
        if (box->right <= box->left || box->bottom <= box->top) {
            *box = RECT{0, 0, 0, 0};
            return NULLREGION;
        }
        return t.clip->kind();
    }
    return box->right > 0 && box->bottom > 0 ? SIMPLEREGION : NULLREGION;
}

KR32_PLATFORM_API COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
    Target t;
    if (!resolve(dc, t) || !write_pixel(t, x, y, color)) return CLR_INVALID;
    notify_changed(t);
    return color & 0x00FFFFFF;
}

KR32_PLATFORM_API BOOL SetPixelV(HDC dc, int32_t x, int32_t y, COLORREF color) {
    if (PixelBuffer* b = memory_pixels(dc)) {
        if (!b->inside(x, y)) return 0;
        b->row(y)[x] = color & 0x00FFFFFF;
        return 1;
    }
    Target t;
    if (!resolve(dc, t) || !write_pixel(t, x, y, color)) return 0;
    notify_changed(t);
    return 1;
}

KR32_PLATFORM_API BOOL LockSurfacePixels(HDC dc, SurfacePixels* pixels) {
    Target t;
    if (!pixels || !resolve(dc, t) || t.read_only) return 0;
    if (t.type == Target::Type::Screen) return lock_screen_view(dc, *pixels);
    // From here on the window view is on record, so a failure below has to take it off again; left
    // there, it would make lock_screen_view refuse this thread.
    if (t.window && !lock_window_view(dc)) return 0;
    PixelBuffer& b = *t.buffer;
    SurfacePixels view{b.pixels.get(), b.stride, b.width, b.height, 0, 0, b.width, b.height, 1};
    // No memory for the view's bookkeeping (or, checking views, its copy):
    // no view, as for a surface that has none.
    try {
        if (checking_views()) view.base = checked_view(dc, b, view.stride);
        else held_blocks.emplace_back(dc, b.pixels);
    } catch (const std::bad_alloc&) {
        note_out_of_memory();
        if (t.window) unlock_window_view(dc);
        return 0;
    }
    if (t.clip) {
        int32_t l, tp, r, bt;
        t.clip->box(l, tp, r, bt);
        view.clip_left = std::max(l, 0);
        view.clip_top = std::max(tp, 0);
        // The far edges are held at or past the near ones, so a region outside the client gives an
        // empty clip, not a negative one: columns 300 to 400 in a client 200 wide give clip_left
        // 300 and clip_right 300.
        view.clip_right = std::max(view.clip_left, std::min(r, b.width));
        view.clip_bottom = std::max(view.clip_top, std::min(bt, b.height));
        view.clip_is_rect = t.clip->kind() != COMPLEXREGION;
    }
    *pixels = view;
    return 1;
}

KR32_PLATFORM_API void UnlockSurfacePixels(HDC dc, BOOL changed) {
    // A screen view has no entry in held_blocks, and its write-back tells the windows itself, so
    // nothing is left to do.
    if (unlock_screen_view(dc, changed != 0)) return;
    unlock_window_view(dc);
    if (release_checked_view(dc, changed != 0)) return;
    const auto held = std::find_if(held_blocks.rbegin(), held_blocks.rend(), [dc](const auto& h) { return h.first == dc; });
    if (held == held_blocks.rend()) return;  // no view of this surface
    // base() of a reverse iterator points one past its element, hence the step. The search ran
    // from the back, so of several views of one dc the latest goes first. Erasing the entry frees
    // the block if nothing else shares it any more.
    held_blocks.erase(std::next(held).base());
    Target t;
    if (changed && resolve(dc, t)) notify_changed(t);
}

}  // extern "C"
