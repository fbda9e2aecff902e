#include "pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>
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

// Blocks of 4 MiB and more are mapped on their own, on 2 MiB boundaries and
// marked for huge pages: walks down a column of a large picture then cross
// one page table entry per 2 MiB instead of one per row. Such mappings are
// zeroed lazily too.
constexpr size_t kHugePage = size_t{2} << 20;
#if defined(__EMSCRIPTEN__)
// WebAssembly's memory has no pages to map: there mmap is a call run on the
// main thread, which a band drawing on another thread would wait for while
// the main thread waits for the band. Every block comes from malloc.
constexpr size_t kMappedFrom = SIZE_MAX;
#else
constexpr size_t kMappedFrom = size_t{4} << 20;
#endif

size_t mapped_size(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

uint32_t* map_block(size_t bytes) {
    const size_t size = mapped_size(bytes);
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<uint32_t*>(aligned);
}

void release(uint32_t* p, size_t bytes) {
    if (bytes >= kMappedFrom) munmap(p, mapped_size(bytes));
    else std::free(reinterpret_cast<void**>(p)[-1]);
}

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
    if (bytes >= kMappedFrom) return map_block(bytes);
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
        std::vector<std::pair<size_t, uint32_t*>> pushed_out;
        {
            Pool& pl = pool();
            std::lock_guard lock(pl.mutex);
            while (pl.kept + bytes > kKeptAtMost) {
                auto smallest = pl.blocks.begin();
                pl.kept -= smallest->first;
                pushed_out.emplace_back(smallest->first, smallest->second);
                pl.blocks.erase(smallest);
            }
            pl.blocks.emplace(bytes, p);
            pl.kept += bytes;
        }
        for (auto [size, q] : pushed_out) release(q, size);
        return;
    }
    release(p, bytes);
}

}  // namespace kr32::platform
