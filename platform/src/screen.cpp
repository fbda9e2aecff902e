/*
 * Finds which buffer shows each pixel of the screen and lends a thread a flat copy of the whole
 * screen to draw on. locate_screen_rows cuts the layers of a block into the spans that remain
 * visible. The first lock_screen_view of a thread composes the copy, further ones share it, and
 * the last unlock_screen_view sends changed pixels through write_back to the buffers that show
 * them at that moment. The view state is per thread, while the buffers and the window list are
 * used under the global mutex.
 */
#include "screen.h"

#include <algorithm>
#include <new>

namespace kr32::platform {

bool locate_screen_rows(int32_t left, int32_t top, int32_t width, int32_t height, ScreenRows& out) {
    out.left = left, out.top = top, out.width = width, out.height = height;
    out.windows.clear();
    std::vector<ScreenSpan> cut;
    try {
        out.rows.assign(static_cast<size_t>(std::max(height, 0)), {});
        // Layers come bottom up: each span takes its columns from the spans below it.
        for_each_screen_span(left, top, width, height, [&](int64_t y, int64_t x0, int64_t x1, uint32_t* pixels, HWND window) {
            std::vector<ScreenSpan>& row = out.rows[static_cast<size_t>(y - top)];
            cut.clear();
            // Columns [x0, x1) are cut out of the spans found so far. If the row holds [0, 100)
            // and the new layer covers [30, 50), then [0, 30) and [50, 100) remain, the latter
            // with its pixel pointer moved on by 50. The new span is added behind them, and the
            // sort restores the order from left to right.
            for (const ScreenSpan& s : row) {
                if (s.x1 <= x0 || s.x0 >= x1) {
                    cut.push_back(s);
                    continue;
                }
                if (s.x0 < x0) cut.push_back({s.x0, static_cast<int32_t>(x0), s.pixels});
                if (s.x1 > x1) cut.push_back({static_cast<int32_t>(x1), s.x1, s.pixels + (x1 - s.x0)});
            }
            cut.push_back({static_cast<int32_t>(x0), static_cast<int32_t>(x1), pixels});
            std::sort(cut.begin(), cut.end(), [](const ScreenSpan& a, const ScreenSpan& b) { return a.x0 < b.x0; });
            row.swap(cut);
            if (window && std::find(out.windows.begin(), out.windows.end(), window) == out.windows.end())
                out.windows.push_back(window);
        });
    } catch (const std::bad_alloc&) {
        note_out_of_memory();
        return false;
    }
    return true;
}

void notify_windows(const std::vector<HWND>& windows) {
    for (HWND w : windows) notify(w, WINDOW_CHANGED_PIXELS);
}

namespace {

// The thread's views share pixels, which callers draw on; composed keeps the screen as it was at
// the first lock, for write_back to compare with. The view is live while dcs is not empty.
struct ScreenView {
    std::vector<uint32_t> pixels, composed;
    int32_t width = 0, height = 0;
    std::vector<HDC> dcs;  // one entry per view given
    bool changed = false;
};

thread_local ScreenView screen_view;
thread_local std::vector<HDC> window_views;

// Writes the pixels that differ from what was composed, row by row.
void write_back(const ScreenView& v) {
    // Windows are gathered under the mutex and notified after this lock on it is released, each
    // once however many of its rows changed.
    std::vector<HWND> touched;
    {
        std::lock_guard lock(state().mutex);
        ScreenRows row;
        for (int32_t y = 0; y < v.height; ++y) {
            const uint32_t* now = v.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(v.width);
            const uint32_t* was = v.composed.data() + static_cast<size_t>(y) * static_cast<size_t>(v.width);
            if (std::equal(now, now + v.width, was)) continue;
            if (!locate_screen_rows(0, y, v.width, 1, row)) return;
            for (const ScreenSpan& s : row.rows[0])
                for (int32_t x = s.x0; x < s.x1; ++x)
                    if (now[x] != was[x]) s.pixels[x - s.x0] = now[x];
            for (HWND w : row.windows)
                if (std::find(touched.begin(), touched.end(), w) == touched.end()) touched.push_back(w);
        }
    }
    notify_windows(touched);
}

}  // namespace

bool lock_screen_view(HDC dc, SurfacePixels& view) {
    ScreenView& v = screen_view;
    if (!window_views.empty()) return false;
    if (v.dcs.empty()) {
        std::lock_guard lock(state().mutex);
        const PixelBuffer& desktop = state().desktop;
        try {
            v.pixels.assign(static_cast<size_t>(desktop.width) * static_cast<size_t>(desktop.height), CLR_INVALID);
        } catch (const std::bad_alloc&) {
            note_out_of_memory();
            return false;
        }
        v.width = desktop.width, v.height = desktop.height;
        for_each_screen_span(0, 0, v.width, v.height, [&](int64_t y, int64_t x0, int64_t x1, uint32_t* pixels, HWND) {
            std::copy(pixels, pixels + (x1 - x0), v.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(v.width) + x0);
        });
        v.composed = v.pixels;
        v.changed = false;
    }
    v.dcs.push_back(dc);
    view = SurfacePixels{v.pixels.data(), v.width, v.width, v.height, 0, 0, v.width, v.height, 1};
    return true;
}

bool lock_window_view(HDC dc) {
    if (!screen_view.dcs.empty()) return false;
    window_views.push_back(dc);
    return true;
}

bool unlock_screen_view(HDC dc, bool changed) {
    ScreenView& v = screen_view;
    auto it = std::find(v.dcs.begin(), v.dcs.end(), dc);
    if (it == v.dcs.end()) return false;
    v.dcs.erase(it);
    // One changed view is enough: the flag holds until the last view is released, when the shared
    // copy is written back once.
    v.changed = v.changed || changed;
    if (v.dcs.empty()) {
        if (v.changed) write_back(v);
        // The copies are as large as the screen: not kept between calls.
        std::vector<uint32_t>().swap(v.pixels);
        std::vector<uint32_t>().swap(v.composed);
    }
    return true;
}

bool unlock_window_view(HDC dc) {
    auto it = std::find(window_views.begin(), window_views.end(), dc);
    if (it == window_views.end()) return false;
    window_views.erase(it);
    return true;
}

}  // namespace kr32::platform
