// Pictures kr32 decodes through a codec's row calls straight onto its
// surface give what Qt's reader gives: the same pixels, word for word as
// the surface holds them, the same profile, text and EXIF, and the same
// refusals and notes in the same words. Qt's reader is the picture read
// onto a QImage (load_picture's QImage form), which goes through Qt's codecs.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "exif.h"
#include "pictures.h"
#include "surface_image.h"

namespace {

using kr32cli::LoadedPicture;
using kr32cli::ReadRules;

// Smooth colour with noise, so that any difference in the decoder's
// transform or upsampling shows in the low bits.
std::vector<uint8_t> samples(int w, int h, int components, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size_t(w) * h * components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) {
                const int smooth = (x * (3 + c) + y * (5 - c) + c * 70) % 256;
                out[(size_t(y) * w + x) * components + c] = uint8_t(std::clamp(smooth + int(rng() % 41) - 20, 0, 255));
            }
    return out;
}

// A JPEG written by libjpeg, as cameras and other programs write them.
struct JpegMade {
    int w = 61, h = 45;
    J_COLOR_SPACE in = JCS_RGB;  // what the samples are
    J_COLOR_SPACE stored = JCS_YCbCr;
    int h_samp = 2, v_samp = 2;  // the first component's factors
    bool progressive = false, arithmetic = false;
    int restart = 0;
    std::vector<std::pair<int, QByteArray>> markers;  // written after the header
};

QByteArray jpeg_of(const JpegMade& m, unsigned seed = 1) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(m.w), c.image_height = JDIMENSION(m.h);
    c.in_color_space = m.in;
    c.input_components = m.in == JCS_GRAYSCALE ? 1 : m.in == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, m.stored);
    jpeg_set_quality(&c, 90, TRUE);
    c.comp_info[0].h_samp_factor = m.h_samp, c.comp_info[0].v_samp_factor = m.v_samp;
    if (m.progressive) jpeg_simple_progression(&c);
    c.arith_code = m.arithmetic;
    c.restart_interval = JDIMENSION(m.restart);
    jpeg_start_compress(&c, TRUE);
    for (const auto& [marker, data] : m.markers)
        jpeg_write_marker(&c, marker, reinterpret_cast<const JOCTET*>(data.constData()), unsigned(data.size()));
    const std::vector<uint8_t> pixels = samples(m.w, m.h, c.input_components, seed);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(c.next_scanline) * m.w * c.input_components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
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
    return writer.write(image) ? bytes : QByteArray();
}

QImage colour_picture(int w, int h, unsigned seed) {
    const std::vector<uint8_t> s = samples(w, h, 3, seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &s[(size_t(y) * w + x) * 3];
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

// An APP1 EXIF segment's data holding one IFD0 entry, the orientation.
QByteArray exif_oriented(int orientation) {
    QByteArray b("Exif\0\0", 6);
    b += QByteArray("II*\0\x08\0\0\0", 8);
    b += QByteArray("\x01\0", 2);                                 // one entry
    b += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);                // orientation, SHORT, 1
    b += char(orientation), b += QByteArray(3, '\0');
    b += QByteArray(4, '\0');                                     // no next IFD
    return b;
}

bool write_bytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The surface's words as they are held, top byte included.
std::vector<uint32_t> surface_words(const kr32app::MemorySurface& surface, QSize size) {
    std::vector<uint32_t> words;
    SurfacePixels view{};
    if (!LockSurfacePixels(surface.dc(), &view)) return words;
    for (int y = 0; y < size.height(); ++y)
        words.insert(words.end(), view.base + qsizetype(y) * view.stride, view.base + qsizetype(y) * view.stride + size.width());
    UnlockSurfacePixels(surface.dc(), 0);
    return words;
}

// What a surface holds of a picture Qt read: each pixel its RGB as
// 0x00BBGGRR.
std::vector<uint32_t> words_of(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<uint32_t> words;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) words.push_back(kr32app::rgb32_to_surface(row[x]));
    }
    return words;
}

// The file read both ways, with `rules`: the same answer in every part.
void expect_read_as_qt_reads(const QString& file, const ReadRules& rules) {
    QImage by_qt;
    QString qt_error, qt_note;
    const bool qt_read = kr32cli::load_picture(file, rules, by_qt, qt_error, &qt_note);
    LoadedPicture loaded;
    QString error;
    const bool read = kr32cli::load_picture(file, rules, loaded, error);
    ASSERT_EQ(read, qt_read) << error.toStdString() << " / " << qt_error.toStdString();
    EXPECT_EQ(error.toStdString(), qt_error.toStdString());
    EXPECT_EQ(loaded.note.toStdString(), qt_note.toStdString());
    if (!read) return;
    ASSERT_TRUE(loaded.surface);
    ASSERT_EQ(loaded.size, by_qt.size());
    EXPECT_TRUE(surface_words(*loaded.surface, loaded.size) == words_of(by_qt)) << "the pixels differ";
    EXPECT_EQ(loaded.colour_space, by_qt.colorSpace());
    QMap<QString, QString> kept;
    for (const QString& key : by_qt.textKeys())
        if (kr32cli::text_kept(key, by_qt.text(key))) kept.insert(key, by_qt.text(key));
    EXPECT_EQ(loaded.text, kept);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const kr32app::Exif exif = kr32app::read_exif(&f);
    EXPECT_EQ(loaded.exif, exif.orientation > 1 ? kr32app::upright(exif.block) : exif.block);
    EXPECT_FALSE(loaded.deep);
}

class PictureRows : public testing::Test {
protected:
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
    const QByteArray comment_only("a plain comment: with words");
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
    const qsizetype scan = whole.indexOf("\xFF\xDA");
    const QByteArray end("\xFF\xD9", 2);
    QByteArray taller = whole, wider = whole, bomb = whole, corrupt = whole, no_frame = whole;
    const qsizetype sof = whole.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // The frame's height and width: bytes 5..8 after the marker.
    taller[sof + 5] = char(0x01), taller[sof + 6] = char(0x2C);   // 300 rows
    wider[sof + 7] = char(0x02), wider[sof + 8] = char(0x00);     // 512 columns
    bomb[sof + 5] = bomb[sof + 7] = char(0xFF), bomb[sof + 6] = bomb[sof + 8] = char(0xD0);  // 65488 x 65488
    for (qsizetype i = scan + 40; i < scan + 400 && i < corrupt.size() - 2; i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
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
    for (const qint64 budget : {qint64(120 * 90 - 1), qint64(120 * 90), qint64(100)})
        expect_read_as_qt_reads(file, {budget, false});
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
