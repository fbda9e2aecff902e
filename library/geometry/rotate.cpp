// KR2RotBmp and KR2RotFrame: pictures turned by an angle in degrees.
//
// Both walk a copy of the picture column by column, i outer and j inner,
// and write each pixel at its turned place and one column to the right;
// later writes win where turned pixels meet, so that order stays. Steps
// whose writes cannot land on the destination are left out: they change
// nothing, and each column's landing steps are one run of rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "bands.h"
#include "blocks.h"
#include "clones.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"
#include "trig.h"

namespace kr32 {
namespace {

// The angle's sine and cosine, correctly rounded.
struct Turn {
    double s, c;
    int32_t cx, cy;
    explicit Turn(int32_t angle, int32_t centre_x, int32_t centre_y) : cx(centre_x), cy(centre_y) {
        const SinCos t = sin_cos(angle_radians(angle));
        s = t.sin;
        c = t.cos;
    }
    // fx = (i - cx) * c - (j - cy) * s + cx and fy = (i - cx) * s + (j - cy) * c + cy,
    // in that order in double precision, truncated toward zero. Results
    // beyond 32 bits cannot occur: |fx| stays below 2^18 for 16-bit inputs.
    void at(int32_t i, int32_t j, int32_t& x, int32_t& y) const {
        const double di = i - cx, dj = j - cy;
        x = static_cast<int32_t>(di * c - dj * s + cx);
        y = static_cast<int32_t>(di * s + dj * c + cy);
    }
};

// Turned positions (x, y) worth drawing: x in [x_lo, x_hi], y in [y_lo, y_hi].
struct Reach {
    int32_t x_lo, x_hi, y_lo, y_hi;
};

// The rows [j0, j1) of column i whose turned position can lie in `reach`.
// Along a column fx and fy move linearly with j; truncation moves a value
// by less than 1 and rounding by far less, so a margin of 2 in the value
// and 1 in j keeps every row that can land.
void landing_rows(const Turn& t, int32_t i, int32_t h, const Reach& reach, int32_t& j0, int32_t& j1) {
    const double di = i - t.cx;
    double lo = -1e300, hi = 1e300;  // dj = j - cy
    auto keep = [&](double base, double slope, double v_lo, double v_hi) {
        if (std::fabs(slope) < 1e-9) {  // flat: over 65535 rows it moves by less than the margin
            if (base < v_lo - 1 || base > v_hi + 1) lo = 1, hi = 0;
            return;
        }
        double a = (v_lo - base) / slope, b = (v_hi - base) / slope;
        if (slope < 0) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    keep(di * t.c + t.cx, -t.s, reach.x_lo - 2.0, reach.x_hi + 2.0);
    keep(di * t.s + t.cy, t.c, reach.y_lo - 2.0, reach.y_hi + 2.0);
    if (lo > hi) {
        j0 = j1 = 0;
        return;
    }
    j0 = static_cast<int32_t>(std::clamp(std::floor(lo) + t.cy - 1, 0.0, double(h)));
    j1 = static_cast<int32_t>(std::clamp(std::ceil(hi) + t.cy + 2, 0.0, double(h)));
}

template <class Value, class Draw>
void turn_walk(int32_t w, int32_t h, const Turn& turn, const Reach& reach, Value value, Draw draw) {
    int32_t x, y, j0, j1;
    for (int32_t i = 0; i < w; ++i) {
        landing_rows(turn, i, h, reach, j0, j1);
        for (int32_t j = j0; j < j1; ++j) {
            turn.at(i, j, x, y);
            draw(value(i, j), x, y);
        }
    }
}

// The turned places of a run of rows of one column, worked out at once with
// the same double operations as Turn::at (no fused multiply-add anywhere in
// the library, so vector lanes round as the scalar code does). Runs are
// short and come between scalar writes: with copies for 512-bit vectors the
// whole walk ran at 0.8 to 0.9 of its speed with 256-bit ones.
KR32_VECTOR_CLONES_256 void turned_places(double a, double e, double s, double c, int32_t cx, int32_t cy, int32_t j0,
                                          int32_t n, int32_t* __restrict xs, int32_t* __restrict ys) {
    for (int32_t k = 0; k < n; ++k) {
        const double dj = j0 + k - cy;
        xs[k] = static_cast<int32_t>(a - dj * s + cx);
        ys[k] = static_cast<int32_t>(e + dj * c + cy);
    }
}

// Rows a multiple of 2 KiB apart fall in a few cache sets, so a column
// read or written down them pushes its own lines out.
bool rows_share_cache_sets(intptr_t stride) { return stride % 512 == 0; }

// The stride, in pixels, of private rows of `width` pixels: whole cache
// lines, and not a multiple of 2 KiB.
intptr_t private_row_stride(int32_t width) {
    const intptr_t lines = (static_cast<intptr_t>(width) + 15) / 16 * 16;
    return rows_share_cache_sets(lines) ? lines + 16 : lines;
}

// A picture's block as the fast walk reads it: pixel (i, j) at base +
// j * stride + i for i < cw and j < ch, black beyond (where a copy of the
// block would be untouched).
struct BlockRows {
    const uint32_t* base;
    intptr_t stride;
    int32_t cw, ch;
    uint32_t at(int32_t i, int32_t j) const { return i < cw && j < ch ? base[j * stride + i] : 0; }
    // When the block lies on the destination itself: the walk's row
    // j + drawn_by draws over the block's row j, so the walk saves each row
    // just before that and reads it from there after.
    bool on_destination = false;
    int32_t drawn_by = 0;
};

// The walk over a w x h block onto a view; pixels (i, j) with i or j at
// `invalid_from` or beyond read the invalid colour. Each pixel is written at its
// turned place and one to the right, moved by (ox, oy), only inside `r`
// (the bounds and the clip); keyed walks leave out the key.
//
// A pixel's two writes land on one row, its turned y. So the rows do not
// see each other: any order of the writes gives the walk's result as long
// as each row takes its own writes in the walk's order, i ascending and j
// ascending within a column. The walk goes by bands of kBand destination
// rows; within a band, column by column and down each column, it makes
// exactly the writes that land there. The turned y moves one way along a
// column (each rounding step is monotonic), so a column's pixels landing in
// a band are one run of rows, which starts where the last band's run ended
// when the bands go the way y moves along the columns. Each band's rows
// stay in cache while every column writes to them, and each column's few
// source rows stay in cache for the next column.
void turn_walk_rows(const SurfaceView& v, const Rect& r, int32_t ox, int32_t oy, int32_t w, int32_t h,
                    const Turn& turn, const Reach& reach, const BlockRows& block, int32_t invalid_from, bool keyed,
                    uint32_t key) {
    if (r.empty()) return;
    constexpr int32_t kBand = 32, kMaxChunk = 256;
    // Walk coordinates of the rows that may change, [y_lo, y_hi).
    const int32_t y_lo = r.top - oy, y_hi = r.bottom - oy;
    const bool descending = turn.c < 0;  // y falls as j rises
    // Where a column's run begins: its next row j (j1 once done) and that
    // row's turned y, kept so that a band the column does not reach costs
    // one comparison.
    struct Column {
        int32_t next, end, next_y;
    };
    std::vector<Column> columns;
    int32_t first_column = w;
    for (int32_t i = 0, j0, j1, x, y; i < w; ++i) {
        landing_rows(turn, i, h, reach, j0, j1);
        if (j0 >= j1) continue;
        if (columns.empty()) first_column = i;
        columns.resize(static_cast<size_t>(i - first_column + 1), Column{0, 0, 0});
        // The first row whose y lies on the rows that may change, from the
        // side the bands start at.
        auto before = [&](int32_t j) {
            turn.at(i, j, x, y);
            return descending ? y >= y_hi : y < y_lo;
        };
        int32_t lo = j0, hi = j1;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (before(mid)) lo = mid + 1;
            else hi = mid;
        }
        Column& col = columns.back();
        col = {lo, j1, 0};
        if (lo < j1) {
            turn.at(i, lo, x, y);
            col.next_y = y;
        }
    }
    if (columns.empty()) return;
    // A run of a column covers about kBand / |cos| rows of it.
    const double run = kBand / std::max(std::fabs(turn.c), 1e-3) + 2;
    const int32_t chunk = static_cast<int32_t>(std::min<double>(run, kMaxChunk));
    std::vector<int32_t> xs(static_cast<size_t>(chunk)), ys(static_cast<size_t>(chunk));
    // Locals, so that the writes below need not be feared to change them.
    const int32_t left = r.left;
    const auto width = static_cast<uint32_t>(r.width());
    uint32_t* const origin = v.row(0);
    const intptr_t stride = v.stride();
    const uint32_t* const block_base = block.base;
    const intptr_t block_stride = block.stride;
    const int32_t block_width = block.cw, block_height = block.ch;
    const int32_t bands = (y_hi - y_lo + kBand - 1) / kBand;
    auto band_of = [&](int32_t b, int32_t& lo, int32_t& hi) {  // the b-th band the walk takes
        lo = y_lo + (descending ? bands - 1 - b : b) * kBand;
        hi = std::min(lo + kBand, y_hi);
    };
    // On the destination itself, the block's rows that a band draws over
    // are saved first, [saved_lo, saved_hi) so far in block rows. A saved
    // row is read until the band of its last-read pixel: the pixel at one
    // end of the row, as the turned y moves one way along it and along
    // the columns, so rows done with are a first run of rows. The live
    // rows are thus one run, kept in a ring of `ring` private rows.
    const int32_t lag = block.drawn_by;
    auto saved_rows = [&](int32_t band_lo, int32_t band_hi, int32_t& lo, int32_t& hi) {
        lo = std::max((descending ? band_lo : y_lo) - lag, 0);
        hi = std::min((descending ? y_hi : band_hi) - lag, block_height);
    };
    auto last_read_y = [&](int32_t j) {  // the turned y read last of row j
        int32_t x, y0, y1;
        turn.at(0, j, x, y0);
        turn.at(block_width - 1, j, x, y1);
        return descending ? std::min(y0, y1) : std::max(y0, y1);
    };
    int32_t ring = 0;
    if (block.on_destination) {
        int32_t done = 0;  // rows before it are read no more
        for (int32_t b = 0; b < bands; ++b) {
            int32_t band_lo, band_hi, lo, hi;
            band_of(b, band_lo, band_hi);
            saved_rows(band_lo, band_hi, lo, hi);
            while (done < hi && (descending ? last_read_y(done) >= band_hi : last_read_y(done) < band_lo)) ++done;
            ring = std::max(ring, hi - std::max(lo, done));
        }
    }
    const intptr_t saved_stride = private_row_stride(block_width);
    // Not value-initialised: a row is read only once saved.
    const std::unique_ptr<uint32_t[]> saved(ring > 0 ? new uint32_t[static_cast<size_t>(saved_stride) * ring] : nullptr);
    auto saved_row = [&](int32_t j) { return saved.get() + (j % ring) * saved_stride; };
    // Where the destination's rows share cache sets, the band is drawn in
    // private rows, taken from the destination first and put back after.
    // Pixel (x, y) of the destination is written at wbuf[y * wstride + x + woff].
    const bool own_rows = rows_share_cache_sets(stride);
    const intptr_t band_stride = private_row_stride(static_cast<int32_t>(width));
    std::vector<uint32_t> band_rows(own_rows ? static_cast<size_t>(band_stride) * kBand : 0);
    uint32_t* wbuf = origin;
    intptr_t wstride = stride, woff = 0;
    for (int32_t b = 0; b < bands; ++b) {
        // The band [band_lo, band_hi) of walk rows.
        int32_t band_lo, band_hi;
        band_of(b, band_lo, band_hi);
        if (own_rows) {
            wbuf = band_rows.data();
            wstride = band_stride;
            woff = -static_cast<intptr_t>(oy + band_lo) * band_stride - left;
            for (int32_t y = band_lo; y < band_hi; ++y)
                std::copy_n(origin + (oy + y) * stride + left, width, wbuf + (y - band_lo) * band_stride);
        }
        int32_t saved_lo = 0, saved_hi = 0;
        if (ring > 0) {
            for (int32_t j = std::max(band_lo - lag, 0); j < std::min(band_hi - lag, block_height); ++j) {
                // Each pixel is read once, when its own turned row's band
                // comes: only those landing in this band or a later one are
                // still to be read. Along a row the turned y moves one way,
                // so they are the row's first or last pixels.
                auto later = [&](int32_t i) {
                    int32_t x, y;
                    turn.at(i, j, x, y);
                    return descending ? y < band_hi : y >= band_lo;
                };
                const bool last_ones = (turn.s >= 0) != descending;
                int32_t lo = 0, hi = block_width;  // the first pixel on the other side
                while (lo < hi) {
                    const int32_t mid = lo + (hi - lo) / 2;
                    if (later(mid) != last_ones) lo = mid + 1;
                    else hi = mid;
                }
                const int32_t from = last_ones ? lo : 0, to = last_ones ? block_width : lo;
                std::copy(block_base + j * block_stride + from, block_base + j * block_stride + to, saved_row(j) + from);
            }
            saved_rows(band_lo, band_hi, saved_lo, saved_hi);
        }
        for (size_t c = 0; c < columns.size(); ++c) {
            Column& col = columns[c];
            if (col.next >= col.end || col.next_y < band_lo || col.next_y >= band_hi) continue;
            const int32_t i = first_column + static_cast<int32_t>(c);
            const double di = i - turn.cx;
            // Rows from `invalid_row` on read the invalid colour; rows of
            // the column from `block_rows` on lie beyond the block (black).
            const int32_t invalid_row = i >= invalid_from ? 0 : invalid_from;
            const int32_t block_rows = i < block_width ? block_height : 0;
            int32_t j = col.next;
            while (j < col.end) {
                const int32_t n = std::min(chunk, col.end - j);
                turned_places(di * turn.c, di * turn.s, turn.s, turn.c, turn.cx, turn.cy, j, n, xs.data(), ys.data());
                // The pairs landing in the band: a run from the first, as
                // y moves one way; counted without a branch.
                int32_t m = 0;
                if (descending)
                    for (int32_t k = 0; k < n; ++k) m += ys[static_cast<size_t>(k)] >= band_lo;
                else
                    for (int32_t k = 0; k < n; ++k) m += ys[static_cast<size_t>(k)] < band_hi;
                // x moves one way along the run too: with both ends' two
                // writes inside, every write of it is inside, and with the
                // run on the block, before the invalid rows and no key, every
                // pixel is the block's own.
                const int32_t x_first = ox + xs[0], x_last = m > 0 ? ox + xs[static_cast<size_t>(m - 1)] : x_first;
                const bool plain = !keyed && j + m <= block_rows && j + m <= invalid_row &&
                                   std::min(x_first, x_last) >= left &&
                                   std::max(x_first, x_last) + 1 < left + static_cast<int32_t>(width);
                // Pairs [k0, k1) of the run, their pixels from `pixel` on,
                // a row every `step`.
                auto write = [&](int32_t k0, int32_t k1, const uint32_t* pixel, intptr_t step) {
                    if (plain) {
                        for (int32_t k = k0; k < k1; ++k, pixel += step) {
                            // Both writes in one 8-byte store.
                            const uint64_t p = *pixel & 0x00FFFFFFu;
                            const uint64_t both = p | p << 32;
                            uint32_t* at = wbuf + ((oy + ys[static_cast<size_t>(k)]) * wstride + woff + ox +
                                                   xs[static_cast<size_t>(k)]);
                            std::memcpy(at, &both, sizeof both);
                        }
                        return;
                    }
                    for (int32_t k = k0; k < k1; ++k, pixel += step) {
                        const int32_t row_j = j + k;
                        uint32_t p = row_j < block_rows ? *pixel : 0;
                        if (row_j >= invalid_row) p = CLR_INVALID;
                        if (keyed && p == key) continue;
                        p &= 0x00FFFFFFu;
                        const int32_t x = ox + xs[static_cast<size_t>(k)];
                        const intptr_t row = (oy + ys[static_cast<size_t>(k)]) * wstride + woff;
                        if (static_cast<uint32_t>(x - left) < width) wbuf[row + x] = p;
                        if (static_cast<uint32_t>(x + 1 - left) < width) wbuf[row + x + 1] = p;
                    }
                };
                // Rows before, among and after the saved ones.
                for (int32_t k = 0; k < m;) {
                    const int32_t row_j = j + k;
                    const bool from_saved = row_j >= saved_lo && row_j < saved_hi;
                    // Saved rows run on to the ring's end.
                    const int32_t end = from_saved ? std::min(saved_hi, row_j - row_j % ring + ring)
                                        : row_j < saved_lo ? saved_lo
                                                           : INT32_MAX;
                    const int32_t k1 = static_cast<int32_t>(std::min<int64_t>(m, int64_t{end} - j));
                    if (from_saved)
                        write(k, k1, saved_row(row_j) + i, saved_stride);
                    else
                        write(k, k1, block_base + i + row_j * block_stride, block_stride);
                    k = k1;
                }
                j += m;
                if (m < n) {
                    col.next_y = ys[static_cast<size_t>(m)];
                    break;
                }
            }
            col.next = j;
        }
        if (own_rows)
            for (int32_t y = band_lo; y < band_hi; ++y)
                std::copy_n(wbuf + (y - band_lo) * band_stride, width, origin + (oy + y) * stride + left);
    }
}

// What a destination pixel of the turned walk costs on one thread, and a
// pixel of a copy.
constexpr double kTurnPixelNs = 2.7, kCopyPixelNs = 0.2;

// The walk above, on threads: the destination's rows in bands, each band
// walked as above over its rows alone (the columns' runs found afresh for
// them). Rows do not see each other and each row takes its writes in the
// walk's order in whichever band holds it, so the bands give the walk's
// result at once. On the destination itself the walk reads block rows that
// its own earlier bands have drawn over (saved just before): that order
// binds the bands. There the block is first copied aside, as the stated
// walk reads it from a private copy, when the threads are worth that copy;
// else the walk stays on one thread, saving rows as it goes.
void turn_walk_fast(HDC dest, const SurfaceView& v, const Rect& r, int32_t ox, int32_t oy, int32_t w, int32_t h,
                    const Turn& turn, const Reach& reach, const BlockRows& block, int32_t invalid_from, bool keyed,
                    uint32_t key) {
    if (r.empty()) return;
    BlockRows from = block;
    const bool threads = worth_threads(double(r.width()) * r.height() * kTurnPixelNs);
    // The copy aside is a private surface: the platform keeps freed pixel
    // memory for the next, which fresh memory would cost more than the copy.
    std::optional<ScratchSurface> aside;
    std::optional<SurfaceView> aside_view;
    if (threads && block.on_destination) {
        aside.emplace(dest, block.cw, block.ch);
        if (aside->ok()) aside_view.emplace(aside->dc());
    }
    if (!threads || (block.on_destination && !(aside_view && aside_view->usable()))) {
        turn_walk_rows(v, r, ox, oy, w, h, turn, reach, block, invalid_from, keyed, key);
        return;
    }
    if (block.on_destination) {
        const SurfaceView& a = *aside_view;
        for_each_row_band(0, block.ch, block.cw, kCopyPixelNs, [&](int32_t top, int32_t bottom) {
            for (int32_t j = top; j < bottom; ++j) std::copy_n(block.base + j * block.stride, block.cw, a.row(j));
        });
        from = {a.row(0), a.stride(), block.cw, block.ch};
    }
    // Each band finds its columns' runs afresh: bands of at least a
    // sixteenth of the rows keep that cost small beside the walk's.
    for_each_row_band(r.top, r.bottom, r.width(), kTurnPixelNs, [&](int32_t top, int32_t bottom) {
        Reach rows = reach;  // turned y of these rows alone, in walk coordinates
        rows.y_lo = std::max(reach.y_lo, top - oy);
        rows.y_hi = std::min(reach.y_hi, bottom - 1 - oy);
        turn_walk_rows(v, {r.left, top, r.right, bottom}, ox, oy, w, h, turn, rows, from, invalid_from, keyed, key);
    }, (r.height() + 15) / 16);
}

// The block [left, left + w) x [top, top + h) from the source's pixels,
// when all of it lies on the source (so a copy would hold exactly its
// pixels): straight from the source; when the source is the destination,
// whose walk row y lands on the surface's row y + oy, marked so that the
// walk saves the rows it draws over. Empty (cw 0) otherwise.
BlockRows block_from_view(const SurfaceView& d, const SurfaceView& s, int32_t left, int32_t top, int32_t w, int32_t h,
                          int32_t oy) {
    const Rect c = s.usable() ? s.clip() : Rect{};
    if (!fast_path(d, s) || c.left > left || c.top > top || c.right < left + w || c.bottom < top + h)
        return {nullptr, 0, 0, 0};
    BlockRows block{s.row(top) + left, s.stride(), w, h};
    if (d.row(0) == s.row(0)) {
        block.on_destination = true;
        block.drawn_by = top - oy;
    }
    return block;
}

// A picture's w x h block copied aside, black where the block reaches
// beyond its surface. Only the part over the surface is held (at least one
// pixel), so memory follows the surface, not the sizes given.
class HeldCopy {
public:
    HeldCopy(HDC src, int32_t left, int32_t top, int32_t w, int32_t h, int32_t limit)
        : cw_(held(w, writable_rect(src).right - left, limit)), ch_(held(h, writable_rect(src).bottom - top, limit)),
          surface_(src, cw_, ch_) {
        if (surface_.ok()) block_transfer(surface_.dc(), 0, 0, std::min(cw_, w), std::min(ch_, h), src, left, top, SRCCOPY);
    }
    bool ok() const { return surface_.ok(); }

    // Pixel (i, j) of the block (within the limit): one call each.
    uint32_t by_call(int32_t i, int32_t j) const { return i < cw_ && j < ch_ ? GetPixel(surface_.dc(), i, j) : 0; }

    // The held part through its pixel view; false when it has none.
    bool rows(BlockRows& out) {
        view_.emplace(surface_.dc());
        if (!view_->usable()) return false;
        out = {view_->row(0), view_->stride(), cw_, ch_};
        return true;
    }

private:
    // Block size `size`, surface pixels up to `end`, the copy's side `limit`.
    static int32_t held(int32_t size, int32_t end, int32_t limit) {
        return std::max(1, std::min({size, limit, end}));
    }
    int32_t cw_, ch_;
    ScratchSurface surface_;
    std::optional<SurfaceView> view_;
};

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2RotBmp)(HDC hDestDC, int32_t Left, int32_t Top, int32_t DestWidth, int32_t DestHeight,
                              HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Angle, int32_t Num) {
    // Mode 1 draws every pixel, mode 2 leaves out the key colour; others nothing.
    if (Num != 1 && Num != 2) return 0;
    const int32_t l = low16(Left), t = low16(Top), w = low16(SrcWidth), h = low16(SrcHeight);
    const int32_t dw = low16(DestWidth), dh = low16(DestHeight);
    if (w < 1 || h < 1) return 0;  // no copy to turn
    const Turn turn(Angle, w / 2 + 1, h / 2 + 1);
    // Two writes per pixel, at X and X + 1, each only inside the inclusive
    // bounds 0..DestWidth and 0..DestHeight.
    const Rect bounds = intersect(writable_rect(hDestDC), {0, 0, dw + 1, dh + 1});
    const Reach reach{bounds.left - 1 - l, bounds.right - 1 - l, bounds.top - t, bounds.bottom - 1 - t};
    // The key is the copy's pixel (1, 1): relative to the rectangle.
    auto key_of = [w, h](auto pixel) { return w > 1 && h > 1 ? pixel(1, 1) : CLR_INVALID; };
    auto walk_fast = [&](SurfaceView& d, const BlockRows& block) {
        if (bounds.empty()) return;
        d.mark_changed();
        const uint32_t key = key_of([&](int32_t i, int32_t j) { return block.at(i, j); });
        turn_walk_fast(hDestDC, d, intersect(bounds, d.clip()), l, t, w, h, turn, reach, block, INT32_MAX, Num == 2,
                       key);
    };
    SurfaceView d(hDestDC);
    {
        SurfaceView s(hSrcDC);
        const BlockRows direct = block_from_view(d, s, l, t, w, h, t);
        if (direct.cw > 0) {
            walk_fast(d, direct);
            return 0;
        }
    }
    HeldCopy copy(hSrcDC, l, t, w, h, 65535);
    if (!copy.ok()) return 0;
    BlockRows rows;
    if (fast_path(d) && copy.rows(rows)) {
        walk_fast(d, rows);
        return 0;
    }
    if (bounds.empty()) return 0;
    const uint32_t key = key_of([&](int32_t i, int32_t j) { return copy.by_call(i, j); });
    auto inside = [dw, dh](int32_t x, int32_t y) { return x >= 0 && x <= dw && y >= 0 && y <= dh; };
    turn_walk(w, h, turn, reach, [&](int32_t i, int32_t j) { return copy.by_call(i, j); },
              [&](uint32_t p, int32_t x, int32_t y) {
                  if (Num == 2 && p == key) return;
                  if (inside(l + x, t + y)) SetPixelV(hDestDC, l + x, t + y, p);
                  if (inside(l + x + 1, t + y)) SetPixelV(hDestDC, l + x + 1, t + y, p);
              });
    return 0;
}

KR32_EFFECT(KR2RotFrame)(HDC hDestDC, int32_t MaxWidth, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                                int32_t Angle) {
    const int32_t m = low16(MaxWidth), w = low16(SrcWidth), h = low16(SrcHeight);
    // The picture goes into an M x M copy; the walk covers W x H and reads
    // the invalid colour beyond the copy.
    if (m < 1) return 0;
    const Turn turn(Angle, m / 2 + 1, m / 2 + 1);
    // The minima start at the centre, so the shift is never more than it.
    // Each turned coordinate moves one way along i and one way along j (the
    // sums round monotonically), so its least value lies at a corner.
    int32_t min_x = m / 2 + 1, min_y = m / 2 + 1, x, y;
    if (w > 0 && h > 0) {
        for (int32_t i : {0, w - 1})
            for (int32_t j : {0, h - 1}) {
                turn.at(i, j, x, y);
                min_x = std::min(min_x, x);
                min_y = std::min(min_y, y);
            }
    }
    const Rect box = writable_rect(hDestDC);
    const Reach reach{box.left - 1 + min_x, box.right - 1 + min_x, box.top + min_y, box.bottom - 1 + min_y};
    auto beyond = [m](int32_t i, int32_t j) { return i >= m || j >= m; };
    auto walk_fast = [&](SurfaceView& d, const BlockRows& block) {
        if (box.empty()) return;
        d.mark_changed();
        // Beyond the M x M copy reads give the invalid colour.
        turn_walk_fast(hDestDC, d, d.clip(), -min_x, -min_y, w, h, turn, reach, block, m, false, 0);
    };
    SurfaceView d(hDestDC);
    {
        SurfaceView s(hSrcDC);
        const BlockRows direct = block_from_view(d, s, 0, 0, std::min(w, m), std::min(h, m), -min_y);
        if (direct.cw > 0) {
            walk_fast(d, direct);
            return 0;
        }
    }
    HeldCopy copy(hSrcDC, 0, 0, w, h, m);
    if (!copy.ok()) return 0;
    BlockRows rows;
    if (fast_path(d) && copy.rows(rows)) {
        walk_fast(d, rows);
        return 0;
    }
    if (box.empty()) return 0;
    turn_walk(
        w, h, turn, reach, [&](int32_t i, int32_t j) { return beyond(i, j) ? CLR_INVALID : copy.by_call(i, j); },
        [&](uint32_t p, int32_t px, int32_t py) {
            SetPixelV(hDestDC, px - min_x, py - min_y, p);
            SetPixelV(hDestDC, px + 1 - min_x, py - min_y, p);
        });
    return 0;
}
