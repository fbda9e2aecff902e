// KR2Wave: columns moved up and down by a sine.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "bands.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "trig.h"

namespace kr32 {
namespace {

// sin(x) of the columns the wave can visit, 0..65534, made once per block
// of columns in a process and kept: the correctly rounded sine costs about
// as much as moving a column of a few dozen pixels.
double column_sine(int32_t x) {
    constexpr int32_t kBlock = 512;
    static std::array<std::once_flag, 65536 / kBlock> made;
    static std::vector<double> sines(65536);
    const int32_t block = x / kBlock;
    std::call_once(made[static_cast<size_t>(block)], [block] {
        for (int32_t i = block * kBlock; i < (block + 1) * kBlock; ++i) sines[static_cast<size_t>(i)] = sine(i);
    });
    return sines[static_cast<size_t>(x)];
}

// y' = trunc(sin(x) * Num + (y - 3)) in double precision; a value beyond
// 32 bits lies outside every surface.
bool target_row(double offset, int32_t y, int32_t& out) {
    const double v = std::trunc(offset + static_cast<double>(y - 3));
    if (!(v >= INT32_MIN && v <= INT32_MAX)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// target_row for a whole row of columns.
KR32_VECTOR_CLONES void target_rows(const double* __restrict offset, int32_t y, size_t n, int32_t* __restrict out,
                                    uint8_t* __restrict valid) {
    const double shift = static_cast<double>(y - 3);
    for (size_t i = 0; i < n; ++i) {
        const double v = std::trunc(offset[i] + shift);
        const bool ok = v >= INT32_MIN && v <= INT32_MAX;
        valid[i] = ok;
        out[i] = ok ? static_cast<int32_t>(v) : 0;
    }
}

// A column's move as whole rows: the target trunc(o + (y - 3)) is
// y + lower for y < boundary and y + upper from there on. It holds when no
// rounding of o + (y - 3) can cross a whole number: o is whole, or at
// least 2^-20 away from one (the sum's rounding error stays below 2^-36
// for these magnitudes), and |o| < 2^30.
struct ColumnMove {
    int32_t lower, upper, boundary;
};

bool column_move(double o, ColumnMove& m) {
    if (!(std::fabs(o) < 1073741824.0)) return false;
    const double whole = std::floor(o);
    const auto a = static_cast<int32_t>(whole);
    if (o == whole) {
        m = {a - 3, a - 3, INT32_MIN};
        return true;
    }
    constexpr double kMargin = 1.0 / (1 << 20);
    if (o - whole < kMargin || whole + 1 - o < kMargin) return false;
    // o + k >= 0 exactly when k >= -a: trunc is floor(o) + k there and
    // ceil(o) + k below, with k = y - 3.
    m = {a - 2, a - 3, 3 - a};
    return true;
}

// Per column of a row-by-row wave: target row t takes source row t - upper
// from upper_from on, else t - lower up to lower_to (each within the
// walk's rows), else nothing.
struct WaveRows {
    std::vector<int32_t> upper, lower, upper_from, lower_to;
    explicit WaveRows(size_t n) : upper(n), lower(n), upper_from(n), lower_to(n) {}
};

// The source pixels a target row takes, and which columns take one. Rows
// outside [rows_from, rows_to) (a non-empty range of rows, all of which
// `source` holds, row `origin` at its start) read the invalid colour; the
// load is made from a readable row all the same, so that the loop has no
// branch.
KR32_VECTOR_CLONES void wave_gather(const WaveRows& r, const uint32_t* __restrict source, intptr_t stride,
                                    int32_t origin, int32_t t, int32_t top, int32_t bottom, int32_t rows_from,
                                    int32_t rows_to, uint32_t* __restrict pixels, int32_t* __restrict valid) {
    const int32_t* __restrict upper = r.upper.data();
    const int32_t* __restrict lower = r.lower.data();
    const int32_t* __restrict upper_from = r.upper_from.data();
    const int32_t* __restrict lower_to = r.lower_to.data();
    const size_t n = r.upper.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t yu = t - upper[i], yl = t - lower[i];
        const bool vu = (yu >= upper_from[i]) & (yu < bottom);
        const bool vl = (yl >= top) & (yl < lower_to[i]);
        const int32_t y = vu ? yu : yl;
        const bool readable = (y >= rows_from) & (y < rows_to);
        const uint32_t p = source[((readable ? y : rows_from) - origin) * stride + static_cast<intptr_t>(i)];
        pixels[i] = readable ? p : kInvalidColour;
        valid[i] = vu | vl;
    }
}

KR32_VECTOR_CLONES void wave_blend(uint32_t* __restrict out, const uint32_t* __restrict pixels,
                                   const int32_t* __restrict valid, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = valid[i] ? pixels[i] & 0x00FFFFFFu : out[i];
}

// What a pixel of the wave costs on one thread, and a pixel copied; columns
// of a band.
constexpr double kWavePixelNs = 1.2, kCopyPixelNs = 0.2;
constexpr int32_t kWaveBandColumns = 256;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Wave)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight,
                     int32_t Num) {
    // The walk starts Num columns and rows in, the starts taken modulo
    // 65536 like the 16-bit counters; the ends are L + W and T + H.
    const Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    auto start = [Num](int32_t v) {
        return low16(static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(Num)));
    };
    Rect w{start(r.left), start(r.top), r.right, r.bottom};
    if (w.empty()) return 0;
    // Each column reads and writes only itself: the columns that the
    // destination cannot show change nothing and are not walked.
    const Rect box = writable_rect(hDestDC);
    w.left = std::max(w.left, box.left);
    w.right = std::min(w.right, box.right);
    if (w.empty()) return 0;
    std::vector<double> offset(static_cast<size_t>(w.width()));
    for (int32_t x = w.left; x < w.right; ++x)  // 0 <= x < 65535: the walk's columns are 16-bit
        offset[static_cast<size_t>(x - w.left)] = column_sine(x) * Num;
    SurfaceView d(hDestDC), s(hSrcDC);
    int32_t to = 0;
    if (!fast_path(d, s)) {
        for (int32_t x = w.left; x < w.right; ++x) {
            // Only the rows whose target can land on the destination (with a
            // margin for the truncation): the others' writes are dropped.
            const double o = offset[static_cast<size_t>(x - w.left)];
            const auto y0 = static_cast<int32_t>(std::max<double>(w.top, std::floor(box.top + 3 - o) - 2));
            const auto y1 = static_cast<int32_t>(std::min<double>(w.bottom, std::ceil(box.bottom + 3 - o) + 2));
            for (int32_t y = y0; y < y1; ++y) {
                const uint32_t c = GetPixel(hSrcDC, x, y);
                if (target_row(offset[static_cast<size_t>(x - w.left)], y, to)) SetPixel(hDestDC, x, to, c);
            }
        }
        return 0;
    }
    const bool in_place = d.row(0) == s.row(0);
    const Rect dc = d.clip(), sc = s.clip();
    // Made destination row by destination row where every column moves by
    // whole rows. Each column reads and writes only itself. A column moved
    // up (or not at all) reads rows at or below the one it writes, not yet
    // written going down; one moved down by n rows (only ever from its
    // first row on) repeats, in place, its first n rows as they were, as
    // the walk does by reading its own writes (all of its rows lie inside
    // the clip then). Where two rows land on one, the later wins.
    std::vector<ColumnMove> moves(static_cast<size_t>(w.width()));
    bool whole_rows = !in_place || (w.top >= sc.top && w.bottom <= sc.bottom);
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    for (size_t i = 0; whole_rows && i < moves.size(); ++i) {
        whole_rows = column_move(offset[i], moves[i]);
        lowest = std::min({lowest, moves[i].lower, moves[i].upper});
        highest = std::max({highest, moves[i].lower, moves[i].upper});
    }
    const int32_t rows_from = std::max(w.top, sc.top), rows_to = std::min(w.bottom, sc.bottom);
    const int32_t gx0 = std::max(w.left, dc.left), gx1 = std::min(w.right, dc.right);
    if (whole_rows && !(in_place && highest > 0) && rows_from < rows_to && gx0 >= sc.left && gx1 <= sc.right) {
        // No column repeats its first rows: every target row is a gather of
        // source pixels, one per column, from rows at or below it (in place)
        // or from another surface; taken for the whole row before any of
        // it is written.
        const int32_t x0 = gx0, x1 = gx1;
        if (x0 >= x1) return 0;
        const auto n = static_cast<size_t>(x1 - x0);
        WaveRows rows(n);
        for (size_t i = 0; i < n; ++i) {
            const ColumnMove& m = moves[static_cast<size_t>(x0 - w.left) + i];
            rows.upper[i] = m.upper;
            rows.lower[i] = m.lower;
            rows.upper_from[i] = std::max(m.boundary, w.top);
            rows.lower_to[i] = std::min(m.boundary, w.bottom);
        }
        const auto t0 = static_cast<int32_t>(std::max<int64_t>(int64_t{w.top} + lowest, dc.top));
        const auto t1 = static_cast<int32_t>(std::min<int64_t>(int64_t{w.bottom} - 1 + highest + 1, dc.bottom));
        // Target rows [top, bottom) from `source` (row `origin` at its start,
        // `stride` apart), whose readable rows are [from, to); `pixels` and
        // `valid` hold n each.
        auto gather = [&](const uint32_t* source, intptr_t stride, int32_t origin, int32_t top, int32_t bottom,
                          int32_t from, int32_t to, uint32_t* pixels, int32_t* valid) {
            for (int32_t t = top; t < bottom; ++t) {
                wave_gather(rows, source, stride, origin, t, w.top, w.bottom, from, to, pixels, valid);
                wave_blend(d.row(t) + x0, pixels, valid, n);
            }
        };
        const uint32_t* surface = s.row(rows_from) + x0;
        // Bands of target rows, with scratch rows made once a call for each
        // thread that runs them.
        const int32_t below = -lowest;
        const int32_t per_band = std::max(band_rows(int64_t(n)), least_band(8 * below));
        const int64_t count = (int64_t{t1} - t0 + per_band - 1) / per_band;
        const int workers = band_workers(count, double(per_band) * double(n) * kWavePixelNs);
        const size_t window_rows = in_place && workers > 1 ? size_t(2 * below + 1) : 0;
        std::vector<uint32_t> scratch(size_t(workers) * n * (2 + window_rows));
        auto band = [&](int64_t k, int32_t& top, int32_t& bottom) {
            top = t0 + static_cast<int32_t>(k) * per_band;
            bottom = std::min(top + per_band, t1);
        };
        if (!in_place || workers == 1) {
            // From another surface the target rows are apart from each
            // other: bands of them at once.
            run_bands(count, workers, [&](int64_t k, int worker) {
                int32_t top, bottom;
                band(k, top, bottom);
                uint32_t* mine = scratch.data() + size_t(worker) * n * 2;
                gather(surface, s.stride(), rows_from, top, bottom, rows_from, rows_to, mine,
                       reinterpret_cast<int32_t*>(mine + n));
            });
            d.mark_changed();
            return 0;
        }
        // In place a target row t reads rows t to t + below as they were
        // before the call (the walk reads none of them after writing it).
        // A band's rows are its own until it writes them, so its rows read
        // them from the surface; but the rows its last ones read below its
        // end belong to the next band, which may write them first. Those
        // are copied aside for every band before any band writes, and the
        // last rows of each band read from a window of its own last rows
        // and that copy.
        std::vector<uint32_t> aside(size_t(count) * size_t(below) * n);
        auto copy_rows = [&](uint32_t* out, int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) std::copy_n(s.row(y) + x0, n, out + size_t(y - first) * n);
        };
        // The readable rows [from, to) among those band k reads past its
        // first `own` target rows.
        auto tail = [&](int32_t top, int32_t bottom, int32_t& first, int32_t& from, int32_t& to) {
            first = std::max(top, bottom - below);
            from = std::max(rows_from, first);
            to = std::max(from, std::min(rows_to, bottom + below));
        };
        run_bands(count, workers, [&](int64_t k, int) {
            int32_t top, bottom, first, from, to;
            band(k, top, bottom);
            tail(top, bottom, first, from, to);
            const int32_t h0 = std::max(from, bottom);
            if (h0 < to) copy_rows(aside.data() + size_t(k) * size_t(below) * n, h0, to);
        });
        run_bands(count, workers, [&](int64_t k, int worker) {
            int32_t top, bottom, first, from, to;
            band(k, top, bottom);
            tail(top, bottom, first, from, to);
            uint32_t* mine = scratch.data() + size_t(worker) * n * (2 + window_rows);
            auto* valid = reinterpret_cast<int32_t*>(mine + n);
            uint32_t* window = mine + 2 * n;
            // Rows before the tail read rows of the band alone, as they still are.
            const int32_t own_from = std::max(rows_from, top), own_to = std::min(rows_to, bottom);
            if (own_from < own_to) gather(surface, s.stride(), rows_from, top, first, own_from, own_to, mine, valid);
            else first = top;  // nothing readable here: every row reads from the window
            const int32_t h0 = std::max(from, bottom);
            copy_rows(window, from, std::max(from, std::min(to, bottom)));
            if (h0 < to)
                std::copy_n(aside.data() + size_t(k) * size_t(below) * n, size_t(to - h0) * n,
                            window + size_t(h0 - from) * n);
            gather(window, intptr_t(n), from, first, bottom, from, to, mine, valid);
        });
        d.mark_changed();
        return 0;
    }
    if (whole_rows) {
        const int64_t t0 = std::max<int64_t>(int64_t{w.top} + lowest, dc.top);
        const int64_t t1 = std::min<int64_t>(int64_t{w.bottom} - 1 + highest + 1, dc.bottom);
        for_each_row_band(
            std::max(w.left, dc.left), std::min(w.right, dc.right), t1 - t0, kWavePixelNs,
            [&](int32_t x0, int32_t x1) {
                for (int64_t t = t0; t < t1; ++t) {
                    uint32_t* out = d.row(static_cast<int32_t>(t));
                    for (int32_t x = x0; x < x1; ++x) {
                        const ColumnMove& m = moves[static_cast<size_t>(x - w.left)];
                        int64_t y = t - m.upper;
                        int32_t shift = m.upper;
                        if (y < std::max(m.boundary, w.top) || y >= w.bottom) {
                            y = t - m.lower;
                            shift = m.lower;
                            if (y < w.top || y >= std::min(m.boundary, w.bottom)) continue;
                        }
                        if (in_place && shift > 0) y = w.top + (y - w.top) % shift;
                        out[x] = s.get(x, static_cast<int32_t>(y)) & 0x00FFFFFFu;
                    }
                }
            },
            kWaveBandColumns);
        d.mark_changed();
        return 0;
    }
    // Otherwise each column reads and writes only itself, top to bottom.
    // Columns are independent, so rows top to bottom, with each column's
    // own steps in their order, give the literal walk's result, in place
    // too (a column moved down reads rows it has already written).
    // Columns in chunks of 512, so that the few rows a chunk writes at
    // once stay in the first-level cache even when the rows lie a power of
    // two apart in memory.
    // Chunks of columns apart from each other: at once.
    constexpr int32_t kChunk = 512;
    uint32_t* const origin = d.row(0);
    const intptr_t stride = d.stride();
    for_each_row_band(0, (w.right - w.left + kChunk - 1) / kChunk, int64_t{kChunk} * w.height(), kWavePixelNs,
                      [&](int32_t first, int32_t end) {
                          std::vector<uint32_t> row(kChunk);
                          std::vector<int32_t> to_rows(kChunk);
                          std::vector<uint8_t> valid(kChunk);
                          for (int32_t c0 = w.left + first * kChunk; c0 < std::min(w.right, w.left + end * kChunk);
                               c0 += kChunk) {
                              const int32_t count = std::min(kChunk, w.right - c0);
                              const auto n = static_cast<size_t>(count);
                              for (int32_t y = w.top; y < w.bottom; ++y) {
                                  // The row as it is now: in place, earlier rows may have written it.
                                  s.fetch_row(y, c0, count, row.data());
                                  target_rows(offset.data() + (c0 - w.left), y, n, to_rows.data(), valid.data());
                                  // Writes outside the clip go to a sink instead of branching.
                                  uint32_t sink;
                                  for (size_t i = 0; i < n; ++i) {
                                      const int32_t t = to_rows[i], x = c0 + static_cast<int32_t>(i);
                                      const bool inside =
                                          valid[i] & (t >= dc.top) & (t < dc.bottom) & (x >= dc.left) & (x < dc.right);
                                      uint32_t* const at = inside ? origin + t * stride + x : &sink;
                                      *at = row[i] & 0x00FFFFFFu;
                                  }
                              }
                          }
                      });
    d.mark_changed();
    return 0;
}
