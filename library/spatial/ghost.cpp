// KR2Ghost: a folded grey rendering.
#include "colour.h"
#include "export.h"
#include "korel32.h"
#include "mapping.h"

namespace kr32 {
namespace {

// n = Num, at least 2. g = grey; above 127 divided by n; then, as a separate
// test, below 128 multiplied by n; held at 255; multiplied by n again, low
// 8 bits kept. The products wrap as 32-bit numbers (computed unsigned, so
// the wrap is defined) and the tests read them as signed.
struct GhostMap {
    int32_t n;
    uint32_t operator()(uint32_t c) const {
        int32_t g = grey(c);
        if (g > 127) g /= n;
        if (g < 128) g = static_cast<int32_t>(static_cast<uint32_t>(g) * static_cast<uint32_t>(n));
        if (g > 255) g = 255;
        const uint32_t v = static_cast<uint32_t>(g) * static_cast<uint32_t>(n);
        return (v & 255) * 0x010101u;
    }
};

// The result depends only on the grey level: the fast form looks it up.
struct GhostTableMap {
    uint32_t table[256];
    explicit GhostTableMap(GhostMap m) {
        for (uint32_t g = 0; g < 256; ++g) table[g] = m(g * 0x010101u);
    }
    uint32_t operator()(uint32_t c) const { return table[grey(c)]; }
};
KR32_MAPPING_ROWS(kGhostRows, GhostTableMap);

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Ghost)(HDC hDestDC, int32_t Left, int32_t Top, HDC hSrcDC, int32_t SrcWidth,
                             int32_t SrcHeight, int32_t Num) {
    const GhostMap map{Num < 2 ? 2 : Num};
    run_mapping(hDestDC, hSrcDC, walk_rect(Left, Top, SrcWidth, SrcHeight), GhostTableMap(map), kGhostRows, map, 0.48);
    return 0;
}
