// The platform's objects, its handle table and its one global state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "kr32_platform.h"
#include "pixel_memory.h"
#include "region.h"

namespace kr32::platform {

enum class Kind : uint8_t { Bitmap, Brush, Region, Dc, Window };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;
    bool stock = false;  // stock objects are never deleted
};

// An operation of this thread could not have the memory it needs: the
// thread's last error says so (GetLastError).
void note_out_of_memory();

struct PixelMemoryDeleter {
    size_t bytes = 0;
    void operator()(uint32_t* p) const { give_back_pixel_memory(p, bytes); }
};

// 32-bit pixels, 0x00BBGGRR. The block starts on a 64-byte boundary and
// rows are padded to a multiple of 16 pixels where that costs at most an
// eighth more memory, so that rows start on cache lines and wide vector
// loads do not straddle them. The block is shared with the pixel views
// given of it, which keep it alive when its bitmap is deleted or its window
// destroyed or resized while they are held.
struct PixelBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // pixels from one row's start to the next
    std::shared_ptr<uint32_t[]> pixels;

    // Black pixels; false when the memory cannot be had.
    bool allocate(int32_t w, int32_t h);
    uint32_t* row(int32_t y) const { return pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

struct BitmapObject : Object {
    BitmapObject() : Object(Kind::Bitmap) {}
    PixelBuffer buffer;
    HDC selected_in = 0;
};

struct BrushObject : Object {
    BrushObject() : Object(Kind::Brush) {}
    COLORREF color = 0;
    int selections = 0;
};

struct RegionObject : Object {
    RegionObject() : Object(Kind::Region) {}
    Region region;
};

struct WindowObject : Object {
    WindowObject() : Object(Kind::Window) {}
    int32_t x = 0, y = 0;  // client origin on the screen
    PixelBuffer client;
    std::unique_ptr<Region> region;  // null: the whole client area
    bool visible = true;
    bool region_clips_surface = true;
    std::vector<HDC> dcs;
};

enum class DcType { Memory, Window, Screen };

struct DcObject : Object {
    DcObject() : Object(Kind::Dc) {}
    DcType type = DcType::Memory;
    HBITMAP bitmap = 0;  // memory surfaces
    // The selected bitmap's pixels, null for the stock bitmap. A selected
    // bitmap cannot be deleted, so this stays valid while it is selected.
    PixelBuffer* pixels = nullptr;
    HWND window = 0;     // window surfaces
    HBRUSH brush = 0;
    int32_t stretch_mode = BLACKONWHITE;
};

// Handles are a slot index in the low 20 bits and the slot's generation in
// the high 12, so a stale handle no longer matches its reused slot. Slots
// live in chunks that never move: lookups need no lock, while creating and
// deleting objects happens under the global mutex.
class HandleTable {
public:
    HandleTable();
    ~HandleTable();
    uint32_t add(std::unique_ptr<Object> object);  // 0 when full
    Object* find(uint32_t handle) const;
    std::unique_ptr<Object> remove(uint32_t handle);

private:
    static constexpr int kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr int kChunkBits = 12;
    static constexpr size_t kChunkSize = size_t{1} << kChunkBits;
    static constexpr size_t kChunks = (size_t{1} << kIndexBits) / kChunkSize;

    struct Slot {
        std::atomic<uint32_t> handle{0};
        std::atomic<Object*> object{nullptr};
        uint32_t generation = 0;
    };

    std::array<std::atomic<Slot*>, kChunks> chunks_{};
    // Freed slots wait in line behind kReuseDelay others before reuse, so a
    // stale handle matches again only after millions of deletions.
    static constexpr size_t kReuseDelay = 1024;
    std::deque<uint32_t> free_;
    uint32_t next_index_ = 1;
};

using Listener = WindowChangeListener;

struct State {
    std::recursive_mutex mutex;
    HandleTable table;
    std::vector<HWND> windows;  // bottom to top
    PixelBuffer desktop;
    HBITMAP stock_bitmap = 0;
    HBRUSH stock_brush = 0;
    std::atomic<Listener> listener{nullptr};
    std::atomic<void*> listener_context{nullptr};
    std::array<std::atomic<COLORREF>, 32> sys_colors{};
};

State& state();

template <class T>
T* find_as(uint32_t handle, Kind kind) {
    Object* o = state().table.find(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline DcObject* find_dc(HDC h) { return find_as<DcObject>(h, Kind::Dc); }
inline BitmapObject* find_bitmap(HBITMAP h) { return find_as<BitmapObject>(h, Kind::Bitmap); }
inline BrushObject* find_brush(HBRUSH h) { return find_as<BrushObject>(h, Kind::Brush); }
inline RegionObject* find_region(HRGN h) { return find_as<RegionObject>(h, Kind::Region); }
inline WindowObject* find_window(HWND h) { return find_as<WindowObject>(h, Kind::Window); }

void notify(HWND window, int32_t changes);

}  // namespace kr32::platform
