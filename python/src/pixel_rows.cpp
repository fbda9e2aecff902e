/*
 * Converts one row of packed pixels at a time between an array's three or four bytes a pixel and a
 * surface's 32-bit words, which hold 0x00BBGGRR with red in the lowest byte. The three-byte
 * conversions pick the widest byte shuffle the processor has, from flags read once at load, and
 * end in scalar or masked steps so that they stay inside the row. The four-byte ones are plain
 * loops over whole words. A surface word has no room for alpha on the way in, so separate
 * functions split it off, copy it out or put it back around an effect.
 */
#include "pixel_rows.h"

#include <algorithm>
#include <cstring>

#include "clones.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Elsewhere this stays undefined: the intrinsics, their tables and the processor flags drop out,
// and the three-byte conversions use their plain loops.
#define KR32_SHUFFLES 1
#endif

// The loops are bound by memory: 256-bit vectors are enough.
namespace kr32py::rows {

namespace {

// The top byte comes out zero, so callers can OR an alpha in directly: 0x80112233 gives
// 0x00332211.
inline uint32_t swap_red_blue(uint32_t v) { return (v & 0x0000FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); }

#ifdef KR32_SHUFFLES
// Three bytes a pixel against four: one byte shuffle for four pixels.
// (Compilers spread such loops over single-byte moves.)
__attribute__((target("ssse3"))) void rgb_to_surface_shuffled(const uint8_t* in, uint32_t* out, int w, bool bgr) {
    // An index of -1 writes a zero byte, which clears the top byte of each word. With bgr, the
    // bytes 0x10 0x20 0x30 become 0x00102030.
    const __m128i order = bgr ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                              : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    // Only 12 of the 16 bytes are used, so the bound is on what is read. With w = 6 one step runs
    // (16 <= 18) and two pixels are left for the loop below; with w = 5 (16 > 15) that loop does
    // them all.
    for (; 3 * x + 16 <= 3 * w; x += 4)  // each load reads 16 of the row's bytes
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x)), order));
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (; x < w; ++x) out[x] = in[3 * x + r] | uint32_t(in[3 * x + 1]) << 8 | uint32_t(in[3 * x + b]) << 16;
}

__attribute__((target("ssse3"))) void surface_to_rgb_shuffled(const uint32_t* in, uint8_t* out, int w, bool bgr) {
    const __m128i order = bgr ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                              : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    // The last four bytes of each store are zeros lying over the next pixels. The bound leaves at
    // least two pixels after the last step, so the scalar loop overwrites them.
    for (; 3 * x + 16 <= 3 * w; x += 4)  // each store writes 16 bytes, 4 of them again at the next
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), order));
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (; x < w; ++x) {
        out[3 * x + r] = uint8_t(in[x]);
        out[3 * x + 1] = uint8_t(in[x] >> 8);
        out[3 * x + b] = uint8_t(in[x] >> 16);
    }
}

// The same eight pixels at a time: each 128-bit lane of a 256-bit vector
// holds four, loaded and stored as two halves.
__attribute__((target("avx2"))) void rgb_to_surface_wide(const uint8_t* in, uint32_t* out, int w, bool bgr) {
    // The 256-bit shuffle indexes within each 128-bit lane, so the four-pixel pattern is simply
    // repeated.
    const __m256i order = bgr ? _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1,
                                                 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                              : _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                                 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    for (; 3 * x + 28 <= 3 * w; x += 8) {  // the second half reads 16 bytes from the 12th
        const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 3 * x + 12),
                                              reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(v, order));
    }
    // At most nine pixels are left here; the narrower version takes four more where it can and
    // finishes one by one.
    rgb_to_surface_shuffled(in + 3 * x, out + x, w - x, bgr);
}

__attribute__((target("avx2"))) void surface_to_rgb_wide(const uint32_t* in, uint8_t* out, int w, bool bgr) {
    const __m256i order = bgr ? _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                                 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                              : _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; 3 * x + 28 <= 3 * w; x += 8) {  // the second half writes 16 bytes from the 12th
        const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), order);
        // The low half must be stored first: its bytes 12 to 15 are zeros, and the high half then
        // writes pixel 4 and part of pixel 5 over them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 12), _mm256_extracti128_si256(v, 1));
    }
    surface_to_rgb_shuffled(in + x, out + 3 * x, w - x, bgr);
}

// Sixteen pixels at a time with byte permutes across a 512-bit vector;
// masked loads and stores take the row's end too.
struct Permutes {
    // Aligned to 64 bytes because the aligned 512-bit load faults otherwise.
    alignas(64) uint8_t to_surface[2][64], from_surface[2][64];  // [bgr]
    Permutes() {
        for (int bgr = 0; bgr < 2; ++bgr)
            for (int i = 0; i < 16; ++i)
                for (int c = 0; c < 3; ++c) {
                    // For pixel 1 with bgr, red (c = 0) sits at array byte 5 and surface byte 4,
                    // so to_surface[1][4] is 5 and from_surface[1][5] is 4.
                    const int from = bgr ? 2 - c : c;  // the channel's place in the array's pixel
                    to_surface[bgr][4 * i + c] = uint8_t(3 * i + from);
                    to_surface[bgr][4 * i + 3] = 0;  // cleared by the mask
                    from_surface[bgr][3 * i + from] = uint8_t(4 * i + c);
                }
        for (int bgr = 0; bgr < 2; ++bgr)
            for (int k = 48; k < 64; ++k) from_surface[bgr][k] = 0;  // not stored
    }
};
const Permutes kPermutes;

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void rgb_to_surface_permuted(const uint8_t* in, uint32_t* out,
                                                                                   int w, bool bgr) {
    const __m512i order = _mm512_load_si512(kPermutes.to_surface[bgr]);
    // Permute indexes have no "write zero" value as the byte shuffle has, so this mask is what
    // clears the top byte of each word.
    const __mmask64 colour = 0x7777777777777777ull;  // three bytes of every four
    int x = 0;
    for (; 3 * x + 64 <= 3 * w; x += 16)  // each load reads 64 of the row's bytes, 48 of them used
        _mm512_storeu_si512(out + x, _mm512_maskz_permutexvar_epi8(colour, order, _mm512_loadu_si512(in + 3 * x)));
    for (; x < w; x += 16) {  // the row's end, masked
        const int n = std::min(16, w - x);
        // Bytes outside the mask are not touched in memory, so the load cannot fault past the row.
        // For n = 5 the masks cover 15 bytes in and 5 words out; at n = 16 the shift is 48, still
        // within 64 bits.
        const __m512i v = _mm512_maskz_loadu_epi8((uint64_t{1} << (3 * n)) - 1, in + 3 * x);
        _mm512_mask_storeu_epi32(out + x, __mmask16((1u << n) - 1), _mm512_maskz_permutexvar_epi8(colour, order, v));
    }
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void surface_to_rgb_permuted(const uint32_t* in, uint8_t* out,
                                                                                   int w, bool bgr) {
    const __m512i order = _mm512_load_si512(kPermutes.from_surface[bgr]);
    int x = 0;
    // The 16 surplus bytes are copies of byte 0, not zeros. At least six pixels (18 bytes) remain
    // after the last step, so the masked loop replaces them all.
    for (; 3 * x + 64 <= 3 * w; x += 16)  // each store writes 64 bytes, 16 of them again at the next
        _mm512_storeu_si512(out + 3 * x, _mm512_permutexvar_epi8(order, _mm512_loadu_si512(in + x)));
    for (; x < w; x += 16) {  // the row's end, masked
        const int n = std::min(16, w - x);
        const __m512i v = _mm512_maskz_loadu_epi32(__mmask16((1u << n) - 1), in + x);
        _mm512_mask_storeu_epi8(out + 3 * x, (uint64_t{1} << (3 * n)) - 1, _mm512_permutexvar_epi8(order, v));
    }
}

const bool kShuffles = __builtin_cpu_supports("ssse3");
const bool kWideShuffles = __builtin_cpu_supports("avx2");
// A processor with avx512bw also has avx512f, so that target feature needs no test of its own.
const bool kPermutesAcross = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
#endif

}  // namespace

// The two rows must not overlap: four bytes are written for three read, so a write would run over
// pixels not yet read.
void rgb_to_surface(const uint8_t* in, uint32_t* out, int w, bool bgr) {
#ifdef KR32_SHUFFLES
    if (kPermutesAcross) return rgb_to_surface_permuted(in, out, w, bgr);
    if (kWideShuffles) return rgb_to_surface_wide(in, out, w, bgr);
    if (kShuffles) return rgb_to_surface_shuffled(in, out, w, bgr);
#endif
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (int x = 0; x < w; ++x) out[x] = in[3 * x + r] | uint32_t(in[3 * x + 1]) << 8 | uint32_t(in[3 * x + b]) << 16;
}

// Alpha is lost here, so a caller that needs it must save it first. Each word depends only on the
// one at the same index, so `in` and `out` may be the same row.
KR32_VECTOR_CLONES_256 void rgba_to_surface(const uint32_t* in, uint32_t* out, int w, bool bgr) {
    if (bgr)
        for (int x = 0; x < w; ++x) out[x] = swap_red_blue(in[x]);
    else
        for (int x = 0; x < w; ++x) out[x] = in[x] & 0x00FFFFFFu;
}

void surface_to_rgb(const uint32_t* in, uint8_t* out, int w, bool bgr) {
#ifdef KR32_SHUFFLES
    if (kPermutesAcross) return surface_to_rgb_permuted(in, out, w, bgr);
    if (kWideShuffles) return surface_to_rgb_wide(in, out, w, bgr);
    if (kShuffles) return surface_to_rgb_shuffled(in, out, w, bgr);
#endif
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (int x = 0; x < w; ++x) {
        out[3 * x + r] = uint8_t(in[x]);
        out[3 * x + 1] = uint8_t(in[x] >> 8);
        out[3 * x + b] = uint8_t(in[x] >> 16);
    }
}

// A null alpha makes the row opaque. The value is widened to unsigned before the shift, since 255
// << 24 does not fit a signed int. For example, 0x00102030 with alpha 0x80 gives 0x80102030 in RGB
// order.
KR32_VECTOR_CLONES_256 void surface_to_rgba(const uint32_t* in, uint32_t* out, const uint8_t* alpha, int w, bool bgr) {
    if (bgr)
        for (int x = 0; x < w; ++x) out[x] = swap_red_blue(in[x]) | uint32_t(alpha ? alpha[x] : 255) << 24;
    else
        for (int x = 0; x < w; ++x) out[x] = (in[x] & 0x00FFFFFFu) | uint32_t(alpha ? alpha[x] : 255) << 24;
}

// `alpha_of` may be `out` itself: its word is read before the new one is written, so a destination
// keeps its own alpha.
KR32_VECTOR_CLONES_256 void surface_to_rgba_keeping(const uint32_t* in, uint32_t* out, const uint32_t* alpha_of, int w,
                                                    bool bgr) {
    if (bgr)
        for (int x = 0; x < w; ++x) out[x] = swap_red_blue(in[x]) | (alpha_of[x] & 0xFF000000u);
    else
        for (int x = 0; x < w; ++x) out[x] = (in[x] & 0x00FFFFFFu) | (alpha_of[x] & 0xFF000000u);
}

// Alpha has to be read before the word is cleared in place: 0x80102030 leaves 0x80 in `alpha` and
// 0x00102030 in the row. put_alpha undoes this.
KR32_VECTOR_CLONES_256 void take_alpha(uint32_t* row, uint8_t* alpha, int w) {
    for (int x = 0; x < w; ++x) {
        alpha[x] = uint8_t(row[x] >> 24);
        row[x] &= 0x00FFFFFFu;
    }
}

// The old top byte is masked off first; otherwise the OR would mix it with the new alpha.
KR32_VECTOR_CLONES_256 void put_alpha(uint32_t* row, const uint8_t* alpha, int w) {
    for (int x = 0; x < w; ++x) row[x] = (row[x] & 0x00FFFFFFu) | uint32_t(alpha[x]) << 24;
}

// Unlike take_alpha, this leaves the row as it was.
KR32_VECTOR_CLONES_256 void alpha_bytes(const uint32_t* row, uint8_t* alpha, int w) {
    for (int x = 0; x < w; ++x) alpha[x] = uint8_t(row[x] >> 24);
}

// Takes alpha straight from another row of four-byte pixels, with no byte row in between; colours
// stay as they are in `row`.
KR32_VECTOR_CLONES_256 void put_alpha_of(uint32_t* row, const uint32_t* alpha_of, int w) {
    for (int x = 0; x < w; ++x) row[x] = (row[x] & 0x00FFFFFFu) | (alpha_of[x] & 0xFF000000u);
}

}  // namespace kr32py::rows
