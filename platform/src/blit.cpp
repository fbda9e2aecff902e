// Block transfers: BitBlt with raster operations, and StretchBlt.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "screen.h"
#include "surface.h"

using namespace kr32::platform;

// One copy per instruction set, picked at load time; none in a
// ThreadSanitizer build, whose runtime is not ready for the pickers.
#ifdef KR32_NO_VECTOR_CLONES
#define KR32_PLATFORM_CLONES
#else
#define KR32_PLATFORM_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif

namespace {

// A copy of the source pixels a transfer needs, taken before anything is
// written, so that a transfer within one surface reads the old pixels.
// Pixels outside the source (or its clip) hold CLR_INVALID, which no stored
// pixel can equal because stored pixels have a zero top byte.
struct SourceBlock {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;

    const uint32_t& at(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y - top) * static_cast<size_t>(width) + static_cast<size_t>(x - left)];
    }
};

// The screen's pixels over the block, each as the topmost window that
// shows it (or the desktop) holds it, as reading it alone would give.
void compose_screen(SourceBlock& out) {
    std::lock_guard lock(state().mutex);
    std::fill(out.pixels.begin(), out.pixels.end(), CLR_INVALID);
    for_each_screen_span(out.left, out.top, out.width, out.height,
                         [&](int64_t y, int64_t x0, int64_t x1, const uint32_t* pixels, HWND) {
                             std::copy(pixels, pixels + (x1 - x0),
                                       out.pixels.data() + static_cast<size_t>(y - out.top) * static_cast<size_t>(out.width) +
                                           static_cast<size_t>(x0 - out.left));
                         });
}

// dest = op(source, dest) on the screen over w x h at (x, y), each pixel
// written where it lives, under one lock; each window told once.
template <class Op>
void apply_on_screen(int32_t x, int32_t y, int32_t w, int32_t h, const SourceBlock* block, int32_t sx, int32_t sy,
                     Op op) {
    std::vector<HWND> touched;
    {
        std::lock_guard lock(state().mutex);
        ScreenRows where;
        if (!locate_screen_rows(x, y, w, h, where)) return;
        for (int32_t i = 0; i < h; ++i) {
            for (const ScreenSpan& span : where.rows[static_cast<size_t>(i)]) {
                uint32_t* __restrict d = span.pixels;
                const int32_t n = span.x1 - span.x0;
                if (!block) {
                    for (int32_t j = 0; j < n; ++j) d[j] = op(0, d[j]) & 0x00FFFFFF;
                    continue;
                }
                const uint32_t* s = &block->at(sx + (span.x0 - x), sy + i);
                for (int32_t j = 0; j < n; ++j)
                    if (s[j] != CLR_INVALID) d[j] = op(s[j], d[j]) & 0x00FFFFFF;
            }
        }
        touched = std::move(where.windows);
    }
    notify_windows(touched);
}

// Copies [left, right) x [top, bottom), already limited to the surface.
bool snapshot(const Target& src, int32_t left, int32_t top, int32_t right, int32_t bottom, SourceBlock& out) {
    out.left = left;
    out.top = top;
    out.width = std::max(0, right - left);
    out.height = std::max(0, bottom - top);
    try {
        out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    } catch (const std::bad_alloc&) {
        note_out_of_memory();
        return false;
    }
    if (src.type == Target::Type::Screen) {
        compose_screen(out);
        return true;
    }
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = out.pixels.data() + static_cast<size_t>(y - top) * static_cast<size_t>(out.width);
        if (src.type == Target::Type::Buffer && !src.clip) {
            std::memcpy(row, src.buffer->row(y) + left, static_cast<size_t>(out.width) * 4);
        } else {
            for (int32_t x = left; x < right; ++x) row[x - left] = read_pixel(src, x, y);
        }
    }
    return true;
}

// Writes one destination pixel computed from its old value.
template <class Op>
void update_pixel(const Target& dest, int32_t x, int32_t y, Op op) {
    if (dest.type == Target::Type::Buffer && !dest.clip) {
        if (dest.read_only) return;
        uint32_t& d = dest.buffer->row(y)[x];
        d = op(d) & 0x00FFFFFF;
        return;
    }
    const uint32_t old = read_pixel(dest, x, y);
    if (old != CLR_INVALID) write_pixel(dest, x, y, op(old));
}

// Calls f(uses_source, op) with the raster operation as a function object,
// so that each operation gets its own inlined loops.
template <class F>
bool with_raster_op(DWORD code, F f) {
    switch (code) {
        case SRCCOPY: f(true, [](uint32_t s, uint32_t) { return s; }); return true;              /* 0xCC  S    */
        case SRCPAINT: f(true, [](uint32_t s, uint32_t d) { return s | d; }); return true;       /* 0xEE  S|D  */
        case SRCAND: f(true, [](uint32_t s, uint32_t d) { return s & d; }); return true;         /* 0x88  S&D  */
        case SRCINVERT: f(true, [](uint32_t s, uint32_t d) { return s ^ d; }); return true;      /* 0x66  S^D  */
        case NOTSRCCOPY: f(true, [](uint32_t s, uint32_t) { return ~s; }); return true;          /* 0x33  ~S   */
        case MERGEPAINT: f(true, [](uint32_t s, uint32_t d) { return ~s | d; }); return true;    /* 0xBB  ~S|D */
        case DSTINVERT: f(false, [](uint32_t, uint32_t d) { return ~d; }); return true;          /* 0x55  ~D   */
        case BLACKNESS: f(false, [](uint32_t, uint32_t) { return 0u; }); return true;            /* 0x00  0    */
        case WHITENESS: f(false, [](uint32_t, uint32_t) { return ~0u; }); return true;           /* 0xFF  1    */
        default: return false;
    }
}

// [lo, hi) of the offsets k in [0, n) for which base + step * k (step 1 or
// -1) lies in [0, limit).
void overlap(int64_t base, int64_t step, int64_t n, int64_t limit, int64_t& lo, int64_t& hi) {
    if (step > 0) {
        lo = std::max<int64_t>(0, -base);
        hi = std::min<int64_t>(n, limit - base);
    } else {
        lo = std::max<int64_t>(0, base - limit + 1);
        hi = std::min<int64_t>(n, base + 1);
    }
    if (hi < lo) hi = lo;
}

bool may_share_pixels(const Target& a, const Target& b) {
    return a.type != b.type || a.type == Target::Type::Screen || a.buffer == b.buffer;
}

// dest = op(source, dest) over w x h at (x, y). The source is the plain
// buffer `src` (distinct from the destination), or the snapshot `block`
// (whose pixels outside the source hold CLR_INVALID), or none.
template <class Op>
void apply_rows(const Target& dest, int32_t x, int32_t y, int32_t w, int32_t h, const Target* src,
                const SourceBlock* block, int32_t sx, int32_t sy, Op op) {
    if (dest.type == Target::Type::Screen) {
        // The screen always reads its source through a snapshot.
        apply_on_screen(x, y, w, h, block, sx, sy, op);
        return;
    }
    const bool direct = dest.type == Target::Type::Buffer && !dest.clip && !dest.read_only;
    for (int32_t i = 0; i < h; ++i) {
        const uint32_t* s = nullptr;
        if (block) s = &block->at(sx, sy + i);
        else if (src) s = src->buffer->row(sy + i) + sx;
        if (direct) {
            uint32_t* __restrict d = dest.buffer->row(y + i) + x;
            if (!src) {
                for (int32_t j = 0; j < w; ++j) d[j] = op(0, d[j]) & 0x00FFFFFF;
            } else if (block) {
                for (int32_t j = 0; j < w; ++j) d[j] = s[j] == CLR_INVALID ? d[j] : op(s[j], d[j]) & 0x00FFFFFF;
            } else {
                // Distinct plain buffers: nothing read is ever written.
                for (int32_t j = 0; j < w; ++j) d[j] = op(s[j], d[j]) & 0x00FFFFFF;
            }
            continue;
        }
        for (int32_t j = 0; j < w; ++j) {
            const uint32_t v = s ? s[j] : 0;
            if (s && v == CLR_INVALID) continue;
            update_pixel(dest, x + j, y + i, [&](uint32_t d) { return op(v, d); });
        }
    }
}

// A transfer within one plain buffer. Each source row is copied aside just
// before its destination row is written, and rows go in the order that
// reaches every source row before any write lands on it: top to bottom when
// the destination lies above the source (or level with it), else bottom to
// top. So every pixel is read as it was before the call, without a copy of
// the whole block.
template <class Op>
void within_buffer(PixelBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, Op op) {
    std::vector<uint32_t> row(static_cast<size_t>(w));
    const bool downwards = y <= sy;
    for (int32_t k = 0; k < h; ++k) {
        const int32_t i = downwards ? k : h - 1 - k;
        std::memcpy(row.data(), buffer.row(sy + i) + sx, static_cast<size_t>(w) * sizeof(uint32_t));
        uint32_t* __restrict d = buffer.row(y + i) + x;
        const uint32_t* __restrict s = row.data();
        for (int32_t j = 0; j < w; ++j) d[j] = op(s[j], d[j]) & 0x00FFFFFF;
    }
}

}  // namespace

extern "C" {

KR32_PLATFORM_API BOOL BitBlt(HDC dest_dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC src_dc,
                              int32_t src_x, int32_t src_y, DWORD rop) {
    BOOL result = 0;
    const bool known = with_raster_op(rop, [&](bool uses_source, auto op) {
        Target dest, src;
        if (!resolve(dest_dc, dest) || (uses_source && !resolve(src_dc, src))) return;
        result = 1;
        if (width <= 0 || height <= 0) return;
        // Keep the offsets whose destination, and source if used, lie on their surfaces.
        int64_t c0, c1, r0, r1, s0, s1;
        overlap(x, 1, width, dest.width(), c0, c1);
        overlap(y, 1, height, dest.height(), r0, r1);
        if (uses_source) {
            overlap(src_x, 1, width, src.width(), s0, s1);
            c0 = std::max(c0, s0), c1 = std::min(c1, s1);
            overlap(src_y, 1, height, src.height(), s0, s1);
            r0 = std::max(r0, s0), r1 = std::min(r1, s1);
        }
        if (c1 <= c0 || r1 <= r0) return;
        const auto dx = static_cast<int32_t>(x + c0), dy = static_cast<int32_t>(y + r0);
        const auto sx = static_cast<int32_t>(src_x + c0), sy = static_cast<int32_t>(src_y + r0);
        const auto w = static_cast<int32_t>(c1 - c0), h = static_cast<int32_t>(r1 - r0);

        const bool plain = dest.type == Target::Type::Buffer && src.type == Target::Type::Buffer && !dest.clip &&
                           !src.clip && !dest.read_only;
        if (uses_source && plain && dest.buffer == src.buffer) {
            within_buffer(*dest.buffer, dx, dy, w, h, sx, sy, op);
            notify_changed(dest);
            return;
        }
        if (rop == SRCCOPY && plain) {
            // Stored pixels already have a zero top byte: whole rows copy as they are.
            for (int32_t i = 0; i < h; ++i)
                std::memcpy(dest.buffer->row(dy + i) + dx, src.buffer->row(sy + i) + sx, static_cast<size_t>(w) * 4);
            notify_changed(dest);
            return;
        }
        SourceBlock block;
        const bool need_block = uses_source && (may_share_pixels(dest, src) || src.clip);
        if (need_block && !snapshot(src, sx, sy, sx + w, sy + h, block)) {
            result = 0;
            return;
        }
        apply_rows(dest, dx, dy, w, h, uses_source ? &src : nullptr, need_block ? &block : nullptr, sx, sy, op);
        notify_changed(dest);
    });
    return known ? result : 0;
}

KR32_PLATFORM_API int32_t SetStretchBltMode(HDC dc, int32_t mode) {
    DcObject* d = find_dc(dc);
    if (!d || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
    const int32_t previous = d->stretch_mode;
    d->stretch_mode = mode;
    return previous;
}

KR32_PLATFORM_API int32_t GetStretchBltMode(HDC dc) {
    DcObject* d = find_dc(dc);
    return d ? d->stretch_mode : 0;
}

}  // extern "C"

namespace {

// One destination column (or row) of a stretch and the run of source
// columns that land on it: first, first + step, ... (count of them).
struct AxisEntry {
    int32_t dest;
    int32_t src_first;
    int32_t src_count;
};

// Maps one axis. Enlarging, destination index k takes source index
// ceil((2k + 1) * sn / (2 * dn)) - 1; shrinking, source index s lands on
// destination index ceil((2s + 1) * dn / (2 * sn)) - 1. Only destination
// positions on the surface and source positions on the source are kept.
std::vector<AxisEntry> map_axis(int32_t d0, int32_t dlen, int32_t dlimit, int32_t s0, int32_t slen, int32_t slimit,
                                int32_t& src_step) {
    std::vector<AxisEntry> out;
    const int64_t dn = dlen < 0 ? -int64_t{dlen} : dlen;
    const int64_t sn = slen < 0 ? -int64_t{slen} : slen;
    const int64_t dstep = dlen < 0 ? -1 : 1, sstep = slen < 0 ? -1 : 1;
    src_step = static_cast<int32_t>(sstep);
    auto dest_at = [&](int64_t k) { return d0 + dstep * k; };
    auto src_at = [&](int64_t s) { return s0 + sstep * s; };
    int64_t klo, khi, slo, shi;
    overlap(d0, dstep, dn, dlimit, klo, khi);
    overlap(s0, sstep, sn, slimit, slo, shi);
    if (dn >= sn) {
        for (int64_t k = klo; k < khi; ++k) {
            const __int128 num = static_cast<__int128>(2 * k + 1) * sn;
            const auto s = static_cast<int64_t>((num + 2 * dn - 1) / (2 * dn)) - 1;
            if (s >= slo && s < shi) out.push_back({static_cast<int32_t>(dest_at(k)), static_cast<int32_t>(src_at(s)), 1});
        }
        return out;
    }
    for (int64_t s = slo; s < shi; ++s) {
        const __int128 num = static_cast<__int128>(2 * s + 1) * dn;
        const auto k = static_cast<int64_t>((num + 2 * sn - 1) / (2 * sn)) - 1;
        if (k < klo || k >= khi) continue;
        const auto dest = static_cast<int32_t>(dest_at(k));
        if (!out.empty() && out.back().dest == dest) out.back().src_count++;
        else out.push_back({dest, static_cast<int32_t>(src_at(s)), 1});
    }
    return out;
}

// Source columns in runs side by side, one run per destination column (in
// destination order, which may be reversed). ANDing (or ORing) each run is
// done for a whole row at once by doubling: after the steps 1, 2, 4, ...
// below the longest run, each pixel holds the result over its run so far,
// so a run's last pixel holds the run's result.
struct ColumnRuns {
    std::vector<int32_t> offset;  // per source column: its distance from its run's start
    std::vector<int32_t> last;    // per destination column: its run's last source column
    int32_t longest = 1;
    mutable std::vector<uint32_t> a, b;

    int32_t first = 0;  // the leftmost source column of all runs

    // False when the runs do not cover their columns side by side.
    bool build(const std::vector<AxisEntry>& cols) {
        first = INT32_MAX;
        int32_t end = INT32_MIN;
        for (const AxisEntry& c : cols) first = std::min(first, c.src_first), end = std::max(end, c.src_first + c.src_count);
        const auto n = static_cast<size_t>(end - first);
        offset.assign(n, -1);
        last.resize(cols.size());
        for (size_t k = 0; k < cols.size(); ++k) {
            const AxisEntry& c = cols[k];
            for (int32_t j = 0; j < c.src_count; ++j) offset[static_cast<size_t>(c.src_first - first + j)] = j;
            last[k] = c.src_first - first + c.src_count - 1;
            longest = std::max(longest, c.src_count);
        }
        a.resize(n);
        b.resize(n);
        return std::find(offset.begin(), offset.end(), -1) == offset.end();
    }
};

// One doubling step: y[i] = x[i] op x[i - step] where pixel i lies at least
// `step` into its run, else x[i].
KR32_PLATFORM_CLONES
void doubling_step(const uint32_t* __restrict x, uint32_t* __restrict y, const int32_t* __restrict offset, size_t n,
                   int32_t step, bool and_op) {
    const auto s = static_cast<size_t>(step);
    for (size_t i = 0; i < std::min(s, n); ++i) y[i] = x[i];
    if (and_op)
        for (size_t i = s; i < n; ++i) y[i] = offset[i] >= step ? x[i] & x[i - s] : x[i];
    else
        for (size_t i = s; i < n; ++i) y[i] = offset[i] >= step ? x[i] | x[i - s] : x[i];
}

// out[k] = in[from[k]]: one source pixel for each destination pixel.
KR32_PLATFORM_CLONES
void gather_row(uint32_t* __restrict out, const uint32_t* __restrict in, const int32_t* __restrict from, size_t n) {
    for (size_t k = 0; k < n; ++k) out[k] = in[from[k]];
}

// out[k] = in[2k] & in[2k + 1] (or |).
KR32_PLATFORM_CLONES
void combine_pairs(uint32_t* __restrict out, const uint32_t* __restrict in, size_t n, bool and_op) {
    if (and_op)
        for (size_t k = 0; k < n; ++k) out[k] = in[2 * k] & in[2 * k + 1];
    else
        for (size_t k = 0; k < n; ++k) out[k] = in[2 * k] | in[2 * k + 1];
}

void reduce_runs(const uint32_t* in, const ColumnRuns& runs, bool and_op, uint32_t* value) {
    const size_t n = runs.offset.size();
    // The first step reads the row itself; later ones ping-pong.
    const uint32_t* x = in;
    uint32_t* out = runs.a.data();
    uint32_t* spare = runs.b.data();
    for (int32_t step = 1; step < runs.longest; step *= 2) {
        doubling_step(x, out, runs.offset.data(), n, step, and_op);
        x = out;
        std::swap(out, spare);
    }
    for (size_t k = 0; k < runs.last.size(); ++k) {
        const uint32_t v = x[runs.last[k]];
        value[k] = and_op ? value[k] & v : value[k] | v;
    }
}

}  // namespace

extern "C" {

KR32_PLATFORM_API BOOL StretchBlt(HDC dest_dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC src_dc,
                                  int32_t src_x, int32_t src_y, int32_t src_width, int32_t src_height, DWORD rop) {
    Target dest, src;
    if (rop != SRCCOPY || !resolve(dest_dc, dest) || !resolve(src_dc, src)) return 0;
    if (width == 0 || height == 0 || src_width == 0 || src_height == 0) return 1;
    const int32_t mode = GetStretchBltMode(dest_dc);
    std::vector<AxisEntry> cols, rows;
    int32_t col_step, row_step;
    try {
        cols = map_axis(x, width, dest.width(), src_x, src_width, src.width(), col_step);
        rows = map_axis(y, height, dest.height(), src_y, src_height, src.height(), row_step);
    } catch (const std::bad_alloc&) {
        note_out_of_memory();
        return 0;
    }
    if (cols.empty() || rows.empty()) return 1;

    // The source block every entry reads from.
    int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (const AxisEntry& e : cols) {
        const int32_t last = e.src_first + col_step * (e.src_count - 1);
        left = std::min({left, e.src_first, last});
        right = std::max({right, e.src_first + 1, last + 1});
    }
    for (const AxisEntry& e : rows) {
        const int32_t last = e.src_first + row_step * (e.src_count - 1);
        top = std::min({top, e.src_first, last});
        bottom = std::max({bottom, e.src_first + 1, last + 1});
    }
    // Every destination pixel takes one source pixel (enlarging, or the
    // same size, or COLORONCOLOR's first pick) between two distinct plain
    // buffers: a gather per row, nothing to take aside first.
    auto one_each = [](const std::vector<AxisEntry>& axis) {
        return std::all_of(axis.begin(), axis.end(), [](const AxisEntry& e) { return e.src_count == 1; });
    };
    const bool single = mode == COLORONCOLOR || (one_each(cols) && one_each(rows));
    const bool plain_source = src.type == Target::Type::Buffer && !src.clip;
    // A buffer onto itself: made row by row from the top, each row whole
    // before it is written, no row reads a row already written when every
    // row's source rows lie at or below it (a shrink or a copy with the
    // block's top at or below the destination's, rows in order).
    const bool onto_itself = dest.buffer == src.buffer;
    bool rows_read_ahead = onto_itself;
    for (size_t k = 0; rows_read_ahead && k < rows.size(); ++k) {
        const AxisEntry& r = rows[k];
        const int32_t highest = std::min(r.src_first, r.src_first + row_step * (r.src_count - 1));
        rows_read_ahead = highest >= r.dest && (k == 0 || r.dest > rows[k - 1].dest);
    }
    const bool plain = plain_source && dest.type == Target::Type::Buffer && !dest.clip && !dest.read_only &&
                       (!onto_itself || rows_read_ahead);
    // Onto the screen from a plain buffer: each row is made as between two
    // plain buffers, in a row of its own, then written where it lives.
    const bool onto_screen = plain_source && dest.type == Target::Type::Screen;
    if (plain || onto_screen) {
        std::unique_lock<std::recursive_mutex> screen_lock;
        ScreenRows on_screen;
        std::vector<uint32_t> screen_row;
        if (onto_screen) {
            screen_lock = std::unique_lock(state().mutex);
            const int32_t x0 = std::min(cols.front().dest, cols.back().dest);
            const int32_t x1 = std::max(cols.front().dest, cols.back().dest);
            const int32_t y0 = std::min(rows.front().dest, rows.back().dest);
            const int32_t y1 = std::max(rows.front().dest, rows.back().dest);
            try {
                // The columns kept run without a gap from x0 to x1: each row fills them all.
                screen_row.resize(static_cast<size_t>(x1) + 1);
            } catch (const std::bad_alloc&) {
                note_out_of_memory();
                return 0;
            }
            if (!locate_screen_rows(x0, y0, x1 - x0 + 1, y1 - y0 + 1, on_screen)) return 0;
        }
        // The row destination row `y` is made in.
        auto row_for = [&](int32_t y) { return onto_screen ? screen_row.data() : dest.buffer->row(y); };
        auto row_done = [&](int32_t y) {
            if (!onto_screen) return;
            for (const ScreenSpan& span : on_screen.rows[static_cast<size_t>(y - on_screen.top)])
                std::copy(screen_row.begin() + span.x0, screen_row.begin() + span.x1, span.pixels);
        };
        // Destination columns in a row are consecutive unless mirrored.
        const bool forwards = cols.back().dest - cols.front().dest == static_cast<int32_t>(cols.size()) - 1;
        std::vector<uint32_t> value(cols.size());
        std::vector<int32_t> from(cols.size());
        for (size_t k = 0; k < cols.size(); ++k) from[k] = cols[k].src_first;
        bool columns_in_order = one_each(cols);
        for (size_t k = 1; columns_in_order && k < from.size(); ++k) columns_in_order = from[k] == from[0] + int32_t(k);
        // Shrinking columns left to right: each destination column takes a
        // run of source columns, the runs side by side.
        ColumnRuns runs;
        const bool runs_of_columns = !single && !columns_in_order && col_step == 1 && runs.build(cols);
        // Halving: each destination column takes the next two source columns.
        bool pairs = runs_of_columns;
        for (size_t k = 0; pairs && k < cols.size(); ++k)
            pairs = cols[k].src_count == 2 && cols[k].src_first == cols[0].src_first + 2 * int32_t(k);
        std::vector<uint32_t> paired(pairs ? cols.size() : 0);
        const uint32_t* last_in = nullptr;
        uint32_t* last_out = nullptr;
        for (const AxisEntry& r : rows) {
            const uint32_t* in = src.buffer->row(r.src_first);
            uint32_t* out = row_for(r.dest);
            if (single && forwards && !onto_itself) {
                // Enlarged rows repeat: a row from the same source row as the
                // one before is that row again.
                if (in == last_in) {
                    if (out != last_out) std::copy_n(last_out + cols.front().dest, cols.size(), out + cols.front().dest);
                } else {
                    gather_row(out + cols.front().dest, in, from.data(), cols.size());
                }
                last_in = in, last_out = out;
                row_done(r.dest);
                continue;
            }
            if (pairs && forwards && r.src_count == 1 && !onto_itself) {
                combine_pairs(out + cols.front().dest, in + cols[0].src_first, cols.size(), mode == BLACKONWHITE);
                row_done(r.dest);
                continue;
            }
            if (single) {
                gather_row(value.data(), in, from.data(), cols.size());
            } else {
                // Every source pixel landing here, ANDed (BLACKONWHITE) or ORed.
                std::fill(value.begin(), value.end(), mode == BLACKONWHITE ? 0x00FFFFFFu : 0u);
                for (int32_t i = 0; i < r.src_count; ++i) {
                    const uint32_t* line = src.buffer->row(r.src_first + row_step * i);
                    if (columns_in_order) {
                        // One source column each, side by side: whole rows at once.
                        const uint32_t* in = line + from[0];
                        if (mode == BLACKONWHITE)
                            for (size_t k = 0; k < value.size(); ++k) value[k] &= in[k];
                        else
                            for (size_t k = 0; k < value.size(); ++k) value[k] |= in[k];
                        continue;
                    }
                    if (pairs) {
                        combine_pairs(paired.data(), line + cols[0].src_first, paired.size(), mode == BLACKONWHITE);
                        if (mode == BLACKONWHITE)
                            for (size_t k = 0; k < value.size(); ++k) value[k] &= paired[k];
                        else
                            for (size_t k = 0; k < value.size(); ++k) value[k] |= paired[k];
                        continue;
                    }
                    if (runs_of_columns) {
                        reduce_runs(line + runs.first, runs, mode == BLACKONWHITE, value.data());
                        continue;
                    }
                    for (size_t k = 0; k < cols.size(); ++k) {
                        uint32_t v = value[k];
                        for (int32_t j = 0; j < cols[k].src_count; ++j) {
                            const uint32_t p = line[cols[k].src_first + col_step * j];
                            v = mode == BLACKONWHITE ? v & p : v | p;
                        }
                        value[k] = v;
                    }
                }
            }
            if (forwards) std::copy(value.begin(), value.end(), out + cols.front().dest);
            else
                for (size_t k = 0; k < cols.size(); ++k) out[cols[k].dest] = value[k];
            row_done(r.dest);
        }
        if (onto_screen) {
            screen_lock.unlock();
            notify_windows(on_screen.windows);
        } else {
            notify_changed(dest);
        }
        return 1;
    }

    SourceBlock block;
    if (!snapshot(src, left, top, right, bottom, block)) return 0;

    // On the screen each row is made aside and written where it lives, under one lock.
    std::unique_lock<std::recursive_mutex> screen_lock;
    ScreenRows on_screen;
    std::vector<uint32_t> line;  // the screen row's values, CLR_INVALID where none
    if (dest.type == Target::Type::Screen) {
        screen_lock = std::unique_lock(state().mutex);
        const int32_t x0 = std::min(cols.front().dest, cols.back().dest), x1 = std::max(cols.front().dest, cols.back().dest);
        const int32_t y0 = std::min(rows.front().dest, rows.back().dest), y1 = std::max(rows.front().dest, rows.back().dest);
        if (!locate_screen_rows(x0, y0, x1 - x0 + 1, y1 - y0 + 1, on_screen)) return 0;
        try {
            line.resize(static_cast<size_t>(on_screen.width));
        } catch (const std::bad_alloc&) {
            note_out_of_memory();
            return 0;
        }
    }
    auto put = [&](int32_t x, int32_t y, uint32_t value) {
        if (!screen_lock) update_pixel(dest, x, y, [&](uint32_t) { return value; });
        else line[static_cast<size_t>(x - on_screen.left)] = value & 0x00FFFFFF;
    };
    for (const AxisEntry& r : rows) {
        if (screen_lock) std::fill(line.begin(), line.end(), CLR_INVALID);
        for (const AxisEntry& c : cols) {
            // BLACKONWHITE keeps dark detail by ANDing every source pixel
            // that lands here, WHITEONBLACK ORs them, COLORONCOLOR takes the first.
            uint32_t value = mode == BLACKONWHITE ? 0x00FFFFFFu : 0u;
            bool any = false;
            for (int32_t i = 0; i < r.src_count; ++i) {
                for (int32_t j = 0; j < c.src_count; ++j) {
                    const uint32_t s = block.at(c.src_first + col_step * j, r.src_first + row_step * i);
                    if (s == CLR_INVALID) continue;
                    if (mode == COLORONCOLOR) {
                        if (!any) value = s;
                    } else if (mode == BLACKONWHITE) {
                        value &= s;
                    } else {
                        value |= s;
                    }
                    any = true;
                }
            }
            if (any) put(c.dest, r.dest, value);
        }
        if (screen_lock) {
            for (const ScreenSpan& span : on_screen.rows[static_cast<size_t>(r.dest - on_screen.top)])
                for (int32_t x = span.x0; x < span.x1; ++x) {
                    const uint32_t v = line[static_cast<size_t>(x - on_screen.left)];
                    if (v != CLR_INVALID) span.pixels[x - span.x0] = v;
                }
        }
    }
    if (screen_lock) {
        screen_lock.unlock();
        notify_windows(on_screen.windows);
    }
    notify_changed(dest);
    return 1;
}

}  // extern "C"
