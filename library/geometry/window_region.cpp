// KR2TrsptRgn and KR2ZSave: a window shaped by a key colour, and a block of
// the screen captured.
//
// On the calling thread alone: the region is the platform's, made span by
// span, and the capture is one block transfer of the platform's; a window
// and the screen are drawn by one thread at a time.
#include <algorithm>
#include <vector>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// Rows 0 .. min(H, 600) and columns 0 .. min(W, 800), both inclusive: the
// scan reads one column and one row beyond the window's rectangle. A run
// of key pixels is removed when a pixel of another colour ends it; a run
// still open at a row's end is dropped. `removed(left, right, y)` is told
// of each removed run, in scan order.
//
// Positions off the surface read the invalid colour: where that is not the
// key, no run starts there and a run ends at the first of them, so the scan
// can keep to `readable` and the column just past it.
template <class Read, class Removed>
void scan_runs(int32_t w, int32_t h, uint32_t key, const Rect& readable, Read read, Removed removed) {
    int32_t first_row = 0, first_column = 0, last_row = std::min(h, 600), last_column = std::min(w, 800);
    if (key != CLR_INVALID) {
        first_row = std::max(readable.top, 0), first_column = std::max(readable.left, 0);
        last_row = std::min(last_row, readable.bottom - 1);
        last_column = std::min(last_column, readable.right);
    }
    for (int32_t y = first_row; y <= last_row; ++y) {
        int32_t start = -1;
        for (int32_t x = first_column; x <= last_column; ++x) {
            if (read(x, y) == key) {
                if (start < 0) start = x;
            } else if (start >= 0) {
                removed(start, x, y);
                start = -1;
            }
        }
    }
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2TrsptRgn)(HWND hSrcHwnd, int32_t SrcWidth, int32_t SrcHeight, COLORREF Color, int32_t Num) {
    // Mode 1 keys on the window's pixel (1, 1), mode 2 on Color; any other
    // mode has no key colour and leaves the shape as it is.
    if (Num != 1 && Num != 2) return 0;
    const HDC dc = GetDC(hSrcHwnd);
    if (!dc) return 0;
    const int32_t w = low16(SrcWidth), h = low16(SrcHeight);
    const uint32_t key = Num == 1 ? GetPixel(dc, 1, 1) : Color;
    HRGN shape = 0;
    {
        SurfaceView view(dc);
        if (!fast_path(view)) {
            // The literal form: one pixel read per position, one rectangle
            // taken away per run.
            shape = CreateRectRgn(0, 0, w, h);
            bool changed = false;
            scan_runs(
                w, h, key, writable_rect(dc), [dc](int32_t x, int32_t y) { return GetPixel(dc, x, y); },
                [&](int32_t left, int32_t right, int32_t y) {
                    const HRGN run = CreateRectRgn(left, y, right, y + 1);
                    CombineRgn(shape, shape, run, RGN_DIFF);
                    DeleteObject(run);
                    changed = true;
                });
            if (!changed) {
                DeleteObject(shape);
                shape = 0;
            }
        } else {
            // The same runs read through the view and taken away a row at a
            // time: the rectangle less the union of a row's runs is what
            // removing them one by one leaves.
            std::vector<RECT> runs;
            int32_t row = -1;
            auto take_row = [&] {
                if (runs.empty()) return;
                if (!shape) shape = CreateRectRgn(0, 0, w, h);
                const HRGN holes = CreateRegionFromRects(runs.data(), static_cast<int32_t>(runs.size()));
                CombineRgn(shape, shape, holes, RGN_DIFF);
                DeleteObject(holes);
                runs.clear();
            };
            scan_runs(
                w, h, key, view.clip(), [&view](int32_t x, int32_t y) { return view.get(x, y); },
                [&](int32_t left, int32_t right, int32_t y) {
                    if (y != row) take_row();
                    row = y;
                    runs.push_back({left, y, right, y + 1});
                });
            take_row();
        }
    }
    // The window owns the region from here on; with no run removed the
    // shape stays as it was.
    if (shape) SetWindowRgn(hSrcHwnd, shape, 1);
    ReleaseDC(hSrcHwnd, dc);
    return 0;
}

KR32_EFFECT(KR2ZSave)(HDC hDestDC, HWND hSrcHwnd, int32_t PtX, int32_t PtY, int32_t SrcWidth,
                             int32_t SrcHeight) {
    const HDC screen = GetDC(0);
    const int32_t w = low16(SrcWidth), h = low16(SrcHeight);
    // The window's client point in screen coordinates (left as given when
    // the window is unknown).
    POINT at{low16(PtX), low16(PtY)};
    ClientToScreen(hSrcHwnd, &at);
    // Painted at the screen coordinates of the point, not at (PtX, PtY): only
    // the part that the destination can change is taken from the screen (a
    // pixel the screen does not have stays the block's black there).
    const Rect box = writable_rect(hDestDC);
    const int64_t left = std::max<int64_t>(at.x, box.left), top = std::max<int64_t>(at.y, box.top);
    const int64_t right = std::min<int64_t>(int64_t{at.x} + w, box.right);
    const int64_t bottom = std::min<int64_t>(int64_t{at.y} + h, box.bottom);
    if (left < right && top < bottom) {
        const auto x = static_cast<int32_t>(left), y = static_cast<int32_t>(top);
        const auto bw = static_cast<int32_t>(right - left), bh = static_cast<int32_t>(bottom - top);
        ScratchSurface block(screen, bw, bh);
        if (block.ok()) {
            BitBlt(block.dc(), 0, 0, bw, bh, screen, x, y, SRCCOPY);
            BitBlt(hDestDC, x, y, bw, bh, block.dc(), 0, 0, SRCCOPY);
        }
    }
    ReleaseDC(0, screen);
    return 0;
}
