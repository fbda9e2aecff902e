// KR2XRay: a black-and-white map of where the brightness class changes.
#include <array>
#include <cstring>
#include <vector>

#include "bands.h"
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"

namespace kr32 {
namespace {

// 0 for a channel sum below 384, 1 from 384 (the invalid colour too).
int32_t brightness_class(uint32_t v) { return red(v) + green(v) + blue(v) >= 384; }

// Whether the pixel turns white, from the classes of the pixel and of its
// left, upper and upper-left neighbours; any other rule leaves it black.
bool white(int32_t rule, int32_t c, int32_t left, int32_t up, int32_t diagonal) {
    switch (rule) {
        case 1: return c == left && c == up;
        case 2: return c == left && c == up && c == diagonal;
        case 3: return c == left || c == up || c == diagonal;
        default: return false;
    }
}

void walk_by_call(HDC dest, HDC src, const Rect& r, int32_t rule) {
    for (int32_t x = r.left; x < r.right; ++x) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const int32_t c = brightness_class(GetPixel(src, x, y));
            const int32_t left = brightness_class(GetPixel(src, x - 1, y));
            const int32_t up = brightness_class(GetPixel(src, x, y - 1));
            const int32_t diagonal = brightness_class(GetPixel(src, x - 1, y - 1));
            SetPixel(dest, x, y, 0);
            if (white(rule, c, left, up, diagonal)) SetPixel(dest, x, y, 0x00FFFFFF);
        }
    }
}

KR32_VECTOR_CLONES void classes_of(const uint32_t* __restrict px, size_t n, uint8_t* __restrict out) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = px[i];
        out[i] = (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255) >= 384;
    }
}

// The rule's test on the upper neighbours alone, for pixels 1..n of the
// class rows (index 0 is the column left of the walk): for rules 1 and 2
// the pixel can be white only where this holds; for rule 3 it is white
// wherever this holds.
KR32_VECTOR_CLONES void upper_test(int32_t rule, const uint8_t* __restrict c, const uint8_t* __restrict up, size_t n,
                                   uint8_t* __restrict out) {
    for (size_t i = 1; i <= n; ++i) {
        const uint8_t same_up = c[i] == up[i], same_diagonal = c[i] == up[i - 1];
        out[i] = rule == 1 ? same_up : rule == 2 ? (same_up & same_diagonal) : (same_up | same_diagonal);
    }
}

// Packs bytes of 0 or 1 into bits, 64 to a word; n is a multiple of 64.
void pack_bits(const uint8_t* bytes, size_t n, uint64_t* words) {
    for (size_t w = 0; w * 64 < n; ++w) {
        uint64_t word = 0;
        for (size_t k = 0; k < 8; ++k) {
            uint64_t eight;
            std::memcpy(&eight, bytes + w * 64 + k * 8, 8);
            // Each byte's low bit to bit k * 8 + j: the multiplication
            // gathers the eight low bits into the top byte, in order.
            word |= ((eight * 0x0102040810204080ull) >> 56) << (k * 8);
        }
        words[w] = word;
    }
}

// The in-place row, 64 pixels at a time. With a the upper test and s the
// inverted class of each pixel, rules 1 and 2 give r[i] = a[i] & (s[i] ^
// r[i - 1]): within a run of a = 1 the results are a prefix XOR of s,
// restarting after each a = 0. Rule 3, r[i] = a[i] | (s[i] ^ r[i - 1]), is
// the same recurrence on the complements of r and a. `carry` is r just
// before the word; returns the word of results.
uint64_t chain_word(uint64_t a, uint64_t s, bool carry) {
    uint64_t p = s;  // prefix XOR: bit i is s[0] ^ ... ^ s[i]
    for (int k = 1; k < 64; k <<= 1) p ^= p << k;
    // Where a run restarts (a = 0), r is 0; r[i] = p[i] ^ p[z] for the last
    // restart z before i. Spread p[z] rightwards over each run, doubling
    // the reach at each step; positions before the first restart take the
    // carry.
    const uint64_t restarts = ~a;
    uint64_t value = p & restarts, known = restarts;
    for (int k = 1; k < 64; k <<= 1) {
        value |= (value << k) & ~known;
        known |= known << k;
    }
    if (carry) value |= ~known;
    return a & (p ^ value);
}

// Byte j of kSpread[v] is bit j of v: eight results unpacked at once.
constexpr auto kSpread = [] {
    std::array<uint64_t, 256> t{};
    for (uint64_t v = 0; v < 256; ++v)
        for (int j = 0; j < 8; ++j) t[v] |= ((v >> j) & 1) << (8 * j);
    return t;
}();

// Words of results to bytes of 0 or 1; `bytes` has room for whole words.
void unpack_bits(const uint64_t* words, size_t n, uint8_t* bytes) {
    for (size_t w = 0; w * 64 < n; ++w)
        for (size_t k = 0; k < 8; ++k) {
            const uint64_t eight = kSpread[(words[w] >> (8 * k)) & 255];
            std::memcpy(bytes + w * 64 + k * 8, &eight, 8);
        }
}

KR32_VECTOR_CLONES void black_or_white(const uint8_t* __restrict white_bytes, size_t n, uint32_t* __restrict out) {
    for (size_t i = 0; i < n; ++i) out[i] = (0u - white_bytes[i]) & 0x00FFFFFFu;
}

// What a pixel costs on one thread.
constexpr double kXRayPixelNs = 0.45;

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2XRay)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                            int32_t SrcHeight, int32_t Num) {
    // The walk starts one pixel in: the rectangle's first column and row
    // are read but never written.
    Rect r = walk_rect(Left, Top, SrcWidth, SrcHeight);
    r.left += 1;
    r.top += 1;
    if (r.empty()) return 0;
    SurfaceView d(hDestDC), s(hSrcDC);
    if (!fast_path(d, s)) {
        walk_by_call(hDestDC, hSrcDC, up_to_writable_end(hDestDC, r), Num);
        return 0;
    }
    const Rect w = intersect(r, d.clip());
    if (w.empty()) return 0;
    const size_t n = static_cast<size_t>(w.width());
    const int32_t rule = Num >= 1 && Num <= 3 ? Num : 0;
    // In place, the left, upper and upper-left neighbours are results
    // already written (or pixels outside the walk, never written) and the
    // pixel itself is still the source. Those three come before the pixel
    // row by row just as column by column, so rows top to bottom give the
    // literal walk's result; between two surfaces nothing read is written.
    const bool in_place = d.row(0) == s.row(0);
    // Class rows hold the column left of the walk at index 0. Byte rows are
    // padded to whole 64-pixel words.
    const size_t padded = (n + 63) / 64 * 64;
    struct Rows {
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> up, cur, test, whites;
        std::vector<uint64_t> test_bits, class_bits, result;
    };
    // Classes of pixels [x, x + count) of row y, read straight from the
    // surface where the whole stretch lies inside its clip.
    const Rect clip = s.clip();
    auto classes_at = [&](Rows& m, int32_t y, int32_t x, size_t count, uint8_t* out) {
        if (y >= clip.top && y < clip.bottom && x >= clip.left && x + static_cast<int32_t>(count) <= clip.right) {
            classes_of(s.row(y) + x, count, out);
        } else {
            s.fetch_row(y, x, static_cast<int32_t>(count), m.pixels.data());
            classes_of(m.pixels.data(), count, out);
        }
    };
    // Rows [top, bottom), the upper neighbours of the first read afresh.
    auto walk = [&](Rows& m, int32_t top, int32_t bottom) {
        if (rule != 0) classes_at(m, top - 1, w.left - 1, n + 1, m.up.data());
        for (int32_t y = top; y < bottom; ++y) {
            uint32_t* out = d.row(y) + w.left;
            if (rule == 0) {
                std::fill(out, out + n, 0u);  // no rule: every pixel stays black
                continue;
            }
            classes_at(m, y, w.left - 1, n + 1, m.cur.data());
            upper_test(rule, m.cur.data(), m.up.data(), n, m.test.data());
            if (!in_place) {
                for (size_t i = 1; i <= n; ++i) {
                    const uint8_t same_left = m.cur[i] == m.cur[i - 1];
                    m.whites[i - 1] = rule == 3 ? (m.test[i] | same_left) : (m.test[i] & same_left);
                }
                black_or_white(m.whites.data(), n, out);
                std::swap(m.up, m.cur);  // the next row's upper neighbours: this row's source
                continue;
            }
            // Pixels 1..n, packed; the padding past n is zero and its results unused.
            std::fill(m.test.begin() + static_cast<ptrdiff_t>(n) + 1, m.test.end(), 0);
            std::fill(m.cur.begin() + static_cast<ptrdiff_t>(n) + 1, m.cur.end(), 0);
            pack_bits(m.test.data() + 1, padded, m.test_bits.data());
            pack_bits(m.cur.data() + 1, padded, m.class_bits.data());
            // Rule 3 runs on complements: its test and results are inverted.
            const uint64_t flip = rule == 3 ? ~uint64_t{0} : 0;
            bool carry = (m.cur[0] != 0) != (flip != 0);  // the pixel left of the walk, as read
            for (size_t k = 0; k < padded / 64; ++k) {
                m.result[k] = chain_word(m.test_bits[k] ^ flip, ~m.class_bits[k], carry);
                carry = (m.result[k] >> 63) & 1;
                m.result[k] ^= flip;
            }
            unpack_bits(m.result.data(), padded, m.whites.data());
            black_or_white(m.whites.data(), n, out);
            // The next row's upper neighbours are this row's results, and the
            // pixel left of the walk, never written.
            m.up[0] = m.cur[0];
            std::copy(m.whites.begin(), m.whites.begin() + static_cast<ptrdiff_t>(n), m.up.begin() + 1);
        }
    };
    // Between two surfaces rows are apart: bands of them at once, each
    // reading its first row's upper neighbours itself. In place each row
    // reads the results of the row above: one thread.
    const int32_t per_band = band_rows(int64_t(n));
    const int64_t count = (int64_t{w.height()} + per_band - 1) / per_band;
    const int workers = in_place ? 1 : band_workers(count, double(per_band) * double(n) * kXRayPixelNs);
    std::vector<Rows> scratch(static_cast<size_t>(workers));
    for (Rows& m : scratch) {
        m.pixels.resize(n + 1);
        m.up.resize(n + 1);
        m.cur.resize(padded + 1);
        m.test.resize(padded + 1);
        m.whites.resize(padded);
        m.test_bits.resize(padded / 64);
        m.class_bits.resize(padded / 64);
        m.result.resize(padded / 64);
    }
    if (in_place) walk(scratch[0], w.top, w.bottom);
    else
        run_bands(count, workers, [&](int64_t k, int worker) {
            const int32_t top = w.top + static_cast<int32_t>(k) * per_band;
            walk(scratch[size_t(worker)], top, std::min(top + per_band, w.bottom));
        });
    d.mark_changed();
    return 0;
}
