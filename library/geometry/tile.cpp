// KR2TileBmp and KR2Texture: the destination covered with copies of a bitmap.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"

namespace kr32 {
namespace {

// Tiles i = 0 .. DW / BW and j = 0 .. DH / BH (inclusive), column by
// column, each a DW x DH block from the bitmap's origin to (BW * i, BH * j).
// BmpWidth and BmpHeight count whole, as tile steps; a step of 0 draws
// nothing (no tile count), and tile positions beyond 32 bits lie outside
// every surface.
void tile_by_blocks(HDC dest, int32_t dw, int32_t dh, HDC bmp, int32_t bw, int32_t bh, DWORD rop) {
    for (int64_t i = 0; i <= dw / bw; ++i) {
        for (int64_t j = 0; j <= dh / bh; ++j) {
            const int64_t x = bw * i, y = bh * j;
            if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
            BitBlt(dest, static_cast<int32_t>(x), static_cast<int32_t>(y), dw, dh, bmp, 0, 0, rop);
        }
    }
}

KR32_VECTOR_CLONES void and_row(uint32_t* __restrict out, const uint32_t* __restrict tile, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] &= tile[i];
}

// Between two surfaces, tile (i, j) copies the bitmap's DW x DH block, cut
// to the bitmap, to (BW * i, BH * j), and the last tile over a pixel
// decides it: along x, the largest i <= DW / BW with x - BW * i on the
// block's columns (a smaller i gives a larger offset, so if the largest
// misses the block every other does too), and likewise along y. Each pixel
// is computed once from its tile's offsets, whatever the number of tiles.
int32_t last_tile_offset(int32_t x, int32_t step, int64_t last_tile, int32_t lo, int32_t hi) {
    if (x < lo) return -1;
    const int64_t i = std::min<int64_t>(last_tile, (int64_t{x} - lo) / step);
    const int64_t a = x - int64_t{step} * i;
    return a < hi ? static_cast<int32_t>(a) : -1;
}

void copy_last_tiles(SurfaceView& d, const SurfaceView& b, int32_t dw, int32_t dh, int32_t bw, int32_t bh) {
    const Rect dc = d.clip(), bc = b.clip();
    const int32_t lo_x = std::max(0, bc.left), hi_x = std::min(dw, bc.right);
    const int32_t lo_y = std::max(0, bc.top), hi_y = std::min(dh, bc.bottom);
    if (dc.empty()) return;
    std::vector<int32_t> column(static_cast<size_t>(dc.width()));
    for (int32_t x = dc.left; x < dc.right; ++x)
        column[static_cast<size_t>(x - dc.left)] = last_tile_offset(x, bw, dw / bw, lo_x, hi_x);
    for (int32_t y = dc.top; y < dc.bottom; ++y) {
        const int32_t row = last_tile_offset(y, bh, dh / bh, lo_y, hi_y);
        if (row < 0) continue;
        const uint32_t* source = b.row(row);
        uint32_t* out = d.row(y);
        for (int32_t x = dc.left; x < dc.right; ++x) {
            const int32_t a = column[static_cast<size_t>(x - dc.left)];
            if (a >= 0) out[x] = source[a];
        }
    }
    d.mark_changed();
}

// The tiles over a pixel along one axis: tile i puts the block's offset
// x - step * i there, for i in [first, last]; none when first > last.
struct Tiles {
    int64_t first, last;
};
Tiles tiles_over(int32_t x, int32_t step, int64_t last_tile, int32_t lo, int32_t hi) {
    if (x < lo) return {1, 0};
    const int64_t last = std::min<int64_t>(last_tile, (int64_t{x} - lo) / step);
    // first: the smallest i with x - step * i < hi.
    const int64_t over = int64_t{x} - hi + 1;
    const int64_t first = std::max<int64_t>(0, over <= 0 ? 0 : (over + step - 1) / step);
    return {first, last};
}

// An AND over a window of a sequence whose ends only move forwards: two
// stacks, each value pushed and popped once.
class SlidingAnd {
public:
    void push(uint32_t v) {
        in_.push_back(v);
        in_and_ &= v;
    }
    void pop() {
        if (out_.empty()) {
            uint32_t acc = ~0u;
            for (auto it = in_.rbegin(); it != in_.rend(); ++it) out_.push_back(acc &= *it);
            in_.clear();
            in_and_ = ~0u;
        }
        out_.pop_back();
    }
    uint32_t value() const { return (out_.empty() ? ~0u : out_.back()) & in_and_; }
    void clear() {
        in_.clear();
        out_.clear();
        in_and_ = ~0u;
    }

private:
    std::vector<uint32_t> in_, out_;
    uint32_t in_and_ = ~0u;
};

// For each pixel i of `at` (ascending within each residue class mod step),
// the AND of value(k) over the offsets k = at[i] - step * t, t in its tiles'
// range, or nothing (has[i] = 0) where no tile covers it. The offsets of one
// residue class move forwards together, so each class is one sliding window.
template <class Value>
void and_over_tiles(const std::vector<int32_t>& at, int32_t step, int64_t last_tile, int32_t lo, int32_t hi,
                    Value value, std::vector<uint32_t>& out, std::vector<uint8_t>& has) {
    const size_t n = at.size();
    out.assign(n, ~0u);
    has.assign(n, 0);
    SlidingAnd window;
    for (int32_t r = 0; r < step && static_cast<size_t>(r) < n; ++r) {
        window.clear();
        int64_t low = 0, high = -1;  // offsets in the window: low, low + step, ..., high
        for (size_t i = static_cast<size_t>(r); i < n; i += static_cast<size_t>(step)) {
            const Tiles t = tiles_over(at[i], step, last_tile, lo, hi);
            if (t.first > t.last) continue;
            const int64_t a_low = at[i] - step * t.last, a_high = at[i] - step * t.first;
            if (high < low || a_low > high) {  // a fresh window
                window.clear();
                low = a_low;
                high = a_low - step;
            }
            for (; high < a_high; high += step) window.push(value(static_cast<int32_t>(high + step)));
            for (; low < a_low; low += step) window.pop();
            out[i] = window.value();
            has[i] = 1;
        }
    }
}

// Between two surfaces, KR2Texture ANDs every tile over a pixel into it;
// the order does not matter, so each pixel takes the AND over the block
// offsets of its tiles along x and along y at once.
void and_all_tiles(SurfaceView& d, const SurfaceView& b, int32_t dw, int32_t dh, int32_t bw, int32_t bh) {
    const Rect dc = d.clip(), bc = b.clip();
    const int32_t lo_x = std::max(0, bc.left), hi_x = std::min(dw, bc.right);
    const int32_t lo_y = std::max(0, bc.top), hi_y = std::min(dh, bc.bottom);
    if (dc.empty() || lo_x >= hi_x || lo_y >= hi_y) return;
    // Destination columns, in residue classes mod BW, each ascending.
    std::vector<int32_t> columns(static_cast<size_t>(dc.width()));
    for (int32_t x = dc.left; x < dc.right; ++x) columns[static_cast<size_t>(x - dc.left)] = x;
    // The columns start at dc.left: class r holds indices r, r + BW, ...
    // (one residue class each), as and_over_tiles walks them.
    std::vector<uint32_t> across;
    std::vector<uint8_t> has_across;
    // Per bitmap row: the AND along x for every destination column.
    const size_t rows = static_cast<size_t>(hi_y - lo_y);
    std::vector<uint32_t> along_x(rows * columns.size());
    std::vector<uint8_t> column_covered;
    for (int32_t row = lo_y; row < hi_y; ++row) {
        const uint32_t* source = b.row(row);
        and_over_tiles(
            columns, bw, dw / bw, lo_x, hi_x, [source](int32_t a) { return source[a]; }, across, column_covered);
        std::copy(across.begin(), across.end(),
                  along_x.begin() + static_cast<ptrdiff_t>((row - lo_y) * columns.size()));
    }
    std::vector<int32_t> dest_rows(static_cast<size_t>(dc.height()));
    for (int32_t y = dc.top; y < dc.bottom; ++y) dest_rows[static_cast<size_t>(y - dc.top)] = y;
    std::vector<uint32_t> down;
    std::vector<uint8_t> row_covered;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!column_covered[c]) continue;
        and_over_tiles(
            dest_rows, bh, dh / bh, lo_y, hi_y,
            [&](int32_t row) { return along_x[static_cast<size_t>(row - lo_y) * columns.size() + c]; }, down,
            row_covered);
        for (size_t i = 0; i < dest_rows.size(); ++i)
            if (row_covered[i]) d.row(dest_rows[i])[columns[c]] &= down[i] & 0x00FFFFFFu;
    }
    d.mark_changed();
}

void tile(HDC dest, int32_t dest_width, int32_t dest_height, HDC bmp, int32_t bw, int32_t bh, DWORD rop) {
    if (bw == 0 || bh == 0) return;
    const int32_t dw = low16(dest_width), dh = low16(dest_height);
    SurfaceView d(dest), b(bmp);
    // With a bitmap surface of exactly BW x BH (clip included), each block
    // copy is cut to the bitmap, so pixel (x, y) ends as the bitmap's pixel
    // (x mod BW, y mod BH), copied or ANDed once: the last tile over it is
    // its only tile. Any other bitmap surface takes the block copies.
    const Rect bc = b.usable() ? b.clip() : Rect{};
    const bool exact = fast_path(d, b) && bw > 0 && bh > 0 && bc.left == 0 && bc.top == 0 && bc.right == bw &&
                       bc.bottom == bh && d.row(0) != b.row(0);
    if (!exact && fast_path(d, b) && bw > 0 && bh > 0 && d.row(0) != b.row(0)) {
        if (rop == SRCCOPY)
            copy_last_tiles(d, b, dw, dh, bw, bh);
        else
            and_all_tiles(d, b, dw, dh, bw, bh);
        return;
    }
    if (!exact) {
        tile_by_blocks(dest, dw, dh, bmp, bw, bh, rop);
        return;
    }
    // Each block is DW x DH, cut to the bitmap: the last column and row of
    // tiles reach past DW and DH by up to a tile.
    auto covered = [](int32_t size, int32_t step) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{step} * (size / step) + std::min(step, size), 65535));
    };
    const Rect w = intersect({0, 0, covered(dw, bw), covered(dh, bh)}, d.clip());
    for (int32_t y = w.top; y < w.bottom; ++y) {
        const uint32_t* source = b.row(y % bh);
        uint32_t* out = d.row(y);
        for (int32_t x0 = w.left - w.left % bw; x0 < w.right; x0 += bw) {
            const int32_t a = std::max(x0, w.left), e = std::min(x0 + bw, w.right);
            if (rop == SRCCOPY)
                std::copy(source + (a - x0), source + (e - x0), out + a);
            else
                and_row(out + a, source + (a - x0), static_cast<size_t>(e - a));
        }
    }
    d.mark_changed();
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EXPORT int32_t KR2TileBmp(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC, int32_t BmpWidth,
                               int32_t BmpHeight) {
    tile(hDestDC, DestWidth, DestHeight, hBmpDC, BmpWidth, BmpHeight, SRCCOPY);
    return 0;
}

KR32_EXPORT int32_t KR2Texture(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC, int32_t BmpWidth,
                               int32_t BmpHeight) {
    tile(hDestDC, DestWidth, DestHeight, hBmpDC, BmpWidth, BmpHeight, SRCAND);
    return 0;
}
