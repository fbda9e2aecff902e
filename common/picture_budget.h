// Pictures read from files, within a budget. A run holds several copies of
// its picture (the file's, the surfaces', the result), so a picture bomb (a
// small file whose header promises billions of pixels) or a result scaled
// far up is refused before any of them is made; so is a file cut short,
// whose header may promise far more than it holds.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <functional>

#include "exif.h"

namespace kr32app {

// 2^28 pixels: a GiB at four bytes a pixel, about 16000 x 16000.
inline constexpr qint64 kDefaultPixelBudget = qint64{1} << 28;

inline bool fits_budget(qint64 width, qint64 height, qint64 budget) {
    return width >= 0 && height >= 0 && width * height <= budget;
}

// How many pixels of the budget one pixel of a picture counts for: the
// budget is at four bytes a pixel, and a picture of 16 bits a channel
// decodes at eight (twice), one of 32-bit floats at sixteen.
// A format out of Qt's range counts as four bytes a pixel.
int budget_weight(QImage::Format decoded);

// The weight of the picture a reader's header describes (its `size`, as
// the reader gave it): a codec that could not read the header gives no
// format to trust, and the picture counts as four bytes a pixel.
int header_weight(QImageReader& reader, QSize size);

// Memory to decode into: given the size and pixel format the file decodes
// to and the codec's name ("jpeg", "png", ...), an image over memory of the
// caller's (which the codec fills in place when the two match), or a null
// image to let the codec allocate its own.
using DecodeTarget = std::function<QImage(QSize, QImage::Format, const QByteArray& codec)>;

struct ReadOptions {
    qint64 budget = kDefaultPixelBudget;  // pixels, weighed as budget_weight says
    bool take_damaged = false;            // read what a damaged file still holds
    DecodeTarget target;
};

// A picture read, or why not.
struct ReadPicture {
    QImage image;        // turned upright as its EXIF orientation says
    QSize over_budget;   // valid when refused for its size: the size it has,
    int weight = 1;      // each pixel weighed as budget_weight says
    int frames = 1;      // an animation or a file of several pages is refused
    QString damage;      // what is wrong with a damaged file: refused unless taken
    QString error;       // why it could not be read (a codec's reason, lower case)
    QByteArray exif;     // a JPEG's or PNG's EXIF for a result (see exif.h), its
                         // orientation as the pixels now stand
    bool refused() const { return image.isNull(); }
};

// Reads `path` with Qt's codecs: refused when it has several frames, when
// its header gives more than the budget, or when it is damaged (unless
// taken), each before it is decoded; for a format whose header gives no
// size, the decoder is stopped by an allocation limit of the same size.
ReadPicture read_within_budget(const QString& path, const ReadOptions& options);
// The same from the whole file's bytes (standard input, say).
ReadPicture read_within_budget(const QByteArray& file, const ReadOptions& options);

}  // namespace kr32app
