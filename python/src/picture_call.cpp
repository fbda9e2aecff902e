#include "picture_call.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#include "effect_stage.h"
#include "korel32.h"
#include "memory_surface.h"
#include "option_specs.h"
#include "picture_alpha.h"
#include "pixel_rows.h"
#include "korel32_control.h"

namespace kr32py {

using kr32app::Call;
using kr32app::Effect;
using kr32app::MemorySurface;

namespace {

// ---- Pixels between arrays and surfaces -------------------------------------

bool packed(const Pixels& p) { return p.channel == 1 && p.pixel == p.channels; }

const uint8_t* row_start(const Pixels& p, int y) { return p.data + y * p.row; }

// A packed RGBA row as 32-bit values, when it is aligned for them.
const uint32_t* row32(const Pixels& p, int y) {
    const uint8_t* row = row_start(p, y);
    return p.channels == 4 && packed(p) && reinterpret_cast<uintptr_t>(row) % 4 == 0
               ? reinterpret_cast<const uint32_t*>(row)
               : nullptr;
}

// A row of one pixel every four bytes, its colour in the first three (RGBA,
// or the colours of RGBA taken alone), as 32-bit values when aligned for them.
uint32_t* four_byte_row(const Pixels& p, int y) {
    uint8_t* row = p.data + y * p.row;
    return p.channel == 1 && p.pixel == 4 && reinterpret_cast<uintptr_t>(row) % 4 == 0
               ? reinterpret_cast<uint32_t*>(row)
               : nullptr;
}

// Row y of the pixels as surface colours.
void to_surface(const Pixels& p, int y, uint32_t* out) {
    const uint8_t* in = row_start(p, y);
    const bool bgr = p.order == Order::Bgr;
    if (p.channels == 3 && packed(p)) return rows::rgb_to_surface(in, out, p.width, bgr);
    // The fourth byte, alpha or not, is passed over.
    if (const uint32_t* in32 = four_byte_row(p, y)) return rows::rgba_to_surface(in32, out, p.width, bgr);
    const std::ptrdiff_t r = (bgr ? 2 : 0) * p.channel, g = p.channel, b = (bgr ? 0 : 2) * p.channel;
    for (int x = 0; x < p.width; ++x) {
        const uint8_t* q = in + x * p.pixel;
        out[x] = uint32_t(q[r]) | uint32_t(q[g]) << 8 | uint32_t(q[b]) << 16;
    }
}

// A row's alpha: a plane's row of bytes, or the picture's own row.
struct AlphaRow {
    const uint8_t* plane = nullptr;
    const Pixels* picture = nullptr;
    int y = 0;
    uint8_t at(int x) const {
        if (plane) return plane[x];
        if (picture) return row_start(*picture, y)[x * picture->pixel + 3 * picture->channel];
        return 255;
    }
};

// Surface colours into row y of the pixels, with that row's alpha.
void from_surface(const uint32_t* in, const Pixels& p, int y, AlphaRow alpha) {
    uint8_t* out = p.data + y * p.row;
    const bool bgr = p.order == Order::Bgr;
    if (p.channels == 3 && packed(p)) return rows::surface_to_rgb(in, out, p.width, bgr);
    // Colours alone into four bytes a pixel: each fourth byte stays as it is.
    if (uint32_t* out32 = p.channels == 3 ? four_byte_row(p, y) : nullptr)
        return rows::surface_to_rgba_keeping(in, out32, out32, p.width, bgr);
    if (uint32_t* out32 = const_cast<uint32_t*>(row32(p, y))) {
        if (const uint32_t* own = alpha.picture ? row32(*alpha.picture, alpha.y) : nullptr)
            return rows::surface_to_rgba_keeping(in, out32, own, p.width, bgr);
        if (!alpha.picture) return rows::surface_to_rgba(in, out32, alpha.plane, p.width, bgr);
    }
    const std::ptrdiff_t r = (bgr ? 2 : 0) * p.channel, g = p.channel, b = (bgr ? 0 : 2) * p.channel;
    for (int x = 0; x < p.width; ++x) {
        uint8_t* q = out + x * p.pixel;
        const uint32_t c = in[x];
        q[r] = uint8_t(c), q[g] = uint8_t(c >> 8), q[b] = uint8_t(c >> 16);
        if (p.channels == 4) q[3 * p.channel] = alpha.at(x);
    }
}

// Whether the pixels can be a surface's own memory: RGBA, one 32-bit
// colour per pixel, rows a whole number of colours apart.
bool wrappable(const Pixels& p) {
    return p.channels == 4 && p.order == Order::Rgb && packed(p) && p.row > 0 && p.row % 4 == 0 &&
           reinterpret_cast<uintptr_t>(p.data) % 4 == 0;
}

uint32_t* row_of(const Pixels& p, int y) { return reinterpret_cast<uint32_t*>(p.data + y * p.row); }

// Runs `f` on each row of the surface's pixels; false when they cannot be had.
bool each_row(HDC dc, int w, int h, bool changes, const std::function<void(int, uint32_t*)>& f) {
    SurfacePixels view;
    if (!LockSurfacePixels(dc, &view)) return false;
    const bool whole = view.clip_is_rect && view.clip_left <= 0 && view.clip_top <= 0 && view.clip_right >= w &&
                       view.clip_bottom >= h;
    if (whole)
        for (int y = 0; y < h; ++y) f(y, view.base + std::ptrdiff_t(y) * view.stride);
    UnlockSurfacePixels(dc, changes && whole);
    return whole;
}

std::unique_ptr<MemorySurface> surface_of(const Pixels& p) {
    auto s = std::make_unique<MemorySurface>(p.width, p.height);
    if (!s->ok() || !each_row(s->dc(), p.width, p.height, true, [&](int y, uint32_t* row) { to_surface(p, y, row); }))
        return nullptr;
    return s;
}

// Memory for pictures' surfaces kept from call to call: a block of the
// platform's pool is cleared before it is handed out, and the picture writes
// every pixel anyway. A call takes a block and gives it back when it ends;
// the process keeps at most kKeptBlocks of at most kKeptAtMost bytes each,
// whichever threads made them, until release_kept_memory.
constexpr size_t kKeptAtMost = size_t{64} << 20;  // bytes: 16 megapixels
constexpr size_t kKeptBlocks = 4;

struct KeptMemory {
    std::mutex mutex;
    std::vector<std::pair<std::unique_ptr<uint32_t[]>, size_t>> blocks;  // the memory, its colours
};
KeptMemory& kept_memory() {
    static KeptMemory* kept = new KeptMemory;  // outlives every thread's last call
    return *kept;
}

// A block of at least `colours` colours (the smallest kept that is large
// enough, else a new one), held until the call ends.
class KeptBlock {
public:
    uint32_t* take(size_t colours) {
        KeptMemory& kept = kept_memory();
        {
            std::lock_guard lock(kept.mutex);
            auto best = kept.blocks.end();
            for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it)
                if (it->second >= colours && (best == kept.blocks.end() || it->second < best->second)) best = it;
            if (best != kept.blocks.end()) {
                memory_ = std::move(best->first), size_ = best->second;
                kept.blocks.erase(best);
                return memory_.get();
            }
        }
        memory_.reset(new (std::nothrow) uint32_t[colours]);
        size_ = memory_ ? colours : 0;
        return memory_.get();
    }
    ~KeptBlock() {
        if (!memory_) return;
        KeptMemory& kept = kept_memory();
        std::lock_guard lock(kept.mutex);
        kept.blocks.emplace_back(std::move(memory_), size_);
        if (kept.blocks.size() > kKeptBlocks) kept.blocks.erase(kept.blocks.begin());  // the one kept longest
    }

private:
    std::unique_ptr<uint32_t[]> memory_;
    size_t size_ = 0;
};

// The picture's surface over a kept block; a surface of the pool when the
// picture is larger than kKeptAtMost or no block can be had.
std::unique_ptr<MemorySurface> picture_surface_of(const Pixels& p, KeptBlock& block) {
    const size_t size = size_t(p.width) * size_t(p.height);
    uint32_t* memory = size <= kKeptAtMost / sizeof(uint32_t) ? block.take(size) : nullptr;
    if (!memory) return surface_of(p);
    auto s = std::make_unique<MemorySurface>(p.width, p.height, p.width, memory);
    if (!s->ok()) return surface_of(p);
    for (int y = 0; y < p.height; ++y) to_surface(p, y, memory + std::ptrdiff_t(y) * p.width);
    return s;
}

// A fresh surface of w x h over a kept block, for set_stage to fill: a
// surface of the pool would be cleared first, and its memory's pages
// faulted in anew at each call. Null (then set_stage makes one) when the
// surface is larger than kKeptAtMost or no block can be had.
std::unique_ptr<MemorySurface> fresh_surface_of(int w, int h, KeptBlock& block) {
    const size_t size = size_t(w) * size_t(h);
    uint32_t* memory = size <= kKeptAtMost / sizeof(uint32_t) ? block.take(size) : nullptr;
    if (!memory) return nullptr;
    auto s = std::make_unique<MemorySurface>(w, h, w, memory);
    return s->ok() ? std::move(s) : nullptr;
}

// A surface of one grey level per alpha value.
std::unique_ptr<MemorySurface> grey_surface(const std::vector<uint8_t>& alpha, int w, int h) {
    auto s = std::make_unique<MemorySurface>(w, h);
    if (!s->ok() || !each_row(s->dc(), w, h, true, [&](int y, uint32_t* row) {
            const uint8_t* a = alpha.data() + std::ptrdiff_t(y) * w;
            for (int x = 0; x < w; ++x) row[x] = kr32app::grey_of_alpha(a[x]);
        }))
        return nullptr;
    return s;
}

std::vector<uint8_t> alpha_of(const Pixels& p) {
    std::vector<uint8_t> alpha(size_t(p.width) * size_t(p.height));
    for (int y = 0; y < p.height; ++y) {
        if (const uint32_t* row = row32(p, y)) {
            rows::alpha_bytes(row, alpha.data() + std::ptrdiff_t(y) * p.width, p.width);
            continue;
        }
        const uint8_t* in = p.data + y * p.row + 3 * p.channel;
        uint8_t* a = alpha.data() + std::ptrdiff_t(y) * p.width;
        for (int x = 0; x < p.width; ++x) a[x] = in[x * p.pixel];
    }
    return alpha;
}

// ---- One run of the export, as the demo runs it on its whole picture ---------

// The request's options, by name.
kr32app::OptionValue options_of(const std::map<std::string, double>& values) {
    return [&values](std::string_view name) {
        const auto it = values.find(std::string(name));
        return it == values.end() ? 0.0 : it->second;
    };
}

// Each frame of an animation: the thread's sink, called at each pause.
thread_local const std::function<void()>* frame_sink = nullptr;

// The effect drawn; false when it lacked memory (and so drew less).
bool draw(const Request& rq, const kr32app::Stage& s, int W, int H, int rw, HDC second, int bw, int bh) {
    std::optional<kr32app::Rectangle> rect;
    if (rq.rect) rect = kr32app::Rectangle{(*rq.rect)[0], (*rq.rect)[1], (*rq.rect)[2], (*rq.rect)[3]};
    const kr32app::ExportArgs a = kr32app::export_args(*rq.effect, s, options_of(rq.values), W, H, rw, rect, second, bw, bh);
    return kr32app::call_export(rq.effect->signature.call, export_named(rq.effect->name), a);
}

// KR2TrsptRgn shapes a window: the picture, what the region leaves out
// made transparent.
std::string transparent_region(const Request& rq, const Pixels& out) {
    const Pixels& p = rq.picture;
    const int W = p.width, H = p.height;
    auto picture = surface_of(p);
    if (!picture) return "not enough memory for the picture";
    const HWND window = CreateHostWindow(0, 0, W, H);
    if (!window) return "not enough memory for a window of the picture's size";
    ShowHostWindow(window, 0);
    const HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, W, H, picture->dc(), 0, 0, SRCCOPY);
    const kr32app::OptionValue option = options_of(rq.values);
    const bool had_memory = kr32app::had_memory([&] {
        reinterpret_cast<decltype(&KR2TrsptRgn)>(export_named("KR2TrsptRgn"))(window, W, H, COLORREF(option("Color")),
                                                                            int(option("Num")));
    });
    std::vector<uint8_t> alpha = p.channels == 4 ? alpha_of(p) : std::vector<uint8_t>(size_t(W) * size_t(H), 255);
    std::vector<uint8_t> inside;
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window, region) != RGN_ERROR) {
        inside.assign(alpha.size(), 0);
        std::vector<RECT> rects(size_t(std::max(0, GetRegionRects(region, nullptr, 0))));
        GetRegionRects(region, rects.data(), int32_t(rects.size()));
        for (const RECT& r : rects)
            for (int y = std::max(0, r.top); y < std::min(H, r.bottom); ++y)
                for (int x = std::max(0, r.left); x < std::min(W, r.right); ++x) inside[size_t(y) * W + x] = 1;
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = inside[i] ? alpha[i] : 0;
    }
    DeleteObject(region);
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
    if (!had_memory) return "not enough memory for the effect";
    each_row(picture->dc(), W, H, false, [&](int y, uint32_t* row) {
        // What the region leaves out is transparent black, as kr32 writes it.
        if (!inside.empty())
            for (int x = 0; x < W; ++x)
                if (!inside[size_t(y) * W + x]) row[x] = 0;
        from_surface(row, out, y, {alpha.data() + std::ptrdiff_t(y) * W});
    });
    return {};
}

// The effects that map each pixel by its colour alone, over the whole
// picture: a strip of rows at a time is made a small surface, drawn as a
// picture of its own and written where the caller wants it while it is
// still in the processor's cache. Each pixel keeps its place, and so its
// alpha.
constexpr int kStripPixels = 32768;  // 128 KB of surface

std::string map_in_strips(const Request& rq, const Pixels& out) {
    const Pixels& p = rq.picture;
    const int W = p.width, H = p.height;
    const int rows = std::clamp(kStripPixels / W, 1, H);
    const std::unique_ptr<uint32_t[]> memory(new (std::nothrow) uint32_t[size_t(W) * size_t(rows)]);
    if (!memory) return "not enough memory for the picture";
    std::unique_ptr<MemorySurface> strip;
    for (int top = 0; top < H; top += rows) {
        const int n = std::min(rows, H - top);
        if (!strip || n < rows) strip = std::make_unique<MemorySurface>(W, n, W, memory.get());
        if (!strip->ok()) return "not enough memory for the picture";
        for (int y = 0; y < n; ++y) to_surface(p, top + y, memory.get() + std::ptrdiff_t(y) * W);
        kr32app::Stage stage;
        stage.picture = std::move(strip);
        const bool laid = kr32app::set_stage(stage, *rq.effect, W, n, W, n);
        const bool drawn = laid && draw(rq, stage, W, n, W, 0, 1, 1);
        strip = std::move(stage.picture);
        if (!drawn) return "not enough memory for the effect";
        for (int y = 0; y < n; ++y)
            from_surface(memory.get() + std::ptrdiff_t(y) * W, out, top + y,
                         p.channels == 4 ? AlphaRow{nullptr, &p, top + y} : AlphaRow{});
    }
    return {};
}

}  // namespace

std::pair<int, int> result_size(const Effect& e, const std::map<std::string, double>& values, int w, int h) {
    return kr32app::result_size(e, options_of(values), w, h);
}

std::string run(const Request& rq, const Pixels& out, Frames* frames) {
    const Effect& e = *rq.effect;
    const Pixels& p = rq.picture;
    const int W = p.width, H = p.height;
    const auto result = result_size(e, rq.values, W, H);
    const int rw = result.first, rh = result.second;
    if (out.width != rw || out.height != rh) return "the result holder has the wrong size";
    if (e.signature.call == Call::TrsptRgn) return transparent_region(rq, out);
    if (!rq.rect && kr32app::maps_each_pixel_alone(e)) return map_in_strips(rq, out);

    const bool has_alpha = p.channels == 4;
    const bool in_place = out.data == p.data;
    const bool moves = kr32app::alpha_way(e) == kr32app::AlphaWay::Moved;
    const bool fresh = kr32app::draws_on_fresh_surface(e);
    // An opaque picture's alpha needs no run of its own: its result is opaque.
    const bool moves_alpha =
        has_alpha && moves && kr32app::has_transparency(p.data + 3 * p.channel, W, H, p.row, p.pixel);

    // The picture's surface, or the destination, over the caller's memory
    // when its layout allows: then nothing is converted, only the alpha
    // bytes are cleared and put back.
    KeptBlock kept, kept_dest;  // given back after the stage's surfaces are gone
    kr32app::Stage stage;
    std::unique_ptr<MemorySurface> over_out;
    // An animation whose frames are kept is first drawn to count them, and
    // what does not fit leaves the caller's memory untouched: it is not
    // drawn on then.
    const bool counts_frames = rq.frames && frames;
    if (wrappable(out) && !counts_frames) {
        over_out = std::make_unique<MemorySurface>(rw, rh, int(out.row / 4), reinterpret_cast<uint32_t*>(out.data));
        if (!over_out->ok()) over_out.reset();
    }
    const bool drawn_in_out = over_out != nullptr;
    // The alpha, kept aside where the effect moves it or the picture's own
    // memory is drawn on; elsewhere it stays in the picture until written.
    std::vector<uint8_t> alpha;
    if (moves_alpha) alpha = alpha_of(p);
    else if (has_alpha && in_place && drawn_in_out) alpha.resize(size_t(W) * size_t(H));
    // What goes wrong once the picture's own alpha is taken puts it back.
    bool alpha_taken = false;
    auto fail = [&](const char* error) {
        if (alpha_taken)
            for (int y = 0; y < H; ++y) rows::put_alpha(row_of(out, y), alpha.data() + std::ptrdiff_t(y) * W, W);
        return std::string(error);
    };
    if (fresh) {
        stage.picture = picture_surface_of(p, kept);
        stage.dest = over_out ? std::move(over_out) : fresh_surface_of(rw, rh, kept_dest);
    } else if (over_out) {
        for (int y = 0; y < H; ++y) {
            if (in_place)
                rows::take_alpha(row_of(out, y), alpha.data() + std::ptrdiff_t(y) * W, W);
            else
                to_surface(p, y, row_of(out, y));
        }
        alpha_taken = in_place && has_alpha;
        stage.picture = std::move(over_out);
    } else {
        stage.picture = picture_surface_of(p, kept);
    }
    const kr32app::DrawnPart drawn_over = kr32app::drawn_whole(e, options_of(rq.values), W, H);
    if (!stage.picture || !kr32app::set_stage(stage, e, W, H, rw, rh, drawn_over)) return fail("not enough memory for the picture");

    std::unique_ptr<MemorySurface> second = rq.second ? surface_of(*rq.second) : nullptr;
    if (!second) {  // the emptied 1 x 1 box
        second = std::make_unique<MemorySurface>(1, 1);
        if (second->ok()) SetPixelV(second->dc(), 0, 0, GetSysColor(COLOR_BTNFACE));
    }
    if (!second->ok()) return fail("not enough memory for the second picture");
    const int bw = rq.second ? rq.second->width : 1, bh = rq.second ? rq.second->height : 1;

    // Each frame straight into the result's layout, while they fit.
    const size_t frame_bytes = size_t(rw) * size_t(rh) * size_t(out.channels);
    const std::function<void()> keep_frame = [&] {
        if (frames->over_budget) return;
        std::unique_ptr<uint8_t[]> frame;
        if ((frames->pixels.size() + 1) * frame_bytes <= frames->max_bytes)
            frame.reset(new (std::nothrow) uint8_t[frame_bytes]);
        if (!frame) {
            frames->over_budget = true;
            return;
        }
        const Pixels to{frame.get(), rh, rw, out.channels, std::ptrdiff_t(rw) * out.channels, out.channels, 1,
                        out.order};
        each_row(stage.D, rw, rh, false, [&](int y, uint32_t* row) { from_surface(row, to, y, {}); });
        frames->pixels.push_back(std::move(frame));
    };
    const uint32_t random_before = Korel32RandomState();
    if (counts_frames) {
        // Counted first, by a run that keeps nothing: frames that would not
        // fit are refused before any is copied. (Each animation draws on a
        // fresh surface, which is laid anew for the run that keeps them.)
        size_t count = 0;
        const std::function<void()> count_frame = [&] { ++count; };
        frame_sink = &count_frame;
        const bool counted = draw(rq, stage, W, H, rw, second->dc(), bw, bh);
        frame_sink = nullptr;
        Korel32SetRandomState(random_before);
        if (!counted) return fail("not enough memory for the effect");
        frames->counted = count;
        const bool fit = count <= frames->max_bytes / std::max<size_t>(frame_bytes, 1);
        if (!fit) {
            frames->over_budget = true;
            if (!frames->last_picture_when_over_budget) return fail("");
        }
        if (!kr32app::set_stage(stage, e, W, H, rw, rh)) return fail("not enough memory for the picture");
        frames->width = rw, frames->height = rh, frames->channels = out.channels;
        if (fit) frame_sink = &keep_frame;
    }
    const bool drawn = draw(rq, stage, W, H, rw, second->dc(), bw, bh);
    frame_sink = nullptr;
    if (!drawn) return fail("not enough memory for the effect");

    // Where the effect moves pixels, the alpha moves with them: the same
    // run, drawing the same random numbers, on the alpha as a grey picture.
    if (moves_alpha) {
        const uint32_t random_after = Korel32RandomState();
        Korel32SetRandomState(random_before);
        kr32app::Stage grey;
        grey.empty_box = kr32app::kOpaqueBox;
        grey.picture = grey_surface(alpha, W, H);
        if (!grey.picture || !kr32app::set_stage(grey, e, W, H, rw, rh, drawn_over)) return fail("not enough memory for the picture's alpha");
        const bool alpha_drawn = draw(rq, grey, W, H, rw, second->dc(), bw, bh);
        Korel32SetRandomState(random_after);
        if (!alpha_drawn) return fail("not enough memory for the effect on the picture's alpha");
        alpha.assign(size_t(rw) * size_t(rh), 0);
        each_row(grey.D, rw, rh, false, [&](int y, uint32_t* row) {
            uint8_t* a = alpha.data() + std::ptrdiff_t(y) * rw;
            for (int x = 0; x < rw; ++x) a[x] = kr32app::alpha_of_grey(row[x]);
        });
    } else if (has_alpha && moves) {
        alpha.assign(size_t(rw) * size_t(rh), 255);
    }

    // The result where the caller wants it, with its alpha: the kept or
    // moved alpha, or the picture's own where it still is.
    auto alpha_row = [&](int y) -> AlphaRow {
        if (!alpha.empty()) return {alpha.data() + std::ptrdiff_t(y) * rw};
        if (has_alpha) return {nullptr, &p, y};
        return {};
    };
    if (drawn_in_out) {
        for (int y = 0; y < rh; ++y) {
            uint32_t* row = row_of(out, y);
            const AlphaRow a = alpha_row(y);
            if (a.plane) {
                rows::put_alpha(row, a.plane, rw);
            } else if (const uint32_t* own = row32(p, y)) {
                rows::put_alpha_of(row, own, rw);
            } else {
                for (int x = 0; x < rw; ++x) reinterpret_cast<uint8_t*>(row)[4 * x + 3] = a.at(x);
            }
        }
        return {};
    }
    const bool read = each_row(stage.D, rw, rh, false, [&](int y, uint32_t* row) { from_surface(row, out, y, alpha_row(y)); });
    return read ? std::string() : "the result cannot be read";
}

void release_kept_memory() {
    KeptMemory& kept = kept_memory();
    std::lock_guard lock(kept.mutex);
    kept.blocks.clear();
}

void install_frame_hook() {
    SetSleepHook(
        [](DWORD, void*) {
            if (frame_sink) (*frame_sink)();
        },
        nullptr);
}

}  // namespace kr32py
