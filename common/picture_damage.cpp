#include "picture_damage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kr32app {

namespace {

const std::string kCut = "ends before its picture data does";

// The source's bytes in order, read a chunk at a time; -1 at the end.
class Bytes {
public:
    explicit Bytes(ByteSource* device) : device_(device) {}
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
    bool skip(int64_t n) {
        const int64_t here = int64_t(chunk_.size() - at_);
        if (n <= here) {
            at_ += size_t(n);
            return true;
        }
        n -= here;
        at_ = chunk_.size();
        if (!device_->sequential()) {
            const int64_t to = device_->position() + n;
            if (to > device_->size()) return false;
            return device_->seek(to);
        }
        while (n > 0 && refill()) {
            const int64_t step = std::min<int64_t>(n, int64_t(chunk_.size()));
            at_ = size_t(step);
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
            const char* from = chunk_.data() + at_;
            const void* ff = std::memchr(from, 0xFF, chunk_.size() - at_);
            if (!ff) {
                at_ = chunk_.size();
                continue;
            }
            at_ += size_t(static_cast<const char*>(ff) - from) + 1;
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
        chunk_.resize(1 << 20);
        const int64_t n = device_->read(chunk_.data(), int64_t(chunk_.size()));
        chunk_.resize(n > 0 ? size_t(n) : 0);
        at_ = 0;
        return !chunk_.empty();
    }
    // Steps back onto the 0xFF just before the current byte; chunks end
    // anywhere, so the 0xFF may lie in the chunk before.
    bool unget_ff() {
        if (at_ > 0) {
            --at_;
            return true;
        }
        chunk_.insert(chunk_.begin(), char(0xFF));
        return true;
    }
    ByteSource* device_;
    std::string chunk_;
    size_t at_ = 0;
};

// Segment by segment to the end marker (EOI), through every scan's data.
std::string jpeg_damage(Bytes& b) {
    if (b.get() != 0xFF || b.get() != 0xD8) return {};  // not ours to judge
    for (;;) {
        int m = b.get();
        if (m != 0xFF) return m < 0 ? kCut : std::string();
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
std::string png_damage(Bytes& b) {
    for (const int signature : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})  // \x89 P N G \r \n \x1A \n
        if (b.get() != signature) return {};  // not ours to judge
    for (;;) {
        const uint32_t length = b.be32();
        const uint32_t type = b.be32();
        if (length == UINT32_MAX || type == UINT32_MAX) return kCut;
        if (length > 0x7FFFFFFFu) return "has a chunk longer than PNG allows";
        if (!b.skip(int64_t(length) + 4)) return kCut;  // the data and its CRC
        if (type == 0x49454E44u) return {};             // IEND
    }
}

// Block by block to the trailer; a file that ends after whole blocks
// without it is taken as whole.
std::string gif_damage(Bytes& b) {
    for (const int signature : {0x47, 0x49, 0x46, 0x38})  // G I F 8
        if (b.get() != signature) return {};  // not ours to judge
    if (!b.skip(6)) return kCut;
    const int flags = b.get();
    if (flags < 0 || !b.skip(2)) return kCut;
    if ((flags & 0x80) && !b.skip(3 * (int64_t{2} << (flags & 7)))) return kCut;
    auto sub_blocks = [&] {
        for (int n; (n = b.get()) != 0;)
            if (n < 0 || !b.skip(n)) return false;
        return true;
    };
    bool images = false;
    for (;;) {
        const int block = b.get();
        if (block < 0) return images ? std::string() : kCut;
        if (block == 0x3B) return {};  // the trailer
        if (block == 0x21) {           // an extension: its label, then its sub-blocks
            if (b.get() < 0 || !sub_blocks()) return kCut;
        } else if (block == 0x2C) {  // an image: its descriptor, colours, code size and data
            if (!b.skip(8)) return kCut;
            const int image_flags = b.get();
            if (image_flags < 0) return kCut;
            if ((image_flags & 0x80) && !b.skip(3 * (int64_t{2} << (image_flags & 7)))) return kCut;
            if (b.get() < 0 || !sub_blocks()) return kCut;
            images = true;
        } else {
            return {};  // not a block GIF knows: the codec judges
        }
    }
}

// The pixel rows an uncompressed bitmap's header promises, against the file.
// The first `n` bytes of the source (fewer where it is shorter).
std::string head_of(ByteSource* device, int64_t n) {
    std::string h(size_t(n), '\0');
    int64_t got = 0;
    for (int64_t k; got < n && (k = device->read(h.data() + got, n - got)) > 0;) got += k;
    h.resize(size_t(got));
    return h;
}

std::string bmp_damage(ByteSource* device) {
    const std::string h = head_of(device, 54);
    if (h.compare(0, 2, "BM") != 0) return {};  // not ours to judge
    if (h.size() < 26) return kCut;
    auto u16 = [&](int at) { return int64_t(uint8_t(h[size_t(at)])) | int64_t(uint8_t(h[size_t(at) + 1])) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    const int64_t offset = u32(10), header = u32(14);
    int64_t width, height, bits, compression = 0, image_size = 0;
    if (header == 12) {
        width = u16(18), height = u16(20), bits = u16(24);
    } else if (header >= 40 && h.size() >= 38) {
        width = std::abs(int32_t(u32(18))), height = std::abs(int32_t(u32(22)));
        bits = u16(28), compression = u32(30), image_size = u32(34);
    } else {
        return {};
    }
    const int64_t size = device->size();
    if (size < 0) return {};  // a stream: its length is not known
    if (compression == 0 || compression == 3 || compression == 6) {  // rows as they are
        const int64_t row = (width * bits + 31) / 32 * 4;
        return height > 0 && row > 0 && (offset > size || (size - offset) / row < height) ? kCut : std::string();
    }
    if (compression == 1 || compression == 2) return offset + image_size > size ? kCut : std::string();  // run lengths
    return {};
}

// A RIFF container states its own size.
std::string webp_damage(ByteSource* device) {
    const std::string h = head_of(device, 12);
    if (h.compare(0, 4, "RIFF") != 0) return {};  // not ours to judge
    if (h.size() < 12) return kCut;
    const int64_t riff = int64_t(uint8_t(h[4])) | int64_t(uint8_t(h[5])) << 8 | int64_t(uint8_t(h[6])) << 16 |
                         int64_t(uint8_t(h[7])) << 24;
    return device->size() >= 0 && device->size() < 8 + riff ? kCut : std::string();
}

}  // namespace

FileBytes::FileBytes(int fd) : fd_(fd) {
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) size_ = status.st_size;
    const off_t at = size_ >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
    position_ = at > 0 ? at : 0;
}

int64_t FileBytes::read(char* into, int64_t count) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, size_t(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        position_ += n;
        return n;
    }
}

bool FileBytes::seek(int64_t to) {
    if (size_ < 0 || ::lseek(fd_, off_t(to), SEEK_SET) < 0) return false;
    position_ = to;
    return true;
}

std::string damage_of(ByteSource& file, std::string_view format) {
    if (!file.sequential() && !file.seek(0)) return {};
    std::string damage;
    Bytes bytes(&file);
    if (format == "jpeg" || format == "jpg") damage = jpeg_damage(bytes);
    else if (format == "png") damage = png_damage(bytes);
    else if (format == "gif") damage = gif_damage(bytes);
    else if (format == "bmp") damage = bmp_damage(&file);
    else if (format == "webp") damage = webp_damage(&file);
    if (!file.sequential()) file.seek(0);
    return damage;
}

std::string checked_format(std::string_view head) {
    auto starts = [&](std::string_view signature) { return head.substr(0, signature.size()) == signature; };
    if (starts("\xFF\xD8")) return "jpeg";
    if (starts("\x89PNG\r\n\x1A\n")) return "png";
    if (starts("GIF8")) return "gif";
    if (starts("BM")) return "bmp";
    if (starts("RIFF") && head.substr(8, 4) == "WEBP") return "webp";
    return {};
}

std::string damage_from_warnings(const std::vector<std::string>& warnings, std::string_view format) {
    if (format != "jpeg" && format != "jpg") return {};
    // libjpeg tells only its first warning. "Extraneous bytes before a
    // marker" and the like are left alone: many whole files have them.
    auto has = [](const std::string& text, std::string_view words) { return text.find(words) != std::string::npos; };
    for (std::string w : warnings) {
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (has(w, "premature end")) return kCut;
        if (has(w, "bad huffman code") || has(w, "bad arithmetic code") || has(w, "instead of rst"))
            return "holds corrupt picture data";
    }
    return {};
}

}  // namespace kr32app
