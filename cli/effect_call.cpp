/*
 * Runs one library effect on a picture through in-memory drawing surfaces and hands back the
 * result, its animation frames or an error text. A picture is drawn on a surface, the export is
 * looked up by name and called with arguments built from the options, and the drawn surface is
 * read back as an image when asked for. Frames come out through a sleep hook that finds the
 * current run in a thread-local pointer, so the hook must be installed before frames are wanted.
 * Transparency is handled apart from the colours: the alpha is turned into a grey picture, sent
 * through the same effect where needed, and merged into the result.
 */
#include "effect_call.h"

#include <dlfcn.h>

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "effect_stage.h"
#include "korel32.h"
#include "korel32_control.h"
#include "picture_alpha.h"
#include "pictures.h"
#include "surface_image.h"

namespace kr32cli {

using kr32app::Call;
using kr32app::MemorySurface;

namespace {


// The frame sink of the thread whose effect is running.
thread_local const std::function<void()>* running_frame = nullptr;

QString short_of_memory(int w, int h) {
    return QStringLiteral("not enough memory for a picture of %1 x %2 pixels").arg(w).arg(h);
}

// The picture on a surface of its own; null when memory is short.
std::unique_ptr<MemorySurface> surface_of(const QImage& image) {
    auto s = std::make_unique<MemorySurface>(image.width(), image.height());
    if (!s->ok() || !kr32app::draw_on_surface(s->dc(), 0, 0, image)) return nullptr;
    return s;
}

// What the demo's emptied picture box shows: its back colour, the button face.
QImage emptied(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in its lowest byte while qRgb takes red first, so 0x00C8D0D4 becomes
    // red D4, green D0, blue C8.
    image.fill(qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    return image;
}

// KR2TrsptRgn shapes a window: the picture, with what the region leaves
// out made transparent.
QImage transparent_region(const QImage& picture, COLORREF colour, int num, QString& error) {
    const int w = picture.width(), h = picture.height();
    const HWND window = CreateHostWindow(0, 0, w, h);
    if (!window) {
        error = QStringLiteral("no window of %1 x %2 pixels can be made").arg(w).arg(h);
        return {};
    }
    ShowHostWindow(window, 0);
    const HDC dc = GetDC(window);
    QImage out;
    // The export is given only the window, so the picture has to be on the window's DC before the
    // call. If either step fails, `out` stays null and is reported as short memory.
    if (kr32app::draw_on_surface(dc, 0, 0, picture) &&
        kr32app::had_memory([&] { KR2TrsptRgn(window, w, h, colour, num); }))
        out = kr32app::converted(picture, QImage::Format_ARGB32);
    if (out.isNull()) error = short_of_memory(w, h);
    // GetWindowRgn copies into a region that already exists, hence the empty one made here. When
    // the window has no region the call gives RGN_ERROR and the picture stays whole.
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!out.isNull() && GetWindowRgn(window, region) != RGN_ERROR) {
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                if (!PtInRegion(region, x, y)) line[x] = 0;
        }
    }
    DeleteObject(region);
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
    return out;
}

}  // namespace

// Gives `result` the transparency of `picture`. A picture without alpha, or a null result, passes
// straight through; a null return otherwise means failure, with `error` set.
QImage with_alpha_of(const EffectRun& run, const QImage& picture, const QImage& result, QString& error) {
    if (!picture.hasAlphaChannel() || result.isNull()) return result;
    QImage alpha(picture.size(), QImage::Format_RGB32);
    // A picture's alpha alone (as the PNG reader keeps it) is read as it is.
    const bool alone = picture.format() == QImage::Format_Alpha8;
    const QImage source = alone ? picture : kr32app::converted(picture, QImage::Format_ARGB32);
    if (alpha.isNull() || source.isNull()) {
        error = short_of_memory(picture.width(), picture.height());
        return {};
    }
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "an ARGB32 pixel's alpha is its fourth byte");
    const int step = alone ? 1 : 4;
    // Points at the first alpha byte, and `step` leads to the next one: ARGB32 0x80FF0000 lies in
    // memory as 00 00 FF 80, so its alpha is at offset 3 and the next at 7.
    const uchar* first_alpha = source.constBits() + (alone ? 0 : 3);
    for (int y = 0; y < source.height(); ++y) {
        // Rows are padded to four bytes, so the stride is used and not the width: an Alpha8 row of
        // 5 pixels takes 8 bytes.
        const uchar* in = first_alpha + qsizetype(y) * source.bytesPerLine();
        auto* out = reinterpret_cast<QRgb*>(alpha.scanLine(y));
        for (int x = 0; x < source.width(); ++x) out[x] = kr32app::grey_of_alpha(in[x * step]) | 0xFF000000u;
    }
    // Only an effect that moves pixels needs its alpha moved too, and a fully opaque picture can
    // skip that second run.
    if (kr32app::alpha_way(*run.effect) == kr32app::AlphaWay::Moved &&
        kr32app::has_transparency(first_alpha, source.width(), source.height(), source.bytesPerLine(), step)) {
        // On a thread of its own, so that a random effect draws the same
        // numbers; what it throws (memory short) is thrown on here.
        EffectRun again = run;
        // The second run must not report frames, or the caller would receive grey alpha pictures
        // among the real ones.
        again.frame = nullptr;
        again.wants_frame = nullptr;
        again.on_alpha = true;
        QImage moved;
        std::exception_ptr failed;
        std::thread([&] {
            try {
                moved = apply_effect(again, alpha, error);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is carried
                // over to the calling thread.
                failed = std::current_exception();
            }
        }).join();
        if (failed) std::rethrow_exception(failed);
        if (moved.isNull()) return {};
        alpha = moved;
    } else if (alpha.size() != result.size()) {
        // An opaque picture moved: its result is opaque.
        alpha = QImage(result.size(), QImage::Format_RGB32);
        if (alpha.isNull()) {
            error = short_of_memory(result.width(), result.height());
            return {};
        }
        alpha.fill(Qt::white);
    }
    if (alpha.size() != result.size()) return result;
    QImage out = kr32app::converted(result, QImage::Format_ARGB32);
    if (out.isNull()) {
        error = short_of_memory(result.width(), result.height());
        return {};
    }
    // The smaller alpha wins, so pixels the effect itself made transparent stay so: 0 in the
    // result and 255 in the alpha picture give 0, while 255 and 128 give 128. Red serves as the
    // value because the alpha picture is grey.
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* a = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFFu) | (uint32_t(std::min(qAlpha(line[x]), qRed(a[x]))) << 24);
    }
    return out;
}

// The hook is shared, but `running_frame` is per thread, so a sleep on a thread with no effect
// running does nothing.
void install_frame_hook() {
    SetSleepHook(
        [](DWORD, void*) {
            if (running_frame) (*running_frame)();
        },
        nullptr);
}

// Takes over `picture`, which the effect may draw on directly. On failure the result is empty and
// `error` is set; on success it holds either an image (the window region case) or a surface with
// its size.
EffectResult run_effect(const EffectRun& run, std::unique_ptr<MemorySurface> picture, QSize picture_size,
                        QString& error) {
    const Effect& e = *run.effect;
    const kr32app::OptionValue option = [&](std::string_view name) {
        return run.values.value(QString::fromLatin1(name.data(), qsizetype(name.size())));
    };
    const int W = picture_size.width(), H = picture_size.height();
    EffectResult result;
    // The export, from the library this program is linked with.
    void* f = dlsym(RTLD_DEFAULT, e.name);
    if (!f) {
        error = QStringLiteral("the library has no %1").arg(QLatin1String(e.name));
        return result;
    }
    if (e.signature.call == Call::TrsptRgn) {
        const QImage shown = kr32app::read_surface(picture->dc(), 0, 0, W, H);
        if (shown.isNull()) error = short_of_memory(W, H);
        else result.image = transparent_region(shown, COLORREF(option("Color")), int(option("Num")), error);
        return result;
    }

    // The result's size first, to refuse it before anything of that size is made.
    const auto [rw, rh] = kr32app::result_size(e, option, W, H);
    const QSize size(rw, rh);
    if (!kr32app::fits_budget(rw, rh, run.max_pixels)) {
        error = over_budget(QStringLiteral("the result"), rw, rh, run.max_pixels);
        return result;
    }
    // The result's surface (the demo's picture box), the picture's copy (its
    // Picture3) and the second picture (Picture2), each of this call alone.
    // Most effects draw on the picture's own surface, with no copy at all.
    kr32app::Stage stage;
    stage.picture = std::move(picture);
    if (run.on_alpha) stage.empty_box = kr32app::kOpaqueBox;
    // Without a second picture a 1 x 1 one stands in, so the export still gets a valid DC, with
    // BmpWidth and BmpHeight 1 to match.
    const auto second = surface_of(run.second.isNull() ? emptied(1, 1) : run.second);
    if (!kr32app::set_stage(stage, e, W, H, rw, rh, kr32app::drawn_whole(e, option, W, H)) || !second) {
        error = short_of_memory(std::max(W, rw), std::max(H, rh));
        return result;
    }
    const HDC D = stage.D;
    const int BmpWidth = run.second.isNull() ? 1 : run.second.width();
    const int BmpHeight = run.second.isNull() ? 1 : run.second.height();

    // Each frame of an animation reaches `frame` as the picture stands.
    int frames = 0;
    // A frame is read while the export is still running and can't be stopped from there, so a
    // failure is noted here and reported after the call.
    QString frame_error;
    const std::function<void()> emit_frame = [&] {
        // `wants_frame` is asked even when there is no `frame`, with numbers from 0, and a refusal
        // saves reading the whole surface.
        const bool wanted = !run.wants_frame || run.wants_frame(frames);
        ++frames;
        if (!run.frame || !wanted) return;
        const QImage frame = kr32app::read_surface(D, 0, 0, size.width(), size.height());
        if (frame.isNull()) frame_error = short_of_memory(size.width(), size.height());
        else run.frame(frame);
    };
    running_frame = &emit_frame;
    // Clears the pointer on each way out, exceptions included. Being declared after `emit_frame`,
    // it is destroyed first, so the pointer never outlives its target.
    struct Reset {
        ~Reset() { running_frame = nullptr; }
    } reset;

    // Set just before the call, so that runs with the same seed start from the same random state.
    if (run.seed) Korel32SetRandomState(*run.seed);
    if (!kr32app::call_export(e.signature.call, f,
                              kr32app::export_args(e, stage, option, W, H, rw, run.rect, second->dc(), BmpWidth,
                                                   BmpHeight))) {
        error = QStringLiteral("not enough memory for %1 on a picture of %2 x %3 pixels")
                    .arg(QLatin1String(e.name), QString::number(W), QString::number(H));
        return result;
    }
    if (!frame_error.isEmpty()) {
        error = frame_error;
        return result;
    }
    result.surface = stage.release_drawn();
    result.size = size;
    return result;
}

// Counts by running the whole effect on a copy, since run_effect consumes its surface. An effect
// that never sleeps gives 0, and a run that fails late still returns the frames counted so far, so
// `error` must be checked too.
int count_frames(const EffectRun& run, const MemorySurface& picture, QSize size, QString& error) {
    auto copy = std::make_unique<MemorySurface>(size.width(), size.height());
    if (!copy->ok()) {
        error = short_of_memory(size.width(), size.height());
        return 0;
    }
    BitBlt(copy->dc(), 0, 0, size.width(), size.height(), picture.dc(), 0, 0, SRCCOPY);
    EffectRun counting = run;
    int frames = 0;
    counting.frame = [](const QImage&) {};
    counting.wants_frame = [&frames](int) {
        ++frames;
        return false;
    };
    run_effect(counting, std::move(copy), size, error);
    return frames;
}

// With neither image nor surface, as after a failed run, this returns a null image and leaves
// `error` as it was, which lets apply_effect chain the two calls.
QImage EffectResult::to_image(QString& error) const {
    if (!image.isNull() || !surface) return image;
    QImage out = kr32app::read_surface(surface->dc(), 0, 0, size.width(), size.height());
    if (out.isNull()) error = short_of_memory(size.width(), size.height());
    return out;
}

QImage apply_effect(const EffectRun& run, const QImage& picture, QString& error) {
    auto surface = surface_of(picture);
    if (!surface) {
        error = short_of_memory(picture.width(), picture.height());
        return {};
    }
    return run_effect(run, std::move(surface), picture.size(), error).to_image(error);
}

}  // namespace kr32cli
