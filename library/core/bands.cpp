#include "bands.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "seam.h"

namespace kr32 {

namespace {

constexpr int kMostThreads = 256;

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

// The library's threads: made on first need, kept, ended when the library
// is unloaded (see seam.h for each platform's way).
class Pool {
public:
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    // Runs the bands with `threads` threads, the calling one among them
    // (worker 0; the others 1 .. threads - 1); false, having run nothing,
    // when the pool works for another call or lacks threads.
    bool try_run(int64_t count, const std::function<void(int64_t, int)>& band, int threads) {
        std::unique_lock busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        const int helpers = threads - 1;
        if (!pool_keeps_threads()) return run_with_threads_of_the_call(count, band, helpers);
        if (!start_workers(helpers)) return false;
        {
            std::lock_guard lock(mutex_);
            job_ = &band;
            count_ = count;
            next_.store(0);
            finished_ = 0;
            helpers_ = helpers;
            failed_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        work(0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_ == count_ && joined_ == helpers_; });
        job_ = nullptr;
        joined_ = 0;
        if (failed_) std::rethrow_exception(failed_);
        return true;
    }

private:
    // The bands on `helpers` threads made for this call and the calling
    // thread; false, having run nothing, when the threads cannot be made.
    bool run_with_threads_of_the_call(int64_t count, const std::function<void(int64_t, int)>& band, int helpers) {
        job_ = &band;
        count_ = count;
        next_.store(0);
        finished_ = 0;
        helpers_ = helpers;
        joined_ = helpers;  // nobody waits for the made threads but their join
        failed_ = nullptr;
        std::vector<std::thread> made;
        try {
            for (int k = 0; k < helpers; ++k)
                made.emplace_back([this, k] {
                    in_pool = true;
                    work(k + 1);
                });
        } catch (const std::system_error&) {
            // As many as could be made (maybe none) help the calling thread.
        }
        work(0);
        for (std::thread& t : made) t.join();
        job_ = nullptr;
        if (failed_) std::rethrow_exception(failed_);
        return true;
    }

    // Workers up to `n`; false when none more can be started and too few are.
    bool start_workers(int n) {
        std::lock_guard lock(mutex_);
        try {
            while (int(workers_.size()) < n) workers_.emplace_back([this, index = int(workers_.size())] { serve(index); });
        } catch (const std::system_error&) {
            return int(workers_.size()) >= n;
        }
        return true;
    }

    void serve(int index) {
        in_pool = true;
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || (generation_ != seen && index < helpers_); });
                if (stop_) return;
                seen = generation_;
            }
            work(index + 1);
            std::lock_guard lock(mutex_);
            ++joined_;
            if (joined_ == helpers_ && finished_ == count_) done_.notify_all();
        }
    }

    // Takes bands until none is left.
    void work(int worker) {
        int64_t done = 0;
        for (int64_t k; (k = next_.fetch_add(1)) < count_;) {
            try {
                (*job_)(k, worker);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failed_) failed_ = std::current_exception();
            }
            ++done;
        }
        std::lock_guard lock(mutex_);
        finished_ += done;
        if (finished_ == count_ && joined_ == helpers_) done_.notify_all();
    }

    std::mutex busy_;  // one call's bands at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    const std::function<void(int64_t, int)>* job_ = nullptr;
    int64_t count_ = 0, finished_ = 0;
    std::atomic<int64_t> next_{0};
    int helpers_ = 0, joined_ = 0;
    uint64_t generation_ = 0;
    std::exception_ptr failed_;
    bool stop_ = false;
};

Pool& pool() { return *static_cast<Pool*>(library_pool([] { return static_cast<void*>(new Pool); },
                                                       [](void* p) { delete static_cast<Pool*>(p); })); }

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
    if (workers > 1 && pool().try_run(count, band, workers)) return;
    for (int64_t k = 0; k < count; ++k) band(k, 0);
}

void run_bands(int64_t count, double band_ns, const std::function<void(int64_t)>& band) {
    run_bands(count, band_workers(count, band_ns), [&](int64_t k, int) { band(k); });
}

}  // namespace kr32
