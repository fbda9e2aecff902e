#include "exif.h"

#include <zlib.h>

#include <QTransform>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

namespace kr32app {

namespace {

constexpr qsizetype kTiffStart = 6;  // after "Exif\0\0"
const QByteArray kExifHeader("Exif\0\0", kTiffStart);

constexpr uint16_t kOrientation = 0x0112;

// Reads and writes 16- and 32-bit numbers of a TIFF block in its byte order.
struct Tiff {
    QByteArray& bytes;
    bool big_endian;
    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= qint64(bytes.size()) - n; }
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

// The IFDs kept, and the tags each leaves out: whatever holds or points at
// pixels (strips, tiles, a JPEG thumbnail, sub-IFDs of previews), a maker
// note (cameras keep previews in theirs) and XMP (which may carry a
// thumbnail of its own).
enum class IfdKind { Main, Exif, Gps, Interoperability };

bool left_out(IfdKind kind, uint16_t tag) {
    switch (kind) {
        case IfdKind::Main:
            return tag == 0x0111 || tag == 0x0117 || tag == 0x0144 || tag == 0x0145 || tag == 0x0201 || tag == 0x0202 ||
                   tag == 0x014A || tag == 0x02BC;
        case IfdKind::Exif: return tag == 0x927C;
        default: return false;
    }
}

// The IFD a tag points to, in an IFD of `kind`.
std::optional<IfdKind> pointed_to(IfdKind kind, uint16_t tag) {
    if (kind == IfdKind::Main && tag == 0x8769) return IfdKind::Exif;
    if (kind == IfdKind::Main && tag == 0x8825) return IfdKind::Gps;
    if (kind == IfdKind::Exif && tag == 0xA005) return IfdKind::Interoperability;
    return std::nullopt;
}

// Bytes a value of each TIFF type takes; 0 for a type we do not know.
qint64 type_size(uint32_t type) {
    static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(kSizes) ? kSizes[type] : 0;
}

struct Entry {
    uint16_t tag, type;
    uint32_t count;
    QByteArray value;  // as stored, in the block's byte order
    int child = -1;    // the IFD it points to, by index
};
using Ifd = std::vector<Entry>;

// What the block made anew may take: a JPEG's APP1 segment holds 65533
// bytes with "Exif\0\0". Entries beyond it (many pointing at one long
// value, say, which would copy it again and again) are left out.
constexpr qint64 kMostTiff = 65533 - kTiffStart;

// Reads the IFD at `at` (from the TIFF header) into `ifds`; its index, or
// -1 when it cannot be read. Only the IFDs kept are followed, each from the
// one kind above it, so no chain of pointers loops. `size` counts what the
// block made anew takes.
int read_ifd(const Tiff& t, qint64 at, IfdKind kind, std::vector<Ifd>& ifds, qint64& size) {
    if (!t.has(at, 2)) return -1;
    const qint64 n = t.u16(qsizetype(at));
    if (!t.has(at + 2, n * 12) || size + 6 > kMostTiff) return -1;
    size += 6;  // the count and the next IFD's offset
    const int index = int(ifds.size());
    ifds.emplace_back();
    for (qint64 k = 0; k < n; ++k) {
        const qsizetype e = qsizetype(at + 2 + k * 12);
        Entry entry{uint16_t(t.u16(e)), uint16_t(t.u16(e + 2)), t.u32(e + 4), {}};
        const qint64 bytes = type_size(entry.type) * qint64(entry.count);
        if (left_out(kind, entry.tag) || type_size(entry.type) == 0) continue;
        const qint64 takes = 12 + (bytes > 4 ? (bytes + 1) & ~qint64{1} : 0);
        if (size + takes > kMostTiff) continue;
        if (const auto child = pointed_to(kind, entry.tag)) {
            if (entry.count != 1 || bytes != 4) continue;
            size += takes;
            entry.child = read_ifd(t, t.u32(e + 8), *child, ifds, size);
            if (entry.child < 0) {
                size -= takes;
                continue;
            }
        } else {
            const qint64 from = bytes <= 4 ? e + 8 : t.u32(e + 8);
            if (bytes > 4 && !t.has(from, bytes)) continue;
            entry.value = t.bytes.mid(qsizetype(from), qsizetype(bytes <= 4 ? 4 : bytes));
            size += takes;
        }
        ifds[size_t(index)].push_back(std::move(entry));
    }
    return index;
}

// The IFDs laid out anew after an 8-byte header: each IFD, then the values
// that do not fit in its entries, at even offsets; pointers set last.
QByteArray write_tiff(const std::vector<Ifd>& ifds, bool big_endian) {
    QByteArray out = big_endian ? QByteArray("MM\0*\0\0\0\x08", 8) : QByteArray("II*\0\x08\0\0\0", 8);
    Tiff t{out, big_endian};
    std::vector<qsizetype> placed(ifds.size());
    std::vector<std::pair<qsizetype, int>> pointers;  // entry value at, IFD index
    for (size_t i = 0; i < ifds.size(); ++i) {
        const Ifd& ifd = ifds[i];
        placed[i] = out.size();
        out.append(QByteArray(2 + qsizetype(ifd.size()) * 12 + 4, '\0'));
        t.set_u16(placed[i], uint32_t(ifd.size()));
        for (size_t k = 0; k < ifd.size(); ++k) {
            const Entry& e = ifd[k];
            const qsizetype at = placed[i] + 2 + qsizetype(k) * 12;
            t.set_u16(at, e.tag);
            t.set_u16(at + 2, e.type);
            t.set_u32(at + 4, e.count);
            if (e.child >= 0) {
                pointers.emplace_back(at + 8, e.child);
            } else if (e.value.size() <= 4) {
                out.replace(at + 8, e.value.size(), e.value);
            } else {
                if (out.size() % 2) out.append('\0');
                t.set_u32(at + 8, uint32_t(out.size()));
                out.append(e.value);
            }
        }
        if (out.size() % 2) out.append('\0');
    }
    for (const auto& [at, child] : pointers) t.set_u32(at, uint32_t(placed[size_t(child)]));
    return out;
}

// The value of the orientation entry of the block's IFD0, where it has one.
std::optional<qsizetype> orientation_at(Tiff& t) {
    const qsizetype ifd0 = kTiffStart + qsizetype(t.u32(kTiffStart + 4));
    if (!t.has(ifd0, 2)) return std::nullopt;
    const qsizetype n = t.u16(ifd0);
    if (!t.has(ifd0 + 2, n * 12)) return std::nullopt;
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype e = ifd0 + 2 + k * 12;
        if (t.u16(e) == kOrientation && t.u16(e + 2) == 3 /* SHORT */ && t.u32(e + 4) == 1) return e + 8;
    }
    return std::nullopt;
}

// The block as read, made anew; empty when it is not a TIFF structure.
Exif rebuilt(QByteArray block) {
    if (block.size() < kTiffStart + 8) return {};
    QByteArray tiff = block.mid(kTiffStart);
    const QByteArray order = tiff.left(2);
    if (order != "II" && order != "MM") return {};
    const Tiff in{tiff, order == "MM"};
    if (in.u16(2) != 42) return {};
    std::vector<Ifd> ifds;
    qint64 size = 8;  // the header
    if (read_ifd(in, in.u32(4), IfdKind::Main, ifds, size) != 0) return {};
    Exif exif;
    exif.block = kExifHeader + write_tiff(ifds, in.big_endian);
    Tiff out{exif.block, in.big_endian};
    if (const auto at = orientation_at(out)) {
        const int o = int(out.u16(*at));
        exif.orientation = o >= 1 && o <= 8 ? o : 0;
    }
    return exif;
}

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
        if (marker == 0xE1 && head.mid(at + 4, kTiffStart) == kExifHeader)
            return head.mid(at + 4, length - 2);
        at += 2 + length;
    }
    return {};
}

// A PNG's chunks, wherever the eXIf chunk stands (before the pixels or,
// as some writers put it, after them): a 32-bit length, a 4-letter type,
// the data and a CRC; the eXIf chunk holds the TIFF block alone. Each
// chunk's head is read and its data passed over, so the file is not read
// whole. A device that cannot seek is looked at in its head alone.
QByteArray png_exif(QIODevice* png) {
    const qint64 start = png->pos();
    if (png->isSequential()) {
        const QByteArray head = png->peek(1 << 20);
        for (qsizetype at = kPngSignature.size(); at + 8 <= head.size();) {
            const qint64 length = big_endian_32(head, at);
            const QByteArray type = head.mid(at + 4, 4);
            if (type == "IEND" || at + 12 + length > head.size()) return {};
            if (type == "eXIf") return kExifHeader + head.mid(at + 8, length);
            at += 12 + length;
        }
        return {};
    }
    // An EXIF block larger than this is no camera's: a JPEG's holds 64 KiB.
    constexpr qint64 kLongestExif = 16 << 20;
    QByteArray found;
    for (qint64 at = start + kPngSignature.size(); png->seek(at);) {
        const QByteArray head = png->read(8);
        if (head.size() < 8) break;
        const qint64 length = big_endian_32(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IEND") break;
        if (type == "eXIf") {
            if (length <= kLongestExif) {
                const QByteArray data = png->read(length);
                if (data.size() == length) found = kExifHeader + data;
            }
            break;
        }
        at += 12 + length;
    }
    png->seek(start);
    return found;
}

}  // namespace

Exif read_exif(QIODevice* picture) {
    const QByteArray head = picture->peek(1 << 20);
    const QByteArray block = head.startsWith("\xFF\xD8")         ? jpeg_exif(head)
                             : head.startsWith(kPngSignature) ? png_exif(picture)
                                                              : QByteArray();
    return block.isEmpty() ? Exif{} : rebuilt(block);
}

QByteArray upright(QByteArray block) {
    if (block.size() < kTiffStart + 8) return block;
    Tiff t{block, block.mid(kTiffStart, 2) == "MM"};
    if (const auto at = orientation_at(t)) t.set_u16(*at, 1);
    return block;
}

QImage turned_upright(const QImage& image, int orientation) {
    // EXIF's orientations: 2 mirrored, 3 turned half round, 4 flipped,
    // 5 flipped then turned a quarter clockwise, 6 turned a quarter
    // clockwise, 7 mirrored then turned a quarter, 8 three quarters.
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
        case 2: return image.mirrored(true, false);
        case 3: return image.mirrored(true, true);
        case 4: return image.mirrored(false, true);
        case 5: return image.mirrored(false, true).transformed(quarter);
        case 6: return image.transformed(quarter);
        case 7: return image.mirrored(true, false).transformed(quarter);
        case 8: return image.transformed(QTransform().rotate(270));
        default: return image;
    }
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

}  // namespace kr32app
