// One effect on one picture, whole picture, as the demo runs it on its
// whole picture: the same surfaces and the same library call.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "effect_options.h"
#include "effect_stage.h"
#include "picture_budget.h"
#include "surface_image.h"

namespace kr32cli {

struct EffectRun {
    const Effect* effect = nullptr;
    QHash<QString, double> values;  // every option by name, colours as 0x00BBGGRR
    QImage second;                  // the second picture, or none
    // Called with the picture as it stands before each frame of an
    // animation after the first, on the thread that runs the effect.
    std::function<void(const QImage&)> frame;
    // Where set, asked before each such frame (numbered from 0): the frame
    // reaches `frame` only when it answers true.
    std::function<bool(int)> wants_frame;
    qint64 max_pixels = kr32app::kDefaultPixelBudget;  // the result may have no more
    // The random generator's state when the effect starts (and when it runs
    // again on the alpha); unset: a fresh thread's first state.
    std::optional<uint32_t> seed;
    // The export's rectangle on the picture, for the effects that take one;
    // unset: the whole picture.
    std::optional<kr32app::Rectangle> rect;
    // The run that moves a picture's alpha, drawn as a grey picture: the
    // emptied box it draws on is opaque there.
    bool on_alpha = false;
};

// What an effect leaves: a surface (its top-left `size`), or, where the
// result is more than colours (KR2TrsptRgn's transparency), an image.
struct EffectResult {
    std::unique_ptr<kr32app::MemorySurface> surface;
    QSize size;
    QImage image;
    QImage to_image(QString& error) const;  // null, with `error` said, when the effect failed
};

// The effect on a picture held on a memory surface of `size`, which the
// call takes: most effects draw on it in place and hand it back as the
// result. On failure, nothing, with `error` said.
EffectResult run_effect(const EffectRun& run, std::unique_ptr<kr32app::MemorySurface> picture, QSize size,
                        QString& error);

// How many frames the animation of `run` draws on the picture held on
// `picture` (its top-left `size`): the effect run on a copy, no frame read.
// 0, with `error` said, when memory is short.
int count_frames(const EffectRun& run, const kr32app::MemorySurface& picture, QSize size, QString& error);

// The picture the effect leaves (for KR2TrsptRgn, with what its region
// leaves out transparent); a null image, with `error` said, on failure or
// when the result would have more than run.max_pixels pixels.
QImage apply_effect(const EffectRun& run, const QImage& picture, QString& error);

// The result given the picture's alpha channel, where it has one, by the
// rule of picture_alpha.h: an opaque picture's result is opaque; where the
// effect moves pixels the same effect, run afresh on the alpha as a grey
// picture, moves it; elsewhere each pixel keeps its own. A result that has
// transparency of its own (KR2TrsptRgn) keeps the lesser of the two.
QImage with_alpha_of(const EffectRun& run, const QImage& picture, const QImage& result, QString& error);

// Animations pause before their frames: pauses do not sleep in this
// program, they hand the frame to the running thread's `frame`. Call once.
void install_frame_hook();

}  // namespace kr32cli
