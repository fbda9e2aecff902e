// Pictures in and out, with Qt's image codecs (BMP, PNG, JPEG and more).
#pragma once

#include <QImage>
#include <QString>

namespace kr32cli {

// The largest side a picture may have: the effects' coordinates are 16 bits.
inline constexpr int kLargestSide = 65535;

// Reads `path`; false, with `error` said, when it cannot be read, is not a
// picture or is larger than kLargestSide on a side.
bool load_picture(const QString& path, QImage& picture, QString& error);

// Whether pictures can be written to a file of that name (by its suffix).
bool writable_format(const QString& path);

// Writes `picture` to `path` through a temporary file beside it, renamed
// over `path` only when complete: an existing file is never left half
// written or lost. False, with `error` said, on failure.
bool save_picture(const QImage& picture, const QString& path, QString& error);

}  // namespace kr32cli
