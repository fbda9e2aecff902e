// KR2FillArea and KR2FillColor: paint by colour, with a colour or a tile.
//
// On the calling thread alone: the fills spread through the platform's
// flood fill (one call, on one thread: a surface is drawn by one thread at
// a time), and what each later step paints depends on what the fill left.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "blocks.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// Tiled fills need a tile: BW and BH of 0 leave nothing to take.
// The bitmap's pixels are read through its view when it has one (a tile
// row at a time), else one call each.
struct Tile {
    HDC bmp;
    int32_t bw, bh;
    const SurfaceView* view = nullptr;
    bool usable() const { return bw > 0 && bh > 0; }
    uint32_t at(int32_t x, int32_t y) const {
        return view ? view->get(x % bw, y % bh) : GetPixel(bmp, x % bw, y % bh);
    }
};

// Row y of a tiled fill: pixels equal to `key` in [x0, x1) take the tile
// pixel (x mod BW, y mod BH), the tile row read once through its view.
void tile_row(uint32_t* row, int32_t x0, int32_t x1, int32_t y, uint32_t key, const Tile& tile,
              std::vector<uint32_t>& tile_pixels) {
    tile_pixels.resize(static_cast<size_t>(tile.bw));
    tile.view->fetch_row(y % tile.bh, 0, tile.bw, tile_pixels.data());
    int32_t tx = x0 % tile.bw;
    for (int32_t x = x0; x < x1; ++x) {
        if (row[x] == key) row[x] = tile_pixels[static_cast<size_t>(tx)] & 0x00FFFFFFu;
        if (++tx == tile.bw) tx = 0;
    }
}

// Every pixel of `colour` (whole comparison) in [0, w) x [0, h) of a view
// takes the tile. Each test reads only its own pixel and the tile comes from
// another surface: any order gives the column walk's result.
void tile_colour(SurfaceView& v, int32_t w, int32_t h, uint32_t colour, const Tile& tile) {
    SurfaceView b(tile.bmp);
    Tile fast_tile = tile;
    if (b.usable()) fast_tile.view = &b;
    std::vector<uint32_t> tile_pixels;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = v.row(y);
        if (fast_tile.view) {
            tile_row(row, 0, w, y, colour, fast_tile, tile_pixels);
            continue;
        }
        for (int32_t x = 0; x < w; ++x)
            if (row[x] == colour) row[x] = fast_tile.at(x, y) & 0x00FFFFFFu;
    }
    v.mark_changed();
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2FillArea)(HDC hDestDC, int32_t PtX, int32_t Pty, int32_t DestWidth, int32_t DestHeight,
                                HDC hBmpDC, int32_t BmpWidth, int32_t BmpHeight, COLORREF Color, int32_t Num) {
    const int32_t x0 = low16(PtX), y0 = low16(Pty), dw = low16(DestWidth), dh = low16(DestHeight);
    const Tile tile{hBmpDC, low16(BmpWidth), low16(BmpHeight)};
    if (Num == 3 && !tile.usable()) return 0;  // a tiled fill without a tile: nothing drawn
    // The fill works on a copy of the destination's DW x DH block, black
    // beyond the destination, and the result is copied back whole. Only the
    // part over the destination is held, with one black column and row
    // beyond it where the block is cut: the black beyond is one connected
    // area, and that strip touches every destination pixel it touches, so a
    // fill through it reaches the same pixels. Memory follows the
    // destination, not DW x DH.
    bool in_place;
    {
        // When the block is the whole destination, the copy would hold the
        // destination's own pixels and copying back writes every one of
        // them: fill and tile the destination itself instead. Not when the
        // tile is read from the destination, which must stay as it was.
        SurfaceView d(hDestDC), b(hBmpDC);
        const Rect c = d.usable() ? d.clip() : Rect{};
        const bool tile_from_dest = Num == 3 && b.usable() && b.row(0) == d.row(0);
        in_place = fast_path(d) && c.left == 0 && c.top == 0 && c.right == dw && c.bottom == dh && !tile_from_dest;
    }
    if (in_place) {
        // The platform's fill first, with no view of the destination held.
        const HBRUSH brush = CreateSolidBrush(Color);
        const HGDIOBJ previous = SelectObject(hDestDC, brush);
        ExtFloodFill(hDestDC, x0, y0, GetPixel(hDestDC, x0, y0), FLOODFILLSURFACE);
        SelectObject(hDestDC, previous);
        DeleteObject(brush);
        if (Num == 3) {
            SurfaceView d(hDestDC);
            if (fast_path(d)) tile_colour(d, dw, dh, Color, tile);
        }
        return 0;
    }
    const Rect box = writable_rect(hDestDC);
    auto held = [](int32_t size, int32_t end) { return end < size ? std::max(end, 0) + 1 : size; };
    const int32_t cw = held(dw, box.right), ch = held(dh, box.bottom);
    ScratchSurface copy(hDestDC, cw, ch);
    if (!copy.ok()) return 0;
    BitBlt(copy.dc(), 0, 0, cw, ch, hDestDC, 0, 0, SRCCOPY);
    // A seed in the black beyond fills all of it: any pixel of the strip
    // stands for it. Beyond the block there is nothing to fill.
    const int32_t seed_x = x0 < dw && y0 < dh ? std::min(x0, cw - 1) : x0;
    const int32_t seed_y = x0 < dw && y0 < dh ? std::min(y0, ch - 1) : y0;
    const HBRUSH brush = CreateSolidBrush(Color);
    const HGDIOBJ previous = SelectObject(copy.dc(), brush);
    ExtFloodFill(copy.dc(), seed_x, seed_y, GetPixel(copy.dc(), seed_x, seed_y), FLOODFILLSURFACE);
    if (Num == 3) {
        // Every pixel of Color (whole comparison) takes the tile, also those
        // that had the colour before the fill.
        SurfaceView c(copy.dc());
        if (!fast_path(c)) {
            for (int32_t x = 0; x < cw; ++x)
                for (int32_t y = 0; y < ch; ++y)
                    if (GetPixel(copy.dc(), x, y) == Color) SetPixelV(copy.dc(), x, y, tile.at(x, y));
        } else {
            tile_colour(c, cw, ch, Color, tile);  // the copy is private
        }
    }
    BitBlt(hDestDC, 0, 0, cw, ch, copy.dc(), 0, 0, SRCCOPY);
    SelectObject(copy.dc(), previous);
    DeleteObject(brush);
    return 0;
}

KR32_EFFECT(KR2FillColor)(HDC hDestDC, int32_t PtX, int32_t Pty, int32_t DestWidth, int32_t DestHeight,
                                 HDC hBmpDC, int32_t BmpWidth, int32_t BmpHeight, COLORREF Color, int32_t Num) {
    const Tile tile{hBmpDC, low16(BmpWidth), low16(BmpHeight)};
    // Modes 1 and 2 paint Color, mode 3 the tile; other modes change nothing.
    if ((Num != 1 && Num != 2 && Num != 3) || (Num == 3 && !tile.usable())) return 0;
    const int32_t dw = low16(DestWidth), dh = low16(DestHeight);
    const uint32_t key = GetPixel(hDestDC, low16(PtX), low16(Pty));
    auto paint = [&](int32_t x, int32_t y) { return Num == 3 ? tile.at(x, y) : Color; };
    SurfaceView d(hDestDC), b(hBmpDC);
    // A tile read from the destination itself sees earlier writes: then the
    // walk keeps its order.
    const bool tile_from_dest = Num == 3 && b.usable() && d.usable() && b.row(0) == d.row(0);
    if (!fast_path(d) || tile_from_dest) {
        // A pixel the destination cannot change is left as it is, and its
        // test and tile read leave nothing behind: the walk keeps the others.
        const Rect w = intersect({0, 0, dw, dh}, writable_rect(hDestDC));
        for (int32_t x = w.left; x < w.right; ++x)
            for (int32_t y = w.top; y < w.bottom; ++y)
                if (GetPixel(hDestDC, x, y) == key) SetPixelV(hDestDC, x, y, paint(x, y));
        return 0;
    }
    // Each pixel is tested and written at its own place: any order gives
    // the literal result.
    Tile fast_tile = tile;
    if (b.usable()) fast_tile.view = &b;
    const Rect w = intersect({0, 0, dw, dh}, d.clip());
    std::vector<uint32_t> tile_pixels;
    const uint32_t colour = Color & 0x00FFFFFFu;
    for (int32_t y = w.top; y < w.bottom; ++y) {
        uint32_t* row = d.row(y);
        if (Num != 3) {
            for (int32_t x = w.left; x < w.right; ++x) row[x] = row[x] == key ? colour : row[x];
        } else if (fast_tile.view) {
            tile_row(row, w.left, w.right, y, key, fast_tile, tile_pixels);
        } else {
            for (int32_t x = w.left; x < w.right; ++x)
                if (row[x] == key) row[x] = fast_tile.at(x, y) & 0x00FFFFFFu;
        }
    }
    d.mark_changed();
    return 0;
}
