// The screen's pixels: the desktop, with every shown window over it through
// its region, the later windows above. Pixels are not held twice: a screen
// pixel lives in whichever buffer shows it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "state.h"

namespace kr32::platform {

// Calls f(y, x0, x1, pixels, window) for the screen block [left, left + w) x
// [top, top + h): for each layer from the bottom up (window 0 is the
// desktop), each span [x0, x1) of row y, in screen coordinates, that the
// layer covers, with `pixels` pointing at its pixel for screen column x0.
// A later call for a point covers an earlier one. Call with the mutex held.
template <class F>
void for_each_screen_span(int64_t left, int64_t top, int64_t w, int64_t h, F f) {
    State& st = state();
    // Nothing beyond the desktop's own edges shows.
    const int64_t right = std::min<int64_t>(left + w, st.desktop.width);
    const int64_t bottom = std::min<int64_t>(top + h, st.desktop.height);
    left = std::max<int64_t>(left, 0), top = std::max<int64_t>(top, 0);
    auto layer = [&](PixelBuffer& buffer, int64_t origin_x, int64_t origin_y, const Region* region, HWND window) {
        const int64_t y0 = std::max(top, origin_y), y1 = std::min(bottom, origin_y + buffer.height);
        for (int64_t y = y0; y < y1; ++y) {
            const auto row = static_cast<int32_t>(y - origin_y);
            auto span = [&](int64_t from, int64_t to) {  // buffer columns [from, to)
                const int64_t l = std::max<int64_t>({left, origin_x + from, origin_x});
                const int64_t r = std::min<int64_t>({right, origin_x + to, origin_x + buffer.width});
                if (l < r) f(y, l, r, buffer.row(row) + (l - origin_x), window);
            };
            if (!region) {
                span(0, buffer.width);
            } else if (const std::vector<Span>* spans = region->row(row)) {
                for (const Span& s : *spans) span(s.left, s.right);
            }
        }
    };
    layer(st.desktop, 0, 0, nullptr, 0);
    for (HWND handle : st.windows) {
        WindowObject* window = find_window(handle);
        if (window && window->visible) layer(window->client, window->x, window->y, window->region.get(), handle);
    }
}

// Where the pixels of a screen block live: for each row, the spans of the
// topmost layer at each point, left to right, and the windows among them.
// Points off the screen are in no span. Call with the mutex held.
struct ScreenSpan {
    int32_t x0, x1;    // screen columns [x0, x1)
    uint32_t* pixels;  // the layer's pixel for column x0
};
struct ScreenRows {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<std::vector<ScreenSpan>> rows;  // rows[y - top]
    std::vector<HWND> windows;
};
bool locate_screen_rows(int32_t left, int32_t top, int32_t width, int32_t height, ScreenRows& out);

// Tells each window once that its pixels changed (without the mutex held).
void notify_windows(const std::vector<HWND>& windows);

// A thread's view of the screen: a composed copy that effects work on at
// memory speed; when the last view is released after a change, the pixels
// that differ from what was composed are written to whichever buffer shows
// them. While a thread holds a view of the screen it gets none of a window,
// and the other way round: writes through one would not be seen through
// the other. False when no view can be given.
bool lock_screen_view(HDC dc, SurfacePixels& view);
bool lock_window_view(HDC dc);
// True when dc's view was a screen or window view taken by this thread.
bool unlock_screen_view(HDC dc, bool changed);
bool unlock_window_view(HDC dc);

}  // namespace kr32::platform
