// Pictures kr32 decodes through a codec's row calls straight onto its
// surface give what Qt's reader gives: the same pixels, word for word as
// the surface holds them, the same profile, text and EXIF, and the same
// refusals and notes in the same words. Qt's reader is the picture read
// onto a QImage (load_picture's QImage form), which goes through Qt's codecs.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <random>

#include "exif.h"
#include "pictures.h"
#include "png_rows.h"
#include "surface_image.h"

namespace {

using kr32cli::LoadedPicture;
using kr32cli::ReadRules;

// Smooth colour with noise, so that any difference in the decoder's
// transform or upsampling shows in the low bits.
std::vector<uint8_t> samples(int w, int h, int components, unsigned seed) {
    // The generator starts from the seed alone, so the same seed and size give the same bytes in
    // each run. The PNG test relies on this to know the first pixel of a file before it is
    // written.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size_t(w) * h * components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) {
                // At x = 10, y = 4, c = 1 this gives 40 + 16 + 70 = 126, and the noise below moves
                // it by -20 to 20. The remainder is cast to int before 20 is taken off, since the
                // generator's unsigned result would wrap below zero; the clamp then keeps the sum
                // within a byte.
                const int smooth = (x * (3 + c) + y * (5 - c) + c * 70) % 256;
                out[(size_t(y) * w + x) * components + c] = uint8_t(std::clamp(smooth + int(rng() % 41) - 20, 0, 255));
            }
    return out;
}

// A JPEG written by libjpeg, as cameras and other programs write them.
struct JpegMade {
    // Neither side is a multiple of 16, so with 2x2 sampling the last blocks in each direction are
    // only partly picture: 61 is 3 * 16 + 13 and 45 is 2 * 16 + 13. The tests name fields in their
    // initialisers, so new fields must fit the order in which those names appear.
    int w = 61, h = 45;
    J_COLOR_SPACE in = JCS_RGB;  // what the samples are
    J_COLOR_SPACE stored = JCS_YCbCr;
    // The other components keep the factors jpeg_set_colorspace gives them, so for YCbCr 2 and 1
    // here mean 4:2:2, and 1 and 1 mean no subsampling.
    int h_samp = 2, v_samp = 2;  // the first component's factors
    bool progressive = false, arithmetic = false;
    // Counted in MCUs between restart markers; 0 writes none.
    int restart = 0;
    std::vector<std::pair<int, QByteArray>> markers;  // written after the header
};

// The JPEG is built in memory and copied out, with the same seed giving the same file. The
// settings must be ones libjpeg accepts: its standard error handler ends the process on a fatal
// error, so no empty array comes back from here.
QByteArray jpeg_of(const JpegMade& m, unsigned seed = 1) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the memory itself and replaces it as the
    // file grows. The two variables hold the final address and size only once jpeg_finish_compress
    // has run, and the buffer is then the caller's to free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(m.w), c.image_height = JDIMENSION(m.h);
    c.in_color_space = m.in;
    // The colour space and component count must be set before jpeg_set_defaults, which derives its
    // settings from them.
    c.input_components = m.in == JCS_GRAYSCALE ? 1 : m.in == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&c);
    // This fills in the component table afresh, sampling factors included, so the factors from m
    // are set after it; the other way round they would be lost.
    jpeg_set_colorspace(&c, m.stored);
    jpeg_set_quality(&c, 90, TRUE);
    c.comp_info[0].h_samp_factor = m.h_samp, c.comp_info[0].v_samp_factor = m.v_samp;
    // The progressive scan script is made from the components as they stand now, so the colour
    // space has to be settled first.
    if (m.progressive) jpeg_simple_progression(&c);
    // This and the restart interval follow jpeg_set_defaults, which would reset them.
    c.arith_code = m.arithmetic;
    c.restart_interval = JDIMENSION(m.restart);
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes extra markers only after jpeg_start_compress and before the first scanline.
    // They land in the file in the order of the list, which matters where two comments share a
    // key.
    for (const auto& [marker, data] : m.markers)
        jpeg_write_marker(&c, marker, reinterpret_cast<const JOCTET*>(data.constData()), unsigned(data.size()));
    const std::vector<uint8_t> pixels = samples(m.w, m.h, c.input_components, seed);
    while (c.next_scanline < c.image_height) {
        // jpeg_write_scanlines moves next_scanline on, so the loop needs no counter of its own.
        // The cast is there because libjpeg's row type is not const.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(c.next_scanline) * m.w * c.input_components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied before the buffer they came from is freed.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// A JPEG written by Qt's codec, with its text and colour profile.
QByteArray qt_jpeg(const QImage& image, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    // A failed write gives an empty array, which the test catches before it reads anything.
    return writer.write(image) ? bytes : QByteArray();
}

QImage colour_picture(int w, int h, unsigned seed) {
    const std::vector<uint8_t> s = samples(w, h, 3, seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &s[(size_t(y) * w + x) * 3];
            // RGB32 has no alpha channel, so pictures from here are opaque until a test converts
            // them.
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

// An APP1 EXIF segment's data holding one IFD0 entry, the orientation.
QByteArray exif_oriented(int orientation) {
    // The lengths are spelled out because the literals hold NUL bytes, at which a plain conversion
    // would stop. These first six bytes belong to JPEG's APP1 form only; the PNG cases drop them
    // with mid(6).
    QByteArray b("Exif\0\0", 6);
    // A little-endian TIFF header whose last four bytes say that IFD0 starts at offset 8, directly
    // after the header itself.
    b += QByteArray("II*\0\x08\0\0\0", 8);
    b += QByteArray("\x01\0", 2);                                 // one entry
    b += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);                // orientation, SHORT, 1
    // An entry's value field is four bytes wide and a SHORT sits in its first two, low byte first:
    // orientation 6 becomes 06 00 00 00.
    b += char(orientation), b += QByteArray(3, '\0');
    b += QByteArray(4, '\0');                                     // no next IFD
    return b;
}

// A PNG written by libpng, as other programs write them. Samples are made
// up (of the depth's range) unless given, row by row, each pixel's
// channels in PNG's order.
struct PngMade {
    // A width of 37 makes packed rows end inside a byte: at 1 bit a row takes 5 bytes with 3 bits
    // to spare. The tests set fields by name, and such initialisers must keep the order of
    // declaration.
    int w = 37, h = 23;
    int type = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    // At 0 no PLTE chunk is written. A palette picture with made-up samples needs at least 1,
    // since its samples are taken modulo this, and no more than its depth can index.
    int colours = 0;                  // a palette's; its indices made up below it
    // One alpha for each entry from the first; entries past the end of the list are opaque.
    std::vector<uint8_t> trns_alpha;  // a palette's transparency
    // The first value alone decides: below 0 means no transparent colour. The values are in the
    // picture's own depth, and they are passed over when trns_alpha is set.
    std::array<int, 3> trns{-1, -1, -1};  // a grey's (the first) or RGB's transparent colour
    // The first, third and fourth lists go ahead of the pixels as tEXt, zTXt and iTXt; late_texts
    // become tEXt chunks behind them.
    std::vector<std::pair<std::string, std::string>> texts, late_texts, compressed, international;
    QByteArray icc;
    std::string icc_name = "made";
    // The rendering intent of an sRGB chunk; -1 writes no such chunk, as a gamma of 0 writes no
    // gAMA.
    int srgb = -1;
    double gamma = 0;
    bool chromaticities = false;
    QByteArray exif;  // an eXIf chunk's TIFF data
    // When given, there must be width * height * channels of them, as png_of indexes them without
    // a check of its own.
    std::vector<uint16_t> samples;
};

int channels_of(int type) {
    switch (type) {
        case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

std::vector<uint16_t> png_samples(const PngMade& m, unsigned seed) {
    // Samples a test supplies are passed through untouched, so they may hold palette indices that
    // lie past the palette.
    if (!m.samples.empty()) return m.samples;
    const int n = channels_of(m.type);
    const std::vector<uint8_t> s = samples(m.w, m.h, n, seed);
    std::vector<uint16_t> out(s.size());
    std::mt19937 rng(seed);
    for (size_t i = 0; i < s.size(); ++i) {
        // Palette samples are folded into the palette's range. At 16 bits the made-up byte becomes
        // the high one over a random low one, so 0xC8 gives 0xC800 to 0xC8FF. At lower depths the
        // top bits are kept: 200 at 2 bits is 200 >> 6 = 3.
        if (m.type == PNG_COLOR_TYPE_PALETTE) out[i] = uint16_t(s[i] % m.colours);
        else if (m.depth == 16) out[i] = uint16_t(s[i] << 8 | (rng() & 0xFF));
        else out[i] = uint16_t(s[i] >> (8 - m.depth));
    }
    return out;
}

QByteArray png_of(const PngMade& m, unsigned seed = 1) {
    // Without handlers of its own, libpng prints an error's message and jumps to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    // libpng hands over the file piece by piece and each piece is appended to the array. The
    // second callback is the flush, for which an array in memory has nothing to do.
    png_set_write_fn(png, &bytes, [](png_structp p, png_bytep data, size_t n) {
        static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
    }, [](png_structp) {});
    // An error in the libpng calls that follow comes back here and yields an empty array, which
    // the tests of good files refuse before reading.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_IHDR(png, info, png_uint_32(m.w), png_uint_32(m.h), m.depth, m.type,
                 m.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // The casts wrap, so entry 20 is red 751 - 512 = 239, green -5 + 256 = 251 and blue 1825 -
    // 1792 = 33. Since 37 is odd, no two of up to 256 entries share a red, and a wrong index shows
    // as a wrong colour.
    for (int i = 0; i < m.colours; ++i)
        palette.push_back({png_byte(i * 37 + 11), png_byte(255 - i * 13), png_byte(i * 91 + 5)});
    if (m.colours) png_set_PLTE(png, info, palette.data(), m.colours);
    png_set_check_for_invalid_index(png, 0);  // indices beyond the palette are written as given
    // libpng reads gray for a grey picture and the other three for RGB, so both are filled. With
    // no transparent colour the fields hold -1 wrapped to 65535, but the key is then not passed
    // on.
    png_color_16 key{};
    key.gray = png_uint_16(m.trns[0]);
    key.red = png_uint_16(m.trns[0]), key.green = png_uint_16(m.trns[1]), key.blue = png_uint_16(m.trns[2]);
    if (!m.trns_alpha.empty()) png_set_tRNS(png, info, m.trns_alpha.data(), int(m.trns_alpha.size()), nullptr);
    else if (m.trns[0] >= 0) png_set_tRNS(png, info, nullptr, 0, &key);
    if (!m.icc.isEmpty())
        png_set_iCCP(png, info, m.icc_name.c_str(), 0, reinterpret_cast<png_const_bytep>(m.icc.constData()),
                     png_uint_32(m.icc.size()));
    if (m.srgb >= 0) png_set_sRGB(png, info, m.srgb);
    if (m.gamma > 0) png_set_gAMA(png, info, m.gamma);
    if (m.chromaticities) png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06);
    if (!m.exif.isEmpty())
        png_set_eXIf_1(png, info, png_uint_32(m.exif.size()),
                       reinterpret_cast<png_bytep>(const_cast<char*>(m.exif.constData())));
    std::vector<png_text> texts;
    // The entries point into the strings of m without copying them; png_set_text makes the copies.
    auto add = [&](const std::vector<std::pair<std::string, std::string>>& list, int compression) {
        for (const auto& [k, v] : list) {
            png_text t{};
            t.compression = compression;
            t.key = const_cast<char*>(k.c_str());
            t.text = const_cast<char*>(v.c_str());
            // libpng keeps the length of an iTXt text in a field apart from the other kinds. The
            // iTXt constants are the larger ones, so this comparison tells them from tEXt and
            // zTXt.
            t.text_length = compression >= PNG_ITXT_COMPRESSION_NONE ? 0 : v.size();
            t.itxt_length = compression >= PNG_ITXT_COMPRESSION_NONE ? v.size() : 0;
            texts.push_back(t);
        }
    };
    add(m.texts, PNG_TEXT_COMPRESSION_NONE);
    add(m.compressed, PNG_TEXT_COMPRESSION_zTXt);
    add(m.international, PNG_ITXT_COMPRESSION_NONE);
    if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
    // Everything set on info so far goes out ahead of the pixels. Texts meant to follow the pixels
    // must therefore not be set before this call.
    png_write_info(png, info);
    const std::vector<uint16_t> s = png_samples(m, seed);
    const size_t per_row = size_t(m.w) * channels_of(m.type);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    // Seven passes for Adam7, otherwise one. Each pass is given all the rows in full, and libpng
    // picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < m.h; ++y) {
            // Samples below 8 bits are ORed into their bytes, so bits left from the previous row
            // would mix with the new ones.
            std::fill(row.begin(), row.end(), 0);
            for (size_t i = 0; i < per_row; ++i) {
                const uint16_t v = s[size_t(y) * per_row + i];
                // 16-bit samples go high byte first, as PNG stores them. Packed samples fill each
                // byte from the top: at 2 bits, sample 5 falls in byte 10 / 8 = 1, shifted by 8 -
                // 2 - 2 = 4, so a value of 3 sets 0x30.
                if (m.depth == 16) row[2 * i] = png_byte(v >> 8), row[2 * i + 1] = png_byte(v);
                else if (m.depth == 8) row[i] = png_byte(v);
                else row[i * m.depth / 8] |= png_byte(v << (8 - m.depth - int(i * m.depth % 8)));
            }
            png_write_row(png, row.data());
        }
    // Only the late texts are handed over now; png_write_end writes those and does not repeat the
    // ones already in the file.
    texts.clear();
    add(m.late_texts, PNG_TEXT_COMPRESSION_NONE);
    if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A PNG written by Qt's codec, with its text and colour profile.
QByteArray qt_png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return QImageWriter(&buffer, "png").write(image) ? bytes : QByteArray();
}

// The chunk of `type` in a PNG: the offset of its data and its length.
std::pair<qsizetype, qsizetype> png_chunk(const QByteArray& png, const char* type) {
    // The walk starts behind the 8-byte signature and steps over length, type, data and CRC.
    // IHDR's data is thus at 16 with length 13, and the next chunk starts at 8 + 13 + 12 = 33. The
    // first match wins; -1 says there is none.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* b = reinterpret_cast<const uint8_t*>(png.constData() + at);
        // The top byte is widened before its shift, so a length with the high bit set does not
        // turn negative in an int.
        const qsizetype length = qsizetype(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
        if (png.mid(at + 4, 4) == type) return {at + 8, length};
        at += length + 12;
    }
    return {-1, 0};
}

// The chunk's CRC made right again after its data was changed.
void fix_crc(QByteArray& png, qsizetype data, qsizetype length) {
    // A PNG chunk's CRC covers its type and data but not its length field, hence the start four
    // bytes before the data.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + data - 4), uInt(length + 4));
    for (int i = 0; i < 4; ++i) png[data + length + i] = char(crc >> (24 - 8 * i));
}

// Overwrites four bytes that must already be there; the array does not grow.
void put_be32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}

bool write_bytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    // The file is closed, and so flushed, as f goes out of scope, before a reader opens it.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The surface's words as they are held, top byte included.
std::vector<uint32_t> surface_words(const kr32app::MemorySurface& surface, QSize size) {
    std::vector<uint32_t> words;
    SurfacePixels view{};
    // A surface that cannot be locked gives an empty list, which then fails the comparison with a
    // picture's words.
    if (!LockSurfacePixels(surface.dc(), &view)) return words;
    // The stride is counted in the same steps as base, one for each pixel, and may exceed the
    // width; only the width's words are taken from a row.
    for (int y = 0; y < size.height(); ++y)
        words.insert(words.end(), view.base + qsizetype(y) * view.stride, view.base + qsizetype(y) * view.stride + size.width());
    UnlockSurfacePixels(surface.dc(), 0);
    return words;
}

// What a surface holds of a picture Qt read: each pixel its RGB as
// 0x00BBGGRR.
std::vector<uint32_t> words_of(const QImage& picture) {
    // The conversion drops alpha but keeps the colour beneath it, so transparent pixels are
    // compared by colour too. A Qt pixel 0xFF102030 is expected as 0x00302010.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<uint32_t> words;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) words.push_back(kr32app::rgb32_to_surface(row[x]));
    }
    return words;
}

// A picture's alpha, pixel by pixel.
std::vector<uint8_t> alphas_of(const QImage& picture) {
    // A picture without an alpha channel comes out of this conversion as 255 throughout.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint8_t> alphas;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) alphas.push_back(uint8_t(qAlpha(row[x])));
    }
    return alphas;
}

// The file read both ways, with `rules`: the same answer in every part.
void expect_read_as_qt_reads(const QString& file, const ReadRules& rules) {
    // The type of the third argument picks the reader: a QImage goes through Qt's codecs, a
    // LoadedPicture through the row decoders.
    QImage by_qt;
    QString qt_error, qt_note;
    const bool qt_read = kr32cli::load_picture(file, rules, by_qt, qt_error, &qt_note);
    LoadedPicture loaded;
    QString error;
    const bool read = kr32cli::load_picture(file, rules, loaded, error);
    // A fatal assertion leaves this helper only, so the caller's loop still goes on to its next
    // case. The error and note are compared before the early return, so refused files are held to
    // the same words.
    ASSERT_EQ(read, qt_read) << error.toStdString() << " / " << qt_error.toStdString();
    EXPECT_EQ(error.toStdString(), qt_error.toStdString());
    EXPECT_EQ(loaded.note.toStdString(), qt_note.toStdString());
    if (!read) return;
    ASSERT_TRUE(loaded.surface);
    // The size is asserted before the pixels because surface_words reads as many rows and columns
    // as loaded.size says.
    ASSERT_EQ(loaded.size, by_qt.size());
    // Comparing inside EXPECT_TRUE keeps a failure to one message instead of a print of the
    // vectors.
    EXPECT_TRUE(surface_words(*loaded.surface, loaded.size) == words_of(by_qt)) << "the pixels differ";
    ASSERT_EQ(loaded.with_alpha.isNull(), !by_qt.hasAlphaChannel());
    if (!loaded.with_alpha.isNull()) EXPECT_TRUE(alphas_of(loaded.with_alpha) == alphas_of(by_qt)) << "the alphas differ";
    EXPECT_EQ(loaded.colour_space, by_qt.colorSpace());
    // Qt's texts pass through the same text_kept test that decides what a loaded picture holds, so
    // a text missing from both sides is no difference.
    QMap<QString, QString> kept;
    for (const QString& key : by_qt.textKeys())
        if (kr32cli::text_kept(key, by_qt.text(key))) kept.insert(key, by_qt.text(key));
    EXPECT_EQ(loaded.text, kept);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const kr32app::Exif exif = kr32app::read_exif(&f);
    // The expected EXIF comes from the file itself, not from Qt's image. With an orientation above
    // 1 the block is expected as upright() rewrites it; with 1 it is expected unchanged.
    EXPECT_EQ(loaded.exif, exif.orientation > 1 ? kr32app::upright(exif.block) : exif.block);
    EXPECT_EQ(loaded.deep, kr32cli::deeper_than_8_bits(by_qt));
}

class PictureRows : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each has a directory of its own, removed
    // at its end. Within a test the cases overwrite the same few names.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(PictureRows, JpegsOfEveryKindDecodeAsQtDecodesThem) {
    QImage tagged = colour_picture(50, 38, 4);
    tagged.setText("Title", "a harbour");
    tagged.setText("Software", "kr32's tests");
    tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    QImage grey = colour_picture(33, 17, 5).convertToFormat(QImage::Format_Grayscale8);
    JpegMade cmyk;
    cmyk.in = JCS_CMYK, cmyk.stored = JCS_CMYK, cmyk.h_samp = cmyk.v_samp = 1;
    JpegMade ycck = cmyk;
    ycck.stored = JCS_YCCK;
    // It has a colon and a space, but more than one word in front of them. The case using it adds
    // a one-word key, that key again, and a colon with no space after it.
    const QByteArray comment_only("a plain comment: with words");
    // All the files are built in memory before the first is read. The short ICC segment is 17
    // bytes: the 12-byte name with its NUL, a sequence number, a count, and 3 bytes of profile,
    // where an ICC header alone needs 128.
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"4:2:0", jpeg_of({})},
        {"4:4:4", jpeg_of({.h_samp = 1, .v_samp = 1})},
        {"4:2:2", jpeg_of({.h_samp = 2, .v_samp = 1})},
        {"4:4:0", jpeg_of({.h_samp = 1, .v_samp = 2})},
        {"4:1:1", jpeg_of({.h_samp = 4, .v_samp = 1})},
        {"one pixel", jpeg_of({.w = 1, .h = 1})},
        {"one row", jpeg_of({.w = 301, .h = 1})},
        {"a tall column", jpeg_of({.w = 3, .h = 203})},
        {"progressive", jpeg_of({.progressive = true})},
        {"arithmetic coding", jpeg_of({.arithmetic = true})},
        {"restart markers", jpeg_of({.restart = 2})},
        {"grey", jpeg_of({.in = JCS_GRAYSCALE, .stored = JCS_GRAYSCALE, .h_samp = 1, .v_samp = 1})},
        {"RGB stored as RGB", jpeg_of({.stored = JCS_RGB, .h_samp = 1, .v_samp = 1})},
        {"CMYK (Adobe)", jpeg_of(cmyk)},
        {"YCCK (Adobe)", jpeg_of(ycck)},
        {"comments", jpeg_of({.markers = {{JPEG_COM, "Author: someone"}, {JPEG_COM, comment_only},
                                          {JPEG_COM, "Author: someone else"}, {JPEG_COM, "Key:no space"}}})},
        {"an upright EXIF", jpeg_of({.markers = {{JPEG_APP0 + 1, exif_oriented(1)}}})},
        {"an EXIF turning it", jpeg_of({.markers = {{JPEG_APP0 + 1, exif_oriented(6)}}})},
        {"a short ICC segment", jpeg_of({.markers = {{JPEG_APP0 + 2, QByteArray("ICC_PROFILE\0\1\1abc", 17)}}})},
        {"Qt's with text and a profile", qt_jpeg(tagged)},
        {"Qt's progressive", qt_jpeg(colour_picture(77, 51, 6), true)},
        {"Qt's grey", qt_jpeg(grey)},
        {"large", jpeg_of({.w = 1500, .h = 1100})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.isEmpty());
        const QString file = path("picture.jpg");
        ASSERT_TRUE(write_bytes(file, c.file));
        expect_read_as_qt_reads(file, {});
        // A JPEG under another name is still read as one.
        ASSERT_TRUE(write_bytes(path("picture.bmp"), c.file));
        expect_read_as_qt_reads(path("picture.bmp"), {});
    }
}

TEST_F(PictureRows, DamagedAndOversizedJpegsAreRefusedOrNotedInTheSameWords) {
    const QByteArray whole = jpeg_of({.w = 120, .h = 90}), progressive = jpeg_of({.w = 120, .h = 90, .progressive = true});
    // The start-of-scan marker; the cuts below are placed relative to it, in the header or in the
    // coded data.
    const qsizetype scan = whole.indexOf("\xFF\xDA");
    const QByteArray end("\xFF\xD9", 2);
    QByteArray taller = whole, wider = whole, bomb = whole, corrupt = whole, no_frame = whole;
    // The baseline frame header, which only the non-progressive file is sure to have. indexOf
    // gives -1 if it is not found, and the writes below would then go to wrong bytes.
    const qsizetype sof = whole.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // The frame's height and width: bytes 5..8 after the marker.
    taller[sof + 5] = char(0x01), taller[sof + 6] = char(0x2C);   // 300 rows
    wider[sof + 7] = char(0x02), wider[sof + 8] = char(0x00);     // 512 columns
    // 65488 stays under libjpeg's limit of 65500 a side, so the header itself is acceptable. The
    // product, 4288678144 pixels, is more than a signed 32-bit count can hold.
    bomb[sof + 5] = bomb[sof + 7] = char(0xFF), bomb[sof + 6] = bomb[sof + 8] = char(0xD0);  // 65488 x 65488
    // Starting 40 bytes past the marker leaves the scan's own header whole, and the end marker is
    // spared as well. The XOR changes each byte it touches; 0xA5 becomes 0xFF, which a decoder
    // takes for the start of a marker.
    for (qsizetype i = scan + 40; i < scan + 400 && i < corrupt.size() - 2; i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
    // Only the marker's two bytes go; the rest of the segment stays behind as stray bytes.
    no_frame.remove(sof, 2);
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"cut in its header", whole.left(scan / 2)},
        {"cut at its scan", whole.left(scan + 2)},
        {"cut at a third", whole.left(whole.size() / 3)},
        {"cut at two thirds", whole.left(whole.size() * 2 / 3)},
        {"cut before its end", whole.left(whole.size() - 2)},
        {"its scan stopped, then its end", whole.left((scan + whole.size()) / 2) + end},
        {"progressive, cut", progressive.left(progressive.size() * 2 / 3)},
        {"progressive, a scan stopped", progressive.left(progressive.size() * 2 / 3) + end},
        {"taller than its data", taller},
        {"wider than its data", wider},
        {"a header promising 65488 x 65488", bomb},
        {"corrupt data", corrupt},
        {"no frame", no_frame},
        {"only its start", QByteArray("\xFF\xD8\xFF", 3)},
    };
    for (const auto& c : cases)
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (taken ? ", taken" : ""));
            const QString file = path("damaged.jpg");
            ASSERT_TRUE(write_bytes(file, c.file));
            expect_read_as_qt_reads(file, {kr32app::kDefaultPixelBudget, taken});
        }
    // Over a budget: refused from the header, before any pixel is decoded.
    const QString file = path("budget.jpg");
    ASSERT_TRUE(write_bytes(file, whole));
    // One pixel short of the picture, exactly its 10800 pixels, and far below. The middle value
    // pins down which side of the limit an exact fit falls on.
    for (const qint64 budget : {qint64(120 * 90 - 1), qint64(120 * 90), qint64(100)})
        expect_read_as_qt_reads(file, {budget, false});
}

TEST_F(PictureRows, PngsOfEveryKindDecodeAsQtDecodesThem) {
    QImage tagged = colour_picture(50, 38, 4).convertToFormat(QImage::Format_ARGB32);
    // Row 3 runs from alpha 0 to 245 with a colour in each pixel, while the other rows stay
    // opaque. Pixel 0 is fully transparent over green 200 and blue 40.
    for (int x = 0; x < tagged.width(); ++x) tagged.setPixel(x, 3, qRgba(x * 5, 200, 40, x * 5));
    tagged.setText("Title", "a harbour");
    tagged.setText("Software", "kr32's tests");
    tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // Seed 1 and the default size are what png_of({}) uses, so the first three samples are that
    // file's first pixel. The transparent-colour case takes them as its key; with another seed the
    // key might match no pixel at all.
    const std::vector<uint16_t> rgb = png_samples({}, 1);
    PngMade beyond{.type = PNG_COLOR_TYPE_PALETTE, .depth = 4, .colours = 5};
    // 4-bit indices from 0 to 15 over a palette of 5, so 5 to 15 point past its end. The count has
    // to match PngMade's default width and height.
    for (uint16_t i = 0; i < 37 * 23; ++i) beyond.samples.push_back(uint16_t(i % 16));
    // The interlaced cases repeat several kinds because rows then arrive in passes; with one
    // pixel, all passes but the first are empty. The profile Qt cannot parse has a tag renamed to
    // one of equal length, so the rest of its bytes keep their places.
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"RGB", png_of({})},
        {"RGBA", png_of({.type = PNG_COLOR_TYPE_RGB_ALPHA})},
        {"grey", png_of({.type = PNG_COLOR_TYPE_GRAY})},
        {"grey and alpha", png_of({.type = PNG_COLOR_TYPE_GRAY_ALPHA})},
        {"grey of 1 bit", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 1})},
        {"grey of 2 bits", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 2})},
        {"grey of 4 bits", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 4})},
        {"grey of 1 bit, black transparent", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 1, .trns = {0, 0, 0}})},
        {"grey of 1 bit, white transparent", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 1, .trns = {1, 0, 0}})},
        {"grey of 2 bits, a level transparent", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 2, .trns = {2, 0, 0}})},
        {"grey of 4 bits, a level transparent", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 4, .trns = {9, 0, 0}})},
        {"grey, a level transparent", png_of({.type = PNG_COLOR_TYPE_GRAY, .trns = {100, 0, 0}})},
        {"grey of 4 bits, tRNS past its levels", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 4, .trns = {40, 0, 0}})},
        {"RGB, a colour transparent", png_of({.trns = {rgb[0], rgb[1], rgb[2]}})},
        {"a palette", png_of({.type = PNG_COLOR_TYPE_PALETTE, .colours = 200})},
        {"a palette with transparency",
         png_of({.type = PNG_COLOR_TYPE_PALETTE, .colours = 60, .trns_alpha = {0, 128, 255, 7, 0, 250}})},
        {"a palette's tRNS all opaque", png_of({.type = PNG_COLOR_TYPE_PALETTE, .colours = 60, .trns_alpha = {255, 255}})},
        {"a palette of 1 bit", png_of({.type = PNG_COLOR_TYPE_PALETTE, .depth = 1, .colours = 2})},
        {"a palette of 1 bit with transparency",
         png_of({.type = PNG_COLOR_TYPE_PALETTE, .depth = 1, .colours = 2, .trns_alpha = {40}})},
        {"a palette of 1 bit, one colour", png_of({.type = PNG_COLOR_TYPE_PALETTE, .depth = 1, .colours = 1})},
        {"a palette of 2 bits", png_of({.type = PNG_COLOR_TYPE_PALETTE, .depth = 2, .colours = 4})},
        {"a palette of 4 bits", png_of({.type = PNG_COLOR_TYPE_PALETTE, .depth = 4, .colours = 11, .trns_alpha = {9}})},
        {"indices beyond the palette", png_of(beyond)},
        {"interlaced RGB", png_of({.interlaced = true})},
        {"interlaced RGBA", png_of({.type = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true})},
        {"interlaced grey and alpha", png_of({.type = PNG_COLOR_TYPE_GRAY_ALPHA, .interlaced = true})},
        {"interlaced grey of 2 bits", png_of({.type = PNG_COLOR_TYPE_GRAY, .depth = 2, .interlaced = true})},
        {"interlaced palette of 4 bits",
         png_of({.type = PNG_COLOR_TYPE_PALETTE, .depth = 4, .interlaced = true, .colours = 16, .trns_alpha = {0, 90}})},
        {"interlaced, one pixel", png_of({.w = 1, .h = 1, .type = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true})},
        {"one pixel", png_of({.w = 1, .h = 1})},
        {"one row", png_of({.w = 301, .h = 1, .type = PNG_COLOR_TYPE_RGB_ALPHA})},
        {"a tall column", png_of({.w = 3, .h = 203, .type = PNG_COLOR_TYPE_GRAY})},
        {"texts", png_of({.texts = {{"Title", "a harbour"}, {"Author", "someone"}, {"Title", "the same key"}},
                          .late_texts = {{"Comment", "after the pixels"}, {"Author", "someone later"}},
                          .compressed = {{"Description", std::string(300, 'z')}},
                          .international = {{"Copyright", "\xC2\xA9 s\xC3\xB8meone"}}})},
        {"Latin-1 text", png_of({.texts = {{"Comment", "caf\xE9"}}})},
        {"an ICC profile", png_of({.icc = adobe})},
        {"an ICC profile Qt cannot parse", png_of({.icc = QByteArray(adobe).replace("rXYZ", "qXYZ")})},
        {"sRGB", png_of({.srgb = 0})},
        {"sRGB and a profile", png_of({.icc = adobe, .srgb = 1})},
        {"a gamma", png_of({.gamma = 0.45455})},
        {"a gamma and chromaticities", png_of({.gamma = 0.5, .chromaticities = true})},
        {"sRGB and a gamma", png_of({.srgb = 2, .gamma = 0.45455})},
        {"an upright EXIF", png_of({.exif = exif_oriented(1).mid(6)})},
        {"an EXIF turning it", png_of({.type = PNG_COLOR_TYPE_RGB_ALPHA, .exif = exif_oriented(6).mid(6)})},
        {"Qt's with text, a profile and alpha", qt_png(tagged)},
        {"Qt's opaque", qt_png(colour_picture(77, 51, 6))},
        {"large", png_of({.w = 1500, .h = 1100, .type = PNG_COLOR_TYPE_RGB_ALPHA})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.isEmpty());
        const QString file = path("picture.png");
        ASSERT_TRUE(write_bytes(file, c.file));
        expect_read_as_qt_reads(file, {});
        // A PNG under another name is still read as one.
        ASSERT_TRUE(write_bytes(path("picture.bmp"), c.file));
        expect_read_as_qt_reads(path("picture.bmp"), {});
    }
}

// Samples of 16 bits whose rounding to 8 differs from their high byte
// (0x00FF, 0xFF00) or from (v - (v >> 8) + 0x80) >> 8 (0x0080).
constexpr uint16_t kDeepSamples[] = {0x7F80, 0x8080, 0xFFFF, 0x0101, 0x00FF, 0xFF00, 0x0080, 0x0000, 0x80FF, 0x1234, 0x7FFF};

// Unlike the other tests, this one works out the expected words and alphas from the samples
// themselves and does not ask Qt's reader.
TEST_F(PictureRows, SixteenBitPngsHaveEachSampleRoundedAndTheColourUnderTheirAlpha) {
    struct Deep {
        const char* what;
        int type;
        bool interlaced = false;
        bool keyed = false;  // a tRNS colour: the first pixel's
    };
    const Deep cases[] = {
        {"RGB", PNG_COLOR_TYPE_RGB},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA},
        {"grey", PNG_COLOR_TYPE_GRAY},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA},
        {"grey, a level transparent", PNG_COLOR_TYPE_GRAY, false, true},
        {"RGB, a colour transparent", PNG_COLOR_TYPE_RGB, false, true},
        {"interlaced RGBA", PNG_COLOR_TYPE_RGB_ALPHA, true},
        {"interlaced grey", PNG_COLOR_TYPE_GRAY, true},
    };
    constexpr int n = int(std::size(kDeepSamples));
    for (const Deep& c : cases) {
        SCOPED_TRACE(c.what);
        PngMade m{.w = 29, .h = 13, .type = c.type, .depth = 16, .interlaced = c.interlaced};
        const int channels = channels_of(c.type);
        const bool alpha_channel = c.type & PNG_COLOR_MASK_ALPHA;
        for (int i = 0; i < m.w * m.h; ++i)
            for (int k = 0; k < channels; ++k) {
                // Alpha is the last channel in PNG's order. The index steps by 5 for each pixel,
                // and 5 shares no factor with the 11 samples, so each run of 11 pixels takes a
                // colour channel through all of them; i / 11 then shifts the next run.
                const bool is_alpha = alpha_channel && k == channels - 1;
                // Every third pixel's alpha 0, over a colour of its own.
                m.samples.push_back(is_alpha && i % 3 == 0 ? 0 : kDeepSamples[(i * 5 + k * 3 + i / 11) % n]);
            }
        // The first pixel's own samples, so at least that pixel is transparent: 0x7F80, 0x0101,
        // 0x0080 for RGB. A grey picture has one channel and repeats its first sample.
        if (c.keyed) m.trns = {m.samples[0], m.samples[channels > 1 ? 1 : 0], m.samples[channels > 1 ? 2 : 0]};
        const QString file = path("deep.png");
        ASSERT_TRUE(write_bytes(file, png_of(m)));
        LoadedPicture loaded;
        QString error;
        ASSERT_TRUE(kr32cli::load_picture(file, {}, loaded, error)) << error.toStdString();
        EXPECT_TRUE(loaded.deep);
        ASSERT_EQ(loaded.size, QSize(m.w, m.h));
        std::vector<uint32_t> words;
        std::vector<uint8_t> alphas;
        for (int i = 0; i < m.w * m.h; ++i) {
            const uint16_t* p = &m.samples[size_t(i) * channels];
            const bool grey = channels < 3;
            const uint32_t r = kr32app::eight_bits_of_16(p[0]), g = kr32app::eight_bits_of_16(p[grey ? 0 : 1]),
                           b = kr32app::eight_bits_of_16(p[grey ? 0 : 2]);
            // Red is in the low byte and the top byte stays 0. The colour goes in as it is
            // whatever the alpha, so a pixel of alpha 0 must still hold its own colour on the
            // surface.
            words.push_back(r | g << 8 | b << 16);
            // The key is matched on the full 16 bits, before rounding. 0x8080 and 0x80FF both
            // round to 128, yet a key of one must not make the other transparent.
            const bool key = c.keyed && p[0] == m.trns[0] && (grey || (p[1] == m.trns[1] && p[2] == m.trns[2]));
            alphas.push_back(alpha_channel ? kr32app::eight_bits_of_16(p[channels - 1]) : key ? 0 : 255);
        }
        EXPECT_TRUE(surface_words(*loaded.surface, loaded.size) == words) << "the colours differ";
        ASSERT_EQ(loaded.with_alpha.isNull(), !(alpha_channel || c.keyed));
        if (!loaded.with_alpha.isNull()) EXPECT_TRUE(alphas_of(loaded.with_alpha) == alphas) << "the alphas differ";
    }
    // The rounding itself, on the samples that tell it from the others.
    const std::pair<uint16_t, uint8_t> rounded[] = {{0x7F80, 127}, {0x8080, 128}, {0xFFFF, 255}, {0x0101, 1},
                                                    {0x00FF, 1},   {0xFF00, 254}, {0x0080, 0},   {0x80FF, 128}};
    // The result is the nearest whole number to v / 257. 0x00FF is 255 / 257, so 1, where the high
    // byte says 0; 0xFF00 gives 254, not 255. 0x0080 is 128 / 257, so 0, where the shifting
    // formula gives (128 + 128) >> 8 = 1.
    for (const auto& [v, eight] : rounded) EXPECT_EQ(kr32app::eight_bits_of_16(v), eight) << v;
}

TEST_F(PictureRows, DamagedAndOversizedPngsAreRefusedOrNotedInTheSameWords) {
    const QByteArray whole = png_of({.w = 120, .h = 90}), rgba = png_of({.w = 120, .h = 90, .type = PNG_COLOR_TYPE_RGB_ALPHA});
    // These are offsets of the chunks' data, so the length field starts 8 bytes earlier and the
    // CRC follows the data.
    const auto [ihdr, ihdr_length] = png_chunk(whole, "IHDR");
    const auto [idat, idat_length] = png_chunk(whole, "IDAT");
    ASSERT_GT(ihdr, 0);
    ASSERT_GT(idat, 0);
    QByteArray taller = whole, wider = whole, bomb = whole, corrupt = whole, bad_crc = whole;
    // Width and height are the first two 32-bit numbers of IHDR. The CRC is made right again so
    // that a reader gets past it and meets the false size.
    put_be32(taller, ihdr + 4, 300), fix_crc(taller, ihdr, ihdr_length);
    put_be32(wider, ihdr, 512), fix_crc(wider, ihdr, ihdr_length);
    put_be32(bomb, ihdr, 65535), put_be32(bomb, ihdr + 4, 65535), fix_crc(bomb, ihdr, ihdr_length);
    // The damage lies in the compressed stream and is then covered by a matching CRC, so it is
    // left for the inflater to find. bad_crc is the opposite: one bit changed and the CRC left
    // stale.
    for (qsizetype i = idat + 40; i < idat + idat_length; i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
    fix_crc(corrupt, idat, idat_length);
    bad_crc[idat + 20] = char(bad_crc[idat + 20] ^ 1);
    // A text chunk that inflates to 64 MiB.
    std::vector<uint8_t> zeros(64 << 20, 'a');
    // compressBound gives room for the worst case; compress2 then sets packed_size to the length
    // actually used, which is why the append below goes by it and not by the vector's size.
    uLongf packed_size = compressBound(uLong(zeros.size()));
    std::vector<uint8_t> packed(packed_size);
    ASSERT_EQ(compress2(packed.data(), &packed_size, zeros.data(), uLong(zeros.size()), 9), Z_OK);
    // The signature and the whole IHDR chunk with its CRC, 16 + 13 + 4 = 33 bytes. The text chunk
    // goes in here, ahead of the rest of the file.
    QByteArray text_bomb = whole.left(ihdr + ihdr_length + 4);
    {
        QByteArray chunk("\0\0\0\0zTXtComment\0\0", 18);
        chunk.append(reinterpret_cast<const char*>(packed.data()), qsizetype(packed_size));
        chunk.append(4, '\0');
        // The length can be filled in only now that the data is in place. The 12 taken off are the
        // length field, the type and the CRC, and the CRC is written last, over the four zero
        // bytes appended for it.
        put_be32(chunk, 0, uint32_t(chunk.size() - 12));
        fix_crc(chunk, 8, chunk.size() - 12);
        text_bomb += chunk + whole.mid(ihdr + ihdr_length + 4);
    }
    // IEND carries no data, so the chunk is just its length, type and CRC.
    const QByteArray iend = whole.right(12);
    // Where the data is cut and IEND put back, the IDAT chunk still claims its full length, so the
    // bytes of IEND fall inside it. The cut 8 bytes before the IDAT data removes that chunk's
    // length and type as well.
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"cut in its header", whole.left(ihdr + 6)},
        {"cut before its data", whole.left(idat - 8)},
        {"cut in its data", whole.left(idat + idat_length / 2)},
        {"cut at two thirds", whole.left(whole.size() * 2 / 3)},
        {"cut before its end", whole.left(whole.size() - 12)},
        {"its last CRC missing", whole.left(whole.size() - 4)},
        {"its data cut, then its end", whole.left(idat + idat_length / 2) + iend},
        {"RGBA, cut", rgba.left(rgba.size() * 2 / 3)},
        {"taller than its data", taller},
        {"wider than its data", wider},
        {"a header promising 65535 x 65535", bomb},
        {"corrupt data", corrupt},
        {"a CRC wrong", bad_crc},
        {"a text bomb", text_bomb},
        {"bytes after its end", whole + QByteArray("junk after IEND")},
        {"only its signature", whole.left(8)},
    };
    for (const auto& c : cases)
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (taken ? ", taken" : ""));
            const QString file = path("damaged.png");
            ASSERT_TRUE(write_bytes(file, c.file));
            expect_read_as_qt_reads(file, {kr32app::kDefaultPixelBudget, taken});
        }
    // Over a budget: refused from the header, before any pixel is decoded,
    // a 16-bit sample counted as Qt's codec counts it.
    const QString file = path("budget.png");
    ASSERT_TRUE(write_bytes(file, whole));
    for (const qint64 budget : {qint64(120 * 90 - 1), qint64(120 * 90), qint64(100)})
        expect_read_as_qt_reads(file, {budget, false});
    for (const int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY}) {
        ASSERT_TRUE(write_bytes(file, png_of({.w = 120, .h = 90, .type = type, .depth = 16})));
        // The budgets lie at one and at two for each pixel: 10800, 21599 and 21600. Only the
        // answer and the error are compared here; the pixels of 16-bit files are checked against
        // their samples in the test above.
        for (const qint64 budget : {qint64(120 * 90), qint64(2 * 120 * 90 - 1), qint64(2 * 120 * 90)}) {
            SCOPED_TRACE(budget);
            QImage by_qt;
            QString qt_error;
            const bool qt_read = kr32cli::load_picture(file, {budget, false}, by_qt, qt_error);
            LoadedPicture loaded;
            QString error;
            EXPECT_EQ(kr32cli::load_picture(file, {budget, false}, loaded, error), qt_read);
            EXPECT_EQ(error.toStdString(), qt_error.toStdString());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is built, so it must be set first. The
    // offscreen platform lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object has to outlive the tests, so it stays in main around RUN_ALL_TESTS.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
