// Host windows, their surfaces and regions, and the screen.
#include <algorithm>
#include <cstring>

#include "state.h"

using namespace kr32::platform;

extern "C" {

KR32_PLATFORM_API HWND CreateHostWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    auto w = std::make_unique<WindowObject>();
    // Pixels are allocated before the lock is taken, so other threads do not wait for it. A width
    // or height below 1 fails here.
    if (!w->client.allocate(width, height)) return 0;
    w->x = x;
    w->y = y;
    State& st = state();
    std::lock_guard lock(st.mutex);
    const HWND h = st.table.add(std::move(w));
    // The end of the list is the top of the stack, so a new window covers the earlier ones.
    if (h) st.windows.push_back(h);
    return h;
}

KR32_PLATFORM_API BOOL DestroyHostWindow(HWND window) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    WindowObject* w = find_window(window);
    if (!w) return 0;
    // The window's surfaces go with it, so their handles stop resolving instead of naming a dead
    // window.
    for (HDC dc : w->dcs) st.table.remove(dc);
    st.windows.erase(std::remove(st.windows.begin(), st.windows.end(), window), st.windows.end());
    // This frees the window object, but a pixel block still held by a view lives until that view
    // is released.
    st.table.remove(window);
    return 1;
}

KR32_PLATFORM_API BOOL MoveHostWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height) {
    {
        State& st = state();
        std::lock_guard lock(st.mutex);
        WindowObject* w = find_window(window);
        if (!w) return 0;
        // A pure move keeps the same buffer, and with it the pixels and any view of them.
        if (width != w->client.width || height != w->client.height) {
            PixelBuffer resized;
            // Failing here leaves size, position and pixels untouched, since the window has not
            // been changed yet.
            if (!resized.allocate(width, height)) return 0;
            // Rows are copied one by one because the two strides may differ. Going from 100 x 50
            // to 80 x 60 keeps 80 pixels of each of 50 rows, and the 10 new rows stay black.
            const int32_t keep_w = std::min(width, w->client.width);
            for (int32_t row = 0; row < std::min(height, w->client.height); ++row) {
                std::memcpy(resized.row(row), w->client.row(row), static_cast<size_t>(keep_w) * 4);
            }
            w->client = std::move(resized);
        }
        w->x = x;
        w->y = y;
    }
    // Sent after the lock's scope ends, so the listener does not run under this function's lock. A
    // move without a resize also reports both changes.
    notify(window, WINDOW_CHANGED_GEOMETRY | WINDOW_CHANGED_PIXELS);
    return 1;
}

namespace {

// Sets one of a window's flags; false for a bad handle.
BOOL set_window_flag(HWND window, bool WindowObject::*flag, BOOL value) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    WindowObject* w = find_window(window);
    if (!w) return 0;
    w->*flag = value != 0;
    return 1;
}

}  // namespace

KR32_PLATFORM_API BOOL ShowHostWindow(HWND window, BOOL visible) {
    return set_window_flag(window, &WindowObject::visible, visible);
}

KR32_PLATFORM_API HDC GetDC(HWND window) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    auto d = std::make_unique<DcObject>();
    d->brush = st.stock_brush;
    if (window == 0) {
        // A screen surface belongs to no window, so no window's list records it and it lasts until
        // ReleaseDC.
        d->type = DcType::Screen;
        return st.table.add(std::move(d));
    }
    WindowObject* w = find_window(window);
    if (!w) return 0;
    d->type = DcType::Window;
    d->window = window;
    const HDC dc = st.table.add(std::move(d));
    // Recording the handle lets DestroyHostWindow remove the surfaces that were not released.
    if (dc) w->dcs.push_back(dc);
    return dc;
}

KR32_PLATFORM_API int32_t ReleaseDC(HWND window, HDC dc) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    DcObject* d = find_dc(dc);
    // The window must be the one the surface was taken from. A screen surface has window 0, so it
    // is released with 0.
    if (!d || d->type == DcType::Memory || d->window != window) return 0;
    // For a screen surface the lookup of window 0 yields null and there is no list to update.
    if (WindowObject* w = find_window(window)) w->dcs.erase(std::remove(w->dcs.begin(), w->dcs.end(), dc), w->dcs.end());
    if (BrushObject* b = find_brush(d->brush)) b->selections--;
    st.table.remove(dc);
    return 1;
}

KR32_PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    WindowObject* w = find_window(window);
    if (!w || !point) return 0;
    // Wraps like 32-bit screen arithmetic instead of overflowing.
    point->x = static_cast<int32_t>(static_cast<uint32_t>(point->x) + static_cast<uint32_t>(w->x));
    point->y = static_cast<int32_t>(static_cast<uint32_t>(point->y) + static_cast<uint32_t>(w->y));
    return 1;
}

KR32_PLATFORM_API int32_t SetWindowRgn(HWND window, HRGN region, BOOL /*redraw*/) {
    {
        State& st = state();
        std::lock_guard lock(st.mutex);
        WindowObject* w = find_window(window);
        if (!w) return 0;
        if (region == 0) {
            // Without a region the whole client area shows again.
            w->region.reset();
        } else {
            RegionObject* r = find_region(region);
            // A bad region handle leaves the window's present region in place.
            if (!r) return 0;
            // The window takes the region over; its handle is gone.
            w->region = std::make_unique<Region>(std::move(r->region));
            // Only the emptied shell is removed here; the contents were moved out beforehand, so
            // this order matters.
            st.table.remove(region);
        }
    }
    notify(window, WINDOW_CHANGED_REGION);
    return 1;
}

KR32_PLATFORM_API BOOL SetHostWindowSurfaceClip(HWND window, BOOL clip_to_region) {
    return set_window_flag(window, &WindowObject::region_clips_surface, clip_to_region);
}

KR32_PLATFORM_API int32_t GetWindowRgn(HWND window, HRGN region) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    WindowObject* w = find_window(window);
    RegionObject* r = find_region(region);
    // A window without a region gives RGN_ERROR, the same as a bad handle, and the caller's region
    // keeps its contents.
    if (!w || !r || !w->region) return RGN_ERROR;
    // This is a copy, so later edits to the caller's region do not reach the window.
    r->region = *w->region;
    return r->region.kind();
}

KR32_PLATFORM_API void SetWindowChangeListener(WindowChangeListener listener, void* context) {
    State& st = state();
    // Stored before the listener because notify loads them in the opposite order: whoever sees the
    // new listener also sees its context.
    st.listener_context.store(context);
    st.listener.store(listener);
}

KR32_PLATFORM_API BOOL SetScreenSize(int32_t width, int32_t height) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    PixelBuffer desktop;
    // The new desktop starts black and old desktop pixels are not carried over. If the allocation
    // fails, the old desktop and size remain.
    if (!desktop.allocate(width, height)) return 0;
    st.desktop = std::move(desktop);
    return 1;
}

KR32_PLATFORM_API int32_t GetSystemMetrics(int32_t index) {
    State& st = state();
    // The lock keeps the desktop from being replaced by SetScreenSize during the read. Width and
    // height come from separate calls, so a resize can fall between them.
    std::lock_guard lock(st.mutex);
    if (index == SM_CXSCREEN) return st.desktop.width;
    if (index == SM_CYSCREEN) return st.desktop.height;
    return 0;
}

}  // extern "C"
