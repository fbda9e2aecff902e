// Memory surfaces, bitmaps and brushes: creating, selecting and deleting.
#include <cstring>

#include "state.h"

using namespace kr32::platform;

namespace {

// Adds an object under the mutex; 0 when the table is full or memory is short.
template <class T>
uint32_t add_object(std::unique_ptr<T> object) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    // The table takes ownership here; the number returned is the handle the program sees.
    return st.table.add(std::move(object));
}

}  // namespace

extern "C" {

KR32_PLATFORM_API HDC CreateCompatibleDC(HDC dc) {
    State& st = state();
    // Zero is accepted, but any other handle must name a live surface. The surface is only
    // checked: nothing is copied from it.
    if (dc != 0 && !find_dc(dc)) return 0;
    auto d = std::make_unique<DcObject>();
    // Starting on stock objects means the first SelectObject already has a handle to return as the
    // previous one.
    d->bitmap = st.stock_bitmap;
    d->brush = st.stock_brush;
    return add_object(std::move(d));
}

KR32_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
    if (!find_dc(dc)) return 0;
    auto b = std::make_unique<BitmapObject>();
    // Pixels are allocated before add_object takes the mutex. On failure the unique_ptr frees the
    // object and no handle is used.
    if (!b->buffer.allocate(width, height)) return 0;
    return add_object(std::move(b));
}

KR32_PLATFORM_API HBITMAP CreateBitmapOverMemory(int32_t width, int32_t height, int32_t stride, uint32_t* pixels) {
    // The stride counts pixels, not bytes, so a row may be padded but never shorter than the
    // width.
    if (!pixels || width < 1 || height < 1 || stride < width) return 0;
    if (reinterpret_cast<uintptr_t>(pixels) % alignof(uint32_t) != 0) return 0;
    // Widened before multiplying: a stride and height of 65536 need 2^34 bytes, which 32 bits
    // would wrap to 0.
    if (uint64_t{4} * static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > KR32_MAX_BITMAP_BYTES) return 0;
    auto b = std::make_unique<BitmapObject>();
    try {
        // The empty deleter leaves the memory with the caller, who must keep it alive as long as
        // the bitmap is used. The shared_ptr still allocates its control block, hence the catch.
        b->buffer.pixels = std::shared_ptr<uint32_t[]>(pixels, [](uint32_t*) {});  // the caller's to free
    } catch (const std::bad_alloc&) {
        note_out_of_memory();
        return 0;
    }
    b->buffer.width = width;
    b->buffer.height = height;
    b->buffer.stride = stride;
    return add_object(std::move(b));
}

KR32_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_unique<BrushObject>();
    // ExtFloodFill compares this with an area colour masked the same way, so equal colours must
    // not differ in the top byte.
    b->color = color & 0x00FFFFFF;
    return add_object(std::move(b));
}

KR32_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    DcObject* d = find_dc(dc);
    Object* o = st.table.find(object);
    if (!d || !o) return 0;
    if (o->kind == Kind::Bitmap) {
        auto* b = static_cast<BitmapObject*>(o);
        if (d->type != DcType::Memory) return 0;
        // Must precede the next test, which would refuse a bitmap already selected into this very
        // surface.
        if (d->bitmap == object) return object;
        // A bitmap sits in one surface at a time; the stock bitmap is exempt because every new
        // surface starts with it.
        if (!b->stock && b->selected_in != 0) return 0;
        const HBITMAP previous = d->bitmap;
        if (BitmapObject* old = find_bitmap(previous)) old->selected_in = 0;
        if (!b->stock) b->selected_in = dc;
        d->bitmap = object;
        // This points into the bitmap object itself, so DeleteObject refuses while selected_in is
        // set.
        d->pixels = b->stock ? nullptr : &b->buffer;
        return previous;
    }
    if (o->kind == Kind::Brush) {
        const HBRUSH previous = d->brush;
        // Brushes are counted because several surfaces may share one. Reselecting the same brush
        // goes from 2 to 1 and back to 2.
        if (BrushObject* old = find_brush(previous)) old->selections--;
        static_cast<BrushObject*>(o)->selections++;
        d->brush = object;
        return previous;
    }
    return 0;
}

KR32_PLATFORM_API BOOL DeleteObject(HGDIOBJ object) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    Object* o = st.table.find(object);
    if (!o || o->stock) return 0;
    switch (o->kind) {
        case Kind::Bitmap:
            if (static_cast<BitmapObject*>(o)->selected_in != 0) return 0;
            break;
        case Kind::Brush:
            if (static_cast<BrushObject*>(o)->selections > 0) return 0;
            break;
        case Kind::Region:
            break;
        default:
            return 0;  // surfaces and windows have their own calls
    }
    st.table.remove(object);
    return 1;
}

KR32_PLATFORM_API BOOL DeleteDC(HDC dc) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    DcObject* d = find_dc(dc);
    if (!d || d->type != DcType::Memory) return 0;
    // Released before the surface goes; a stale selected_in would make DeleteObject refuse the
    // bitmap from then on.
    if (BitmapObject* b = find_bitmap(d->bitmap)) {
        if (b->selected_in == dc) b->selected_in = 0;
    }
    if (BrushObject* b = find_brush(d->brush)) b->selections--;
    st.table.remove(dc);
    return 1;
}

KR32_PLATFORM_API BOOL GetBitmapDimensions(HBITMAP bitmap, int32_t* width, int32_t* height) {
    BitmapObject* b = find_bitmap(bitmap);
    if (!b || !width || !height) return 0;
    *width = b->buffer.width;
    *height = b->buffer.height;
    return 1;
}

KR32_PLATFORM_API BOOL GetBitmapPixels(HBITMAP bitmap, COLORREF* out, size_t count) {
    BitmapObject* b = find_bitmap(bitmap);
    if (!b || !out) return 0;
    const PixelBuffer& p = b->buffer;
    const auto w = static_cast<size_t>(p.width);
    if (count < w * static_cast<size_t>(p.height)) return 0;
    // Output rows are packed while the source follows its stride: at width 5, row 2 lands at index
    // 10.
    for (int32_t y = 0; y < p.height; ++y) std::memcpy(out + static_cast<size_t>(y) * w, p.row(y), w * sizeof(COLORREF));
    return 1;
}

KR32_PLATFORM_API BOOL SetBitmapPixels(HBITMAP bitmap, const COLORREF* in, size_t count) {
    BitmapObject* b = find_bitmap(bitmap);
    // The stock bitmap is shared between surfaces, so writing to it is refused.
    if (!b || b->stock || !in) return 0;
    const PixelBuffer& p = b->buffer;
    const auto w = static_cast<size_t>(p.width);
    if (count < w * static_cast<size_t>(p.height)) return 0;
    for (int32_t y = 0; y < p.height; ++y) {
        uint32_t* row = p.row(y);
        const COLORREF* from = in + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) row[x] = from[x] & 0x00FFFFFF;
    }
    return 1;
}

}  // extern "C"
