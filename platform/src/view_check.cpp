#include "view_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "surface.h"

namespace kr32::platform {

namespace {

struct CheckedCopy {
    std::shared_ptr<uint32_t[]> block;  // the surface's pixels, kept alive while viewed
    int32_t width, height;
    int32_t stride;
    std::vector<uint32_t> pixels;
    std::vector<HDC> dcs;  // one entry per view given
    bool changed = false;
};

thread_local std::vector<std::unique_ptr<CheckedCopy>> copies;

}  // namespace

bool checking_views() {
    static const bool on = [] {
        const char* v = std::getenv("KR32_CHECK_VIEWS");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

uint32_t* checked_view(HDC dc, PixelBuffer& buffer, int32_t& stride) {
    auto it = std::find_if(copies.begin(), copies.end(), [&](const auto& c) { return c->block == buffer.pixels; });
    if (it == copies.end()) {
        auto c = std::make_unique<CheckedCopy>();
        c->block = buffer.pixels;
        c->width = buffer.width, c->height = buffer.height;
        c->stride = buffer.width + 3;  // unlike the surface's own, so that no one counts on it
        c->pixels.assign(static_cast<size_t>(c->stride) * static_cast<size_t>(buffer.height), 0xDEADBEEFu);
        for (int32_t y = 0; y < buffer.height; ++y)
            std::memcpy(c->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(c->stride), buffer.row(y),
                        static_cast<size_t>(buffer.width) * 4);
        copies.push_back(std::move(c));
        it = copies.end() - 1;
    }
    (*it)->dcs.push_back(dc);
    stride = (*it)->stride;
    return (*it)->pixels.data();
}

bool release_checked_view(HDC dc, bool changed) {
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        CheckedCopy& c = **it;
        auto d = std::find(c.dcs.begin(), c.dcs.end(), dc);
        if (d == c.dcs.end()) continue;
        c.dcs.erase(d);
        c.changed = c.changed || changed;
        if (!c.dcs.empty()) return true;
        // Out of the list first: the host, told of the change, may take
        // views of its own.
        const std::unique_ptr<CheckedCopy> done = std::move(*it);
        copies.erase(it);
        // Written back only if the surface still holds the same pixels.
        Target t;
        if (done->changed && resolve(dc, t) && t.buffer && t.buffer->pixels == done->block) {
            for (int32_t y = 0; y < done->height; ++y)
                std::memcpy(t.buffer->row(y),
                            done->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(done->stride),
                            static_cast<size_t>(done->width) * 4);
            notify_changed(t);
        }
        return true;
    }
    return false;
}

}  // namespace kr32::platform
