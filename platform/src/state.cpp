/*
 * Allocates pixel buffers, turns handles into objects and sets up the one State that the rest of
 * the platform works on. The handle table takes ownership in add, lends bare pointers through find
 * and gives ownership back in remove. Calls of add and remove need the global mutex, while find
 * takes no lock and relies on the order of the atomic stores. The first call of state() makes the
 * stock bitmap, the stock brush and the desktop.
 */
#include "state.h"

#include <new>

namespace kr32::platform {

// The fields change only once the new memory is in hand, so on failure the buffer keeps its old
// size and pixels.
bool PixelBuffer::allocate(int32_t w, int32_t h) {
    if (w < 1 || h < 1) return false;
    if (uint64_t{4} * static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > KR32_MAX_BITMAP_BYTES) return false;
    const int32_t padded = static_cast<int32_t>((int64_t{w} + 15) & ~int64_t{15});
    // A width of 100 pads to 112, and 12 * 8 = 96 is within 100, so the stride is 112. A width of
    // 50 pads to 64, but 14 * 8 = 112 is more than 50, so the stride stays 50.
    const int32_t s = int64_t{padded - w} * 8 <= w ? padded : w;
    const size_t bytes = static_cast<size_t>(s) * static_cast<size_t>(h) * sizeof(uint32_t);
    uint32_t* p = take_pixel_memory(bytes);
    if (!p) {
        note_out_of_memory();
        return false;
    }
    try {
        pixels = std::shared_ptr<uint32_t[]>(p, PixelMemoryDeleter{bytes});
    } catch (const std::bad_alloc&) {  // the shared count (the deleter has run)
        note_out_of_memory();
        return false;
    }
    width = w;
    height = h;
    stride = s;
    return true;
}

HandleTable::HandleTable() = default;

HandleTable::~HandleTable() {
    for (auto& chunk : chunks_) {
        Slot* slots = chunk.load();
        if (!slots) continue;
        for (size_t i = 0; i < kChunkSize; ++i) delete slots[i].object.load();
        delete[] slots;
    }
}

uint32_t HandleTable::add(std::unique_ptr<Object> object) {
    uint32_t index;
    // While unused indices remain, a freed one waits until more than kReuseDelay are in line; once
    // they run out, the oldest freed one is taken at once. Index 0 is never given out, so handle 0
    // names nothing.
    if (free_.size() > kReuseDelay || (next_index_ > kIndexMask && !free_.empty())) {
        index = free_.front();
        free_.pop_front();
    } else {
        if (next_index_ > kIndexMask) return 0;
        index = next_index_++;
    }
    auto& chunk = chunks_[index >> kChunkBits];
    if (!chunk.load()) chunk.store(new (std::nothrow) Slot[kChunkSize]);
    if (!chunk.load()) {
        free_.push_back(index);
        return 0;
    }
    Slot& slot = chunk.load()[index & (kChunkSize - 1)];
    // Generations run from 1 to 4095 and back to 1, which fits the 12 bits above the index. Index
    // 5 on its first use gives 5 | (1 << 20) = 1048581.
    slot.generation = slot.generation % 4095 + 1;
    const uint32_t handle = index | (slot.generation << kIndexBits);
    // The object is stored before its handle, so a find on another thread that sees the new handle
    // also sees the object.
    slot.object.store(object.release(), std::memory_order_release);
    slot.handle.store(handle, std::memory_order_release);
    return handle;
}

Object* HandleTable::find(uint32_t handle) const {
    const uint32_t index = handle & kIndexMask;
    if (index == 0) return nullptr;
    const Slot* slots = chunks_[index >> kChunkBits].load(std::memory_order_acquire);
    if (!slots) return nullptr;
    const Slot& slot = slots[index & (kChunkSize - 1)];
    if (slot.handle.load(std::memory_order_acquire) != handle) return nullptr;
    return slot.object.load(std::memory_order_acquire);
}

std::unique_ptr<Object> HandleTable::remove(uint32_t handle) {
    if (!find(handle)) return nullptr;
    const uint32_t index = handle & kIndexMask;
    Slot& slot = chunks_[index >> kChunkBits].load()[index & (kChunkSize - 1)];
    slot.handle.store(0, std::memory_order_release);
    std::unique_ptr<Object> object(slot.object.exchange(nullptr));
    free_.push_back(index);
    return object;
}

State& state() {
    static State* s = [] {
        auto* st = new State;
        auto bitmap = std::make_unique<BitmapObject>();
        bitmap->stock = true;
        bitmap->buffer.allocate(1, 1);
        st->stock_bitmap = st->table.add(std::move(bitmap));
        auto brush = std::make_unique<BrushObject>();
        brush->stock = true;
        brush->color = 0x00FFFFFF;
        st->stock_brush = st->table.add(std::move(brush));
        st->desktop.allocate(1024, 768);
        // A light desktop theme until the host sets its own.
        st->sys_colors[COLOR_BTNFACE] = 0x00F5F5F5;
        st->sys_colors[COLOR_BTNSHADOW] = 0x00A6A6A6;
        st->sys_colors[COLOR_BTNHIGHLIGHT] = 0x00FFFFFF;
        return st;
    }();
    return *s;
}

void notify(HWND window, int32_t changes) {
    State& st = state();
    if (Listener l = st.listener.load()) l(window, changes, st.listener_context.load());
}

}  // namespace kr32::platform
