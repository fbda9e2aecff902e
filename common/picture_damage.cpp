#include "picture_damage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kr32app {

namespace {

const QString kCut = QStringLiteral("ends before its picture data does");

// The device's bytes in order, read a chunk at a time; -1 at the end.
class Bytes {
public:
    explicit Bytes(QIODevice* device) : device_(device) {}
    int get() {
        if (at_ == chunk_.size() && !refill()) return -1;
        return uint8_t(chunk_[at_++]);
    }
    uint32_t le16() {
        const int a = get(), b = get();
        return b < 0 ? UINT32_MAX : uint32_t(a) | uint32_t(b) << 8;
    }
    uint32_t be16() {
        const int a = get(), b = get();
        return b < 0 ? UINT32_MAX : uint32_t(a) << 8 | uint32_t(b);
    }
    uint32_t be32() {
        const uint32_t a = be16(), b = be16();
        return a == UINT32_MAX || b == UINT32_MAX ? UINT32_MAX : a << 16 | b;
    }
    // Passes over n bytes; false when the device ends first.
    bool skip(qint64 n) {
        const qint64 here = qint64(chunk_.size() - at_);
        if (n <= here) {
            at_ += qsizetype(n);
            return true;
        }
        n -= here;
        at_ = chunk_.size();
        if (!device_->isSequential()) {
            const qint64 to = device_->pos() + n;
            if (to > device_->size()) return false;
            return device_->seek(to);
        }
        while (n > 0 && refill()) {
            const qint64 step = std::min<qint64>(n, chunk_.size());
            at_ = qsizetype(step);
            n -= step;
        }
        return n == 0;
    }
    // Passes over a JPEG's entropy-coded data, up to the byte 0xFF of the
    // next marker: within the data, 0xFF is followed only by 0 (a stuffed
    // byte) or a restart marker D0..D7. False when the device ends first.
    bool skip_entropy_coded() {
        for (;;) {
            if (at_ == chunk_.size() && !refill()) return false;
            const char* from = chunk_.constData() + at_;
            const void* ff = std::memchr(from, 0xFF, size_t(chunk_.size() - at_));
            if (!ff) {
                at_ = chunk_.size();
                continue;
            }
            at_ += qsizetype(static_cast<const char*>(ff) - from) + 1;
            const int next = get();
            if (next < 0) return false;
            if (next != 0 && !(next >= 0xD0 && next <= 0xD7)) {
                at_ -= 1;  // the marker's byte, read again as the next marker
                return unget_ff();
            }
        }
    }

private:
    bool refill() {
        chunk_ = device_->read(1 << 20);
        at_ = 0;
        return !chunk_.isEmpty();
    }
    // Steps back onto the 0xFF just before the current byte; chunks end
    // anywhere, so the 0xFF may lie in the chunk before.
    bool unget_ff() {
        if (at_ > 0) {
            --at_;
            return true;
        }
        chunk_.prepend(char(0xFF));
        return true;
    }
    QIODevice* device_;
    QByteArray chunk_;
    qsizetype at_ = 0;
};

// Segment by segment to the end marker (EOI), through every scan's data.
QString jpeg_damage(Bytes& b) {
    if (b.get() != 0xFF || b.get() != 0xD8) return {};  // not ours to judge
    for (;;) {
        int m = b.get();
        if (m != 0xFF) return m < 0 ? kCut : QString();
        do m = b.get();
        while (m == 0xFF);  // fill bytes
        if (m < 0) return kCut;
        if (m == 0xD9) return {};                                    // EOI: whole
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;          // no length
        const uint32_t length = b.be16();
        if (length == UINT32_MAX || length < 2 || !b.skip(length - 2)) return kCut;
        if (m == 0xDA && !b.skip_entropy_coded()) return kCut;       // a scan's data
    }
}

// Chunk by chunk to IEND.
QString png_damage(Bytes& b) {
    for (const int signature : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})  // \x89 P N G \r \n \x1A \n
        if (b.get() != signature) return {};  // not ours to judge
    for (;;) {
        const uint32_t length = b.be32();
        const uint32_t type = b.be32();
        if (length == UINT32_MAX || type == UINT32_MAX) return kCut;
        if (length > 0x7FFFFFFFu) return QStringLiteral("has a chunk longer than PNG allows");
        if (!b.skip(qint64(length) + 4)) return kCut;  // the data and its CRC
        if (type == 0x49454E44u) return {};             // IEND
    }
}

// Block by block to the trailer; a file that ends after whole blocks
// without it is taken as whole.
QString gif_damage(Bytes& b) {
    for (const int signature : {0x47, 0x49, 0x46, 0x38})  // G I F 8
        if (b.get() != signature) return {};  // not ours to judge
    if (!b.skip(6)) return kCut;
    const int flags = b.get();
    if (flags < 0 || !b.skip(2)) return kCut;
    if ((flags & 0x80) && !b.skip(3 * (qint64{2} << (flags & 7)))) return kCut;
    auto sub_blocks = [&] {
        for (int n; (n = b.get()) != 0;)
            if (n < 0 || !b.skip(n)) return false;
        return true;
    };
    bool images = false;
    for (;;) {
        const int block = b.get();
        if (block < 0) return images ? QString() : kCut;
        if (block == 0x3B) return {};  // the trailer
        if (block == 0x21) {           // an extension: its label, then its sub-blocks
            if (b.get() < 0 || !sub_blocks()) return kCut;
        } else if (block == 0x2C) {  // an image: its descriptor, colours, code size and data
            if (!b.skip(8)) return kCut;
            const int image_flags = b.get();
            if (image_flags < 0) return kCut;
            if ((image_flags & 0x80) && !b.skip(3 * (qint64{2} << (image_flags & 7)))) return kCut;
            if (b.get() < 0 || !sub_blocks()) return kCut;
            images = true;
        } else {
            return {};  // not a block GIF knows: the codec judges
        }
    }
}

// The pixel rows an uncompressed bitmap's header promises, against the file.
QString bmp_damage(QIODevice* device) {
    const QByteArray h = device->read(54);
    if (!h.startsWith("BM")) return {};  // not ours to judge
    if (h.size() < 26) return kCut;
    auto u16 = [&](int at) { return qint64(uint8_t(h[at])) | qint64(uint8_t(h[at + 1])) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    const qint64 offset = u32(10), header = u32(14);
    qint64 width, height, bits, compression = 0, image_size = 0;
    if (header == 12) {
        width = u16(18), height = u16(20), bits = u16(24);
    } else if (header >= 40 && h.size() >= 38) {
        width = std::abs(int32_t(u32(18))), height = std::abs(int32_t(u32(22)));
        bits = u16(28), compression = u32(30), image_size = u32(34);
    } else {
        return {};
    }
    const qint64 size = device->size();
    if (compression == 0 || compression == 3 || compression == 6) {  // rows as they are
        const qint64 row = (width * bits + 31) / 32 * 4;
        return height > 0 && row > 0 && (offset > size || (size - offset) / row < height) ? kCut : QString();
    }
    if (compression == 1 || compression == 2) return offset + image_size > size ? kCut : QString();  // run lengths
    return {};
}

// A RIFF container states its own size.
QString webp_damage(QIODevice* device) {
    const QByteArray h = device->read(12);
    if (!h.startsWith("RIFF")) return {};  // not ours to judge
    if (h.size() < 12) return kCut;
    const qint64 riff = qint64(uint8_t(h[4])) | qint64(uint8_t(h[5])) << 8 | qint64(uint8_t(h[6])) << 16 |
                        qint64(uint8_t(h[7])) << 24;
    return device->size() < 8 + riff ? kCut : QString();
}

}  // namespace

QString damage_of(QIODevice* device, const QByteArray& format) {
    if (!device->isOpen() || !device->seek(0)) return {};
    QString damage;
    Bytes bytes(device);
    if (format == "jpeg" || format == "jpg") damage = jpeg_damage(bytes);
    else if (format == "png") damage = png_damage(bytes);
    else if (format == "gif") damage = gif_damage(bytes);
    else if (format == "bmp") damage = bmp_damage(device);
    else if (format == "webp") damage = webp_damage(device);
    device->seek(0);
    return damage;
}

QString damage_from_warnings(const QStringList& warnings, const QByteArray& format) {
    if (format != "jpeg" && format != "jpg") return {};
    // libjpeg tells only its first warning. "Extraneous bytes before a
    // marker" and the like are left alone: many whole files have them.
    for (const QString& w : warnings) {
        if (w.contains(QLatin1String("premature end"), Qt::CaseInsensitive)) return kCut;
        if (w.contains(QLatin1String("bad Huffman code")) || w.contains(QLatin1String("bad arithmetic code")) ||
            w.contains(QLatin1String("instead of RST")))
            return QStringLiteral("holds corrupt picture data");
    }
    return {};
}

}  // namespace kr32app
