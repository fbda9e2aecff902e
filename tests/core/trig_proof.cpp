// Proves the library's sine and cosine correctly rounded over the arguments
// the effects pass, and prints a digest of every result so that another
// build (the Windows DLL's) can show it computes the same doubles.
//
//   kr32_trig_proof wave                  x = 0..65534
//   kr32_trig_proof angles FIRST LAST [STEP]
//                                         x = A * 3.14159265358979 / 180, A = FIRST, FIRST + STEP, .. <= LAST
//   kr32_trig_proof error COUNT           largest error of the unrounded results, COUNT random angles
//
// A result is proved when its unrounded tail lies farther from half a unit
// in the last place than the error bound; any other is compared with MPFR's
// correctly rounded value. Exit status 1 on any wrong result.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "trig.h"
#include "trig_digest.h"

namespace {

// MPFR's sin or cos of x, rounded to nearest double.
double mpfr_value(double x, bool cosine) {
    mpfr_t a, r;
    mpfr_init2(a, 53);
    mpfr_init2(r, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    if (cosine) mpfr_cos(r, a, MPFR_RNDN);
    else mpfr_sin(r, a, MPFR_RNDN);
    const double v = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clears(a, r, static_cast<mpfr_ptr>(nullptr));
    return v;
}

// Whether hi is the value nearest hi + lo + e for every |e| <= bound * |hi|.
bool rounding_certain(double hi, double lo) {
    if (hi == 0) return lo == 0;
    const double toward = std::nextafter(hi, lo < 0 ? -INFINITY : INFINITY);
    const double half_gap = std::fabs(toward - hi) / 2;
    return std::fabs(lo) + kr32::kTrigRelativeError * std::fabs(hi) < half_gap;
}

struct Tally {
    uint64_t values = 0, by_mpfr = 0, wrong = 0, unlike_libc = 0, sine_apart = 0;
    kr32::TrigDigest digest;
    void add(const Tally& t) {
        values += t.values, by_mpfr += t.by_mpfr, wrong += t.wrong;
        unlike_libc += t.unlike_libc, sine_apart += t.sine_apart;
        digest.add(t.digest);
    }
};

void check_one(Tally& t, uint64_t index, double x, bool with_cos) {
    const kr32::TrigParts p = kr32::sin_cos_parts(x);
    t.digest.add(index, p.sin_hi, with_cos ? p.cos_hi : 0);
    ++t.values;
    if (kr32::sine(x) != p.sin_hi) ++t.sine_apart;
    const double results[2][2] = {{p.sin_hi, p.sin_lo}, {p.cos_hi, p.cos_lo}};
    for (int c = 0; c < (with_cos ? 2 : 1); ++c) {
        const double hi = results[c][0];
        if (!rounding_certain(hi, results[c][1])) {
            ++t.by_mpfr;
            if (mpfr_value(x, c == 1) != hi) {
                ++t.wrong;
                std::printf("wrong: %s(%a) = %a\n", c ? "cos" : "sin", x, hi);
            }
        }
        if ((c ? std::cos(x) : std::sin(x)) != hi) ++t.unlike_libc;
    }
}

// Runs f(tally, i) for i = first, first + step, .. <= last on every core.
template <class F>
Tally run(int64_t first, int64_t last, F f, int64_t step = 1) {
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Tally> tallies(workers);
    std::atomic<int64_t> next{first};
    constexpr int64_t kChunk = 1 << 16;
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (int64_t a; (a = next.fetch_add(kChunk * step)) <= last;)
                for (int64_t i = a; i <= std::min(last, a + (kChunk - 1) * step); i += step) f(tallies[w], i);
        });
    for (auto& t : threads) t.join();
    Tally all;
    for (const auto& t : tallies) all.add(t);
    return all;
}

int report(const char* what, const Tally& t) {
    std::printf("%s: %" PRIu64 " arguments, %" PRIu64 " results left to MPFR, %" PRIu64 " wrong, %" PRIu64
                " unlike the C library's, sine() apart from sin_cos() %" PRIu64 ", digest %016" PRIx64 "\n",
                what, t.values, t.by_mpfr, t.wrong, t.unlike_libc, t.sine_apart, t.digest.value());
    return t.wrong == 0 && t.sine_apart == 0 ? 0 : 1;
}

// The largest |hi + lo - exact| / |hi| over random angles and columns, in
// bits, checked against the stated bound.
int measure_error(int64_t count) {
    std::mt19937_64 gen(20261216);
    double worst = 0;
    mpfr_t exact, sum;
    mpfr_inits2(400, exact, sum, static_cast<mpfr_ptr>(nullptr));
    for (int64_t n = 0; n < count; ++n) {
        const int32_t a = static_cast<int32_t>(gen());
        const double x = n % 2 ? a * 3.14159265358979 / 180 : double(gen() % 65535);
        const kr32::TrigParts p = kr32::sin_cos_parts(x);
        for (int c = 0; c < 2; ++c) {
            const double hi = c ? p.cos_hi : p.sin_hi, lo = c ? p.cos_lo : p.sin_lo;
            mpfr_set_d(exact, x, MPFR_RNDN);
            if (c) mpfr_cos(exact, exact, MPFR_RNDN);
            else mpfr_sin(exact, exact, MPFR_RNDN);
            mpfr_set_d(sum, hi, MPFR_RNDN);
            mpfr_add_d(sum, sum, lo, MPFR_RNDN);
            mpfr_sub(sum, sum, exact, MPFR_RNDN);
            mpfr_div_d(sum, sum, hi, MPFR_RNDN);
            worst = std::max(worst, std::fabs(mpfr_get_d(sum, MPFR_RNDN)));
        }
    }
    mpfr_clears(exact, sum, static_cast<mpfr_ptr>(nullptr));
    const double bits = worst > 0 ? std::log2(worst) : -INFINITY;
    std::printf("error: %" PRId64 " arguments, largest relative error 2^%.1f, bound 2^%.0f\n", count, bits,
                std::log2(kr32::kTrigRelativeError));
    return worst * 16 <= kr32::kTrigRelativeError ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "wave" && argc == 2)
        return report("wave", run(0, 65534, [](Tally& t, int64_t i) { check_one(t, i, double(i), false); }));
    if (mode == "angles" && (argc == 4 || argc == 5)) {
        const int64_t first = std::max<int64_t>(INT32_MIN, std::atoll(argv[2]));
        const int64_t last = std::min<int64_t>(INT32_MAX, std::atoll(argv[3]));
        const int64_t step = argc == 5 ? std::max<int64_t>(1, std::atoll(argv[4])) : 1;
        return report("angles", run(
                                    first, last,
                                    [](Tally& t, int64_t a) {
                                        check_one(t, static_cast<uint64_t>(a),
                                                  kr32::angle_radians(static_cast<int32_t>(a)), true);
                                    },
                                    step));
    }
    if (mode == "error" && argc == 3) return measure_error(std::atoll(argv[2]));
    std::fprintf(stderr, "usage: %s wave | angles FIRST LAST [STEP] | error COUNT\n", argv[0]);
    return 2;
}
