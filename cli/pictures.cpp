#include "pictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exif.h"
#include "output_file.h"
#include "standard_error.h"
#include "surface_image.h"

namespace kr32cli {

namespace {

QString too_wide(const QString& path, int w, int h) {
    return QStringLiteral("\"%1\" is %2 x %3 pixels; pictures are limited to %4 x %4")
        .arg(path, QString::number(w), QString::number(h), QString::number(kLargestSide));
}

}  // namespace

QString over_budget(const QString& what, qint64 w, qint64 h, qint64 budget) {
    return QStringLiteral("%1 is %2 x %3 pixels, more than kr32 takes (%4 pixels; --max-pixels N allows more)")
        .arg(what, QString::number(w), QString::number(h), QString::number(budget));
}

namespace {

// The picture read, or why it is refused: over the budget (named
// `measured`), unreadable (`named`) or wider than the effects take (`path`).
bool accept(const kr32app::ReadPicture& read, const QString& measured, const QString& named, const QString& path,
            qint64 budget, QImage& picture, QString& error) {
    if (read.over_budget.isValid()) {
        error = over_budget(measured, read.over_budget.width(), read.over_budget.height(), budget);
        return false;
    }
    if (read.image.isNull()) {
        error = QStringLiteral("cannot read %1: %2").arg(named, read.error);
        return false;
    }
    if (read.image.width() > kLargestSide || read.image.height() > kLargestSide) {
        error = too_wide(path, read.image.width(), read.image.height());
        return false;
    }
    picture = read.image;
    return true;
}

// Standard input, read whole, up to what a picture within the budget can
// take (eight bytes a pixel and a MiB besides).
bool load_standard_input(qint64 budget, const kr32app::DecodeTarget& target, QImage& picture, QString& error,
                         QByteArray* exif) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read standard input");
        return false;
    }
    const qint64 most = budget * 8 + (1 << 20);
    QByteArray bytes;
    char chunk[1 << 16];
    for (qint64 n; (n = in.read(chunk, sizeof chunk)) > 0;) {
        if (bytes.size() + n > most) {
            error = QStringLiteral("standard input holds more than a picture of %1 pixels can take").arg(budget);
            return false;
        }
        bytes.append(chunk, n);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (exif) *exif = upright_exif(&buffer);
    kr32app::ReadPicture read;
    {
        const CodecsSilenced quiet;
        read = kr32app::read_within_budget(&buffer, budget, target);
    }
    return accept(read, QStringLiteral("standard input's picture"), QStringLiteral("standard input"),
                  QStringLiteral("standard input"), budget, picture, error);
}

// Sets the writer's quality: `quality` where given, else the codec's own,
// but for PNG, whose "quality" is zlib's effort (Qt maps 0..100 to levels
// 9..0): 50, level 4, by default. zlib's default level 6 takes about three
// times as long for files some 5 % smaller, and a PNG is most of a batch's time.
void set_quality(QImageWriter& writer, const QByteArray& format, int quality) {
    constexpr int kPngQuality = 50;
    if (quality < 0 && format == "png") quality = kPngQuality;
    if (quality >= 0) writer.setQuality(quality);
}

// Writes `picture` to standard output in `format`.
bool save_to_standard_output(const QImage& picture, const QByteArray& format, int quality, QString& error,
                             const QByteArray& exif) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    set_quality(writer, format, quality);
    bool written;
    {
        const CodecsSilenced quiet;
        written = writer.write(picture);
    }
    if (!written) {
        error = QStringLiteral("cannot write standard output: %1").arg(writer.errorString().toLower());
        return false;
    }
    if (!exif.isEmpty()) bytes = with_exif(bytes, exif);
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) != static_cast<size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        error = QStringLiteral("cannot write standard output: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)).toLower());
        return false;
    }
    return true;
}

}  // namespace

namespace {

bool load(const QString& path, qint64 budget, const kr32app::DecodeTarget& target, QImage& picture, QString& error,
          QByteArray* exif = nullptr) {
    if (path == kStandardStream) return load_standard_input(budget, target, picture, error, exif);
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("cannot read \"%1\": no such file").arg(path);
        return false;
    }
    kr32app::ReadPicture read;
    {
        const CodecsSilenced quiet;
        const QSize size = QImageReader(path).size();
        if (size.isValid() && (size.width() > kLargestSide || size.height() > kLargestSide)) {
            error = too_wide(path, size.width(), size.height());
            return false;
        }
        // An animation or a multi-page file is refused, not cut to its first frame.
        QImageReader frames(path);
        if (frames.imageCount() > 1) {
            error = QStringLiteral("\"%1\" has %2 frames; kr32 takes pictures of one frame").arg(path, QString::number(frames.imageCount()));
            return false;
        }
        read = kr32app::read_within_budget(path, budget, target);
    }
    if (exif && !read.image.isNull()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) *exif = upright_exif(&file);
    }
    const QString quoted = QStringLiteral("\"%1\"").arg(path);
    return accept(read, quoted, quoted, path, budget, picture, error);
}

}  // namespace

bool load_picture(const QString& path, qint64 budget, QImage& picture, QString& error) {
    return load(path, budget, {}, picture, error);
}

bool load_picture(const QString& path, qint64 budget, LoadedPicture& loaded, QString& error) {
    // A picture that decodes to 32-bit RGB is decoded straight into the
    // surface's memory and turned into its layout there, row by row.
    SurfacePixels view{};
    std::unique_ptr<kr32app::MemorySurface> surface;
    const kr32app::DecodeTarget onto_surface = [&](QSize size, QImage::Format format, const QByteArray& codec) -> QImage {
        if (format != QImage::Format_RGB32) return {};
        surface = std::make_unique<kr32app::MemorySurface>(size.width(), size.height());
        if (!surface->ok() || !LockSurfacePixels(surface->dc(), &view)) return {};
        // Some codecs (TIFF's) fill the pixels as one block, not row by row:
        // they take only rows with no gap between them.
        if (view.stride != size.width() && codec != "jpeg" && codec != "png") {
            UnlockSurfacePixels(surface->dc(), 0);
            view = {};
            surface.reset();
            return {};
        }
        return QImage(reinterpret_cast<uchar*>(view.base), size.width(), size.height(),
                      qsizetype(view.stride) * 4, QImage::Format_RGB32);
    };
    QImage picture;
    const bool read = load(path, budget, onto_surface, picture, error, &loaded.exif);
    const bool in_place = read && view.base && picture.constBits() == reinterpret_cast<const uchar*>(view.base) &&
                          picture.format() == QImage::Format_RGB32;
    if (in_place) {
        for (int y = 0; y < picture.height(); ++y) {
            uint32_t* row = view.base + qsizetype(y) * view.stride;
            std::transform(row, row + picture.width(), row, kr32app::rgb32_to_surface);
        }
    }
    if (view.base) UnlockSurfacePixels(surface->dc(), in_place);
    if (!read) return false;
    loaded.size = picture.size();
    loaded.colour_space = picture.colorSpace();
    for (const QString& key : picture.textKeys()) loaded.text.insert(key, picture.text(key));
    loaded.deep = deeper_than_8_bits(picture);
    if (in_place) {
        loaded.surface = std::move(surface);
        return true;
    }
    // Another layout (grey, transparency, 16 bits, a turned photograph):
    // converted once onto a surface of its own.
    surface.reset();
    loaded.surface = std::make_unique<kr32app::MemorySurface>(picture.width(), picture.height());
    if (!loaded.surface->ok() || !kr32app::draw_on_surface(loaded.surface->dc(), 0, 0, picture)) {
        loaded.surface.reset();
        error = QStringLiteral("not enough memory for a picture of %1 x %2 pixels").arg(picture.width()).arg(picture.height());
        return false;
    }
    if (picture.hasAlphaChannel()) loaded.with_alpha = picture;
    return true;
}

bool save_surface_picture(const kr32app::MemorySurface& surface, QSize size, const PictureMetadata& metadata,
                          const QString& path, QString& error, int quality, const QString& format) {
    // Turned into QImage's layout in place and written from there.
    SurfacePixels view{};
    if (!LockSurfacePixels(surface.dc(), &view) || view.width < size.width() || view.height < size.height()) {
        if (view.base) UnlockSurfacePixels(surface.dc(), 0);
        QImage picture = kr32app::read_surface(surface.dc(), 0, 0, size.width(), size.height());
        if (picture.isNull()) {
            error = QStringLiteral("cannot write \"%1\": not enough memory for a picture of %2 x %3 pixels")
                        .arg(path, QString::number(size.width()), QString::number(size.height()));
            return false;
        }
        metadata.give_to(picture);
        return save_picture(picture, path, error, quality, format, metadata.exif);
    }
    for (int y = 0; y < size.height(); ++y) {
        uint32_t* row = view.base + qsizetype(y) * view.stride;
        std::transform(row, row + size.width(), row, kr32app::surface_to_rgb32);
    }
    QImage picture(reinterpret_cast<uchar*>(view.base), size.width(), size.height(), qsizetype(view.stride) * 4,
                   QImage::Format_RGB32);
    metadata.give_to(picture);
    const bool saved = save_picture(picture, path, error, quality, format, metadata.exif);
    picture = QImage();
    // The surface is left in QImage's layout: it is not drawn on again.
    UnlockSurfacePixels(surface.dc(), 1);
    return saved;
}

void PictureMetadata::give_to(QImage& picture) const {
    if (colour_space.isValid()) picture.setColorSpace(colour_space);
    for (auto it = text.cbegin(); it != text.cend(); ++it) picture.setText(it.key(), it.value());
}

bool writable_format(const QString& path) { return writable_suffix(QFileInfo(path).suffix()); }

bool writable_suffix(const QString& suffix) {
    return QImageWriter::supportedImageFormats().contains(suffix.toLower().toLatin1());
}

bool deeper_than_8_bits(const QImage& picture) {
    switch (picture.format()) {
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
        case QImage::Format_Grayscale16:
        case QImage::Format_RGBX16FPx4:
        case QImage::Format_RGBA16FPx4:
        case QImage::Format_RGBA16FPx4_Premultiplied:
        case QImage::Format_RGBX32FPx4:
        case QImage::Format_RGBA32FPx4:
        case QImage::Format_RGBA32FPx4_Premultiplied:
            return true;
        default:
            return false;
    }
}

bool save_picture(const QImage& picture, const QString& path, QString& error, int quality, const QString& format_name,
                  const QByteArray& exif) {
    const QByteArray format =
        (format_name.isEmpty() ? QFileInfo(path).suffix() : format_name).toLower().toLatin1();
    // EXIF goes into a JPEG or a PNG, spliced into the encoded bytes.
    const QByteArray kept_exif = format == "jpg" || format == "jpeg" || format == "png" ? exif : QByteArray();
    if (path == kStandardStream) return save_to_standard_output(picture, format, quality, error, kept_exif);
    kr32app::OutputFile out(path);
    QString reason;
    if (!out.open(reason)) {
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, reason);
        return false;
    }
    QFile& file = *out.device();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!kept_exif.isEmpty()) buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(kept_exif.isEmpty() ? &file : static_cast<QIODevice*>(&buffer), format);
    set_quality(writer, format, quality);
    bool written;
    int write_errno = 0;
    {
        const CodecsSilenced quiet;
        errno = 0;
        written = writer.write(picture);
        if (written && !kept_exif.isEmpty()) {
            const QByteArray bytes = with_exif(encoded, kept_exif);
            errno = 0;
            written = file.write(bytes) == bytes.size();
        }
        write_errno = errno;
    }
    // Some encoders (PNG's) do not look whether the file took their bytes.
    if (file.error() != QFileDevice::NoError) written = false;
    if (!written) {
        // Some encoders give no reason (JPEG refuses sides above 65500); a
        // file that could not take the bytes (a full disk, a size limit)
        // leaves the system's.
        reason = file.error() != QFileDevice::NoError && write_errno ? kr32app::system_reason(write_errno)
                 : writer.error() == QImageWriter::UnknownError
                     ? QStringLiteral("the %1 encoder refused this %2 x %3 picture")
                           .arg(QString::fromLatin1(format).toUpper(), QString::number(picture.width()),
                                QString::number(picture.height()))
                 : writer.errorString().toLower();
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, reason);
        return false;
    }
    if (!out.commit(reason)) {
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, reason);
        return false;
    }
    return true;
}

}  // namespace kr32cli
