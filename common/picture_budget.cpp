#include "picture_budget.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "picture_damage.h"

namespace kr32app {

int budget_weight(QImage::Format decoded) {
    const bool known = decoded > QImage::Format_Invalid && decoded < QImage::NImageFormats;
    const int bits = known ? int(QImage::toPixelFormat(decoded).bitsPerPixel()) : 32;
    return std::max(1, (bits + 31) / 32);
}

int header_weight(QImageReader& reader, QSize size) {
    // Qt's JPEG codec answers a header it could not read with whatever its
    // memory held: the format is asked only once the size says the header
    // was read.
    return budget_weight(size.isValid() ? reader.imageFormat() : QImage::Format_Invalid);
}

namespace {

// The warnings a codec gives while it decodes on this thread, while one of
// these lives: Qt's JPEG codec hands libjpeg's to its logging category.
// Installed once over the program's own message handler, to which every
// other message goes on (a program installs its own before its first read).
class DecoderWarnings {
public:
    DecoderWarnings() {
        std::call_once(installed_, [] { previous_ = qInstallMessageHandler(&handle); });
        collecting_ = this;
    }
    ~DecoderWarnings() { collecting_ = nullptr; }
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;
    QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (collecting_ && type == QtWarningMsg && context.category &&
            std::strcmp(context.category, "qt.gui.imageio.jpeg") == 0) {
            collecting_->messages << message;
            return;
        }
        if (const QtMessageHandler previous = previous_.load()) previous(type, context, message);
    }
    static inline thread_local DecoderWarnings* collecting_ = nullptr;
    static inline std::once_flag installed_;
    static inline std::atomic<QtMessageHandler> previous_{nullptr};
};

// A device's bytes as the damage check reads them.
class DeviceBytes : public ByteSource {
public:
    explicit DeviceBytes(QIODevice* device) : device_(device) {}
    int64_t read(char* into, int64_t count) override { return std::max<int64_t>(0, device_->read(into, count)); }
    bool sequential() const override { return device_->isSequential(); }
    bool seek(int64_t position) override { return device_->seek(position); }
    int64_t position() const override { return device_->pos(); }
    int64_t size() const override { return device_->isSequential() ? -1 : device_->size(); }

private:
    QIODevice* device_;
};

// `file` is the picture's bytes, for the checks made before decoding; the
// reader decodes from the same bytes.
ReadPicture read_from(QImageReader& reader, QIODevice* file, const ReadOptions& o) {
    ReadPicture read;
    const QByteArray format = reader.format();
    if (const int frames = reader.imageCount(); frames > 1) {
        read.frames = frames;
        return read;
    }
    const QSize size = reader.size();
    const int weight = header_weight(reader, size);
    if (size.isValid() && !fits_budget(qint64(size.width()) * weight, size.height(), o.budget)) {
        read.over_budget = size;
        read.weight = weight;
        return read;
    }
    if (file && file->isOpen()) {
        DeviceBytes bytes(file);
        read.damage = QString::fromStdString(damage_of(bytes, format.toStdString()));
        if (!read.damage.isEmpty() && !o.take_damaged) return read;
    }
    // JPEG and PNG are turned here, by the EXIF orientation of the picture
    // itself (IFD0): Qt's codecs take one from the thumbnail's IFD too, and
    // leave a PNG's unturned. Other formats (TIFF's own orientation) Qt turns.
    int orientation = 0;
    if (file && (format == "jpeg" || format == "png")) {
        const Exif exif = read_exif(file);
        orientation = exif.orientation;
        read.exif = orientation > 1 ? upright(exif.block) : exif.block;
        reader.setAutoTransform(false);
    } else {
        reader.setAutoTransform(true);
    }
    // Four bytes a pixel of the budget, and a MiB besides.
    reader.setAllocationLimit(int(std::min<qint64>(o.budget * 4 / (1024 * 1024) + 1, INT_MAX)));
    const bool turns = orientation > 1;
    // The size is valid: the codec read the header, and its format holds.
    QImage into = o.target && size.isValid() && !turns ? o.target(size, reader.imageFormat(), format) : QImage();
    std::vector<std::string> warnings;
    {
        DecoderWarnings caught;
        if (into.isNull()) read.image = reader.read();
        else if (reader.read(&into)) read.image = into;
        for (const QString& w : caught.messages) warnings.push_back(w.toStdString());
    }
    if (read.image.isNull()) {
        read.error = reader.errorString().toLower();
        return read;
    }
    // Damage that shows only while decoding: the picture is decoded once,
    // and refused after unless taken.
    if (read.damage.isEmpty()) read.damage = QString::fromStdString(damage_from_warnings(warnings, format.toStdString()));
    if (!read.damage.isEmpty() && !o.take_damaged) {
        read.image = QImage();
        return read;
    }
    if (const int decoded = budget_weight(read.image.format());
        !fits_budget(qint64(read.image.width()) * decoded, read.image.height(), o.budget)) {
        read.over_budget = read.image.size();
        read.weight = decoded;
        read.image = QImage();
        return read;
    }
    if (turns) {
        read.image = turned_upright(read.image, orientation);
        if (read.image.isNull()) read.error = QStringLiteral("not enough memory to turn it upright");
    }
    return read;
}

}  // namespace

ReadPicture read_within_budget(const QString& path, const ReadOptions& options) {
    QImageReader reader(path);
    // Unbuffered: the checks read large chunks, or only the heads of a
    // PNG's chunks, and pass over the rest.
    QFile file(path);
    return read_from(reader, file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? &file : nullptr, options);
}

ReadPicture read_within_budget(const QByteArray& file, const ReadOptions& options) {
    QBuffer decoded(const_cast<QByteArray*>(&file)), checked(const_cast<QByteArray*>(&file));
    decoded.open(QIODevice::ReadOnly);
    checked.open(QIODevice::ReadOnly);
    QImageReader reader(&decoded);
    return read_from(reader, &checked, options);
}

}  // namespace kr32app
