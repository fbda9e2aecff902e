#include "exif.h"

#include <zlib.h>

#include <cstdint>

namespace kr32cli {

namespace {

constexpr int kOrientation = 0x0112;
constexpr qsizetype kTiffStart = 6;  // after "Exif\0\0"

// Reads and writes 16- and 32-bit numbers of a TIFF block in its byte order.
struct Tiff {
    QByteArray& bytes;
    bool big_endian;
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= bytes.size() - n; }
    uint32_t u16(qsizetype at) const {
        const auto b = [&](qsizetype k) { return uint32_t(uint8_t(bytes[at + k])); };
        return big_endian ? (b(0) << 8 | b(1)) : (b(1) << 8 | b(0));
    }
    uint32_t u32(qsizetype at) const {
        return big_endian ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
    }
    void set_u16(qsizetype at, uint32_t v) {
        bytes[at + (big_endian ? 0 : 1)] = char(v >> 8);
        bytes[at + (big_endian ? 1 : 0)] = char(v & 0xFF);
    }
    void set_u32(qsizetype at, uint32_t v) {
        set_u16(at + (big_endian ? 0 : 2), v >> 16);
        set_u16(at + (big_endian ? 2 : 0), v & 0xFFFF);
    }
};

// Sets the orientation to 1 and drops the thumbnail's IFD; false when the
// block is not a TIFF structure we can read.
bool make_upright(QByteArray& exif) {
    if (exif.size() < kTiffStart + 8) return false;
    const QByteArray order = exif.mid(kTiffStart, 2);
    if (order != "II" && order != "MM") return false;
    Tiff t{exif, order == "MM"};
    if (t.u16(kTiffStart + 2) != 42) return false;
    const qsizetype ifd0 = kTiffStart + qsizetype(t.u32(kTiffStart + 4));
    if (!t.has(ifd0, 2)) return false;
    const qsizetype entries = t.u16(ifd0);
    if (!t.has(ifd0 + 2, entries * 12 + 4)) return false;
    for (qsizetype k = 0; k < entries; ++k) {
        const qsizetype entry = ifd0 + 2 + k * 12;
        if (t.u16(entry) == kOrientation && t.u16(entry + 2) == 3 /* SHORT */) t.set_u16(entry + 8, 1);
    }
    t.set_u32(ifd0 + 2 + entries * 12, 0);  // no next IFD: the old thumbnail goes
    return true;
}

}  // namespace

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1A\n", 8);

uint32_t big_endian_32(const QByteArray& b, qsizetype at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

QByteArray big_endian_bytes(uint32_t v) {
    const char bytes[4] = {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    return QByteArray(bytes, 4);
}

// A JPEG's segments up to the image data: FF D8, then FF xx and a 16-bit
// length; the APP1 segment that starts with "Exif\0\0".
QByteArray jpeg_exif(const QByteArray& head) {
    for (qsizetype at = 2; at + 4 <= head.size();) {
        if (uint8_t(head[at]) != 0xFF) return {};
        const uint8_t marker = uint8_t(head[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return {};  // the image data, or the end: no EXIF
        const qsizetype length = (qsizetype(uint8_t(head[at + 2])) << 8) | uint8_t(head[at + 3]);
        if (length < 2 || at + 2 + length > head.size()) return {};
        if (marker == 0xE1 && head.mid(at + 4, kTiffStart) == QByteArray("Exif\0\0", kTiffStart))
            return head.mid(at + 4, length - 2);
        at += 2 + length;
    }
    return {};
}

// A PNG's chunks up to the image data: a 32-bit length, a 4-letter type,
// the data and a CRC; the eXIf chunk holds the TIFF block alone.
QByteArray png_exif(const QByteArray& head) {
    for (qsizetype at = kPngSignature.size(); at + 8 <= head.size();) {
        const qint64 length = big_endian_32(head, at);
        const QByteArray type = head.mid(at + 4, 4);
        if (type == "IDAT" || type == "IEND" || at + 12 + length > head.size()) return {};
        if (type == "eXIf") return QByteArray("Exif\0\0", kTiffStart) + head.mid(at + 8, length);
        at += 12 + length;
    }
    return {};
}

}  // namespace

QByteArray upright_exif(QIODevice* picture) {
    const QByteArray head = picture->peek(1 << 20);
    QByteArray exif = head.startsWith("\xFF\xD8") ? jpeg_exif(head)
                      : head.startsWith(kPngSignature) ? png_exif(head)
                                                       : QByteArray();
    return !exif.isEmpty() && make_upright(exif) ? exif : QByteArray();
}

QByteArray with_exif(const QByteArray& encoded, const QByteArray& exif) {
    if (exif.size() <= kTiffStart) return encoded;
    if (encoded.startsWith(kPngSignature)) {
        // An eXIf chunk before the first IDAT: after IHDR and the chunks Qt
        // writes before the pixels.
        const QByteArray data = exif.mid(kTiffStart);
        for (qsizetype at = kPngSignature.size(); at + 8 <= encoded.size();) {
            const qint64 length = big_endian_32(encoded, at);
            if (encoded.mid(at + 4, 4) == "IDAT") {
                QByteArray chunk = QByteArray("eXIf") + data;
                const auto crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData()),
                                                 uInt(chunk.size())));
                return encoded.left(at) + big_endian_bytes(uint32_t(data.size())) + chunk + big_endian_bytes(crc) +
                       encoded.mid(at);
            }
            at += 12 + length;
        }
        return encoded;
    }
    if (exif.size() + 2 > 0xFFFF || !encoded.startsWith("\xFF\xD8")) return encoded;
    // After the JFIF header where there is one, else right after the start.
    qsizetype at = 2;
    if (encoded.size() >= 6 && uint8_t(encoded[2]) == 0xFF && uint8_t(encoded[3]) == 0xE0)
        at = 4 + ((qsizetype(uint8_t(encoded[4])) << 8) | uint8_t(encoded[5]));
    if (at > encoded.size()) return encoded;
    const qsizetype length = exif.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    return encoded.left(at) + segment + encoded.mid(at);
}

}  // namespace kr32cli
