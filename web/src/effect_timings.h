// Every effect of the catalogue timed on one picture, as the browser page
// runs it (an opaque RGBA picture through the pictures' core): the same code
// built natively and into the page's module, so that the two can be set side
// by side (web/bench/bench.mjs).
#pragma once

#include <string>

namespace kr32web {

// One line an effect, "<export> <median milliseconds>", on a seeded random
// n x n picture, with `threads` threads a call (0: every core), the median
// of `rounds` runs.
std::string time_every_effect(int n, int rounds, int threads);

}  // namespace kr32web
