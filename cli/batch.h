// One effect over many pictures, several at a time.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "effect_call.h"

namespace kr32cli {

// The most frames of an animation written unless said: an animation draws
// about as many frames as its picture is wide or high.
inline constexpr int kDefaultMaxFrames = 250, kMostFrames = 65536;

struct Job {
    QString input, output;
    QString frames;    // a folder for an animation's frames, or empty
    int max_frames = kDefaultMaxFrames;  // of which at most so many, evenly spaced
    int quality = -1;  // a lossy format's quality, 0..100; -1: the codec's
    QString format;    // the format written (a suffix), or empty: the output's suffix
    bool take_damaged = false;  // a damaged picture is read for what it holds, with a note
    bool digest = false;        // the result's pixel digest is told (see pixel_digest.h)
};

struct BatchStats {
    int done = 0, failed = 0;
    // Seconds summed over the pictures: reading, the effect, writing.
    double decode = 0, effect = 0, encode = 0;
};

// Runs `run` on every job's picture, `workers` pictures at a time. Each
// picture gets its own surfaces and a thread of its own, so that an effect
// drawing random numbers (whose generator is per thread and starts afresh
// on a new thread) gives the same picture however many run at once.
// Options the run leaves out (a point) take the picture's middle. Each
// failure is reported, one line, through `report` (from any thread, one at
// a time); `progress` is told after each picture, and `digested` each
// result's digest where its job asks for one. A job with no output writes
// nothing.
BatchStats run_batch(const EffectRun& run, const std::vector<Job>& jobs, int workers,
                     const std::function<void(const QString&)>& report,
                     const std::function<void(int done, int total)>& progress = {},
                     const std::function<void(const Job&, const QString& digest)>& digested = {});

// The options a run takes on this picture: its own middle for a point left
// out; false, with `error` said, when a point lies outside the picture.
bool options_for_picture(const EffectRun& run, QSize picture, EffectRun& out, QString& error);

}  // namespace kr32cli
