#include "pictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exif.h"
#include "jpeg_rows.h"
#include "output_file.h"
#include "png_rows.h"
#include "picture_damage.h"
#include "picture_text.h"
#include "standard_error.h"
#include "surface_image.h"

namespace kr32cli {

bool text_kept(const QString& key, const QString& value) {
    const QByteArray k = key.toUtf8(), v = value.toUtf8();
    return kr32app::text_kept({k.constData(), size_t(k.size())}, {v.constData(), size_t(v.size())});
}

namespace {

// `picture` with only the text that goes with a result (text_kept): the
// same pixels, shared, where it carries text that does not.
QImage with_kept_text(const QImage& picture) {
    const QStringList keys = picture.textKeys();
    if (std::all_of(keys.begin(), keys.end(), [&](const QString& k) { return text_kept(k, picture.text(k)); }))
        return picture;
    QImage bare(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(), picture.format());
    bare.setColorTable(picture.colorTable());
    bare.setColorSpace(picture.colorSpace());
    bare.setDotsPerMeterX(picture.dotsPerMeterX());
    bare.setDotsPerMeterY(picture.dotsPerMeterY());
    bare.setOffset(picture.offset());
    for (const QString& k : keys)
        if (text_kept(k, picture.text(k))) bare.setText(k, picture.text(k));
    return bare;
}

QString too_wide(const QString& what, int w, int h) {
    return QStringLiteral("%1 is %2 x %3 pixels; pictures are limited to %4 x %4")
        .arg(what, QString::number(w), QString::number(h), QString::number(kLargestSide));
}

}  // namespace

QString over_budget(const QString& what, qint64 w, qint64 h, qint64 budget, int weight) {
    const QString counted =
        weight > 1 ? QStringLiteral(" of more than 8 bits a channel, each counted as %1").arg(weight) : QString();
    return QStringLiteral("%1 is %2 x %3 pixels%4, more than kr32 takes (%5 pixels; --max-pixels N allows more)")
        .arg(what, QString::number(w), QString::number(h), counted, QString::number(budget));
}

namespace {

// The picture read, or why it is refused: over the budget (named
// `measured`), of several frames, damaged, unreadable (`named`) or wider
// than the effects take. A damaged picture taken gets a `note`.
bool accept(const kr32app::ReadPicture& read, const QString& measured, const QString& named, qint64 budget,
            QImage& picture, QString& error, QString* note) {
    if (read.over_budget.isValid()) {
        error = over_budget(measured, read.over_budget.width(), read.over_budget.height(), budget, read.weight);
        return false;
    }
    if (read.frames > 1) {
        error = QStringLiteral("%1 has %2 frames; kr32 takes pictures of one frame").arg(measured, QString::number(read.frames));
        return false;
    }
    if (!read.damage.isEmpty() && read.image.isNull() && read.error.isEmpty()) {
        error = QStringLiteral("%1 is damaged: it %2 (--read-damaged reads what it holds)").arg(measured, read.damage);
        return false;
    }
    if (read.image.isNull()) {
        error = QStringLiteral("cannot read %1: %2").arg(named, read.error);
        return false;
    }
    if (read.image.width() > kLargestSide || read.image.height() > kLargestSide) {
        error = too_wide(measured, read.image.width(), read.image.height());
        return false;
    }
    if (!read.damage.isEmpty() && note)
        *note = QStringLiteral("note: %1 is damaged: it %2; what it holds was read").arg(measured, read.damage);
    picture = read.image;
    return true;
}

// Standard input, up to what a picture within the budget may take: four
// bytes a pixel of the budget, and of the picture its header gives (16
// bytes a pixel of 32-bit floats, say), and 16 MiB besides. The header is
// looked at once the first MiB is in, and again each time what is held
// doubles, until it is read: a header (with what precedes the pixels) not
// read within the first 16 MiB is refused there, rather than the budget's
// GiB held first. The memory held grows to the bound, never past it.
bool read_standard_input(const ReadRules& rules, QByteArray& bytes, QString& error) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read standard input");
        return false;
    }
    constexpr qint64 kHead = 1 << 20, kBesides = 16 << 20;
    qint64 most = rules.budget * 4 + kBesides;
    qint64 next_look = kHead;
    bool sized = false;
    // The header read from what is held: false, with `error` said, when the
    // picture is refused.
    auto look_at_header = [&] {
        QBuffer head(&bytes);
        head.open(QIODevice::ReadOnly);
        QImageReader reader(&head);
        const CodecsSilenced quiet;
        if (!reader.canRead()) {
            error = QStringLiteral("standard input is not a picture kr32 can read");
            return false;
        }
        const QSize size = reader.size();
        if (!size.isValid()) {
            // A codec that tells no size before decoding: the budget bounds it.
            if (!reader.supportsOption(QImageIOHandler::Size)) sized = true;
            else if (bytes.size() >= kBesides) {
                error = QStringLiteral("cannot read standard input: no header of a picture in its first %1 bytes")
                            .arg(kBesides);
                return false;
            }
            return true;
        }
        sized = true;
        const int weight = kr32app::header_weight(reader, size);
        if (!kr32app::fits_budget(qint64(size.width()) * weight, size.height(), rules.budget)) {
            error = over_budget(QStringLiteral("standard input's picture"), size.width(), size.height(), rules.budget,
                                weight);
            return false;
        }
        most = std::min(most, qint64(size.width()) * size.height() * weight * 4 + kBesides);
        return true;
    };
    try {
        char chunk[1 << 16];
        for (qint64 n; (n = in.read(chunk, sizeof chunk)) > 0;) {
            if (bytes.size() + n > most) {
                error = QStringLiteral("standard input holds more than its picture can take (%1 bytes)").arg(most);
                return false;
            }
            if (bytes.capacity() < bytes.size() + n)
                bytes.reserve(qsizetype(std::min(most, std::max<qint64>(2 * bytes.size(), bytes.size() + n))));
            bytes.append(chunk, n);
            if (!sized && bytes.size() >= next_look) {
                if (!look_at_header()) return false;
                next_look = 2 * bytes.size();
            }
        }
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory for standard input");
        return false;
    }
    return true;
}

bool load_standard_input(const kr32app::ReadOptions& options, QImage& picture, QString& error, QString* note,
                         QByteArray* exif) {
    QByteArray bytes;
    if (!read_standard_input({options.budget, options.take_damaged}, bytes, error)) return false;
    kr32app::ReadPicture read;
    {
        const CodecsSilenced quiet;
        read = kr32app::read_within_budget(bytes, options);
    }
    if (exif) *exif = read.exif;
    return accept(read, QStringLiteral("standard input's picture"), QStringLiteral("standard input"), options.budget,
                  picture, error, note);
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
    if (!exif.isEmpty()) bytes = kr32app::with_exif(bytes, exif);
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

bool load(const QString& path, const kr32app::ReadOptions& options, QImage& picture, QString& error, QString* note,
          QByteArray* exif = nullptr) {
    if (path == kStandardStream) return load_standard_input(options, picture, error, note, exif);
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("cannot read \"%1\": no such file").arg(path);
        return false;
    }
    const QString quoted = QStringLiteral("\"%1\"").arg(path);
    kr32app::ReadPicture read;
    {
        const CodecsSilenced quiet;
        const QSize size = QImageReader(path).size();
        if (size.isValid() && (size.width() > kLargestSide || size.height() > kLargestSide)) {
            error = too_wide(quoted, size.width(), size.height());
            return false;
        }
        read = kr32app::read_within_budget(path, options);
    }
    if (exif) *exif = read.exif;
    return accept(read, quoted, quoted, options.budget, picture, error, note);
}

}  // namespace

bool load_picture(const QString& path, const ReadRules& rules, QImage& picture, QString& error, QString* note) {
    return load(path, {rules.budget, rules.take_damaged, {}}, picture, error, note);
}

namespace {

// How a picture fared with a reader of its own format's rows.
enum class RowsRead {
    elsewhere,  // not taken there: read through Qt's codecs, as any format
    read,
    refused,    // `error` says why
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// `path` opened for a row reader of `format` (into `file`, and as a stream
// for the codec): a regular file of that format that Qt would read with
// that codec, by the name's suffix first. Null otherwise: a FIFO or a
// device is refused as before, unopened, and the rest go through Qt.
std::unique_ptr<std::FILE, FileCloser> opened_for_rows(const QString& path, const char* format, QFile& file) {
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return nullptr;
    const QByteArray head = file.peek(16);
    if (kr32app::checked_format({head.constData(), size_t(head.size())}) != format) return nullptr;
    const CodecsSilenced quiet;
    if (QImageReader(path).format() != format) return nullptr;
    return std::unique_ptr<std::FILE, FileCloser>(std::fopen(QFile::encodeName(path).constData(), "rb"));
}

// The checks a row reader makes from the header, before any pixel memory
// is taken, in Qt's path's order and words: the sides, the budget (each
// pixel weighing `weight`), the file's structure (its damage kept in
// `refusal`). True, with `error` said, when the picture is refused.
bool refused_by_header(const QString& quoted, int w, int h, int weight, QFile& file, const char* format,
                       const ReadRules& rules, kr32app::ReadPicture& refusal, QString& error) {
    QImage unused;
    if (w > kLargestSide || h > kLargestSide) {
        error = too_wide(quoted, w, h);
        return true;
    }
    if (!kr32app::fits_budget(qint64(w) * weight, h, rules.budget)) {
        refusal.over_budget = QSize(w, h);
        refusal.weight = weight;
        accept(refusal, quoted, quoted, rules.budget, unused, error, nullptr);
        return true;
    }
    kr32app::FileBytes structure(file.handle());
    refusal.damage = QString::fromStdString(kr32app::damage_of(structure, format));
    if (!refusal.damage.isEmpty() && !rules.take_damaged) {
        accept(refusal, quoted, quoted, rules.budget, unused, error, nullptr);
        return true;
    }
    return false;
}

// A JPEG decoded by libjpeg's scanline calls straight into the surface,
// in its layout, with the same checks, in the same order and words, as a
// picture read through Qt: the budget and the file's structure from its
// header before any pixel memory is taken, libjpeg's warnings after. What
// Qt decodes its own way (CMYK), a photograph to be turned by its EXIF
// orientation, and a file libjpeg stops at go through Qt as before, which
// then tells what it tells.
RowsRead load_jpeg_rows(const QString& path, const ReadRules& rules, LoadedPicture& loaded, QString& error) {
    QFile file(path);
    const auto stream = opened_for_rows(path, "jpeg", file);
    if (!stream) return RowsRead::elsewhere;
    // libjpeg's own memory (a progressive file's coefficients) held to
    // twice what a picture of the budget takes, as Qt's codec holds it.
    const qint64 limit_mib = std::min<qint64>(rules.budget * 4 / (1024 * 1024) + 1, INT_MAX);
    kr32app::JpegRows jpeg;
    if (!jpeg.open(stream.get(), 2 * limit_mib * 1024 * 1024) || !jpeg.decodable()) return RowsRead::elsewhere;
    const QString quoted = QStringLiteral("\"%1\"").arg(path);
    const int w = jpeg.width(), h = jpeg.height();
    QImage unused;
    kr32app::ReadPicture refusal;
    if (refused_by_header(quoted, w, h, 1, file, "jpeg", rules, refusal, error)) return RowsRead::refused;
    file.seek(0);
    const kr32app::Exif exif = kr32app::read_exif(&file);
    if (exif.orientation > 1) return RowsRead::elsewhere;
    auto surface = std::make_unique<kr32app::MemorySurface>(w, h);
    SurfacePixels view{};
    if (!surface->ok() || !LockSurfacePixels(surface->dc(), &view)) {
        error = QStringLiteral("not enough memory for a picture of %1 x %2 pixels").arg(w).arg(h);
        return RowsRead::refused;
    }
    const bool decoded = jpeg.decode(view.base, view.stride);
    UnlockSurfacePixels(surface->dc(), decoded);
    if (!decoded) return RowsRead::elsewhere;
    // Damage that shows only while decoding, in the words of the same check.
    if (refusal.damage.isEmpty())
        refusal.damage = QString::fromStdString(kr32app::damage_from_warnings(jpeg.warnings(), "jpeg"));
    if (!refusal.damage.isEmpty() && !rules.take_damaged) {
        accept(refusal, quoted, quoted, rules.budget, unused, error, nullptr);
        return RowsRead::refused;
    }
    // The checks once more, on what the surface holds now.
    refusal.image = QImage(reinterpret_cast<const uchar*>(view.base), w, h, qsizetype(view.stride) * 4,
                           QImage::Format_RGB32);
    if (!accept(refusal, quoted, quoted, rules.budget, unused, error, &loaded.note)) return RowsRead::refused;
    loaded.surface = std::move(surface);
    loaded.size = QSize(w, h);
    loaded.exif = exif.block;
    loaded.deep = false;
    if (!jpeg.icc_profile().empty())
        loaded.colour_space = QColorSpace::fromIccProfile(QByteArray::fromStdString(jpeg.icc_profile()));
    // A comment as Qt's codec names it: "Key: value" where the key holds no
    // space, else a "Description".
    for (const std::string& comment : jpeg.comments()) {
        const QString s = QString::fromUtf8(comment.data(), qsizetype(comment.size()));
        const qsizetype colon = s.indexOf(QLatin1String(": "));
        const bool keyed = colon >= 0 && !(s.indexOf(QLatin1Char(' ')) < colon);
        const QString key = keyed ? s.left(colon) : QStringLiteral("Description");
        const QString value = keyed ? s.mid(colon + 2) : s;
        if (text_kept(key, value)) loaded.text.insert(key, value);
        else loaded.text.remove(key);
    }
    return RowsRead::read;
}

// The colour space Qt's PNG codec gives a picture of these chunks: an ICC
// profile it can parse first, then an sRGB chunk, then a gamma (with the
// chromaticities where they are valid). `complete` is false for a profile
// without a description of its own, which Qt's codec names after the
// chunk's name in a way only it can.
QColorSpace png_colour_space(const kr32app::PngRows::Colour& c, bool& complete) {
    enum { undefined, gamma_chrm, srgb, icc } state = undefined;
    QColorSpace space;
    complete = true;
    if (c.icc) {
        space = QColorSpace::fromIccProfile(QByteArray::fromStdString(c.icc_profile));
        if (space.isValid()) {
            complete = !space.description().isEmpty();
            state = icc;
        }
    }
    if (state <= srgb && c.srgb_intent >= 0 && c.srgb_intent <= 3) {
        space = QColorSpace(QColorSpace::SRgb);
        state = srgb;
    }
    if (state <= gamma_chrm && c.gamma > 0) {
        const float gamma = 1.0f / float(c.gamma);  // the file gives the encoding gamma
        // Chromaticities Qt finds invalid make no colour space: sRGB's are taken.
        if (c.chromaticities)
            space = QColorSpace(QPointF(c.white_x, c.white_y), QPointF(c.red_x, c.red_y),
                                QPointF(c.green_x, c.green_y), QPointF(c.blue_x, c.blue_y),
                                QColorSpace::TransferFunction::Gamma, gamma);
        if (!c.chromaticities || !space.isValid())
            space = QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, gamma);
        state = gamma_chrm;
    }
    return state != undefined && space.isValid() ? space : QColorSpace();
}

// A PNG decoded by libpng's row calls straight into the surface, in its
// layout, its alpha (where it has one) into a plane of its own, with the
// same checks, in the same order and words, as a picture read through Qt:
// the size and the budget (a 16-bit sample counted as Qt's codec counts
// it) and the file's structure from its header before any pixel memory is
// taken. A picture of 8 bits a sample or fewer gets the pixels Qt gives; one
// of 16 has each sample rounded to 8 and the colour under its alpha kept.
// What this reader does not take (a palette out of PNG's range, a profile
// without a description), a picture to be turned by its EXIF orientation,
// and a file libpng stops at go through Qt as before, which then tells
// what it tells.
RowsRead load_png_rows(const QString& path, const ReadRules& rules, LoadedPicture& loaded, QString& error) {
    QFile file(path);
    const auto stream = opened_for_rows(path, "png", file);
    if (!stream) return RowsRead::elsewhere;
    kr32app::PngRows png;
    if (!png.open(stream.get()) || !png.decodable()) return RowsRead::elsewhere;
    bool complete = true;
    const QColorSpace colour_space = png_colour_space(png.colour(), complete);
    if (!complete) return RowsRead::elsewhere;
    const QString quoted = QStringLiteral("\"%1\"").arg(path);
    const int w = png.width(), h = png.height();
    QImage unused;
    kr32app::ReadPicture refusal;
    if (refused_by_header(quoted, w, h, png.budget_weight(), file, "png", rules, refusal, error))
        return RowsRead::refused;
    file.seek(0);
    const kr32app::Exif exif = kr32app::read_exif(&file);
    if (exif.orientation > 1) return RowsRead::elsewhere;
    auto surface = std::make_unique<kr32app::MemorySurface>(w, h);
    SurfacePixels view{};
    QImage alpha;
    if (png.has_alpha()) alpha = QImage(w, h, QImage::Format_Alpha8);
    if ((png.has_alpha() && alpha.isNull()) || !surface->ok() || !LockSurfacePixels(surface->dc(), &view)) {
        error = QStringLiteral("not enough memory for a picture of %1 x %2 pixels").arg(w).arg(h);
        return RowsRead::refused;
    }
    const bool decoded = png.decode(view.base, view.stride, alpha.isNull() ? nullptr : alpha.bits(),
                                    alpha.isNull() ? 0 : alpha.bytesPerLine());
    UnlockSurfacePixels(surface->dc(), decoded);
    if (!decoded) return RowsRead::elsewhere;
    // The checks once more, on what the surface holds now.
    refusal.image = QImage(reinterpret_cast<const uchar*>(view.base), w, h, qsizetype(view.stride) * 4,
                           QImage::Format_RGB32);
    if (!accept(refusal, quoted, quoted, rules.budget, unused, error, &loaded.note)) return RowsRead::refused;
    loaded.surface = std::move(surface);
    loaded.size = QSize(w, h);
    loaded.exif = exif.block;
    loaded.deep = png.deep();
    // The alpha alone: what a result's alpha is made from.
    loaded.with_alpha = alpha;
    loaded.colour_space = colour_space;
    // The text chunks as Qt's codec names them, a later one of a key over
    // an earlier.
    QMap<QString, QString> texts;
    for (const kr32app::PngRows::Text& t : png.texts())
        texts.insert(QString::fromLatin1(t.key.data(), qsizetype(t.key.size())),
                     t.utf8 ? QString::fromUtf8(t.value.data(), qsizetype(t.value.size()))
                            : QString::fromLatin1(t.value.data(), qsizetype(t.value.size())));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (text_kept(it.key(), it.value())) loaded.text.insert(it.key(), it.value());
    return RowsRead::read;
}

}  // namespace

bool load_picture(const QString& path, const ReadRules& rules, LoadedPicture& loaded, QString& error) {
    if (path != kStandardStream) {
        for (const auto rows : {&load_jpeg_rows, &load_png_rows}) {
            switch (rows(path, rules, loaded, error)) {
                case RowsRead::read: return true;
                case RowsRead::refused: return false;
                case RowsRead::elsewhere: break;
            }
        }
    }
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
    const bool read =
        load(path, {rules.budget, rules.take_damaged, onto_surface}, picture, error, &loaded.note, &loaded.exif);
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
    for (const QString& key : picture.textKeys())
        if (const QString value = picture.text(key); text_kept(key, value)) loaded.text.insert(key, value);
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

bool save_picture(const QImage& given, const QString& path, QString& error, int quality, const QString& format_name,
                  const QByteArray& exif) {
    const QImage picture = with_kept_text(given);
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
            const QByteArray bytes = kr32app::with_exif(encoded, kept_exif);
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
