// A JPEG decoded with libjpeg's scanline calls straight into 32-bit rows in
// the surfaces' layout (0x00BBGGRR: bytes red, green, blue, 0), with no
// picture-sized buffer of its own. The decoder's settings are libjpeg's
// defaults, as Qt's JPEG codec leaves them (its default quality is above
// its fast-decoding threshold): the same pixels as a QImage read by Qt.
// No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kr32app {

class JpegRows {
public:
    JpegRows();
    ~JpegRows();
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    // Reads the header, and the markers before the picture (comments,
    // EXIF, the colour profile), from `file` at its position, or from
    // `size` bytes at `data`, which must outlive this. libjpeg is held to
    // `memory_limit` bytes of its own (a progressive file's coefficients).
    // False, with error() said, when libjpeg refuses it.
    bool open(std::FILE* file, int64_t memory_limit);
    bool open(const unsigned char* data, size_t size, int64_t memory_limit);

    int width() const;
    int height() const;
    // Whether decode() takes the picture: colour (YCbCr or RGB) or grey.
    // A CMYK or YCCK file is not.
    bool decodable() const;
    // The comments (COM markers) in file order, as their bytes.
    const std::vector<std::string>& comments() const { return comments_; }
    // The colour profile: the APP2 "ICC_PROFILE" segments' data joined in
    // file order; empty when none.
    const std::string& icc_profile() const { return icc_; }

    // Decodes the picture into `rows`: row y at rows + y * stride (in
    // pixels), width() pixels each. False, with error() said, when libjpeg
    // stops at an error (the rows then hold what was decoded before it).
    bool decode(uint32_t* rows, std::ptrdiff_t stride);

    // libjpeg's messages while reading: its first warning alone, as it
    // tells them by default (a scan cut short, corrupt data).
    const std::vector<std::string>& warnings() const { return warnings_; }
    const std::string& error() const { return error_; }

private:
    friend struct JpegHandlers;
    struct Decoder;
    bool read_header(int64_t memory_limit);
    std::unique_ptr<Decoder> d_;
    std::vector<std::string> comments_, warnings_;
    std::string icc_, error_;
};

}  // namespace kr32app
