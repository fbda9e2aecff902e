// The seam over the real GDI: scratch bitmaps as 32-bit top-down DIB
// sections in COLORREF order, pixel views of DIB sections, regions from
// rectangles.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "seam.h"

namespace {

// Pixel masks that store COLORREF values as they are: red in the low byte.
struct ColorrefDib {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

// A view given as a converted copy, shared by every view of that bitmap the
// thread holds (a walk in place reads through one view what it wrote through
// the other), written back when the last is released if any was changed.
struct ConvertedView {
    HBITMAP bitmap;
    uint8_t* bits;
    int32_t row_bytes;  // signed: bottom-up DIBs run backwards
    int32_t width, height;
    std::vector<uint32_t> pixels;
    std::vector<HDC> dcs;  // one entry per view given
    bool changed = false;
};

// The converted views this thread holds. Views live only within a call, so
// the list is made with the first and freed with the last, and a thread
// ends with nothing of it to destroy. No thread_local object of the DLL may
// have a destructor: 32-bit MinGW-w64 (GCC 12) calls such destructors at
// thread exit without `this` in ECX as member functions take it (GCC bug
// 83562), so they free garbage and corrupt the heap. The build checks that
// no object registers one (kernels/variant_archive.sh).
thread_local std::vector<ConvertedView>* converted = nullptr;

inline uint32_t swap_red_blue(uint32_t c) { return (c & 0x0000FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

// Whether row 0 comes first in memory. A negative height in the DIB's header
// says so, but Wine reports top-down DIB sections with a positive one; so
// the memory is asked: a pixel written at (0, 0) shows in the first row's
// memory only for a top-down DIB.
bool is_top_down(HDC dc, const DIBSECTION& dib, uint8_t* bits, int32_t row_bytes) {
    if (dib.dsBmih.biHeight < 0) return true;
    const int32_t h = std::abs(dib.dsBm.bmHeight);
    if (h <= 1) return true;
    auto* first = reinterpret_cast<uint32_t*>(bits);
    auto* last = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(h - 1) * row_bytes);
    const COLORREF was = GetPixel(dc, 0, 0);
    const uint32_t first_was = *first, last_was = *last;
    SetPixelV(dc, 0, 0, was ^ 0x00010101u);
    GdiFlush();
    const bool top_down = *first != first_was || *last == last_was;
    *first = first_was, *last = last_was;  // as it was
    return top_down;
}

}  // namespace

namespace kr32 {

HBITMAP create_scratch_bitmap(HDC like, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return 0;
    ColorrefDib info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;  // top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0x000000FF;  // red
    info.masks[1] = 0x0000FF00;  // green
    info.masks[2] = 0x00FF0000;  // blue
    void* bits = nullptr;
    return CreateDIBSection(like, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

bool stretches_onto_itself() { return false; }

void* library_pool(void* (*make)(), void (*)(void*)) {
    // Made once and kept for the DLL's life; it holds no thread between
    // calls (pool_keeps_threads).
    static void* const pool = make();
    return pool;
}

bool pool_keeps_threads() { return false; }

// A DLL's caller sets the count with KR32_THREADS alone: the DLL exports
// its 54 functions and nothing else.
int32_t threads_asked() { return -1; }

int32_t cores_available() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
    int32_t n = 0;
    for (; process; process &= process - 1) ++n;
    return n;
}

uint32_t* thread_random_state() {
    thread_local uint32_t state = 1;
    return &state;
}

}  // namespace kr32

extern "C" {

BOOL LockSurfacePixels(HDC dc, SurfacePixels* pixels) {
    if (!pixels || GetObjectType(dc) != OBJ_MEMDC) return 0;
    const HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    DIBSECTION dib{};
    if (!bitmap || GetObject(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits ||
        dib.dsBm.bmBitsPixel != 32)
        return 0;
    GdiFlush();  // GDI's pending drawing lands before the memory is read
    const int32_t w = dib.dsBm.bmWidth, h = std::abs(dib.dsBm.bmHeight);
    const int32_t row_bytes = dib.dsBm.bmWidthBytes;
    uint8_t* bits = static_cast<uint8_t*>(dib.dsBm.bmBits);
    const bool top_down = is_top_down(dc, dib, bits, row_bytes);
    uint8_t* first = top_down ? bits : bits + static_cast<ptrdiff_t>(h - 1) * row_bytes;
    const int32_t step = top_down ? row_bytes : -row_bytes;
    const bool colorref_order = dib.dsBmih.biCompression == BI_BITFIELDS && dib.dsBitfields[0] == 0x000000FF &&
                                dib.dsBitfields[1] == 0x0000FF00 && dib.dsBitfields[2] == 0x00FF0000;
    *pixels = SurfacePixels{nullptr, 0, w, h, 0, 0, w, h, 1};
    if (colorref_order) {
        pixels->base = reinterpret_cast<uint32_t*>(first);
        pixels->stride = step / 4;
        return 1;
    }
    if (dib.dsBmih.biCompression != BI_RGB) return 0;
    // The copy takes as much memory again as the bitmap, which a 32-bit
    // process may not have: then no view, and the call takes one GDI call
    // a pixel.
    try {
        if (!converted) converted = new std::vector<ConvertedView>;
        auto shared = std::find_if(converted->begin(), converted->end(),
                                   [&](const ConvertedView& v) { return v.bitmap == bitmap; });
        if (shared != converted->end()) {
            shared->dcs.push_back(dc);
            pixels->base = shared->pixels.data();
            pixels->stride = w;
            return 1;
        }
        // 0x00RRGGBB: a copy in COLORREF order, the top byte cleared as GDI's
        // raster operations may leave it set.
        ConvertedView v{bitmap, first, step, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h), {dc}};
        for (int32_t y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(first + static_cast<ptrdiff_t>(y) * step);
            for (int32_t x = 0; x < w; ++x) v.pixels[static_cast<size_t>(y) * w + x] = swap_red_blue(in[x]) & 0x00FFFFFFu;
        }
        converted->push_back(std::move(v));
        pixels->base = converted->back().pixels.data();
        pixels->stride = w;
        return 1;
    } catch (const std::bad_alloc&) {
        if (converted && converted->empty()) {
            delete converted;
            converted = nullptr;
        }
        return 0;
    }
}

void UnlockSurfacePixels(HDC dc, BOOL changed) {
    if (!converted) return;
    auto it = std::find_if(converted->rbegin(), converted->rend(), [&](const ConvertedView& v) {
        return std::find(v.dcs.begin(), v.dcs.end(), dc) != v.dcs.end();
    });
    if (it == converted->rend()) return;
    it->dcs.erase(std::find(it->dcs.begin(), it->dcs.end(), dc));
    it->changed = it->changed || changed;
    if (!it->dcs.empty()) return;
    if (it->changed) {
        for (int32_t y = 0; y < it->height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(it->bits + static_cast<ptrdiff_t>(y) * it->row_bytes);
            for (int32_t x = 0; x < it->width; ++x) out[x] = swap_red_blue(it->pixels[static_cast<size_t>(y) * it->width + x]);
        }
    }
    converted->erase(std::next(it).base());
    if (converted->empty()) {
        delete converted;
        converted = nullptr;
    }
}

HRGN CreateRegionFromRects(const RECT* rects, int32_t count) {
    if (count < 0 || (count > 0 && !rects)) return 0;
    std::vector<char> data(sizeof(RGNDATAHEADER) + sizeof(RECT) * static_cast<size_t>(count));
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh.dwSize = sizeof(RGNDATAHEADER);
    rd->rdh.iType = RDH_RECTANGLES;
    rd->rdh.nCount = static_cast<DWORD>(count);
    rd->rdh.nRgnSize = static_cast<DWORD>(sizeof(RECT) * count);
    RECT bound{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t i = 0; i < count; ++i) {
        bound.left = std::min(bound.left, rects[i].left), bound.top = std::min(bound.top, rects[i].top);
        bound.right = std::max(bound.right, rects[i].right), bound.bottom = std::max(bound.bottom, rects[i].bottom);
    }
    rd->rdh.rcBound = count ? bound : RECT{0, 0, 0, 0};
    if (count) std::memcpy(rd->Buffer, rects, sizeof(RECT) * static_cast<size_t>(count));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd);
}

}  // extern "C"
