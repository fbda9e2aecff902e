// KR2TileBmp and KR2Texture: the destination covered with copies of a bitmap.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "bands.h"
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
// nothing (no tile count). Tiles that start right of or below what the
// destination can change draw nothing, so the walk stops before them.
void tile_by_blocks(HDC dest, int32_t dw, int32_t dh, HDC bmp, int32_t bw, int32_t bh, DWORD rop) {
    const Rect box = writable_rect(dest);
    for (int64_t i = 0; i <= dw / bw; ++i) {
        const int64_t x = bw * i;
        if (x >= box.right) break;  // the steps are positive when there is more than one tile
        for (int64_t j = 0; j <= dh / bh; ++j) {
            const int64_t y = bh * j;
            if (y >= box.bottom) break;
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

// What a pixel costs on one thread.
constexpr double kTilePixelNs = 0.08;

void copy_last_tiles(SurfaceView& d, const SurfaceView& b, int32_t dw, int32_t dh, int32_t bw, int32_t bh) {
    const Rect dc = d.clip(), bc = b.clip();
    const int32_t lo_x = std::max(0, bc.left), hi_x = std::min(dw, bc.right);
    const int32_t lo_y = std::max(0, bc.top), hi_y = std::min(dh, bc.bottom);
    if (dc.empty()) return;
    std::vector<int32_t> column(static_cast<size_t>(dc.width()));
    for (int32_t x = dc.left; x < dc.right; ++x)
        column[static_cast<size_t>(x - dc.left)] = last_tile_offset(x, bw, dw / bw, lo_x, hi_x);
    // Rows apart from each other: bands of them at once.
    for_each_row_band(dc.top, dc.bottom, dc.width(), kTilePixelNs, [&](int32_t top, int32_t bottom) {
        for (int32_t y = top; y < bottom; ++y) {
            const int32_t row = last_tile_offset(y, bh, dh / bh, lo_y, hi_y);
            if (row < 0) continue;
            const uint32_t* source = b.row(row);
            uint32_t* out = d.row(y);
            for (int32_t x = dc.left; x < dc.right; ++x) {
                const int32_t a = column[static_cast<size_t>(x - dc.left)];
                if (a >= 0) out[x] = source[a];
            }
        }
    });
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
    // Per bitmap row: the AND along x for every destination column. A tile
    // puts bitmap row y - BH * j on row y, never a row below it, so only the
    // rows above the destination's bottom are needed: no more rows than the
    // destination has.
    const int32_t rows_end = std::min(hi_y, dc.bottom);
    if (rows_end <= lo_y) return;
    const size_t rows = static_cast<size_t>(rows_end - lo_y);
    std::vector<uint32_t> along_x(rows * columns.size());
    std::vector<uint8_t> column_covered;
    for (int32_t row = lo_y; row < rows_end; ++row) {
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
            dest_rows, bh, dh / bh, lo_y, rows_end,
            [&](int32_t row) { return along_x[static_cast<size_t>(row - lo_y) * columns.size() + c]; }, down,
            row_covered);
        for (size_t i = 0; i < dest_rows.size(); ++i)
            if (row_covered[i]) d.row(dest_rows[i])[columns[c]] &= down[i] & 0x00FFFFFFu;
    }
    d.mark_changed();
}

// (KR2Texture between two surfaces stays on one thread: its sliding
// windows run down whole classes of columns and rows.)
//
// In place (the bitmap is the destination), each tile copies the block as
// the earlier tiles left it. For KR2TileBmp a pixel then ends as the pixel
// that the last tile over it read, at the time that tile read it: follow
// that back, each time to the last earlier tile over the position read,
// until no tile wrote there before; the chain is a few steps long. Tiles
// run column by column, so the last tile before (ti, tj) over a position
// is (ti, the largest j < tj) if column ti has one there, else (the
// largest i < ti, its largest j).
struct AxisTiles {
    int32_t step;
    int64_t last_tile;
    int32_t lo, hi;  // the block's part that can be read
};

void copy_tiles_in_place(SurfaceView& d, const AxisTiles& ax, const AxisTiles& ay) {
    const Rect c = d.clip();
    if (c.empty()) return;
    std::vector<Tiles> across(static_cast<size_t>(c.width())), down(static_cast<size_t>(c.height()));
    for (int32_t x = c.left; x < c.right; ++x)
        across[static_cast<size_t>(x - c.left)] = tiles_over(x, ax.step, ax.last_tile, ax.lo, ax.hi);
    for (int32_t y = c.top; y < c.bottom; ++y)
        down[static_cast<size_t>(y - c.top)] = tiles_over(y, ay.step, ay.last_tile, ay.lo, ay.hi);
    // Every position read lies in the block, inside the clip.
    std::vector<uint32_t> result(static_cast<size_t>(c.width()) * static_cast<size_t>(c.height()));
    for (int32_t y0 = c.top; y0 < c.bottom; ++y0) {
        uint32_t* out = result.data() + static_cast<size_t>(y0 - c.top) * static_cast<size_t>(c.width());
        for (int32_t x0 = c.left; x0 < c.right; ++x0) {
            int64_t x = x0, y = y0, ti = ax.last_tile + 1, tj = 0;  // after every tile
            for (;;) {
                const Tiles& tx = across[static_cast<size_t>(x - c.left)];
                const Tiles& ty = down[static_cast<size_t>(y - c.top)];
                if (tx.first > tx.last || ty.first > ty.last) break;
                int64_t i, j;
                if (ti >= tx.first && ti <= tx.last && ty.first <= tj - 1) {
                    i = ti, j = std::min(ty.last, tj - 1);
                } else {
                    i = std::min(tx.last, ti - 1), j = ty.last;
                    if (i < tx.first) break;
                }
                if (i == 0 && j == 0) break;  // the first tile copies the block onto itself
                x -= ax.step * i, y -= ay.step * j, ti = i, tj = j;
            }
            out[x0 - c.left] = d.row(static_cast<int32_t>(y))[x];
        }
    }
    for (int32_t y = c.top; y < c.bottom; ++y)
        std::copy_n(result.data() + static_cast<size_t>(y - c.top) * static_cast<size_t>(c.width()), c.width(),
                    d.row(y) + c.left);
    d.mark_changed();
}

// KR2Texture in place: every tile ANDs the block, as the earlier tiles left
// it, into its place. ANDing only takes bits away, so a pixel ends as the
// AND of every pixel from which a chain of tiles, in their order, carries a
// value to it. Along each axis the tiles move a pixel by whole steps, so
// only pixels of its residue class (mod the steps) reach it; in step units
// the block is [0, U) x [0, V) for a class and the tiles [0, Lx] x [0, Ly],
// with U <= Lx + 1 and V <= Ly + 1 (the block is at most DW x DH).
//
// A pixel q of the block takes every block pixel r <= q of its class: the
// single tile q - r does. A pixel beyond the block (never read) takes the
// block pixels r <= q whose offset q - r is the sum of tiles in their order,
// the last of them reading inside the block. That is every block pixel
// r <= q, except for the tile counts 1 and 2: no ordered tiles along x
// alone add up to 2 Lx when Lx is 1 or 2 (nor along y to 2 Ly), and the
// one block pixel at that offset is left out. So each pixel takes the AND
// over a corner of its class's block: prefix ANDs, pixel by pixel.
void prefix_ands(const SurfaceView& d, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t sx, int32_t sy,
                 int32_t a, int32_t b, std::vector<uint32_t>& out) {
    const auto w = static_cast<size_t>(x1 - x0);
    out.assign(w * static_cast<size_t>(y1 - y0), ~0u);
    // A pixel's step index in its class: how many steps lie between it and the block's edge.
    const int64_t ax = x0 + int64_t{sx} * a, by = y0 + int64_t{sy} * b;
    for (int32_t y = y0; y < y1; ++y) {
        if (y < by) continue;
        const uint32_t* in = d.row(y);
        uint32_t* row = out.data() + static_cast<size_t>(y - y0) * w;
        const uint32_t* up = y - sy >= by ? row - static_cast<size_t>(sy) * w : nullptr;
        for (int32_t x = static_cast<int32_t>(std::max<int64_t>(x0, ax)); x < x1; ++x) {
            uint32_t v = in[x];
            if (x - sx >= ax) v &= row[x - x0 - sx];
            if (up) v &= up[x - x0];
            row[x - x0] = v;
        }
    }
}

// Along one axis, for each clip position: the last block position of its
// class at or before it, and how many steps beyond the block it lies (-1:
// no tile reaches it).
struct AxisReach {
    std::vector<int32_t> last;   // block position
    std::vector<int32_t> beyond;  // steps past `last`, at most the last tile
    std::vector<uint8_t> first_at_last_tile;  // the class's first block position lies the last tile's steps before `last`
};

AxisReach reach_along(int32_t clip_lo, int32_t clip_hi, int32_t lo, int32_t hi, int32_t step, int64_t last_tile) {
    AxisReach r;
    const auto n = static_cast<size_t>(clip_hi - clip_lo);
    r.last.assign(n, 0);
    r.beyond.assign(n, -1);
    r.first_at_last_tile.assign(n, 0);
    for (int32_t x = clip_lo; x < clip_hi; ++x) {
        if (x < lo) continue;
        const int64_t steps = x < hi ? 0 : (int64_t{x} - hi + step) / step;  // steps back into the block
        const int64_t last = x - int64_t{step} * steps;
        if (last < lo || steps > last_tile) continue;
        const size_t k = static_cast<size_t>(x - clip_lo);
        r.last[k] = static_cast<int32_t>(last);
        r.beyond[k] = static_cast<int32_t>(steps);
        r.first_at_last_tile[k] = last - int64_t{step} * last_tile >= lo;
    }
    return r;
}

void and_tiles_in_place(SurfaceView& d, AxisTiles ax, AxisTiles ay) {
    const Rect c = d.clip();
    if (c.empty() || ax.lo >= ax.hi || ay.lo >= ay.hi) return;
    // With one tile along an axis, nothing moves along it: each position is
    // its own class.
    if (ax.last_tile == 0) ax.step = ax.hi - ax.lo;
    if (ay.last_tile == 0) ay.step = ay.hi - ay.lo;
    const int32_t x0 = ax.lo, x1 = ax.hi, y0 = ay.lo, y1 = ay.hi, sx = ax.step, sy = ay.step;
    const int64_t lx = ax.last_tile, ly = ay.last_tile;
    const AxisReach across = reach_along(c.left, c.right, x0, x1, sx, lx);
    const AxisReach down = reach_along(c.top, c.bottom, y0, y1, sy, ly);
    std::vector<uint32_t> corner, from_second_column, from_second_row;
    prefix_ands(d, x0, x1, y0, y1, sx, sy, 0, 0, corner);
    const bool short_x = lx == 1 || lx == 2, short_y = ly == 1 || ly == 2;
    if (short_x) prefix_ands(d, x0, x1, y0, y1, sx, sy, 1, 0, from_second_column);
    if (short_y) prefix_ands(d, x0, x1, y0, y1, sx, sy, 0, 1, from_second_row);
    const auto w = static_cast<size_t>(x1 - x0);
    auto at = [&](const std::vector<uint32_t>& t, int32_t x, int32_t y) {
        return x < x0 || y < y0 ? ~0u : t[static_cast<size_t>(y - y0) * w + static_cast<size_t>(x - x0)];
    };
    for (int32_t y = c.top; y < c.bottom; ++y) {
        const size_t ky = static_cast<size_t>(y - c.top);
        if (down.beyond[ky] < 0) continue;
        const int32_t by = down.last[ky];
        uint32_t* out = d.row(y);
        for (int32_t x = c.left; x < c.right; ++x) {
            const size_t kx = static_cast<size_t>(x - c.left);
            if (across.beyond[kx] < 0) continue;
            const int32_t bx = across.last[kx];
            uint32_t v;
            if (short_x && down.beyond[ky] == 0 && across.beyond[kx] == lx && across.first_at_last_tile[kx]) {
                // 2 Lx steps along x from the class's first column on this row: left out.
                v = at(corner, bx, by - sy) & at(from_second_column, bx, by);
            } else if (short_y && across.beyond[kx] == 0 && down.beyond[ky] == ly && down.first_at_last_tile[ky]) {
                v = at(corner, bx - sx, by) & at(from_second_row, bx, by);
            } else {
                v = at(corner, bx, by);
            }
            out[x] &= v;
        }
    }
    d.mark_changed();
}

// In place, when along each axis the surface's clip starts at 0 and ends
// before the last tile's step is over (or the axis has one tile only), the
// last tile over a position is the one it lies in, (x / BW, y / BH), and
// that tile reads (x mod BW, y mod BH): inside the first tile, which only
// the first tile (a copy onto itself) writes. So every pixel ends as that
// pixel, as the chain of reads would find it. Along an axis of one tile a
// position reads itself, and only the block's part, [0, DW) or [0, DH), is
// covered at all.
bool periodic_in_place(const AxisTiles& a, int32_t clip_lo, int32_t clip_hi) {
    return clip_lo <= 0 && (a.last_tile == 0 || clip_hi <= (a.last_tile + 1) * int64_t{a.step});
}

void copy_periodic_in_place(SurfaceView& d, const AxisTiles& ax, const AxisTiles& ay) {
    const Rect c = d.clip();
    const int32_t right = ax.last_tile == 0 ? ax.hi : c.right, bottom = ay.last_tile == 0 ? ay.hi : c.bottom;
    // The first BH rows take whole steps from their own first BW pixels;
    // every later row is then one of them, whole.
    for (int32_t y = 0; y < bottom; ++y) {
        const int32_t from = ay.last_tile == 0 ? y : y % ay.step;
        uint32_t* out = d.row(y);
        if (from != y) {
            std::copy_n(d.row(from), right, out);
        } else if (ax.last_tile != 0) {
            for (int32_t x0 = ax.step; x0 < right; x0 += ax.step) std::copy_n(out, std::min(ax.step, right - x0), out + x0);
        }
    }
    d.mark_changed();
}

// KR2Texture in place under the same conditions, with every tile's block
// reaching past the clip (DW and DH at least its right and bottom): tile
// (i, j) ANDs in the picture as it stands moved by (BW * i, BH * j), so a
// pixel gathers every pixel that a sum of such moves brings to it. Each
// lattice point (BW * a, BH * c) up and left of it within the picture is a
// move of one tile, and sums of moves are lattice points: the pixel ends
// as the AND of the pixels at x - BW * a, y - BH * c (a, c >= 0; a = 0 on
// an axis of one tile). Row by row from the top that is the pixel, ANDed
// with the finished pixel BH above and then the one BW to its left.
bool texture_periodic_in_place(const AxisTiles& ax, const AxisTiles& ay, const Rect& c, int32_t dw, int32_t dh) {
    return periodic_in_place(ax, c.left, c.right) && periodic_in_place(ay, c.top, c.bottom) && dw >= c.right &&
           dh >= c.bottom;
}

void and_periodic_in_place(SurfaceView& d, const AxisTiles& ax, const AxisTiles& ay) {
    const Rect c = d.clip();
    for (int32_t y = 0; y < c.bottom; ++y) {
        uint32_t* row = d.row(y);
        if (ay.last_tile != 0 && y >= ay.step) and_row(row, d.row(y - ay.step), static_cast<size_t>(c.right));
        if (ax.last_tile != 0)
            for (int32_t x0 = ax.step; x0 < c.right; x0 += ax.step)
                and_row(row + x0, row + x0 - ax.step, static_cast<size_t>(std::min(ax.step, c.right - x0)));
    }
    d.mark_changed();
}

// One axis of an in-place tiling; false when no tile is drawn at all. With
// one tile along the axis its step does not matter (a negative one gives
// one tile at the origin).
bool axis_in_place(int32_t size, int32_t step, const Rect& clip, bool horizontal, AxisTiles& out) {
    const int64_t last = size / step;
    if (last < 0) return false;
    const int32_t clip_lo = horizontal ? clip.left : clip.top, clip_hi = horizontal ? clip.right : clip.bottom;
    out = {last == 0 ? 1 : step, last, std::max(0, clip_lo), std::min(size, clip_hi)};
    return true;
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
    if (fast_path(d, b) && d.row(0) == b.row(0)) {
        AxisTiles ax{}, ay{};
        if (!axis_in_place(dw, bw, d.clip(), true, ax) || !axis_in_place(dh, bh, d.clip(), false, ay)) return;
        const Rect c = d.clip();
        if (rop == SRCCOPY && periodic_in_place(ax, c.left, c.right) && periodic_in_place(ay, c.top, c.bottom))
            copy_periodic_in_place(d, ax, ay);
        else if (rop == SRCCOPY)
            copy_tiles_in_place(d, ax, ay);
        else if (texture_periodic_in_place(ax, ay, c, dw, dh))
            and_periodic_in_place(d, ax, ay);
        else
            and_tiles_in_place(d, ax, ay);
        return;
    }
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

KR32_EFFECT(KR2TileBmp)(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC, int32_t BmpWidth,
                               int32_t BmpHeight) {
    tile(hDestDC, DestWidth, DestHeight, hBmpDC, BmpWidth, BmpHeight, SRCCOPY);
    return 0;
}

KR32_EFFECT(KR2Texture)(HDC hDestDC, int32_t DestWidth, int32_t DestHeight, HDC hBmpDC, int32_t BmpWidth,
                               int32_t BmpHeight) {
    tile(hDestDC, DestWidth, DestHeight, hBmpDC, BmpWidth, BmpHeight, SRCAND);
    return 0;
}
