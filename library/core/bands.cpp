#include "bands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "entry.h"
#include "seam.h"

namespace kr32 {

namespace {

constexpr int kMostThreads = 256;

// How long the library's end waits for the calls under way, cut short.
constexpr auto kMostEndingTime = std::chrono::seconds(10);

std::atomic<int64_t> band_pixels{kBandPixels};
std::atomic<double> serial_ns{kSerialNanoseconds};

// KR32_BAND_PIXELS, for tests of a DLL (which exports nothing but its 54
// functions): every call cut into bands of that many pixels and run at
// once, whatever its size. Read once.
void bands_from_environment() {
    static const bool read = [] {
        const char* v = std::getenv("KR32_BAND_PIXELS");
        char* end = nullptr;
        const long long n = v && *v ? std::strtoll(v, &end, 10) : 0;
        if (n > 0 && *end == '\0') set_bands_for_tests(n, 0);
        return true;
    }();
    (void)read;
}

// Whether this thread is one of the pool's. (A trivial thread_local: the
// Windows DLL may keep no thread_local object with a destructor.)
thread_local bool in_pool = false;

// The count KR32_THREADS asks for, read once: 0 (automatic) when unset or
// not a count.
int environment_threads() {
    static const int asked = [] {
        const char* v = std::getenv("KR32_THREADS");
        if (!v || !*v) return 0;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        return *end == '\0' && n >= 0 ? int(std::min<long>(n, kMostThreads)) : 0;
    }();
    return asked;
}

// The library's threads: made on first need, kept, ended when the process
// exits (see seam.h for each platform's way).
//
// The calling thread runs bands too, and waits only for the helpers that
// joined its call: a helper joins while the call's bands are open, never
// after. So a thread that is slow to start, or cannot start at all (a
// browser's worker cannot while the worker that made it is busy), makes no
// call wait: the bands nobody else takes, the calling thread runs.
class Pool {
public:
    // Ends the pool for good, once end_calls has cut the call under way
    // short: that call is waited for, and the threads end. False, the pool
    // left as it is, when the call does not leave in time.
    bool end() {
        // (Tried, not timed-locked: the sanitizers know no timed lock.)
        std::unique_lock busy(busy_, std::defer_lock);
        const auto deadline = std::chrono::steady_clock::now() + kMostEndingTime;
        while (!busy.try_lock())
            if (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else return false;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        return true;
    }

    // Runs the bands with up to `threads` threads, the calling one among
    // them (worker 0; the others 1 .. threads - 1); false, having run
    // nothing, when the pool works for another call or has ended.
    bool try_run(int64_t count, const std::function<void(int64_t, int)>& band, int threads) {
        std::unique_lock busy(busy_, std::try_to_lock);
        if (!busy.owns_lock() || library_ending.load()) return false;
        const int helpers = threads - 1;
        if (!pool_keeps_threads()) return run_with_threads_of_the_call(count, band, helpers);
        start_workers(helpers);
        {
            std::lock_guard lock(mutex_);
            job_ = &band;
            count_ = count;
            next_.store(0);
            helpers_ = helpers;
            failed_ = nullptr;
            open_ = true;
            ++generation_;
        }
        wake_.notify_all();
        work(0);
        // Every band is taken: no helper joins from now on, and those that
        // did end their bands.
        std::unique_lock lock(mutex_);
        open_ = false;
        done_.wait(lock, [&] { return active_ == 0; });
        job_ = nullptr;
        if (failed_) std::rethrow_exception(failed_);
        return true;
    }

private:
    // The bands on `helpers` threads made for this call and the calling
    // thread: as many as can be made (maybe none) help.
    bool run_with_threads_of_the_call(int64_t count, const std::function<void(int64_t, int)>& band, int helpers) {
        job_ = &band;
        count_ = count;
        next_.store(0);
        failed_ = nullptr;
        std::vector<std::thread> made;
        try {
            for (int k = 0; k < helpers; ++k)
                made.emplace_back([this, k] {
                    in_pool = true;
                    work(k + 1);
                });
        } catch (const std::system_error&) {
        }
        work(0);
        for (std::thread& t : made) t.join();
        job_ = nullptr;
        if (failed_) std::rethrow_exception(failed_);
        return true;
    }

    // Workers up to `n`, as many as can be started.
    void start_workers(int n) {
        std::lock_guard lock(mutex_);
        try {
            while (int(workers_.size()) < n) workers_.emplace_back([this, index = int(workers_.size())] { serve(index); });
        } catch (const std::system_error&) {
        }
    }

    void serve(int index) {
        in_pool = true;
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || (open_ && generation_ != seen && index < helpers_); });
                if (stop_) return;
                seen = generation_;
                ++active_;
            }
            work(index + 1);
            std::lock_guard lock(mutex_);
            if (--active_ == 0) done_.notify_all();
        }
    }

    // Takes bands until none is left, or the pool ends.
    void work(int worker) {
        for (int64_t k; !library_ending.load(std::memory_order_relaxed) && (k = next_.fetch_add(1)) < count_;) {
            try {
                (*job_)(k, worker);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failed_) failed_ = std::current_exception();
            }
        }
    }

    std::mutex busy_;  // one call's bands at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    const std::function<void(int64_t, int)>* job_ = nullptr;
    int64_t count_ = 0;
    std::atomic<int64_t> next_{0};
    int helpers_ = 0;  // the workers a call asks for: 0 .. helpers_ - 1
    int active_ = 0;   // of them, those in the call's bands now
    bool open_ = false;
    uint64_t generation_ = 0;
    std::exception_ptr failed_;
    bool stop_ = false;
};

}  // namespace

std::atomic<int32_t> calls_under_way{0};
std::atomic<bool> library_ending{false};

void end_calls() {
    library_ending = true;
    // The calls under way now are waited for (a thread of the program's
    // still in one would otherwise find the pool gone); a call made from
    // now on is not (CallUnderWay), so a thread calling in a loop cannot
    // hold the process's end.
    const auto deadline = std::chrono::steady_clock::now() + kMostEndingTime;
    while (calls_under_way.load() > calls_of_this_thread && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

namespace {

// The pool, or null once it has ended (then every call runs on its own
// thread). One that a call still holds when the process ends is left as it
// is, for the process's end to take.
Pool* pool() {
    return static_cast<Pool*>(library_pool([] { return static_cast<void*>(new Pool); },
                                           [](void* p) {
                                               if (static_cast<Pool*>(p)->end()) delete static_cast<Pool*>(p);
                                           }));
}

}  // namespace

int threads_for_calls() {
    if (in_pool) return 1;
    int asked = threads_asked();
    if (asked < 0) asked = environment_threads();
    if (asked == 0) asked = cores_available();
    return std::clamp(asked, 1, kMostThreads);
}

int32_t band_rows(int64_t row_pixels) {
    bands_from_environment();
    return int32_t(std::clamp<int64_t>(band_pixels.load() / std::max<int64_t>(row_pixels, 1), 1, 65535));
}

int32_t least_band(int32_t n) {
    bands_from_environment();
    return int32_t(std::max<int64_t>(1, int64_t{n} * band_pixels.load() / kBandPixels));
}

void set_bands_for_tests(int64_t pixels, double ns) {
    band_pixels = std::max<int64_t>(pixels, 1);
    serial_ns = ns;
}

bool worth_threads(double ns) {
    bands_from_environment();
    return ns >= serial_ns.load() && threads_for_calls() > 1;
}

int band_workers(int64_t count, double band_ns) {
    bands_from_environment();
    if (count < 2 || double(count) * band_ns < serial_ns.load()) return 1;
    return int(std::min<int64_t>(threads_for_calls(), count));
}

void run_bands(int64_t count, int workers, const std::function<void(int64_t, int)>& band) {
    if (workers > 1)
        if (Pool* p = pool(); p && p->try_run(count, band, workers)) return;
    for (int64_t k = 0; k < count && !library_ending.load(std::memory_order_relaxed); ++k) band(k, 0);
}

void run_bands(int64_t count, double band_ns, const std::function<void(int64_t)>& band) {
    run_bands(count, band_workers(count, band_ns), [&](int64_t k, int) { band(k); });
}

}  // namespace kr32
