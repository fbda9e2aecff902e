// kr32 apply on a batch of 64 pictures of 1024 x 768, with one worker and
// with one per core: pictures per second, and where the time goes
// (reading, the effect, writing, summed over the pictures).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <random>
#include <thread>

#include "batch.h"

namespace {

// Writes its input pictures to a temporary directory and lists one job for each. The directory is
// deleted with the object, so the paths in jobs hold only while it lives.
struct Batch {
    QTemporaryDir dir;
    std::vector<kr32cli::Job> jobs;
    Batch(const char* format, int count = 64) {
        std::mt19937 rng(7);
        QImage picture(1024, 768, QImage::Format_RGB32);
        // A ramp with noise in the low four bits of each colour byte: x = 10, y = 2 gives 30 + 512
        // = 0x21E before the noise.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, 0xFF000000u | (((x * 3 + (y << 8)) & 0xFFFFFF) ^ (rng() & 0x0F0F0F)));
        // Results keep the input's file name but go to a subfolder, so repeated iterations read
        // unchanged inputs.
        QDir(dir.path()).mkpath("out");
        for (int k = 0; k < count; ++k) {
            const QString name = QStringLiteral("p%1.%2").arg(k).arg(format);
            // The same image under each name; save picks the encoder from the extension.
            picture.save(QDir(dir.path()).filePath(name));
            jobs.push_back({QDir(dir.path()).filePath(name), QDir(dir.path()).filePath("out/" + name), {}, -1, {}});
        }
    }
};

void batch(benchmark::State& state, const char* format, const char* effect_name, int workers) {
    // One batch per format, built on first use and shared by later effects and worker counts;
    // building it stays outside the timed loop.
    static std::map<std::string, std::unique_ptr<Batch>> made;
    auto& b = made[format];
    if (!b) b = std::make_unique<Batch>(format);
    kr32cli::EffectRun run{kr32cli::find_effect(effect_name), {}, {}, {}, {}, kr32app::kDefaultPixelBudget, {}, {}};
    // Starts each option at its initial value.
    for (const kr32cli::Option& o : kr32cli::options_of(*run.effect)) run.values.insert(o.name, o.initial);
    kr32cli::BatchStats total;
    for (auto _ : state) {
        const kr32cli::BatchStats s = kr32cli::run_batch(run, b->jobs, workers, [](const QString&) {});
        total.decode += s.decode, total.effect += s.effect, total.encode += s.encode, total.failed += s.failed;
    }
    // Makes the stage times averages per batch. They add up over pictures, so with several workers
    // their sum can exceed the elapsed time.
    const double n = double(state.iterations());
    state.counters["pictures/s"] = benchmark::Counter(double(b->jobs.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["read_s"] = total.decode / n;
    state.counters["effect_s"] = total.effect / n;
    state.counters["write_s"] = total.encode / n;
    // The rate counts every job, failed or not, so a single failure marks the whole run as an
    // error.
    if (total.failed) state.SkipWithError("pictures failed");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kr32cli::install_frame_hook();
    // hardware_concurrency may return 0 when the count is unknown; one worker is used then.
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    // Two formats, three effects and two worker counts give twelve benchmarks, with names like
    // kr32_apply/KR2Blur/png/j1. The lambdas copy pointers to string literals, which stay valid
    // after the loops end.
    for (const char* format : {"bmp", "png"})
        for (const char* effect : {"KR2GreyScale", "KR2Blur", "KR2RotBmp"})
            for (int workers : {1, cores})
                benchmark::RegisterBenchmark(
                    (std::string("kr32_apply/") + effect + "/" + format + "/j" + std::to_string(workers)).c_str(),
                    [=](benchmark::State& s) { batch(s, format, effect, workers); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(std::string(format) == "png" ? 1 : 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
