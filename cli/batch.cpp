#include "batch.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <future>
#include <memory>
#include <chrono>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "pictures.h"
#include "pixel_digest.h"
#include "surface_image.h"

namespace kr32cli {

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

bool options_for_picture(const EffectRun& run, QSize picture, EffectRun& out, QString& error) {
    out = run;
    // In 64 bits: a corner and a side that pass 2^31 together lie outside.
    if (const auto& r = run.rect; r && (qint64(r->x) + r->w > picture.width() || qint64(r->y) + r->h > picture.height())) {
        error = QStringLiteral("--rect %1,%2,%3,%4 does not lie inside the picture of %5 x %6")
                    .arg(r->x).arg(r->y).arg(r->w).arg(r->h).arg(picture.width()).arg(picture.height());
        return false;
    }
    for (const Option& o : options_of(*run.effect)) {
        if (o.kind != OptionKind::Column && o.kind != OptionKind::Row) continue;
        const int size = o.kind == OptionKind::Column ? picture.width() : picture.height();
        if (!out.values.contains(o.name)) {
            out.values.insert(o.name, size / 2);
            continue;
        }
        const double v = out.values.value(o.name);
        if (v < 0 || v >= size) {
            error = QStringLiteral("--%1 %2 lies outside the picture (0..%3)").arg(o.name).arg(qint64(v)).arg(size - 1);
            return false;
        }
    }
    return true;
}

namespace {

// One picture on its way: read, then the effect's result, then written.
struct InFlight {
    const Job* job = nullptr;
    LoadedPicture picture;
    EffectResult result;
    QImage image;  // the result as an image, where it has transparency
    QString error;
    QString digest;  // the result's, where the job asks for it
    bool ok = false;
    double decode = 0, effect = 0, encode = 0;
};

// A stage that runs short of memory or of threads fails its picture alone.
template <class Stage>
void guarded(InFlight& p, Stage&& stage) {
    try {
        stage();
    } catch (const std::bad_alloc&) {
        p.ok = false;
        p.error = QStringLiteral("not enough memory for \"%1\"").arg(p.job->input);
    } catch (const std::system_error& e) {
        p.ok = false;
        p.error = QStringLiteral("cannot start a thread for \"%1\": %2")
                      .arg(p.job->input, QString::fromLocal8Bit(e.what()).toLower());
    }
}

// `task` on a thread of its own, or on this one when no thread can be had.
template <class Task>
auto in_background(Task task) {
    try {
        return std::async(std::launch::async, task);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, task);
    }
}

void read_stage(InFlight& p, qint64 max_pixels) {
    const auto t = std::chrono::steady_clock::now();
    p.ok = load_picture(p.job->input, {max_pixels, p.job->take_damaged}, p.picture, p.error);
    p.decode = seconds_since(t);
}

void effect_stage(InFlight& p, const EffectRun& run) {
    EffectRun own;
    if (!options_for_picture(run, p.picture.size, own, p.error)) {
        p.ok = false;
        return;
    }
    if (!p.job->frames.isEmpty()) {
        // An animation's frames as numbered pictures: at most max_frames of
        // them, evenly spaced, the last always. Frame n is written where
        // (n + 1) * kept / total steps up: `kept` frames in all.
        const int total = count_frames(own, *p.picture.surface, p.picture.size, p.error);
        const int kept = std::min(total, p.job->max_frames);
        own.wants_frame = [total, kept](int n) {
            return total > 0 && qint64(n + 1) * kept / total != qint64(n) * kept / total;
        };
        const QString base = QDir(p.job->frames).filePath(QFileInfo(p.job->input).completeBaseName());
        auto count = std::make_shared<int>(0);
        QString* error = &p.error;
        own.frame = [base, count, error](const QImage& frame) {
            QString e;
            if (!save_picture(frame, base + QStringLiteral("-%1.png").arg(++*count, 4, 10, QLatin1Char('0')), e) &&
                error->isEmpty())
                *error = e;
        };
    }
    const auto t = std::chrono::steady_clock::now();
    p.result = run_effect(own, std::move(p.picture.surface), p.picture.size, p.error);
    if (!p.result.image.isNull() || !p.picture.with_alpha.isNull()) {
        // Transparency: the result as an image, its alpha from the picture's.
        p.image = p.result.to_image(p.error);
        p.result = {};
        if (!p.image.isNull() && p.error.isEmpty()) p.image = with_alpha_of(own, p.picture.with_alpha, p.image, p.error);
        p.picture.with_alpha = QImage();
        p.ok = !p.image.isNull() && p.error.isEmpty();
    } else {
        p.ok = p.result.surface != nullptr && p.error.isEmpty();
    }
    p.effect = seconds_since(t);
}

// The result's pixel digest, as RGBA whatever it is held in.
QString digest_of(const InFlight& p, QString& error) {
    // A result on its surface: taken a row at a time, with no copy of it.
    if (p.image.isNull() && p.result.image.isNull() && p.result.surface) {
        uint64_t digest = 0;
        if (kr32app::surface_digest(p.result.surface->dc(), p.result.size.width(), p.result.size.height(), digest))
            return QString::fromStdString(kr32app::digest_text(digest));
    }
    const QImage image = !p.image.isNull() ? p.image : p.result.to_image(error);
    const QImage rgba = kr32app::converted(image, QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        if (error.isEmpty()) error = QStringLiteral("not enough memory for the digest of \"%1\"").arg(p.job->input);
        return {};
    }
    return QString::fromStdString(kr32app::digest_text(
        kr32app::pixel_digest(rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine())));
}

void write_stage(InFlight& p) {
    const auto t = std::chrono::steady_clock::now();
    const Job& job = *p.job;
    if (job.digest) {
        p.digest = digest_of(p, p.error);
        p.ok = !p.digest.isEmpty();
    }
    if (!p.ok || job.output.isEmpty()) {
        // Nothing (more) to write.
    } else if (!p.image.isNull()) {
        p.picture.give_to(p.image);
        p.ok = save_picture(p.image, job.output, p.error, job.quality, job.format, p.picture.exif);
    } else {
        p.ok = save_surface_picture(*p.result.surface, p.result.size, p.picture, job.output, p.error, job.quality,
                                    job.format);
    }
    p.result = {};
    p.image = QImage();
    p.encode = seconds_since(t);
}

}  // namespace

BatchStats run_batch(const EffectRun& run, const std::vector<Job>& jobs, int workers,
                     const std::function<void(const QString&)>& report,
                     const std::function<void(int, int)>& progress,
                     const std::function<void(const Job&, const QString&)>& digested) {
    BatchStats stats;
    std::mutex mutex;  // stats and reports
    std::atomic<size_t> next{0};
    const int total = static_cast<int>(jobs.size());
    auto finish = [&](const InFlight& p) {
        std::lock_guard lock(mutex);
        stats.decode += p.decode, stats.effect += p.effect, stats.encode += p.encode;
        if (p.ok) {
            ++stats.done;
            if (digested && !p.digest.isEmpty()) digested(*p.job, p.digest);
        } else {
            ++stats.failed;
            report(p.error);
        }
        if (progress) progress(stats.done + stats.failed, total);
    };
    auto start_reading = [&](size_t i) {
        auto p = std::make_shared<InFlight>();
        p->job = &jobs[i];
        return in_background([p, &run] {
            guarded(*p, [&] { read_stage(*p, run.max_pixels); });
            return p;
        });
    };
    // Each worker reads its next picture and writes its last while the
    // effect runs on this one.
    auto worker = [&] {
        size_t i = next++;
        if (i >= jobs.size()) return;
        auto reading = start_reading(i);
        std::future<void> writing;
        while (reading.valid()) {
            const std::shared_ptr<InFlight> p = reading.get();
            if (const size_t j = next++; j < jobs.size()) reading = start_reading(j);
            if (p->ok && p->picture.deep) {
                std::lock_guard lock(mutex);
                report(QStringLiteral("note: \"%1\" has more than 8 bits a channel; \"%2\" is written at 8")
                           .arg(p->job->input, p->job->output));
            }
            if (p->ok && !p->picture.note.isEmpty()) {
                std::lock_guard lock(mutex);
                report(p->picture.note);
            }
            // A fresh thread for each effect: its random numbers start afresh.
            if (p->ok) guarded(*p, [&] { std::thread([&] { guarded(*p, [&] { effect_stage(*p, run); }); }).join(); });
            if (writing.valid()) writing.get();
            if (!p->ok) {
                finish(*p);
                continue;
            }
            writing = in_background([p, &finish] {
                guarded(*p, [&] { write_stage(*p); });
                finish(*p);
            });
        }
        if (writing.valid()) writing.get();
    };
    std::vector<std::thread> pool;
    try {
        for (int k = 1; k < std::max(1, workers); ++k) pool.emplace_back(worker);
    } catch (const std::system_error&) {
        // Fewer workers than asked: the pictures are still all done.
    }
    worker();
    for (std::thread& t : pool) t.join();
    return stats;
}

}  // namespace kr32cli
