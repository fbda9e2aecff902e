#include "pixel_memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace kr32::platform {

namespace {

// Blocks from 64 KiB to 64 MiB are kept, up to 256 MiB in all; smaller ones
// are cheap to make, larger ones cost more to clear than to fault in lazily.
constexpr size_t kSmallest = size_t{64} << 10;
constexpr size_t kLargest = size_t{64} << 20;
constexpr size_t kKeptAtMost = size_t{256} << 20;

struct Pool {
    std::mutex mutex;
    std::multimap<size_t, uint32_t*> blocks;
    size_t kept = 0;
};

Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: buffers may outlive static destruction
    return *p;
}

bool poolable(size_t bytes) { return bytes >= kSmallest && bytes <= kLargest; }

}  // namespace

uint32_t* take_pixel_memory(size_t bytes) {
    if (poolable(bytes)) {
        uint32_t* reused = nullptr;
        {
            Pool& p = pool();
            std::lock_guard lock(p.mutex);
            auto it = p.blocks.find(bytes);
            if (it != p.blocks.end()) {
                reused = it->second;
                p.blocks.erase(it);
                p.kept -= bytes;
            }
        }
        if (reused) {
            std::memset(reused, 0, bytes);
            return reused;
        }
    }
    // calloc hands out zeroed pages lazily: a large black bitmap costs
    // nothing until it is drawn on.
    return static_cast<uint32_t*>(std::calloc(bytes / sizeof(uint32_t), sizeof(uint32_t)));
}

void give_back_pixel_memory(uint32_t* p, size_t bytes) {
    if (!p) return;
    if (poolable(bytes)) {
        Pool& pl = pool();
        std::lock_guard lock(pl.mutex);
        if (pl.kept + bytes <= kKeptAtMost) {
            pl.blocks.emplace(bytes, p);
            pl.kept += bytes;
            return;
        }
    }
    std::free(p);
}

}  // namespace kr32::platform
