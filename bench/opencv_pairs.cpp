// Each export beside its nearest OpenCV equivalent, on the same pixels, in
// one process: the two calls alternate, round after round, and each side's
// median time per call is compared. Built only with -DKR32_BENCH_OPENCV=ON
// where OpenCV is found; OpenCV stays out of the library and its tests.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bands.h"
#include "korel32_control.h"

#include "korel32.h"

namespace {

// A memory surface of random pixels, and an OpenCV matrix over its pixels
// (four 8-bit channels, blue green red and the zero top byte).
class Surface {
public:
    Surface(int32_t w, int32_t h, uint32_t seed) : dc_(CreateCompatibleDC(0)) {
        SelectObject(dc_, CreateCompatibleBitmap(dc_, w, h));
        LockSurfacePixels(dc_, &view_);
        UnlockSurfacePixels(dc_, 0);  // the pixels stay where they are
        std::mt19937 rng(seed);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) row(y)[x] = rng() & 0x00FFFFFF;
        mat_ = cv::Mat(h, w, CV_8UC4, view_.base, static_cast<size_t>(view_.stride) * 4);
    }
    HDC dc() const { return dc_; }
    cv::Mat& mat() { return mat_; }
    uint32_t* row(int32_t y) const { return view_.base + static_cast<size_t>(y) * static_cast<size_t>(view_.stride); }
    void fill(uint32_t c) { mat_.setTo(cv::Scalar(c & 255, (c >> 8) & 255, (c >> 16) & 255, 0)); }

private:
    HDC dc_;
    SurfacePixels view_{};
    cv::Mat mat_;
};

struct Pair {
    std::string ours, theirs;
    bool same_result;  // else only the nearest equivalent
    std::function<void()> run_ours, run_theirs;
    std::function<void()> prepare = [] {};  // before each call, not timed
    std::string way = "-";  // "in place" (the source or second surface is the destination), "distinct", or "-"
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per call: the median over `rounds` rounds, the two sides taking
// turns within each round, each round at least ~50 ms a side.
std::pair<double, double> race(const Pair& p, int rounds) {
    using clock = std::chrono::steady_clock;
    auto time = [&](const std::function<void()>& f, int calls) {
        double total = 0;
        for (int i = 0; i < calls; ++i) {
            p.prepare();
            const auto t0 = clock::now();
            f();
            total += std::chrono::duration<double>(clock::now() - t0).count();
        }
        return total / calls;
    };
    const double probe = std::max(time(p.run_ours, 1), time(p.run_theirs, 1));
    const int calls = std::clamp(static_cast<int>(0.05 / std::max(probe, 1e-6)), 1, 1000);
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
        ours.push_back(time(p.run_ours, calls));
        theirs.push_back(time(p.run_theirs, calls));
    }
    return {median(ours), median(theirs)};
}

}  // namespace

int main(int argc, char** argv) {
    // --default-threads: each side at its default threading (OpenCV's
    // setNumThreads(-1), ours automatic); else both on one thread.
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto flag = std::find(args.begin(), args.end(), "--default-threads");
    const bool default_threads = flag != args.end();
    if (default_threads) args.erase(flag);
    const int32_t n = args.size() > 0 ? std::atoi(args[0].c_str()) : 2048;
    const int rounds = args.size() > 1 ? std::atoi(args[1].c_str()) : 7;
    const std::string only = args.size() > 2 ? args[2] : "";
    cv::setNumThreads(default_threads ? -1 : 1);
    Korel32SetThreads(default_threads ? 0 : 1);
    Surface a(n, n, 1), b(n, n, 2), tile(256, 256, 3), out(n, n, 4);
    cv::Mat& am = a.mat();
    const cv::Mat bm = b.mat();
    cv::Mat work;  // OpenCV's own output where it cannot work in place

    std::vector<Pair> pairs;
    // Modes 1 and 2 paint the pixels of the background colour with a ramp
    // along y or x; OpenCV: the ramp row repeated, copied through the mask
    // of background pixels.
    const uint32_t key = 0x123456;
    auto ramp = [n](int32_t x) {
        auto ch = [&](int32_t c1, int32_t c2) { return c1 * (n - x) / n + c2 * x / n; };
        return cv::Vec4b(uchar(ch(0, 255)), 0, uchar(ch(255, 0)), 0);
    };
    cv::Mat ramp_row(1, n, CV_8UC4), mask;
    for (int32_t x = 0; x < n; ++x) ramp_row.at<cv::Vec4b>(0, x) = ramp(x);
    auto keyed = [&] {
        a.fill(key);
        for (int32_t y = 0; y < n; y += 7) a.row(y)[y % n] = 0x010203;  // a few pixels to keep
    };
    pairs.push_back({"KR2Gradient 2", "ramp row repeated, masked copy", true,
                     [&] { KR2Gradient(a.dc(), n, n, RGB(255, 0, 0), RGB(0, 0, 255), 2); },
                     [&] {
                         cv::inRange(am, cv::Scalar(0x56, 0x34, 0x12, 0), cv::Scalar(0x56, 0x34, 0x12, 0), mask);
                         for (int32_t y = 0; y < n; ++y) ramp_row.copyTo(am.row(y), mask.row(y));
                     },
                     keyed});
    pairs.push_back({"KR2Gradient 1", "one colour a row, masked copy", true,
                     [&] { KR2Gradient(a.dc(), n, n, RGB(255, 0, 0), RGB(0, 0, 255), 1); },
                     [&] {
                         cv::inRange(am, cv::Scalar(0x56, 0x34, 0x12, 0), cv::Scalar(0x56, 0x34, 0x12, 0), mask);
                         for (int32_t y = 0; y < n; ++y) am.row(y).setTo(cv::Scalar(ramp(y)), mask.row(y));
                     },
                     keyed});
    // Each export that reads a source (or a second surface) both ways: in
    // place, that surface being the destination, as the demo calls them,
    // and from a distinct surface. OpenCV works in place where it can.
    cv::Mat& om = out.mat();
    auto both = [&](const std::string& ours, const std::string& theirs, bool same,
                    std::function<void(HDC dest, HDC src)> call, std::function<void(cv::Mat& dest)> opencv,
                    std::function<void()> prepare = [] {}) {
        pairs.push_back({ours, theirs, same, [&a, call] { call(a.dc(), a.dc()); }, [&am, opencv] { opencv(am); },
                         prepare, "in place"});
        pairs.push_back({ours, theirs, same, [&a, &out, call] { call(out.dc(), a.dc()); }, [&om, opencv] { opencv(om); },
                         prepare, "distinct"});
    };
    both("KR2Invert", "bitwise_not", false, [&](HDC d, HDC s) { KR2Invert(d, 0, 0, s, n, n); },
         [&](cv::Mat& to) { cv::bitwise_not(am, to); });
    both("KR2Exposure 150", "add of a scalar", true, [&](HDC d, HDC s) { KR2Exposure(d, 0, 0, s, n, n, 150); },
         [&](cv::Mat& to) { cv::add(am, cv::Scalar(50, 50, 50, 0), to); });
    both("KR2Contrast 150", "convertTo, scale and offset", false,
         [&](HDC d, HDC s) { KR2Contrast(d, 0, 0, s, n, n, 150); },
         [&](cv::Mat& to) { am.convertTo(to, -1, 1.5, -64); });
    both("KR2Mix 50", "addWeighted", false, [&](HDC d, HDC s) { KR2Mix(d, 0, 0, n, n, s == d ? d : b.dc(), n, n, 50); },
         [&](cv::Mat& to) { cv::addWeighted(am, 0.5, &to == &am ? am : bm, 0.5, 0, to); });
    both("KR2Blend 50", "addWeighted", false, [&](HDC d, HDC s) { KR2Blend(d, 0, 0, s == d ? d : b.dc(), n, n, 50); },
         [&](cv::Mat& to) { cv::addWeighted(am, 0.5, &to == &am ? am : bm, 0.5, 0, to); });
    both("KR2Flip 1", "flip", false, [&](HDC d, HDC s) { KR2Flip(d, 0, 0, s, n, n, 1, 1); },
         [&](cv::Mat& to) { cv::flip(am, to, 1); });
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(n / 2.f, n / 2.f), -30, 1.0);
    // warpAffine cannot write over its source: both ways it writes elsewhere.
    both("KR2RotBmp 30", "warpAffine, nearest", false, [&](HDC d, HDC s) { KR2RotBmp(d, 0, 0, n, n, s, n, n, 30, 1); },
         [&](cv::Mat&) { cv::warpAffine(am, work, turn, am.size(), cv::INTER_NEAREST); });
    both("KR2RotFrame 30", "warpAffine, nearest", false, [&](HDC d, HDC s) { KR2RotFrame(d, n, s, n, n, 30); },
         [&](cv::Mat&) { cv::warpAffine(am, work, turn, am.size(), cv::INTER_NEAREST); });
    // Zoom 1.5 onto an n x n destination shows the first n / 1.5 columns and rows.
    const int32_t shown = (n * 2 + 2) / 3;
    both("KR2Zoom 1.5", "resize, nearest", false, [&](HDC d, HDC s) { KR2Zoom(d, s, n, n, 1.5); },
         [&](cv::Mat&) { cv::resize(am(cv::Rect(0, 0, shown, shown)), work, am.size(), 0, 0, cv::INTER_NEAREST); });
    both("KR2Stretch 0.5 x 1", "resize, nearest", false, [&](HDC d, HDC s) { KR2Stretch(d, s, n, n, 0.5, 1.0); },
         [&](cv::Mat&) { cv::resize(am, work, cv::Size(n / 2, n), 0, 0, cv::INTER_NEAREST); });
    // The lens: a 400-pixel square enlarged 4 times around the middle.
    both("KR2Magnify 200 x 4", "resize of the square, nearest", false,
         [&](HDC d, HDC s) { KR2Magnify(d, n / 2, n / 2, s, 0, 200, 4); },
         [&](cv::Mat&) {
             cv::resize(am(cv::Rect(n / 2 - 50, n / 2 - 50, 100, 100)), work, cv::Size(400, 400), 0, 0,
                        cv::INTER_NEAREST);
         });
    // floodFill takes one or three channels: its picture is a three-channel
    // copy, white like ours.
    cv::Mat three(n, n, CV_8UC3);
    pairs.push_back({"KR2FillArea (one area)", "floodFill (3 channels)", false,
                     [&] { KR2FillArea(a.dc(), n / 2, n / 2, n, n, tile.dc(), 256, 256, 0x0000FF, 1); },
                     [&] { cv::floodFill(three, cv::Point(n / 2, n / 2), cv::Scalar(255, 0, 0)); },
                     [&] {
                         a.fill(0xFFFFFF);
                         three.setTo(cv::Scalar(255, 255, 255));
                     }});
    both("KR2GreyScale 256", "cvtColor to grey and back", false,
         [&](HDC d, HDC s) { KR2GreyScale(d, 0, 0, s, n, n, 256); },
         [&](cv::Mat& to) {
             cv::cvtColor(am, work, cv::COLOR_BGRA2GRAY);
             cv::cvtColor(work, to, cv::COLOR_GRAY2BGRA);
         });
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec4b>(0, i) = cv::Vec4b(uchar(i / 64 * 85), uchar(i / 64 * 85), uchar(i / 64 * 85), 0);
    both("KR2Palette 4", "LUT", false, [&](HDC d, HDC s) { KR2Palette(d, 0, 0, s, n, n, 4); },
         [&](cv::Mat& to) { cv::LUT(am, lut, to); });
    const cv::Mat emboss = (cv::Mat_<float>(3, 3) << -1, 0, 0, 0, 0, 0, 0, 0, 1);
    both("KR2Emboss", "filter2D 3 x 3", false, [&](HDC d, HDC s) { KR2Emboss(d, 0, 0, s, n, n, RGB(128, 128, 128)); },
         [&](cv::Mat& to) { cv::filter2D(am, to, -1, emboss, cv::Point(-1, -1), 128); });
    both("KR2Mosaic 10", "resize down (area) and up (nearest)", false,
         [&](HDC d, HDC s) { KR2Mosaic(d, 0, 0, s, n, n, 10); },
         [&](cv::Mat& to) {
             cv::resize(am, work, cv::Size(n / 10, n / 10), 0, 0, cv::INTER_AREA);
             cv::resize(work, to, am.size(), 0, 0, cv::INTER_NEAREST);
         });
    // The tile (or texture): the destination's own top-left 256 x 256 block
    // in place, another surface's otherwise.
    both("KR2TileBmp", "repeat", true,
         [&](HDC d, HDC s) { KR2TileBmp(d, n, n, s == d ? d : tile.dc(), 256, 256); },
         [&](cv::Mat& to) { cv::repeat((&to == &am ? am : tile.mat())(cv::Rect(0, 0, 256, 256)).clone(), n / 256, n / 256, to); });
    both("KR2Texture", "repeat, then bitwise_and", false,
         [&](HDC d, HDC s) { KR2Texture(d, n, n, s == d ? d : tile.dc(), 256, 256); },
         [&](cv::Mat& to) {
             cv::repeat((&to == &am ? am : tile.mat())(cv::Rect(0, 0, 256, 256)).clone(), n / 256, n / 256, work);
             cv::bitwise_and(work, to, to);
         });

    char threading[96] = "single thread";
    if (default_threads)
        std::snprintf(threading, sizeof threading, "each side at its default threading (OpenCV %d threads, ours %d)",
                      cv::getNumThreads(), kr32::threads_for_calls());
    std::printf("%d x %d, %s, median of %d interleaved rounds; ratio = OpenCV time / export time\n", n, n, threading,
                rounds);
    std::printf("%-24s %-9s %-38s %10s %10s %7s %s\n", "export", "way", "OpenCV", "ours ms", "OpenCV ms", "ratio",
                "result");
    for (const Pair& p : pairs) {
        if (!only.empty() && p.ours.find(only) == std::string::npos) continue;
        const auto [ours, theirs] = race(p, rounds);
        std::printf("%-24s %-9s %-38s %10.2f %10.2f %7.2f %s\n", p.ours.c_str(), p.way.c_str(), p.theirs.c_str(),
                    ours * 1e3, theirs * 1e3, theirs / ours, p.same_result ? "same" : "nearest");
        std::fflush(stdout);
    }
    return 0;
}
