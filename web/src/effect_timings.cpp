/*
 * Runs the catalogue's effects one after another on the same seeded random pictures and gathers a
 * line of text for each with its median time. Process-wide setup comes first, then each effect
 * gets a request with default options and a result buffer sized for it. Only the run itself is
 * inside the clock. The first failure ends the whole pass, returning the lines so far plus the
 * error.
 */
#include "effect_timings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "catalogue.h"
#include "korel32_control.h"
#include "option_specs.h"
#include "picture_call.h"
#include "system_colours.h"

namespace kr32web {

std::string time_every_effect(int n, int rounds, int threads) {
    kr32app::hand_system_colours(kr32app::standard_system_colours());
    kr32py::install_frame_hook();
    Korel32SetThreads(threads);
    std::mt19937 random(7);
    std::vector<uint8_t> picture(size_t(n) * size_t(n) * 4), second(size_t(72) * 72 * 4);
    for (uint8_t& b : picture) b = uint8_t(random());
    for (uint8_t& b : second) b = uint8_t(random());
    auto rgb_of = [](std::vector<uint8_t>& bytes, int w, int h) {
        // Opaque RGBA, its alpha passed over, as the page hands a picture.
        return kr32py::Pixels{bytes.data(), h, w, 3, std::ptrdiff_t(w) * 4, 4, 1, kr32py::Order::Rgb};
    };
    std::string lines;
    for (const kr32app::Effect& e : kr32app::catalogue()) {
        kr32py::Request rq;
        rq.effect = &e;
        for (const kr32app::OptionSpec& o : kr32app::option_specs(e))
            rq.values[o.name] = o.kind == kr32app::OptionKind::Column || o.kind == kr32app::OptionKind::Row ? n / 2 : o.initial;
        rq.picture = rgb_of(picture, n, n);
        rq.second = rgb_of(second, 72, 72);
        // These calls take alpha as a fourth channel, so picture and result must both be widened.
        const bool transparent = e.signature.call == kr32app::Call::TrsptRgn;
        if (transparent) rq.picture.channels = 4;
        const auto [w, h] = kr32py::result_size(e, rq.values, n, n);
        std::vector<uint8_t> result(size_t(w) * size_t(h) * 4, 255);
        kr32py::Pixels out = rgb_of(result, w, h);
        if (transparent) out.channels = 4;
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            // Restarted each round, so that random effects draw the same numbers and the rounds
            // time equal work.
            Korel32SetRandomState(1);
            const auto start = std::chrono::steady_clock::now();
            const std::string error = kr32py::run(rq, out, nullptr);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!error.empty()) return lines + e.name + " failed: " + error + "\n";
        }
        // Needs at least one round. With 5 rounds this picks index 2, the true median; with 4 also
        // index 2, the upper of the middle two.
        std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
        char line[96];
        std::snprintf(line, sizeof line, "%s %.3f\n", e.name, times[size_t(rounds / 2)]);
        lines += line;
    }
    return lines;
}

}  // namespace kr32web
