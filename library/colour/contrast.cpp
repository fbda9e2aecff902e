// KR2Contrast and KR2Exposure: every channel moved by Num - 100.
#include <algorithm>

#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// Num is used whole, so Num - 100 could overflow; beyond +-512 every
// channel clamps the same way, so the amount is held there.
int32_t amount(int32_t num) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t{num} - 100, -512, 512)); }

// Dark pixels (grey below 128) move by -k, light ones (above 128) by +k,
// grey 128 stays; channels clamp.
struct ContrastMap {
    int32_t k;
    uint32_t operator()(uint32_t c) const {
        const int32_t g = grey(c);
        const int32_t delta = g < 128 ? -k : g > 128 ? k : 0;
        return rgb(clamp255(red(c) + delta), clamp255(green(c) + delta), clamp255(blue(c) + delta));
    }
};
KR32_MAPPING_ROWS(kContrastRows, ContrastMap);

struct ExposureMap {
    int32_t k;
    uint32_t operator()(uint32_t c) const {
        return rgb(clamp255(red(c) + k), clamp255(green(c) + k), clamp255(blue(c) + k));
    }
};

// The row form, a byte at a time: each channel plus or minus |k| (at most
// 255, as more clamps alike), clamped at 255 or 0, which vectorises to a
// saturating add or subtract of whole vectors of bytes. The top byte moves
// too and is cleared after.
struct ExposureBytes {
    int32_t k;
    uint8_t amount = static_cast<uint8_t>(std::min(k < 0 ? -k : k, 255));
    uint32_t operator()(uint32_t c) const { return ExposureMap{k}(c); }  // outside the rows
};

// min(p, 255 - a) + a is p + a clamped at 255, and max(p, a) - a is p - a
// clamped at 0, neither leaving the byte: a byte minimum (maximum) and a
// byte add (subtract) per vector.
KR32_VECTOR_CLONES void add_clamped(uint8_t* p, size_t n, uint8_t a) {
    const auto limit = static_cast<uint8_t>(255 - a);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(std::min(p[i], limit) + a);
}
KR32_VECTOR_CLONES void subtract_clamped(uint8_t* p, size_t n, uint8_t a) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(std::max(p[i], a) - a);
}
// The same from a distinct source, in one pass over it.
KR32_VECTOR_CLONES void add_clamped_into(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n, uint8_t a) {
    const auto limit = static_cast<uint8_t>(255 - a);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(std::min(s[i], limit) + a);
}
KR32_VECTOR_CLONES void subtract_clamped_into(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n,
                                              uint8_t a) {
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(std::max(s[i], a) - a);
}
KR32_VECTOR_CLONES void clear_top_bytes(uint32_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] &= 0x00FFFFFFu;
}

void exposure_in_place(uint32_t* p, size_t n, const ExposureBytes& e) {
    auto* bytes = reinterpret_cast<uint8_t*>(p);
    if (e.k >= 0) add_clamped(bytes, 4 * n, e.amount);
    else subtract_clamped(bytes, 4 * n, e.amount);
    clear_top_bytes(p, n);
}
void exposure_copy(uint32_t* __restrict d, const uint32_t* __restrict s, size_t n, const ExposureBytes& e) {
    auto* out = reinterpret_cast<uint8_t*>(d);
    const auto* in = reinterpret_cast<const uint8_t*>(s);
    if (e.k >= 0) add_clamped_into(out, in, 4 * n, e.amount);
    else subtract_clamped_into(out, in, 4 * n, e.amount);
    clear_top_bytes(d, n);
}
constexpr MappingRows<ExposureBytes> kExposureRows{exposure_in_place, exposure_copy};

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Contrast)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                int32_t SrcHeight, int32_t Num) {
    const ContrastMap map{amount(Num)};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), map, kContrastRows, map, 0.21);
    return 0;
}

KR32_EFFECT(KR2Exposure)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                                int32_t SrcHeight, int32_t Num) {
    const int32_t k = amount(Num);
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), ExposureBytes{k}, kExposureRows,
                ExposureMap{k});
    return 0;
}
