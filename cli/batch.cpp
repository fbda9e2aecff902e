#include "batch.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "pictures.h"

namespace kr32cli {

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

bool options_for_picture(const EffectRun& run, const QImage& picture, EffectRun& out, QString& error) {
    out = run;
    for (const Option& o : options_of(*run.effect)) {
        if (o.kind != OptionKind::Column && o.kind != OptionKind::Row) continue;
        const int size = o.kind == OptionKind::Column ? picture.width() : picture.height();
        if (!out.values.contains(o.name)) {
            out.values.insert(o.name, size / 2);
            continue;
        }
        const double v = out.values.value(o.name);
        if (v < 0 || v >= size) {
            error = QStringLiteral("--%1 %2 lies outside the picture (0..%3)").arg(o.name).arg(v).arg(size - 1);
            return false;
        }
    }
    return true;
}

BatchStats run_batch(const EffectRun& run, const std::vector<Job>& jobs, int workers,
                     const std::function<void(const QString&)>& report,
                     const std::function<void(int, int)>& progress) {
    BatchStats stats;
    std::mutex mutex;  // stats and reports
    std::atomic<size_t> next{0};
    const int total = static_cast<int>(jobs.size());
    auto one_picture = [&](const Job& job) {
        using clock = std::chrono::steady_clock;
        QString error;
        QImage picture;
        auto t = clock::now();
        const bool read = load_picture(job.input, run.max_pixels, picture, error);
        const double decode = seconds_since(t);
        double effect = 0, encode = 0;
        bool ok = read;
        if (ok && deeper_than_8_bits(picture)) {
            std::lock_guard lock(mutex);
            report(QStringLiteral("note: \"%1\" has more than 8 bits a channel; \"%2\" is written at 8")
                       .arg(job.input, job.output));
        }
        EffectRun own;
        if (ok) ok = options_for_picture(run, picture, own, error);
        if (ok && !job.frames.isEmpty()) {
            // Each frame of an animation as a numbered picture.
            const QString base = QDir(job.frames).filePath(QFileInfo(job.input).completeBaseName());
            auto count = std::make_shared<int>(0);
            own.frame = [base, count, &error](const QImage& frame) {
                QString e;
                if (!save_picture(frame, QStringLiteral("%1-%2.png").arg(base).arg(++*count, 4, 10, QLatin1Char('0')), e) &&
                    error.isEmpty())
                    error = e;
            };
        }
        QImage result;
        if (ok) {
            t = clock::now();
            result = apply_effect(own, picture, error);
            if (!result.isNull() && error.isEmpty()) result = with_alpha_of(own, picture, result, error);
            effect = seconds_since(t);
            ok = !result.isNull() && error.isEmpty();
        }
        if (ok) {
            // The picture's colour profile goes with it to the file.
            if (picture.colorSpace().isValid()) result.setColorSpace(picture.colorSpace());
            t = clock::now();
            ok = save_picture(result, job.output, error, job.quality, job.format);
            encode = seconds_since(t);
        }
        std::lock_guard lock(mutex);
        stats.decode += decode, stats.effect += effect, stats.encode += encode;
        if (ok) ++stats.done;
        else {
            ++stats.failed;
            report(error);
        }
        if (progress) progress(stats.done + stats.failed, total);
    };
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            // A fresh thread for each picture: its random numbers start afresh.
            std::thread([&, i] { one_picture(jobs[i]); }).join();
        }
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < std::max(1, workers); ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    return stats;
}

}  // namespace kr32cli
