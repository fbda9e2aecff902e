// KR2Blend and KR2Mix: a second picture mixed into the destination.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "bands.h"
#include "colour.h"
#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "mapping.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// v = a * (100 - Num) / 100 + b * Num / 100 per channel: two signed
// divisions each truncating, the sum's low 8 bits kept (255 and 255 at 50
// give 254). In 64 bits, since Num is used whole.
struct MixRule {
    int64_t num;
    uint32_t operator()(uint32_t a, uint32_t b) const {
        auto ch = [this](int32_t x, int32_t y) { return static_cast<int32_t>(x * (100 - num) / 100 + y * num / 100); };
        return rgb(ch(red(a), red(b)), ch(green(a), green(b)), ch(blue(a), blue(b)));
    }
};

// The rule for 0 <= Num <= 100, a byte at a time (the top byte is 0 in
// both and stays 0): each product x * f is at most 255 * 100, where
// (x * f * 5243) >> 19 equals x * f / 100 (checked below), and that is the
// high half of a 16-bit product shifted by 3, which vectorises to sixteen
// channels an instruction.
constexpr uint16_t percent_of(uint16_t product) {
    return static_cast<uint16_t>(static_cast<uint16_t>((uint32_t{product} * 5243u) >> 16) >> 3);
}
constexpr bool percent_of_is_exact() {
    for (uint32_t v = 0; v <= 255 * 100; ++v)
        if (percent_of(static_cast<uint16_t>(v)) != v / 100) return false;
    return true;
}
static_assert(percent_of_is_exact());

inline uint8_t mix_byte(uint8_t a, uint8_t b, uint16_t keep, uint16_t take) {
    return static_cast<uint8_t>(percent_of(static_cast<uint16_t>(a * keep)) + percent_of(static_cast<uint16_t>(b * take)));
}

// out = the mix of out and b, in place.
KR32_VECTOR_CLONES void mix_bytes(uint8_t* out, const uint8_t* __restrict b, size_t n, uint16_t keep, uint16_t take) {
    for (size_t i = 0; i < n; ++i) out[i] = mix_byte(out[i], b[i], keep, take);
}

// out = the mix of a and b, out apart from both.
KR32_VECTOR_CLONES void mix_bytes_into(uint8_t* __restrict out, const uint8_t* __restrict a,
                                       const uint8_t* __restrict b, size_t n, uint16_t keep, uint16_t take) {
    for (size_t i = 0; i < n; ++i) out[i] = mix_byte(a[i], b[i], keep, take);
}

void mix_row(uint32_t* out, const uint32_t* second, size_t n, int32_t num) {
    mix_bytes(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(second), 4 * n,
              static_cast<uint16_t>(100 - num), static_cast<uint16_t>(num));
}

// out = the mix of a and b, out distinct from both.
void mix_into_bytes(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, int32_t num) {
    mix_bytes_into(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(a),
                   reinterpret_cast<const uint8_t*>(b), 4 * n, static_cast<uint16_t>(100 - num),
                   static_cast<uint16_t>(num));
}

KR32_VECTOR_CLONES void keep_under_key(uint32_t* __restrict out, const uint32_t* __restrict mixed,
                                       const uint32_t* __restrict second, size_t n, uint32_t key) {
    for (size_t i = 0; i < n; ++i) out[i] = second[i] == key ? out[i] : mixed[i];
}

// Each byte mixed with itself, in place.
KR32_VECTOR_CLONES void mix_bytes_with_themselves(uint8_t* out, size_t n, uint16_t keep, uint16_t take) {
    for (size_t i = 0; i < n; ++i) out[i] = mix_byte(out[i], out[i], keep, take);
}

// The second picture is the destination itself, laid at its own origin:
// step (i, j) reads pixel (i, j) twice and writes it, and no other step
// touches it, so each pixel is mixed with itself, in any order. (Laid
// anywhere else, a step reads a pixel an earlier step may have written:
// those take the literal walk.)
KR32_VECTOR_CLONES void keep_key(uint32_t* __restrict out, const uint32_t* __restrict before, size_t n, uint32_t key) {
    for (size_t i = 0; i < n; ++i) out[i] = before[i] == key ? key : out[i];
}

// What a pixel of a mix costs on one thread.
constexpr double kMixPixelNs = 0.2;

void mix_in_place_at_origin(SurfaceView& d, int32_t w, int32_t h, int32_t num, bool keyed, uint32_t key) {
    const Rect r = intersect({0, 0, w, h}, d.clip());
    if (r.empty()) return;
    const auto n = static_cast<size_t>(r.width());
    // Each pixel is mixed with itself alone: bands of rows at once.
    auto make = [&] { return std::vector<uint32_t>(keyed ? n : 0); };
    for_each_row_band_with(r.top, r.bottom, r.width(), kMixPixelNs, make,
                           [&](int32_t top, int32_t bottom, std::vector<uint32_t>& before) {
                               for (int32_t y = top; y < bottom; ++y) {
                                   uint32_t* out = d.row(y) + r.left;
                                   if (keyed) std::copy_n(out, n, before.data());
                                   mix_bytes_with_themselves(reinterpret_cast<uint8_t*>(out), 4 * n,
                                                             static_cast<uint16_t>(100 - num),
                                                             static_cast<uint16_t>(num));
                                   // The background keeps its pixels.
                                   if (keyed) keep_key(out, before.data(), n, key);
                               }
                           });
    d.mark_changed();
}

// Mixes a w x h picture (read through `second`) into the destination at
// (x0, y0), skipping second pixels equal to `key` when `keyed`. Each
// destination pixel is read once and written at the same place: rows in
// any order give the literal walk's result.
void mix_into(HDC dest, int32_t x0, int32_t y0, HDC second, int32_t w, int32_t h, int32_t num, bool keyed,
              uint32_t key) {
    const MixRule rule{num};
    SurfaceView d(dest), s(second);
    const bool percent = num >= 0 && num <= 100;
    if (fast_path(d, s) && percent && d.row(0) == s.row(0) && x0 == 0 && y0 == 0) {
        mix_in_place_at_origin(d, w, h, num, keyed, key);
        return;
    }
    if (!fast_path(d, s) || !percent || d.row(0) == s.row(0)) {
        // A step whose pixel the destination cannot change writes nothing
        // and its reads leave nothing behind: the walk keeps the others, in
        // their order (in place, later steps read what earlier ones wrote).
        const Rect steps = intersect({0, 0, w, h}, writable_rect(dest).moved(-x0, -y0));
        for (int32_t i = steps.left; i < steps.right; ++i) {
            for (int32_t j = steps.top; j < steps.bottom; ++j) {
                const uint32_t b = GetPixel(second, i, j);
                if (keyed && b == key) continue;
                SetPixelV(dest, x0 + i, y0 + j, rule(GetPixel(dest, x0 + i, y0 + j), b));
            }
        }
        return;
    }
    // Between two surfaces, rows apart from each other: bands of them.
    const Rect w_rect = intersect({x0, y0, x0 + w, y0 + h}, d.clip());
    if (w_rect.empty()) return;
    const auto n = static_cast<size_t>(w_rect.width());
    using Rows = std::pair<std::vector<uint32_t>, std::vector<uint32_t>>;
    auto make = [&] { return Rows(n, keyed ? n : 0); };
    for_each_row_band_with(w_rect.top, w_rect.bottom, w_rect.width(), kMixPixelNs, make,
                           [&](int32_t top, int32_t bottom, Rows& m) {
        auto& [row, mixed] = m;
        for (int32_t y = top; y < bottom; ++y) {
            const uint32_t* second_row = s.span(y - y0, w_rect.left - x0, w_rect.width());
            // Beyond the second picture a read gives the invalid colour: white
            // channels to mix with, and a top byte that must not reach the
            // destination.
            const bool fetched = !second_row;
            if (fetched) {
                s.fetch_row(y - y0, w_rect.left - x0, w_rect.width(), row.data());
                second_row = row.data();
            }
            uint32_t* out = d.row(y) + w_rect.left;
            if (keyed) {
                mix_into_bytes(mixed.data(), out, second_row, n, num);
                keep_under_key(out, mixed.data(), second_row, n, key);
            } else {
                mix_row(out, second_row, n, num);
            }
            if (fetched)
                for (size_t i = 0; i < n; ++i) out[i] &= 0x00FFFFFFu;
        }
    });
    d.mark_changed();
}

// A second picture of the rectangle's own size is stretched one to one, so
// the stretched copy holds the source's pixels (black where the source
// ends): between two distinct buffers they are read straight from the
// source, a row at a time. False when that does not apply.
bool mix_unscaled(HDC dest, int32_t left, int32_t top, int32_t dw, int32_t dh, const Rect& part, HDC src, int32_t sw,
                  int32_t sh, int32_t num) {
    if (sw != dw || sh != dh) return false;
    SurfaceView d(dest), s(src);
    if (fast_path(d, s) && d.row(0) == s.row(0) && left == 0 && top == 0 && num >= 0 && num <= 100) {
        // In place at the origin the one-to-one copy of the source puts
        // each pixel over itself, inside the surface.
        mix_in_place_at_origin(d, part.right, part.bottom, num, false, 0);
        return true;
    }
    if (!fast_path(d, s) || d.row(0) == s.row(0) || num < 0 || num > 100) return false;
    const Rect w = intersect(part, d.clip());
    if (w.empty()) return true;
    // Rows apart from each other: bands of them.
    const auto n = static_cast<size_t>(w.width());
    for_each_row_band_with(w.top, w.bottom, w.width(), kMixPixelNs, [n] { return std::vector<uint32_t>(n); },
                           [&](int32_t first, int32_t end, std::vector<uint32_t>& row) {
                               for (int32_t y = first; y < end; ++y) {
                                   const uint32_t* second_row = s.span(y - top, w.left - left, w.width());
                                   if (!second_row) {
                                       s.fetch_row(y - top, w.left - left, w.width(), row.data());
                                       for (uint32_t& p : row) p = p == kInvalidColour ? 0 : p;
                                       second_row = row.data();
                                   }
                                   mix_row(d.row(y) + w.left, second_row, n, num);
                               }
                           });
    d.mark_changed();
    return true;
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Blend)(HDC hDestDC, int32_t PtX, int32_t Pty, HDC hBmpDC, int32_t BmpWidth, int32_t BmpHeight,
                             int32_t Num) {
    // The bitmap's pixel (1, 1) is its transparent background.
    const uint32_t key = reference_pixel(hBmpDC);
    mix_into(hDestDC, low16(PtX), low16(Pty), hBmpDC, low16(BmpWidth), low16(BmpHeight), Num, true, key);
    return 0;
}

KR32_EFFECT(KR2Mix)(HDC hDestDC, int32_t Left, int32_t Top, int32_t DestWidth, int32_t DestHeight, HDC hSrcDC,
                           int32_t SrcWidth, int32_t SrcHeight, int32_t Num) {
    const int32_t left = low16(Left), top = low16(Top), dw = low16(DestWidth), dh = low16(DestHeight);
    // The whole second picture is stretched over the rectangle first, then
    // mixed in pixel by pixel. Only the part of the rectangle that the
    // destination can show is made: the stretch places each pixel by the
    // whole rectangle's size, so the part holds what the whole would there.
    const Rect part = intersect({left, top, left + dw, top + dh}, writable_rect(hDestDC));
    if (part.empty()) return 0;
    if (mix_unscaled(hDestDC, left, top, dw, dh, part, hSrcDC, low16(SrcWidth), low16(SrcHeight), Num)) return 0;
    ScratchSurface stretched(hSrcDC, part.width(), part.height());
    if (!stretched.ok()) return 0;
    StretchBlt(stretched.dc(), left - part.left, top - part.top, dw, dh, hSrcDC, 0, 0, low16(SrcWidth),
               low16(SrcHeight), SRCCOPY);
    mix_into(hDestDC, part.left, part.top, stretched.dc(), part.width(), part.height(), Num, false, 0);
    return 0;
}
