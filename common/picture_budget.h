// How many pixels a picture may have, read from a file or made by an
// effect. A run holds several copies of its picture (the file's, the
// surfaces', the result), so a picture bomb (a small file whose header
// promises billions of pixels) or a result scaled far up is refused before
// any of them is made.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace kr32app {

// 2^28 pixels: a GiB at four bytes a pixel, about 16000 x 16000.
inline constexpr qint64 kDefaultPixelBudget = qint64{1} << 28;

inline bool fits_budget(qint64 width, qint64 height, qint64 budget) {
    return width >= 0 && height >= 0 && width * height <= budget;
}

// A picture read from a file, or why not.
struct ReadPicture {
    QImage image;
    QSize over_budget;  // valid when refused for its size: the size it has
    QString error;      // why it could not be read (a codec's reason, lower case)
};

// Memory to decode into: given the size and pixel format the file decodes
// to and the codec's name ("jpeg", "png", ...), an image over memory of the
// caller's (which the codec fills in place when the two match), or a null
// image to let the codec allocate its own.
using DecodeTarget = std::function<QImage(QSize, QImage::Format, const QByteArray& codec)>;

// Reads `path` with Qt's codecs, turned as its orientation says (EXIF),
// refusing before decoding a picture whose header gives more than `budget`
// pixels; for a format whose header gives no size, the decoder is stopped
// by an allocation limit of the same size.
ReadPicture read_within_budget(const QString& path, qint64 budget, const DecodeTarget& target = {});
// The same from an open device (standard input, say).
ReadPicture read_within_budget(QIODevice* device, qint64 budget, const DecodeTarget& target = {});

}  // namespace kr32app
