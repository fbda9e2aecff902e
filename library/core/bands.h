// Threads inside one call: a walk's destination rows split into bands
// whose size does not depend on the number of threads, run on the
// library's pool and the calling thread. Each band computes exactly what
// the one-thread walk computes for its rows, so any number of threads
// gives the same pixels by construction; an effect splits its walk only
// where it argues, beside the split, that no band reads what another
// writes (or reads it as the one-thread walk would).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace kr32 {

// How many threads a call may use now: the count asked for (the platform's
// setting, else KR32_THREADS, read once; 0 or unset: the cores this
// process may use), and 1 on a thread of the pool (a call made from a band
// never fans out again).
int threads_for_calls();

// The rows of one band: about 64K pixels of `row_pixels` each, at least one.
int32_t band_rows(int64_t row_pixels);

// Tests split small pictures into many bands and at once: bands of about
// `band_pixels`, and no work too small for the pool. Restored by
// (kBandPixels, kSerialNanoseconds). The environment variable
// KR32_BAND_PIXELS does the same for a whole process (read once): the
// Windows DLLs are tested so.
inline constexpr int64_t kBandPixels = 1 << 16;
void set_bands_for_tests(int64_t band_pixels, double serial_ns);

// `n` rows (or columns) a band at least, as an effect asks for wider bands
// than 64K pixels; scaled down with the bands when tests cut them small.
int32_t least_band(int32_t n);

// Whether work of `ns` nanoseconds on one thread would be run on more: an
// effect that must first set something up for its bands (a copy of what
// they read) asks before it does.
bool worth_threads(double ns);

// The library's end (the process exiting): the bands of calls under way
// that no thread has taken yet are left undone, and those calls are waited
// for until they leave the library (a few seconds at most). Calls made
// afterwards have their bands cut short too.
void end_calls();

// Runs band(k) for every k in [0, count), each once, on the pool's threads
// and the calling thread, and returns when all have ended; the first
// exception a band throws is thrown here. Work of fewer than
// kSerialNanoseconds (count bands of about `band_ns` each, measured on one
// thread) stays on the calling thread, as does every call while the pool
// works for another.
inline constexpr double kSerialNanoseconds = 300'000;
void run_bands(int64_t count, double band_ns, const std::function<void(int64_t)>& band);

// The same for bands that need scratch memory of their own: how many
// threads would run `count` bands of `band_ns` each (1 where the work stays
// on the calling thread), and the bands run by that many, each told which
// of them runs it (0 .. workers - 1), so that the effect makes the scratch
// memory once a call for each, not once a band. (Memory freshly made costs
// more than many a band's work.)
int band_workers(int64_t count, double band_ns);
void run_bands(int64_t count, int workers, const std::function<void(int64_t, int)>& band);

// Rows [top, bottom) of `row_pixels` pixels, `pixel_ns` each on one thread,
// in bands of band_rows(row_pixels) rows, or `least_rows` where more:
// rows(first, end) for each band, in any order and at once.
template <class Rows>
void for_each_row_band(int32_t top, int32_t bottom, int64_t row_pixels, double pixel_ns, Rows&& rows,
                       int32_t least_rows = 1) {
    if (bottom <= top) return;
    const int32_t per_band = std::max(band_rows(row_pixels), least_rows);
    const int64_t count = (int64_t{bottom} - top + per_band - 1) / per_band;
    run_bands(count, double(per_band) * double(row_pixels) * pixel_ns, [&](int64_t k) {
        const int32_t first = top + int32_t(k) * per_band;
        rows(first, int32_t(std::min<int64_t>(int64_t{first} + per_band, bottom)));
    });
}

// The same, each band given the scratch of the thread that runs it: made
// by make() once a call for each thread. rows(first, end, scratch).
template <class Make, class Rows>
void for_each_row_band_with(int32_t top, int32_t bottom, int64_t row_pixels, double pixel_ns, Make&& make,
                            Rows&& rows, int32_t least_rows = 1) {
    if (bottom <= top) return;
    const int32_t per_band = std::max(band_rows(row_pixels), least_rows);
    const int64_t count = (int64_t{bottom} - top + per_band - 1) / per_band;
    const int workers = band_workers(count, double(per_band) * double(row_pixels) * pixel_ns);
    std::vector<decltype(make())> scratch;
    scratch.reserve(static_cast<size_t>(workers));
    for (int k = 0; k < workers; ++k) scratch.push_back(make());
    run_bands(count, workers, [&](int64_t k, int worker) {
        const int32_t first = top + int32_t(k) * per_band;
        rows(first, int32_t(std::min<int64_t>(int64_t{first} + per_band, bottom)), scratch[static_cast<size_t>(worker)]);
    });
}

}  // namespace kr32
