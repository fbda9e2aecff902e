#include "pixel_memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace kr32::platform {

namespace {

// Blocks of 64 KiB and more are kept, up to 1 GiB in all, so that large
// pictures do not pay a page fault per 4 KiB of every scratch bitmap, call
// after call; smaller ones are cheap to make. Keeping a new block pushes
// out the smallest kept ones when the total would pass the limit.
constexpr size_t kSmallest = size_t{64} << 10;
constexpr size_t kKeptAtMost = size_t{1} << 30;

struct Pool {
    std::mutex mutex;
    std::multimap<size_t, uint32_t*> blocks;
    size_t kept = 0;
};

Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: buffers may outlive static destruction
    return *p;
}

// Pixel blocks start on a cache line.
constexpr size_t kAlignment = 64;

void release(uint32_t* p) { std::free(reinterpret_cast<void**>(p)[-1]); }

bool poolable(size_t bytes) { return bytes >= kSmallest && bytes <= kKeptAtMost; }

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
    // nothing until it is drawn on. The block is aligned by hand (aligned
    // allocation does not clear), the allocation's own start kept just
    // before it.
    void* raw = std::calloc(bytes + kAlignment + sizeof(void*), 1);
    if (!raw) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    auto* aligned = reinterpret_cast<void**>((start + kAlignment - 1) & ~uintptr_t{kAlignment - 1});
    aligned[-1] = raw;
    return reinterpret_cast<uint32_t*>(aligned);
}

void give_back_pixel_memory(uint32_t* p, size_t bytes) {
    if (!p) return;
    if (poolable(bytes)) {
        std::vector<uint32_t*> pushed_out;
        {
            Pool& pl = pool();
            std::lock_guard lock(pl.mutex);
            while (pl.kept + bytes > kKeptAtMost) {
                auto smallest = pl.blocks.begin();
                pl.kept -= smallest->first;
                pushed_out.push_back(smallest->second);
                pl.blocks.erase(smallest);
            }
            pl.blocks.emplace(bytes, p);
            pl.kept += bytes;
        }
        for (uint32_t* q : pushed_out) release(q);
        return;
    }
    release(p);
}

}  // namespace kr32::platform
