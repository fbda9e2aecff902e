/*
 * Converts single rows between array bytes and surface colours, and separates alpha from colour or
 * joins them again. Three-byte pixels go through a byte shuffle when the processor has SSSE3 and
 * through a plain loop otherwise; four-byte pixels are handled as whole 32-bit values, with red in
 * the lowest byte and alpha in the highest. For a picture drawn on in place, take_alpha has to run
 * before the drawing and put_alpha after it. The functions check no bounds: the caller provides
 * room for w pixels on both sides.
 */
#include "pixel_rows.h"

#include <cstring>

#include "clones.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards both the shuffled versions and the tests that select them, so other processors build only
// the plain loops.
#define KR32_SHUFFLES 1
#endif

// The loops are bound by memory: 256-bit vectors are enough.
namespace kr32py::rows {

namespace {

// Exchanges the lowest and third bytes, keeps green and drops the top byte: 0xFF112233 becomes
// 0x00332211.
inline uint32_t swap_red_blue(uint32_t v) { return (v & 0x0000FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); }

#ifdef KR32_SHUFFLES
// Three bytes a pixel against four: one byte shuffle for four pixels.
// (Compilers spread such loops over single-byte moves.)
__attribute__((target("ssse3"))) void rgb_to_surface_shuffled(const uint8_t* in, uint32_t* out, int w, bool bgr) {
    // An index of -1 makes the shuffle write a zero, which leaves the top byte of each colour
    // clear.
    const __m128i order = bgr ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                              : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    // Only 12 of the 16 loaded bytes are used, so the bound is on the load, not on the pixels.
    // With w = 10 the row has 30 bytes: x = 0 and x = 4 pass (16 and 28), x = 8 would need 40, and
    // the last two pixels go to the loop below.
    for (; 3 * x + 16 <= 3 * w; x += 4)  // each load reads 16 of the row's bytes
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x)), order));
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (; x < w; ++x) out[x] = in[3 * x + r] | uint32_t(in[3 * x + 1]) << 8 | uint32_t(in[3 * x + b]) << 16;
}

__attribute__((target("ssse3"))) void surface_to_rgb_shuffled(const uint32_t* in, uint8_t* out, int w, bool bgr) {
    // Packs four colours into the low 12 bytes; the four -1 entries write zeros after them.
    const __m128i order = bgr ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                              : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; 3 * x + 16 <= 3 * w; x += 4)  // each store writes 16 bytes, 4 of them again at the next
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), order));
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    // Also repairs the zeros of the last wide store: those four bytes lie within the row, so at
    // least two pixels are still to be written here.
    for (; x < w; ++x) {
        out[3 * x + r] = uint8_t(in[x]);
        out[3 * x + 1] = uint8_t(in[x] >> 8);
        out[3 * x + b] = uint8_t(in[x] >> 16);
    }
}

// Asked once, when the module is loaded. The shuffled functions must not be called where this is
// false, as the processor would not know their instructions.
const bool kShuffles = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

void rgb_to_surface(const uint8_t* in, uint32_t* out, int w, bool bgr) {
#ifdef KR32_SHUFFLES
    if (kShuffles) return rgb_to_surface_shuffled(in, out, w, bgr);
#endif
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (int x = 0; x < w; ++x) out[x] = in[3 * x + r] | uint32_t(in[3 * x + 1]) << 8 | uint32_t(in[3 * x + b]) << 16;
}

KR32_VECTOR_CLONES_256 void rgba_to_surface(const uint32_t* in, uint32_t* out, int w, bool bgr) {
    // The order is tested outside the loops, so each loop does the same work for every pixel and
    // suits vectors.
    if (bgr)
        for (int x = 0; x < w; ++x) out[x] = swap_red_blue(in[x]);
    else
        for (int x = 0; x < w; ++x) out[x] = in[x] & 0x00FFFFFFu;
}

void surface_to_rgb(const uint32_t* in, uint8_t* out, int w, bool bgr) {
#ifdef KR32_SHUFFLES
    if (kShuffles) return surface_to_rgb_shuffled(in, out, w, bgr);
#endif
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (int x = 0; x < w; ++x) {
        out[3 * x + r] = uint8_t(in[x]);
        out[3 * x + 1] = uint8_t(in[x] >> 8);
        out[3 * x + b] = uint8_t(in[x] >> 16);
    }
}

// A null alpha makes the whole row opaque (255).
KR32_VECTOR_CLONES_256 void surface_to_rgba(const uint32_t* in, uint32_t* out, const uint8_t* alpha, int w, bool bgr) {
    if (bgr)
        for (int x = 0; x < w; ++x) out[x] = swap_red_blue(in[x]) | uint32_t(alpha ? alpha[x] : 255) << 24;
    else
        for (int x = 0; x < w; ++x) out[x] = (in[x] & 0x00FFFFFFu) | uint32_t(alpha ? alpha[x] : 255) << 24;
}

KR32_VECTOR_CLONES_256 void surface_to_rgba_keeping(const uint32_t* in, uint32_t* out, const uint32_t* alpha_of, int w,
                                                    bool bgr) {
    if (bgr)
        for (int x = 0; x < w; ++x) out[x] = swap_red_blue(in[x]) | (alpha_of[x] & 0xFF000000u);
    else
        for (int x = 0; x < w; ++x) out[x] = (in[x] & 0x00FFFFFFu) | (alpha_of[x] & 0xFF000000u);
}

// Splits 0x80112233 into alpha 0x80 and colour 0x00112233, changing the row itself.
KR32_VECTOR_CLONES_256 void take_alpha(uint32_t* row, uint8_t* alpha, int w) {
    for (int x = 0; x < w; ++x) {
        alpha[x] = uint8_t(row[x] >> 24);
        row[x] &= 0x00FFFFFFu;
    }
}

// The top byte is masked off first, so whatever drawing left there cannot mix with the alpha put
// back.
KR32_VECTOR_CLONES_256 void put_alpha(uint32_t* row, const uint8_t* alpha, int w) {
    for (int x = 0; x < w; ++x) row[x] = (row[x] & 0x00FFFFFFu) | uint32_t(alpha[x]) << 24;
}

KR32_VECTOR_CLONES_256 void alpha_bytes(const uint32_t* row, uint8_t* alpha, int w) {
    for (int x = 0; x < w; ++x) alpha[x] = uint8_t(row[x] >> 24);
}

KR32_VECTOR_CLONES_256 void put_alpha_of(uint32_t* row, const uint32_t* alpha_of, int w) {
    for (int x = 0; x < w; ++x) row[x] = (row[x] & 0x00FFFFFFu) | (alpha_of[x] & 0xFF000000u);
}

}  // namespace kr32py::rows
