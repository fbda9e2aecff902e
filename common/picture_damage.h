// Whether a picture file is whole. Qt's codecs read a JPEG, BMP or GIF cut
// short without a word and make up the missing part (grey or black), and a
// small cut file can promise a huge picture. The file's own structure says
// whether it is cut, before anything is decoded. Without Qt: the Python
// package's batches ask the same of their files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kr32app {

// The bytes of a picture file, read in order; a source that is not
// sequential may also seek and tell its size.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes into `into`: how many were read, 0 at the end.
    virtual int64_t read(char* into, int64_t count) = 0;
    virtual bool sequential() const = 0;
    virtual bool seek(int64_t position) = 0;
    virtual int64_t position() const = 0;
    virtual int64_t size() const = 0;
};

// A file's bytes through its descriptor (not closed here).
class FileBytes : public ByteSource {
public:
    explicit FileBytes(int fd);
    int64_t read(char* into, int64_t count) override;
    bool sequential() const override { return size_ < 0; }
    bool seek(int64_t position) override;
    int64_t position() const override { return position_; }
    int64_t size() const override { return size_; }

private:
    int fd_;
    int64_t size_ = -1;  // -1: a pipe, a FIFO
    int64_t position_ = 0;
};

// What is wrong with the picture in `file` (a JPEG, PNG, GIF, BMP or WebP,
// by `format` as Qt names it: "jpeg", "png", "gif", "bmp", "webp"), in
// words that follow "it": "ends before its picture data does", say. Empty
// when it is whole, or of a format not checked here. Reads the source from
// its start.
std::string damage_of(ByteSource& file, std::string_view format);

// The format of the pictures checked here that `head` (a file's first
// bytes) starts as, by its signature; empty for another.
std::string checked_format(std::string_view head);

// What the codec's warnings while it decoded a picture (in `format`) say
// is wrong with it, in the same words; empty when none tells of damage.
// Damage seen only while decoding: a JPEG whose scan stops short and is
// followed by its end marker ("premature end of data segment", libjpeg
// says) has the structure of a whole file.
std::string damage_from_warnings(const std::vector<std::string>& warnings, std::string_view format);

}  // namespace kr32app
