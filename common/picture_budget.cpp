/*
 * Reads a picture under a pixel budget that is checked twice, from the header before decoding and
 * from the image afterwards. Both public overloads only build a reader and share read_from; the
 * result holds an image, an excessive size or an error.
 */
#include "picture_budget.h"

#include <QImageReader>
#include <algorithm>
#include <climits>

namespace kr32app {

namespace {

ReadPicture read_from(QImageReader& reader, qint64 budget, const DecodeTarget& target) {
    ReadPicture read;
    const QSize size = reader.size();
    if (size.isValid() && !fits_budget(size.width(), size.height(), budget)) {
        read.over_budget = size;
        return read;
    }
    // Eight bytes a pixel: 16-bit pictures decode at that depth.
    const qint64 limit_mib = budget * 8 / (1024 * 1024) + 1;
    // The limit is in MiB: 2^28 pixels give 2048 + 1. The added one keeps a small budget from
    // rounding down to 0, which Qt takes as no limit.
    reader.setAllocationLimit(static_cast<int>(std::min<qint64>(limit_mib, INT_MAX)));
    // A photograph taken on its side says so in its EXIF orientation: shown upright.
    reader.setAutoTransform(true);
    QImage into = target && size.isValid() ? target(size, reader.imageFormat(), reader.format()) : QImage();
    if (into.isNull()) read.image = reader.read();
    else if (reader.read(&into)) read.image = into;
    if (read.image.isNull()) {
        read.error = reader.errorString().toLower();
    } else if (!fits_budget(read.image.width(), read.image.height(), budget)) {
        // Reached when the header gave no size but the decoded picture is too large.
        read.over_budget = read.image.size();
        read.image = QImage();
    }
    return read;
}

}  // namespace

ReadPicture read_within_budget(const QString& path, qint64 budget, const DecodeTarget& target) {
    QImageReader reader(path);
    return read_from(reader, budget, target);
}

ReadPicture read_within_budget(QIODevice* device, qint64 budget, const DecodeTarget& target) {
    QImageReader reader(device);
    return read_from(reader, budget, target);
}

}  // namespace kr32app
