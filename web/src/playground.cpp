// The browser page's door to the effects: the catalogue as JSON, and one
// effect run on an RGBA picture in the module's memory, as kr32 and the
// Python package run it (the package's core, korel32_pictures), with the
// result's pixel digest. Plain C functions, called from the page's worker.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "command_line_texts.h"
#include "effect_families.h"
#include "effect_timings.h"
#include "korel32_control.h"
#include "option_specs.h"
#include "picture_alpha.h"
#include "picture_call.h"
#include "pixel_digest.h"
#include "system_colours.h"

namespace {

using kr32app::Effect;
using kr32app::OptionKind;

// ---- The catalogue as JSON --------------------------------------------------

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text ? text : ""; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (*c == '"' || *c == '\\') {
            out += '\\';
            out += *c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string catalogue_json() {
    std::string out = "[";
    for (const Effect& e : kr32app::catalogue()) {
        const kr32app::CommandLineText& text = kr32app::command_line_text(e);
        const kr32app::Family family = kr32app::family_of(e);
        if (out.size() > 1) out += ",";
        out += "{\"name\":" + quoted(e.name) + ",\"group\":" + quoted(family.group) +
               ",\"family\":" + quoted(family.name) + ",\"order\":" + std::to_string(family.order) + ",\"summary\":" + quoted(text.summary) +
               ",\"description\":" + quoted(e.description) + ",\"modes\":" + quoted(text.modes) +
               ",\"rect\":" + (kr32app::takes_rectangle(e) ? "true" : "false") +
               ",\"second\":" + (kr32app::takes_second_picture(e) ? "true" : "false") +
               ",\"animation\":" + (e.signature.call == kr32app::Call::Animation ? "true" : "false") +
               ",\"options\":[";
        bool first = true;
        for (const kr32app::OptionSpec& o : kr32app::option_specs(e)) {
            if (!first) out += ",";
            first = false;
            out += "{\"name\":" + quoted(o.name) + ",\"kind\":" + quoted(kr32app::option_kind_name(o.kind)) +
                   ",\"minimum\":" + number(o.minimum) + ",\"maximum\":" + number(o.maximum) +
                   ",\"default\":" + number(o.initial) + "}";
        }
        out += "]}";
    }
    return out + "]";
}

// ---- One run ----------------------------------------------------------------

struct Result {
    std::vector<uint8_t> pixels;  // RGBA
    int width = 0, height = 0;
    std::string digest;
    double ms = 0;  // the effect's own time, without the digest
    kr32py::Frames frames;
};

Result last;
std::string error_text;

// RGBA pixels, w x h, packed. A picture whose every pixel is opaque is
// run as one without alpha (its alpha bytes passed over), as every door
// runs it (picture_alpha.h): a browser hands every picture over with one.
kr32py::Pixels rgba_pixels(const uint8_t* data, int w, int h, bool with_alpha) {
    kr32py::Pixels p;
    p.data = const_cast<uint8_t*>(data);
    p.width = w, p.height = h, p.channels = with_alpha ? 4 : 3;
    p.row = std::ptrdiff_t(w) * 4, p.pixel = 4, p.channel = 1;
    return p;
}

bool opaque(const uint8_t* rgba, int w, int h) {
    return !kr32app::has_transparency(rgba + 3, w, h, std::ptrdiff_t(w) * 4, 4);
}

// "Name=value" lines: each option's value by its declared name, colours as
// 0x00BBGGRR; those left out take the catalogue's defaults, a point the
// picture's middle (as kr32 gives them).
bool read_options(const Effect& e, const char* text, int w, int h, std::map<std::string, double>& values) {
    std::map<std::string, double> given;
    for (const char* line = text; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const std::string item(line, end ? size_t(end - line) : std::strlen(line));
        line = end ? end + 1 : nullptr;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        char* stop = nullptr;
        const double v = std::strtod(item.c_str() + eq + 1, &stop);
        if (stop == item.c_str() + eq + 1 || *stop != '\0') {
            error_text = "the option " + item.substr(0, eq) + " takes a number, not \"" + item.substr(eq + 1) + "\"";
            return false;
        }
        given[item.substr(0, eq)] = v;
    }
    for (const kr32app::OptionSpec& o : kr32app::option_specs(e)) {
        const auto it = given.find(o.name);
        double v = o.kind == OptionKind::Column ? w / 2 : o.kind == OptionKind::Row ? h / 2 : o.initial;
        if (it != given.end()) {
            v = it->second;
            const bool ranged = o.kind == OptionKind::Integer || o.kind == OptionKind::Decimal;
            const double most = o.kind == OptionKind::Column ? w - 1 : o.kind == OptionKind::Row ? h - 1 : o.maximum;
            const bool outside = ranged ? v < o.minimum || v > o.maximum
                                 : o.kind == OptionKind::Colour ? v < 0 || v > 0xFFFFFF
                                                                : v < 0 || v > most;
            if (outside) {
                error_text = std::string(o.name) + " " + number(v) + " is outside " + number(ranged ? o.minimum : 0) +
                             ".." + number(ranged ? o.maximum : most) + " for " + e.name;
                return false;
            }
            given.erase(it);
        }
        values[o.name] = v;
    }
    if (!given.empty()) {
        error_text = std::string(e.name) + " has no option " + given.begin()->first;
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* kr32web_catalogue() {
    static const std::string json = catalogue_json();
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE uint8_t* kr32web_alloc(int bytes) { return static_cast<uint8_t*>(std::malloc(size_t(bytes))); }

EMSCRIPTEN_KEEPALIVE void kr32web_free(void* p) { std::free(p); }

// The threads each effect may use: 1 in the build without threads, the
// browser's cores in the other.
EMSCRIPTEN_KEEPALIVE void kr32web_set_threads(int n) { Korel32SetThreads(n); }

// Runs `effect` (an export's name) on the RGBA picture of w x h: on the
// rectangle (rx, ry, rw, rh) where rw > 0, with the RGBA second picture of
// bw x bh where given, the generator started at `seed`; keeps the frames of
// an animation when asked, within frame_bytes; refuses a result of more than
// max_pixels. Returns "" on success, else why not; the result is then
// kr32web_result*.
EMSCRIPTEN_KEEPALIVE const char* kr32web_run(const char* effect, const char* options, const uint8_t* rgba, int w,
                                             int h, int rx, int ry, int rw, int rh, const uint8_t* second, int bw,
                                             int bh, uint32_t seed, int keep_frames, double frame_bytes,
                                             double max_pixels) {
    static const bool ready = [] {
        kr32app::hand_system_colours(kr32app::standard_system_colours());
        kr32py::install_frame_hook();
        return true;
    }();
    (void)ready;
    last = Result{};
    error_text.clear();
    const Effect* e = kr32app::effect_of_export(effect);
    if (!e) return (error_text = std::string("there is no effect ") + effect).c_str();
    kr32py::Request rq;
    rq.effect = e;
    if (!read_options(*e, options, w, h, rq.values)) return error_text.c_str();
    if (rw > 0) {
        if (!kr32app::takes_rectangle(*e)) return (error_text = std::string(e->name) + " takes no rectangle").c_str();
        if (rx < 0 || ry < 0 || rh < 1 || rx + rw > w || ry + rh > h)
            return (error_text = "the rectangle does not lie inside the picture").c_str();
        rq.rect = std::array<int, 4>{rx, ry, rw, rh};
    }
    const bool with_alpha = !opaque(rgba, w, h) || e->signature.call == kr32app::Call::TrsptRgn;
    rq.picture = rgba_pixels(rgba, w, h, with_alpha);
    if (second) rq.second = rgba_pixels(second, bw, bh, !opaque(second, bw, bh));
    else if (kr32app::needs_second_picture(*e, int(rq.values["Num"])))
        return (error_text = std::string(e->name) + " needs a second picture").c_str();
    rq.frames = keep_frames != 0;
    last.frames.max_bytes = size_t(frame_bytes);
    // Frames beyond the page's budget: none kept, the animation's own last picture shown.
    last.frames.last_picture_when_over_budget = true;
    const auto size = kr32py::result_size(*e, rq.values, w, h);
    const int width = size.first, height = size.second;
    if (double(width) * double(height) > max_pixels)
        return (error_text = "the result would be " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels, more than the page takes (" + number(max_pixels) + " pixels)")
            .c_str();
    last.width = width, last.height = height;
    last.pixels.assign(size_t(width) * size_t(height) * 4, 255);  // opaque where no alpha is written
    Korel32SetRandomState(seed);
    const auto began = std::chrono::steady_clock::now();
    error_text = kr32py::run(rq, rgba_pixels(last.pixels.data(), width, height, with_alpha),
                             rq.frames ? &last.frames : nullptr);
    last.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    if (!error_text.empty()) {
        last = Result{};
        return error_text.c_str();
    }
    last.digest = kr32app::digest_text(kr32app::pixel_digest(last.pixels.data(), width, height, std::ptrdiff_t(width) * 4));
    return "";
}

EMSCRIPTEN_KEEPALIVE uint8_t* kr32web_result() { return last.pixels.data(); }
EMSCRIPTEN_KEEPALIVE int kr32web_result_width() { return last.width; }
EMSCRIPTEN_KEEPALIVE int kr32web_result_height() { return last.height; }
EMSCRIPTEN_KEEPALIVE const char* kr32web_result_digest() { return last.digest.c_str(); }
EMSCRIPTEN_KEEPALIVE double kr32web_result_ms() { return last.ms; }

// The frames kept: each of the result's size, RGBA, opaque.
EMSCRIPTEN_KEEPALIVE int kr32web_frame_count() { return int(last.frames.pixels.size()); }
EMSCRIPTEN_KEEPALIVE int kr32web_frames_counted() { return int(last.frames.counted); }
EMSCRIPTEN_KEEPALIVE int kr32web_frames_over_budget() { return last.frames.over_budget ? 1 : 0; }
// Frame i as RGBA (the frames of an opaque picture are kept as RGB), valid
// until the next call.
EMSCRIPTEN_KEEPALIVE uint8_t* kr32web_frame(int i) {
    if (i < 0 || size_t(i) >= last.frames.pixels.size()) return nullptr;
    uint8_t* kept = last.frames.pixels[size_t(i)].get();
    if (last.frames.channels == 4) return kept;
    static std::vector<uint8_t> rgba;
    const size_t n = size_t(last.frames.width) * size_t(last.frames.height);
    rgba.resize(4 * n);
    for (size_t k = 0; k < n; ++k) {
        rgba[4 * k] = kept[3 * k], rgba[4 * k + 1] = kept[3 * k + 1], rgba[4 * k + 2] = kept[3 * k + 2];
        rgba[4 * k + 3] = 255;
    }
    return rgba.data();
}

// Every effect timed on an n x n picture (web/bench/bench.mjs).
EMSCRIPTEN_KEEPALIVE const char* kr32web_time_effects(int n, int rounds, int threads) {
    static std::string lines;
    lines = kr32web::time_every_effect(n, rounds, threads);
    return lines.c_str();
}

}  // extern "C"
