// kr32 run as a user runs it: its output, its files, its messages and
// exit codes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <thread>

#include "korel32.h"
#include "pixel_digest.h"
#include "surface_image.h"

namespace {

// What one run left behind. `code` is the exit code, or -1 when the process ended by a signal, so
// a crash cannot pass for one of the codes the tests expect: 0 for success, 1 where a picture or a
// file stopped the run, 2 where the command line itself was refused. Both streams are decoded as
// UTF-8, since file names appear in the messages.
struct Result {
    int code;
    QString out, err;
};

// Runs the binary named by the build's KR32_BINARY macro directly, without a shell, so each
// argument arrives as written, spaces and all. QProcess collects both streams while it waits, so a
// long output cannot fill a pipe and stall the child. The wait is limited to 120 seconds.
Result kr32(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KR32_BINARY), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Opaque noise that depends only on the size and the seed: std::mt19937 gives the same sequence
// everywhere, and the pixels are drawn row by row. A test can therefore build the same picture
// twice instead of keeping it. Because neighbours hardly ever match, a pixel moved or altered by
// mistake shows up in an exact comparison.
QImage random_picture(int w, int h, unsigned seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFF));
    return image;
}

// The export called directly on the picture, on a fresh thread (as kr32
// runs each picture), whole picture, in place.
template <class Call>
QImage direct(const QImage& picture, Call call) {
    // The lambda fills `out` by reference, which is sound because the thread is joined before the
    // function returns. The surface lives and dies inside that thread. A random export starts from
    // the state a new thread has, so two calls on pictures of the same size scatter alike; the
    // transparency test relies on that to move alpha in step with colour.
    QImage out;
    std::thread([&] {
        kr32app::MemorySurface s(picture.width(), picture.height());
        kr32app::draw_on_surface(s.dc(), 0, 0, picture);
        call(s.dc(), picture.width(), picture.height());
        out = kr32app::read_surface(s.dc(), 0, 0, picture.width(), picture.height());
    }).join();
    return out;
}

// Brings a file to RGB32 so that `==` compares pixels: QImage holds pictures of different formats
// to be unequal even when they look the same. Alpha is dropped here, so tests of transparency load
// the file themselves and convert it to ARGB32. A file that cannot be read gives a null image.
QImage read(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

// The raw content, for searching metadata and for checking that a file was left alone. A file that
// cannot be opened gives an empty array, the same as an empty file, so callers that look for the
// absence of something check the exit code first.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Encodes in memory, so that a test can cut or splice the bytes before they reach the disk. The
// progressive flag matters for JPEG, where it spreads the picture over several scans. The array is
// returned only if the writer succeeded; an empty one means the format could not be written.
QByteArray encoded(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// True only when every byte was accepted. The file is closed as `f` leaves scope, so the content
// is on the disk side of Qt's buffer before the caller starts kr32 on it.
bool write_bytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// kr32 with `input` on its standard input.
Result kr32_fed(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QStringLiteral(KR32_BINARY), args);
    // The input is queued here and sent while waitForFinished runs. Closing the write channel
    // afterwards gives the child its end of input once the queue is empty; without it a child that
    // reads to the end would wait until the time limit. A child that stops reading early, as the
    // budget tests expect, still ends the wait.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A PNG chunk with its length and CRC.
QByteArray png_chunk(const QByteArray& type, const QByteArray& data) {
    // The length counts the data alone, without the type, the CRC or itself, while the CRC covers
    // the type and the data but not the length. A chunk is therefore 12 bytes longer than its
    // data: 13 bytes of IHDR data make a chunk of 25. Both numbers are big-endian.
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                          crc.data());
    return chunk + body + crc;
}

// Each test gets its own instance and so its own temporary folder, which is removed with its
// contents at the end. Tests can use the same short names, such as in.png and out.png, without
// meeting one another, and can count the files of the folder to find leftovers.
class Kr32 : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Saves noise in the format the name's suffix asks for and returns the full path. The default
    // size, 37 x 23, turns up in expected messages further down: "37 x 23 pixels", "(0..36)" for a
    // column, and 74 x 46 for a doubled picture. Changing the defaults means changing those texts.
    QString picture(const QString& name, int w = 37, int h = 23, unsigned seed = 1) const {
        random_picture(w, h, seed).save(path(name));
        return path(name);
    }
};

}  // namespace

TEST_F(Kr32, ListShowsEachEffectWithItsOptionsRangesAndDefaults) {
    const Result r = kr32({"list"});
    ASSERT_EQ(r.code, 0);
    // The text is compared with its line breaks and spacing, so a changed range, default or indent
    // in the catalogue shows here. The gradient's block ends with its third option, which pins the
    // order of the options as well.
    EXPECT_TRUE(r.out.contains("KR2Blur  smears the picture sideways, interlaced, over Num pixels\n"
                               "    --Num  2..20  (default 5)\n"));
    EXPECT_TRUE(r.out.contains("KR2Gradient  paints the background (the colour at a point) with a gradient of two colours\n"
                               "    --Color1  #RRGGBB  (default #FFE0C0)\n"
                               "    --Color2  #RRGGBB  (default #C00000)\n"
                               "    --Num  1..5  (default 1)\n"));
    // MultilineOption makes `^` match at each line start, so this counts effects and not mentions
    // of KR2 names inside a description or an option line. The gallery test expects the same 53
    // pictures; an effect added to the catalogue changes both.
    EXPECT_EQ(r.out.count(QRegularExpression("^KR2", QRegularExpression::MultilineOption)), 53);
    // Written for the command line, not in the demo's words.
    for (const char* demo_words : {"selected area", "on the form", "selected picture"})
        EXPECT_FALSE(r.out.contains(demo_words, Qt::CaseInsensitive)) << demo_words;
}

TEST_F(Kr32, ApplyGivesWhatTheExportGivesOnTheWholePicture) {
    struct Case {
        QStringList args;
        std::function<void(HDC, int, int)> call;
    };
    // The cases also vary how an effect and its options are named: with or without the KR2 prefix
    // and in mixed case. The exports take colours as 0x00BBGGRR, so #102030 on the command line is
    // 0x302010 in the call. Options left out must act as their defaults: diffuse runs with 5, and
    // the gradient's first colour #FFE0C0 is 0xC0E0FF.
    const Case cases[] = {
        {{"greyscale", "--num", "7"}, [](HDC d, int w, int h) { KR2GreyScale(d, 0, 0, d, w, h, 7); }},
        {{"KR2Emboss", "--COLOR", "#102030"}, [](HDC d, int w, int h) { KR2Emboss(d, 0, 0, d, w, h, 0x302010); }},
        {{"kr2diffuse"}, [](HDC d, int w, int h) { KR2Diffuse(d, 0, 0, d, w, h, 5); }},
        {{"Gradient", "--Num", "3", "--Color2", "#0000FF"},
         [](HDC d, int w, int h) { KR2Gradient(d, w, h, 0xC0E0FF, 0xFF0000, 3); }},
        {{"rotbmp", "--angle", "33", "--num", "1"}, [](HDC d, int w, int h) { KR2RotBmp(d, 0, 0, w, h, d, w, h, 33, 1); }},
    };
    // A JPEG or an opaque PNG is decoded straight onto the effect's surface,
    // whose rows are longer than the picture at some widths (31: padded to
    // 32) and not at others (37, 32); a BMP goes through a copy. Each must
    // give what the export gives.
    random_picture(37, 23, 1).save(path("in.png"));
    random_picture(31, 23, 2).save(path("in.jpg"));
    random_picture(32, 16, 3).save(path("even.jpg"));
    random_picture(31, 17, 4).save(path("padded.png"));
    random_picture(37, 23, 5).save(path("in.bmp"));
    for (const char* name : {"in.png", "in.jpg", "even.jpg", "padded.png", "in.bmp"}) {
        // The reference starts from the file as decoded, not from the noise that was saved,
        // because JPEG does not give back the pixels it was given. The result goes to a PNG for
        // the same reason: any difference left is then the effect's or the reading path's.
        const QImage source = read(path(name));
        for (const Case& c : cases) {
            SCOPED_TRACE(name + (" " + c.args.join(' ').toStdString()));
            const Result r = kr32(QStringList{"apply"} + c.args + QStringList{path(name), "-o", path("out.png")});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(read(path("out.png")), direct(source, c.call));
        }
    }
}

TEST_F(Kr32, WhatATurnLeavesUnpaintedIsTheDemosButtonFace) {
    // The turned picture grows to its diagonal; its corners take the back
    // colour the demo's picture box has on a desktop with no colour theme.
    const QString in = picture("in.png", 40, 30);
    const Result r = kr32({"apply", "rotframe", "--angle", "45", in, "-o", path("out.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage out = read(path("out.png"));
    // Makes sure the frame did grow, so that the corner looked at next lies outside the turned
    // picture. For 40 x 30 the diagonal is 50, and at 45 degrees the picture's own corners are far
    // from (0, 0) of the new frame.
    ASSERT_GT(out.width(), 40);
    EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0xEFEFEFu);
    EXPECT_TRUE(kr32({"apply", "--help"}).out.contains("#EFEFEF"));
}

TEST_F(Kr32, PicturesKeepWhatTheyCarry) {
    // Made here with Qt: an upright photograph stored on its side with an
    // EXIF orientation, a picture with a colour profile, and one of 16 bits
    // a channel. Each goes through an effect that changes no pixel.
    const QImage source = random_picture(30, 20, 4);
    {
        // The writer stores the 30 x 20 pixels as they are and records the quarter turn in the
        // EXIF, so a reader that ignores the orientation would see 30 x 20 and one that honours it
        // 20 x 30. The block closes the file before kr32 opens it.
        QImageWriter turned(path("turned.jpg"));
        turned.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(turned.write(source));
    }
    // setColorSpace labels the pixels with a profile without converting them, so the profiled file
    // still holds the source's values. That lets the later check compare pixels, profile and title
    // separately.
    QImage profiled = source;
    profiled.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    profiled.setText("Title", "kept as written");
    ASSERT_TRUE(profiled.save(path("profiled.png")));
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGBX64).save(path("deep.png")));
    // Contrast at 100 leaves each pixel as it was, which the exact comparisons at the end of this
    // test confirm. Whatever differs between input and output is then owed to reading and writing,
    // not to the effect.
    const QStringList unchanged{"apply", "contrast", "--num", "100"};

    Result r = kr32(unchanged + QStringList{path("turned.jpg"), "-o", path("turned-out.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(read(path("turned-out.png")).size(), QSize(20, 30)) << "shown upright, as the orientation says";

    // A camera's EXIF block (its make, and the orientation 6: stored turned a
    // quarter) goes to a JPEG written, made upright: shown once turned, not twice.
    {
        // Lengths are given explicitly because the block holds zero bytes, at which a plain C
        // string would end. The make's offset follows from the layout: 8 bytes of header, 2 for
        // the count, 2 x 12 for the entries and 4 for the next IFD put it at 38. An entry added
        // here would move it by 12.
        QByteArray tiff("II*\0\x08\0\0\0", 8);                           // little-endian, IFD0 at 8
        tiff.append("\x02\0", 2);                                            // two entries
        tiff.append("\x0F\x01\x02\0\x09\0\0\0\x26\0\0\0", 12);           // Make, ASCII, 9 bytes at 38
        tiff.append("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12);           // Orientation, SHORT, 6
        tiff.append("\0\0\0\0", 4).append("KR32TEST\0", 9);                 // no next IFD; the make
        const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(source));
        // The segment's length field is big-endian and counts itself but not the marker. Here the
        // TIFF block is 47 bytes and the payload 53 with its 6-byte prefix, so the field holds 55.
        // Inserting at 2 puts the segment right after the JPEG's start marker.
        QByteArray segment("\xFF\xE1", 2);
        segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF)).append(payload);
        jpeg.insert(2, segment);
        QFile camera(path("camera.jpg"));
        ASSERT_TRUE(camera.open(QIODevice::WriteOnly));
        camera.write(jpeg);
    }
    QImageReader camera_in(path("camera.jpg"));
    camera_in.setAutoTransform(true);
    ASSERT_EQ(camera_in.read().size(), QSize(20, 30)) << "the fixture is stored turned";
    r = kr32(unchanged + QStringList{path("camera.jpg"), "-o", path("camera-out.jpg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QImageReader camera_out(path("camera-out.jpg"));
    camera_out.setAutoTransform(true);
    // Two checks are needed together: no turn is left to apply, and the stored pixels already
    // stand 20 x 30. With the old orientation still in the file, the size read with autotransform
    // would come out as 30 x 20 again.
    EXPECT_EQ(camera_out.transformation(), QImageIOHandler::TransformationNone);
    EXPECT_EQ(camera_out.read().size(), QSize(20, 30));
    QFile written(path("camera-out.jpg"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("KR32TEST")) << "the camera's make is kept";
    // On to a PNG (an eXIf chunk, its CRC right) and back to a JPEG.
    r = kr32(unchanged + QStringList{path("camera-out.jpg"), "-o", path("camera.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile png(path("camera.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray png_bytes = png.readAll();
    // The search string joins the chunk's type to the first bytes of its data, so a hit also shows
    // that the data begins with the TIFF header and not with the "Exif" prefix a JPEG segment
    // carries. Requiring more than 8 rules out a failed search, so reading the length 4 bytes
    // before it stays in range.
    const qsizetype chunk = png_bytes.indexOf("eXIfII*");
    ASSERT_GT(chunk, 8) << "an eXIf chunk holding the TIFF block";
    const auto be32 = [&](qsizetype at) { return qFromBigEndian<quint32>(png_bytes.constData() + at); };
    const quint32 length = be32(chunk - 4);
    EXPECT_LT(chunk, png_bytes.indexOf("IDAT")) << "before the pixels";
    // `chunk` points at the type, so the data starts 4 bytes on and the CRC follows `length` bytes
    // after that. The sum is taken over the type and the data, which is why `length + 4` bytes are
    // read from `chunk`.
    EXPECT_EQ(be32(chunk + 4 + length),
              quint32(crc32(0, reinterpret_cast<const Bytef*>(png_bytes.constData() + chunk), uInt(length + 4))));
    // The last leg starts from the PNG kr32 wrote itself, so the EXIF has to survive both
    // containers in turn: the JPEG segment into a chunk, and the chunk back into a segment.
    r = kr32(unchanged + QStringList{path("camera.png"), "-o", path("again.jpg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile again(path("again.jpg"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().contains("KR32TEST"));

    r = kr32(unchanged + QStringList{path("profiled.png"), "-o", path("profiled-out.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(path("profiled-out.png")).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(QImage(path("profiled-out.png")).text("Title"), "kept as written");
    EXPECT_EQ(read(path("profiled-out.png")), read(path("profiled.png")));

    r = kr32(unchanged + QStringList{path("deep.png"), "-o", path("deep-out.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The whole of standard error is compared, so the note must be the only thing said. The source
    // was 8 bits a channel before it was widened, and narrowing returns exactly those values,
    // which is what allows the equality on the pixels below.
    EXPECT_EQ(r.err, "kr32: note: \"" + path("deep.png") + "\" has more than 8 bits a channel; \"" + path("deep-out.png") +
                         "\" is written at 8\n");
    EXPECT_EQ(read(path("deep-out.png")), source);
}

namespace {

// A little-endian TIFF block for EXIF, IFD after IFD from offset 8, each
// followed by its long values, then `tail`. An entry's `to` makes it point
// at another IFD (by index), or at the tail (kTail).
struct Tag {
    // One 12-byte entry of an IFD. `count` is written as given and is not checked against the size
    // of `value`, so a test can describe data that lies elsewhere. When `to` is 0 or more it
    // decides the value field and `value` is left out of it; the default -1 means the entry
    // carries its own value.
    uint16_t tag, type;
    uint32_t count;
    QByteArray value;
    int to = -1;
};
// Larger than the index of any IFD the tests build, so that it cannot be taken for one.
constexpr int kTail = 1000;

QByteArray tiff_of(const std::vector<std::vector<Tag>>& ifds, const QByteArray& tail = {}, int next_of_first = -1) {
    // A first pass fixes where each IFD will stand, because an entry may point at an IFD that
    // comes later. The second pass writes in the same order and must arrive at the same sizes, or
    // the offsets written would point at the wrong bytes.
    std::vector<quint32> at(ifds.size());
    quint32 end = 8;
    for (size_t i = 0; i < ifds.size(); ++i) {
        at[i] = end;
        // Two bytes of count, 12 for each entry and 4 for the next IFD's offset, then the values
        // too long to fit in an entry, each rounded up to an even size. Three entries with one
        // value of 9 bytes take 2 + 36 + 4 + 10 = 52 bytes, so a first IFD like that puts the
        // second at 60.
        end += 2 + 12 * quint32(ifds[i].size()) + 4;
        for (const Tag& t : ifds[i]) end += t.value.size() > 4 ? quint32(t.value.size() + 1) & ~1u : 0;
    }
    QByteArray out("II*\0\x08\0\0\0", 8);
    auto u16 = [&](quint32 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(v & 0xFFFF), u16(v >> 16); };
    for (size_t i = 0; i < ifds.size(); ++i) {
        QByteArray data;
        // Where this IFD's long values begin: straight after its entries and the next-IFD field.
        // The same sum as in the first pass, so the two have to change together.
        const quint32 data_at = at[i] + 2 + 12 * quint32(ifds[i].size()) + 4;
        u16(quint32(ifds[i].size()));
        for (const Tag& t : ifds[i]) {
            u16(t.tag), u16(t.type), u32(t.count);
            if (t.to >= 0) {
                // After the first pass `end` is the offset just past the last IFD, which is where
                // the tail gets appended; an entry aimed at kTail therefore points at the tail's
                // first byte. An index is looked up in `at`, already complete for later IFDs too.
                u32(t.to == kTail ? end : at[size_t(t.to)]);
            } else if (t.value.size() <= 4) {
                // A value of up to 4 bytes stands in the entry itself and fills the field from the
                // left. The padding matters: each entry must stay 12 bytes long for the offsets to
                // hold.
                out.append(t.value.leftJustified(4, '\0'));
            } else {
                u32(data_at + quint32(data.size()));
                data.append(t.value);
                // Keeps the next value on an even offset and matches the rounding in the first
                // pass; with one of the two missing, every IFD after an odd-sized value would be
                // off by a byte.
                if (data.size() % 2) data.append('\0');
            }
        }
        // Only the first IFD can be given a successor, by its index; 0 ends the chain. An IFD
        // reached through an entry's pointer, such as the EXIF or GPS one, is not part of that
        // chain.
        u32(i == 0 && next_of_first >= 0 ? at[size_t(next_of_first)] : 0);
        out.append(data);
    }
    return out + tail;
}

// Two bytes, low one first, to go with the little-endian header: 6 becomes 06 00. tiff_of pads it
// to the 4 bytes of an entry.
QByteArray short_value(quint16 v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }

// A JPEG with APP1 segments (each "Exif\0\0" + TIFF, or XMP) after its start.
QByteArray jpeg_with(const QByteArray& jpeg, const std::vector<QByteArray>& app1) {
    // Splits the JPEG after its 2-byte start marker and puts the segments there in the order
    // given, which lets a test place another APP1 segment ahead of the EXIF one. Each length field
    // has 16 bits and counts itself, so a payload can be at most 65533 bytes.
    QByteArray segments;
    for (const QByteArray& payload : app1)
        segments.append("\xFF\xE1", 2).append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF)).append(payload);
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// The orientation a written file's EXIF gives its IFD0 (a little-endian
// SHORT entry), or 0 when it has none.
int orientation_in(const QByteArray& file) {
    // Looks for the first eight bytes of an orientation entry anywhere in the file and reads the
    // two value bytes after them. This works without parsing the container because EXIF stands
    // uncompressed in both JPEG and PNG. Orientations run from 1 to 8, so 0 is free to mean that
    // there is none.
    const qsizetype at = file.indexOf(QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8));
    return at < 0 ? 0 : uint8_t(file[at + 8]) | uint8_t(file[at + 9]) << 8;
}

}  // namespace

TEST_F(Kr32, ExifKeepsTheCamerasWordsButNoCopyOfTheOldPixels) {
    // IFD0 (the camera's make, the EXIF and GPS IFDs), an EXIF IFD with a
    // maker note holding a preview, and a thumbnail (IFD1) of the old pixels.
    const QByteArray tiff = tiff_of(
        {
            {{0x010F, 2, 9, "KR32TEST\0"}, {0x8769, 4, 1, {}, 2}, {0x8825, 4, 1, {}, 3}},
            {{0x0103, 3, 1, short_value(6)}, {0x0201, 4, 1, {}, kTail}, {0x0202, 4, 1, QByteArray("\x20\0\0\0", 4)}},
            {{0x9003, 2, 20, "2026:12:18 10:00:00\0"}, {0x927C, 7, 24, "MAKERNOTE PREVIEW PIXELS"}},
            {{0x0001, 2, 2, "N\0"}, {0x0002, 5, 3, QByteArray("\x37\0\0\0\x01\0\0\0\x05\0\0\0\x01\0\0\0\x0B\0\0\0\x01\0\0\0", 24)}},
        },
        QByteArray("\xFF\xD8THUMBNAIL OF THE FACE\xFF\xD9"), 1);
    // The block above links its four IFDs by index: IFD0 points at the EXIF IFD (2) and the GPS
    // IFD (3) through entries, and at the thumbnail's IFD (1) through the chain. The thumbnail's
    // and the maker note's bytes are readable words, so that a plain search of the output tells
    // whether they came along.
    const QImage source = random_picture(30, 20, 4);
    ASSERT_TRUE(write_bytes(path("camera.jpg"), jpeg_with(encoded(source, "jpeg"), {QByteArray("Exif\0\0", 6) + tiff})));
    QByteArray png = encoded(source, "png");
    // indexOf finds a chunk's type, and the chunk begins 4 bytes earlier with its length.
    // Inserting at the type itself would tear the IDAT chunk apart.
    png.insert(png.indexOf("IDAT") - 4, png_chunk("eXIf", tiff));
    ASSERT_TRUE(write_bytes(path("camera.png"), png));
    // Each container is read and written in every pairing, four runs in all, since the EXIF takes
    // a different route for each. The searches for what must be kept come first: they show that a
    // block was written at all, so the absences below them mean something.
    for (const QString& in : {path("camera.jpg"), path("camera.png")})
        for (const char* out : {"out.jpg", "out.png"}) {
            SCOPED_TRACE((in + " to " + out).toStdString());
            const Result r = kr32({"apply", "mosaic", in, "-o", path(out)});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            const QByteArray written = bytes(path(out));
            EXPECT_TRUE(written.contains("KR32TEST"));
            EXPECT_TRUE(written.contains("2026:12:18 10:00:00"));
            EXPECT_TRUE(written.contains(QByteArray("\x37\0\0\0\x01\0\0\0\x05\0\0\0", 12))) << "the GPS position";
            EXPECT_FALSE(written.contains("THUMBNAIL OF THE FACE"));
            EXPECT_FALSE(written.contains("MAKERNOTE PREVIEW PIXELS"));
        }
    // 4000 entries that all name one value of 60,000 bytes: the block made
    // anew holds what a JPEG's EXIF segment can, not 4000 copies.
    std::vector<Tag> many;
    // The tags run from 0x9000 to 0x9F9F, all different, and each points at the same tail. Copied
    // out entry by entry the values would come to 4000 x 60,000 = 240 million bytes, while the
    // file itself stays small: about 48,000 bytes of entries and one value.
    for (int k = 0; k < 4000; ++k) many.push_back({uint16_t(0x9000 + k), 7, 60000, {}, kTail});
    ASSERT_TRUE(write_bytes(path("many.png"), [&] {
        QByteArray p = encoded(source, "png");
        p.insert(p.indexOf("IDAT") - 4, png_chunk("eXIf", tiff_of({many}, QByteArray(60000, 'v'))));
        return p;
    }()));
    const Result r = kr32({"apply", "invert", path("many.png"), "-o", path("many-out.jpg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // An EXIF segment holds at most 65,533 bytes of payload, which leaves the rest of the 80,000
    // for the 30 x 20 picture and its tables. The next check keeps this one from being met by
    // dropping the block altogether.
    EXPECT_LT(QFileInfo(path("many-out.jpg")).size(), 80000);
    EXPECT_TRUE(bytes(path("many-out.jpg")).contains(QByteArray(1000, 'v'))) << "what fits is kept";
}

TEST_F(Kr32, APictureIsTurnedByItsOwnOrientationAndWrittenAsItStands) {
    // Lossless pictures of 30 x 20; each carries an EXIF block.
    const QImage source = random_picture(30, 20, 5);
    const QTransform quarter = QTransform().rotate(90);
    // Builds a block with an orientation in IFD0, in the thumbnail's IFD, in both or in neither; 0
    // leaves one out. With no thumbnail orientation there is no second IFD and the chain ends at
    // the first.
    auto exif = [](int main, int thumbnail) {
        std::vector<std::vector<Tag>> ifds{{{0x010F, 2, 9, "KR32TEST\0"}}};
        if (main) ifds[0].push_back({0x0112, 3, 1, short_value(quint16(main))});
        if (thumbnail) ifds.push_back({{0x0112, 3, 1, short_value(quint16(thumbnail))}});
        return tiff_of(ifds, {}, thumbnail ? 1 : -1);
    };
    struct Case {
        const char* what;
        int main, thumbnail;
        // The picture as a viewer that honours `main` shows it, worked out with Qt's own
        // transforms. For 5, flipping top to bottom and then turning a quarter clockwise swaps
        // rows and columns: the pixel at (x, y) lands at (y, x). The case with only a thumbnail
        // orientation expects the source unturned.
        QImage shown;  // the picture as read
    } cases[] = {
        {"turned a quarter", 6, 0, source.transformed(quarter)},
        {"mirrored", 2, 0, source.mirrored(true, false)},
        {"flipped and turned", 5, 0, source.mirrored(false, true).transformed(quarter)},
        {"an orientation only in the thumbnail's IFD", 0, 6, source},
        {"half round, the thumbnail a quarter", 3, 6, source.mirrored(true, true)},
    };
    // The eXIf chunk before the pixels, or after them (before IEND), as
    // some writers put it.
    for (const bool after_pixels : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (after_pixels ? ", after the pixels" : ", before the pixels"));
            QByteArray png = encoded(source, "png");
            // In both branches the 4 steps back from the type to the chunk's length, so the new
            // chunk lands between two whole ones. A reader that stops looking for EXIF at the
            // first pixel data would miss the late one and leave the picture unturned.
            png.insert(after_pixels ? png.indexOf("IEND") - 4 : png.indexOf("IDAT") - 4,
                       png_chunk("eXIf", exif(c.main, c.thumbnail)));
            ASSERT_TRUE(write_bytes(path("in.png"), png));
            const Result r = kr32({"apply", "contrast", "--num", "100", path("in.png"), "-o", path("out.png")});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(read(path("out.png")), c.shown.convertToFormat(QImage::Format_RGB32));
            // The pixels have been turned by the time they are written, so the orientation must be
            // reset to 1; the old value would make a viewer turn them a second time. Where IFD0
            // had none, none may be added, nor may the thumbnail's be carried over, which this
            // search would find.
            EXPECT_EQ(orientation_in(bytes(path("out.png"))), c.main ? 1 : 0) << "as the written pixels stand";
            const QByteArray written = bytes(path("out.png"));
            EXPECT_LT(written.indexOf("eXIf"), written.indexOf("IDAT")) << "written before the pixels";
        }
    // A JPEG whose first APP1 segment is XMP, the EXIF after it.
    const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>");
    // The reader has to go past an APP1 segment that is not EXIF instead of taking the first one
    // it meets. JPEG being lossy, the result is judged by its size: 20 x 30 shows that the
    // orientation 6 was found.
    ASSERT_TRUE(write_bytes(path("xmp.jpg"),
                            jpeg_with(encoded(source, "jpeg"), {xmp, QByteArray("Exif\0\0", 6) + exif(6, 0)})));
    const Result r = kr32({"apply", "contrast", "--num", "100", path("xmp.jpg"), "-o", path("xmp-out.jpg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(path("xmp-out.jpg")).size(), QSize(20, 30));
    EXPECT_EQ(orientation_in(bytes(path("xmp-out.jpg"))), 1);
}

TEST_F(Kr32, TransparencyGoesWithThePixels) {
    // Alpha rising across the columns: a colour effect leaves each pixel's,
    // a flip and a random scatter move it as they move the colours.
    QImage picture = random_picture(40, 24, 6).convertToFormat(QImage::Format_ARGB32);
    // A second picture whose grey levels are the alpha values. Running the same export over it
    // moves the alpha exactly as the colours move, which gives the expected transparency without a
    // separate model of each effect.
    QImage alpha_grey(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Runs from 0 in column 0 to 255 in column 39, so both ends, wholly clear and wholly
            // opaque, are covered; column 20 has 130. Each column has its own value, so alpha left
            // behind by a sideways move is noticed.
            const int a = (x * 255) / 39;
            picture.setPixel(x, y, (picture.pixel(x, y) & 0xFFFFFF) | (uint32_t(a) << 24));
            alpha_grey.setPixel(x, y, qRgb(a, a, a));
        }
    ASSERT_TRUE(picture.save(path("clear.png")));
    const QImage colour = picture.convertToFormat(QImage::Format_RGB32);
    struct Case {
        QStringList args;
        void (*call)(HDC, int, int);
        // Whether the effect moves pixels about. If it does, the expected alpha is the grey
        // picture put through the export; if it only recolours, as an inversion does, the alpha
        // must stay where it was and the grey picture is used untouched.
        bool moves;
    } cases[] = {
        {{"invert"}, [](HDC d, int w, int h) { KR2Invert(d, 0, 0, d, w, h); }, false},
        {{"flip", "--num", "1", "--fillmode", "1"}, [](HDC d, int w, int h) { KR2Flip(d, 0, 0, d, w, h, 1, 1); }, true},
        {{"diffuse", "--num", "5"}, [](HDC d, int w, int h) { KR2Diffuse(d, 0, 0, d, w, h, 5); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = kr32(QStringList{"apply"} + c.args + QStringList{path("clear.png"), "-o", path("out.png")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QImage out = QImage(path("out.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage want_colour = direct(colour, c.call), want_alpha = c.moves ? direct(alpha_grey, c.call) : alpha_grey;
        int colour_differs = 0, alpha_differs = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // Differences are counted and checked once at the end, since a check for each of
                // the 40 x 24 pixels could print 960 failures. Colours are compared even where
                // alpha is 0: ARGB32 is not premultiplied, so a clear pixel keeps its colour
                // through the PNG.
                colour_differs += (out.pixel(x, y) & 0xFFFFFF) != (want_colour.pixel(x, y) & 0xFFFFFF);
                alpha_differs += qAlpha(out.pixel(x, y)) != qRed(want_alpha.pixel(x, y));
            }
        EXPECT_EQ(colour_differs, 0);
        EXPECT_EQ(alpha_differs, 0);
    }
}

TEST_F(Kr32, WhatATurnLeavesEmptyIsOpaqueUnderATransparentPicture) {
    // Half transparent everywhere: the corners a turned frame leaves show
    // the button face, opaque.
    QImage picture = random_picture(30, 20, 8).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, (picture.pixel(x, y) & 0xFFFFFF) | 0x80000000u);
    ASSERT_TRUE(picture.save(path("half.png")));
    const struct {
        QStringList args;
        // `empty` is a point the turned picture does not reach and `covered` one that it does. For
        // 30 x 20 the diagonal is about 36, so (18, 18) is the middle of the frame at any angle,
        // and at 10 degrees (35, 0) is its top right corner.
        QPoint empty, covered;
    } cases[] = {{{"rotframe", "--angle", "45"}, {0, 0}, {18, 18}}, {{"rotframe", "--angle", "10"}, {35, 0}, {18, 18}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = kr32(QStringList{"apply"} + c.args + QStringList{path("half.png"), "-o", path("out.png")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QImage out = QImage(path("out.png")).convertToFormat(QImage::Format_ARGB32);
        // Compared with its alpha, unlike the earlier test of the same colour: 0x80EFEFEF would
        // mean that the corners had taken over the picture's half transparency. The covered point
        // must still have its 0x80.
        EXPECT_EQ(out.pixel(c.empty), 0xFFEFEFEFu);
        EXPECT_EQ(qAlpha(out.pixel(c.covered)), 0x80);
    }
}

TEST_F(Kr32, AnOpaquePictureWithAnAlphaChannelGivesWhatItsColoursGive) {
    // Every alpha 255: the picture runs as its colours alone, the result
    // opaque, whatever the effect does with the pixels.
    const QImage colours = random_picture(33, 21, 9);
    ASSERT_TRUE(colours.save(path("rgb.png")));
    ASSERT_TRUE(colours.convertToFormat(QImage::Format_ARGB32).save(path("rgba.png")));
    // Guards the comparison below: if the encoder had dropped a channel that is 255 throughout,
    // both files would be the same kind of picture and the test would compare a path with itself.
    ASSERT_TRUE(QImage(path("rgba.png")).hasAlphaChannel());
    const QStringList cases[] = {{"invert"},
                                 {"rotframe", "--angle", "30"},
                                 {"rotbmp", "--angle", "20"},
                                 {"stretch", "--wnum", "1.5", "--hnum", "0.7"},
                                 {"zoom", "--wnum", "0.6"},
                                 {"spin", "--num", "2"},
                                 {"explode", "--num", "1"},
                                 {"wipe", "--num", "3"},
                                 {"magnify", "--mode", "1"},
                                 {"flip", "--num", "2", "--fillmode", "1"},
                                 {"wave", "--num", "4"},
                                 {"diffuse", "--num", "3", "--seed", "7"},
                                 {"trsptrgn"}};
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const Result rgb = kr32(QStringList{"apply"} + c + QStringList{"--digest", path("rgb.png")});
        const Result rgba = kr32(QStringList{"apply"} + c + QStringList{"--digest", path("rgba.png")});
        ASSERT_EQ(rgb.code, 0) << rgb.err.toStdString();
        ASSERT_EQ(rgba.code, 0) << rgba.err.toStdString();
        // A digest line is the digest, two spaces and the file's name. The names differ here, so
        // only the first field is compared. The digest takes in width, height and alpha besides
        // the colours, so equal digests mean results of equal size that are both opaque or not in
        // the same places.
        EXPECT_EQ(rgba.out.section(' ', 0, 0), rgb.out.section(' ', 0, 0));
    }
}

TEST_F(Kr32, AnAnimationIsRefusedNotCutToItsFirstFrame) {
    // A GIF of two 1 x 1 frames, written out byte by byte.
    const QByteArray frame = QByteArray::fromHex("21f904000a0000002c0000000001000100000202440100");
    const QByteArray gif = QByteArray::fromHex("474946383961010001008000000000" "00ffffff") + frame + frame + "\x3b";
    QFile f(path("two.gif"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gif);
    f.close();
    // Checks that Qt itself finds two frames in the handmade file, so a refusal further down is
    // about the frame count and not about a GIF that could not be read.
    ASSERT_EQ(QImageReader(path("two.gif")).imageCount(), 2);
    const Result r = kr32({"apply", "invert", path("two.gif"), "-o", path("out.png")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kr32: \"" + path("two.gif") + "\" has 2 frames; kr32 takes pictures of one frame\n");
    EXPECT_FALSE(QFile::exists(path("out.png")));
    // The same through standard input.
    QProcess p;
    // Standard input cannot be named by a path, so its message has a wording of its own. The
    // output name is the same as before, and the absence check after each run shows that nothing
    // was begun before the refusal.
    p.start(QStringLiteral(KR32_BINARY), {"apply", "invert", "-", "-o", path("out.png")});
    p.write(gif);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              "kr32: standard input's picture has 2 frames; kr32 takes pictures of one frame\n");
    EXPECT_FALSE(QFile::exists(path("out.png")));
}


TEST_F(Kr32, DamagedPicturesAreRefusedUnlessAskedAndWholeOnesAreNot) {
    const QImage source = random_picture(64, 48, 9);
    const QByteArray gif = QByteArray::fromHex("474946383961010001008000000000" "00ffffff"
                                               "21f904000a0000002c0000000001000100000202440100" "3b");
    struct Kind {
        const char* name;
        const char* suffix;
        QByteArray whole;
        // Set for the formats where a long enough part of a file still gives a picture with
        // --read-damaged. For the others only the refusal is tested.
        bool partly_readable;  // Qt reads what a cut file holds
    };
    std::vector<Kind> kinds = {
        {"JPEG", "jpg", encoded(source, "jpeg"), true},
        {"progressive JPEG", "jpg", encoded(source, "jpeg", true), false},
        {"PNG", "png", encoded(source, "png"), false},
        {"BMP", "bmp", encoded(source, "bmp"), true},
        {"GIF", "gif", gif, false},
    };
    // WebP comes from a Qt plugin that may not be installed, so the kind is added only where Qt
    // can write it.
    if (QImageWriter::supportedImageFormats().contains("webp"))
        kinds.push_back({"WebP", "webp", encoded(source, "webp"), false});
    // Whole files, and a JPEG with data after its end (as a motion photo
    // carries its video), are read without a word.
    QByteArray trailer = kinds[0].whole + QByteArray(100000, '\xFF') + QByteArray("\xFF\xD9\xFF\xD8 not a picture");
    // The trailer itself contains an end marker followed by a start marker. A check that looks at
    // the last two bytes of the file, or that searches for the final end marker, would judge this
    // file wrongly; it has to find the end of the first picture.
    kinds.push_back({"JPEG with a trailer", "jpg", trailer, true});
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_FALSE(k.whole.isEmpty());
        const QString whole = path(QStringLiteral("whole.%1").arg(k.suffix));
        ASSERT_TRUE(write_bytes(whole, k.whole));
        const Result r = kr32({"apply", "invert", whole, "-o", path("out.png")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // An exit code of 0 is not enough here: a note about damage on a whole file would also be
        // wrong, so standard error has to be empty.
        EXPECT_EQ(r.err.toStdString(), "");
    }
    // Cut short anywhere: refused in one line, before decoding.
    for (const Kind& k : kinds) {
        // Most of this file is trailer, so cutting it at these fractions can leave the picture in
        // front complete, and a complete picture must be accepted.
        if (QByteArray(k.name).contains("trailer")) continue;
        const qsizetype n = k.whole.size();
        // The last cut takes away just two bytes, which in a JPEG are its end marker, so that all
        // the pixel data is there and the file is still incomplete. The others stop at 30, 60 and
        // 90 per cent of the length.
        for (qsizetype kept : {n * 3 / 10, n * 6 / 10, n * 9 / 10, n - 2}) {
            SCOPED_TRACE(QStringLiteral("%1 cut to %2 of %3 bytes").arg(k.name).arg(kept).arg(n).toStdString());
            const QString cut = path(QStringLiteral("cut.%1").arg(k.suffix));
            ASSERT_TRUE(write_bytes(cut, k.whole.left(kept)));
            Result r = kr32({"apply", "invert", cut, "-o", path("out.png")});
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.toStdString(), ("kr32: \"" + cut +
                                            "\" is damaged: it ends before its picture data does (--read-damaged "
                                            "reads what it holds)\n")
                                               .toStdString());
            // Reading what is left is tried from the 60 per cent cut upwards, and only for the
            // kinds marked readable. For a file of 1000 bytes the cut to 300 is checked for its
            // refusal alone, the cuts to 600, 900 and 998 for both.
            if (!k.partly_readable || kept < n * 6 / 10) continue;
            r = kr32({"apply", "invert", "--read-damaged", cut, "-o", path("out.png")});
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(r.err.toStdString(),
                      ("kr32: note: \"" + cut + "\" is damaged: it ends before its picture data does; what it holds was read\n")
                          .toStdString());
            // The picture keeps the full size its header gives, whatever part of the rows could be
            // filled.
            EXPECT_EQ(QImage(path("out.png")).size(), source.size());
        }
    }
    // A bitmap of 125 bytes whose header promises 16000 x 16000 pixels.
    QByteArray bomb = encoded(QImage(4, 4, QImage::Format_RGB32), "bmp").left(125);
    // Width and height stand at offsets 18 and 22 of a bitmap, little-endian. 16000 x 16000 is
    // 256,000,000 pixels, under the default budget of 268,435,456, so the budget does not refuse
    // this file; the comparison of its length with what its header promises has to.
    qToLittleEndian<qint32>(16000, bomb.data() + 18);
    qToLittleEndian<qint32>(16000, bomb.data() + 22);
    ASSERT_TRUE(write_bytes(path("bomb.bmp"), bomb));
    const Result r = kr32({"apply", "invert", path("bomb.bmp"), "-o", path("out.png")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("is damaged")) << r.err.toStdString();
}

TEST_F(Kr32, DamageSeenOnlyWhileDecodingIsRefusedUnlessAsked) {
    // Whole in structure (every segment, the end marker last), but a scan
    // stops half way: libjpeg says so while it decodes, and the missing
    // part would be grey.
    const QImage source = random_picture(64, 48, 12);
    const QByteArray baseline = encoded(source, "jpeg"), progressive = encoded(source, "jpeg", true);
    const QByteArray end("\xFF\xD9", 2);
    // Keeps everything up to the middle of the stretch from `scan` to `next` and closes it with an
    // end marker: with a scan at 600 and the next at 1600, the first 1100 bytes and two more. The
    // walk over the segments then finds a proper end, and only the decoder notices that data is
    // missing.
    auto stopped = [&](const QByteArray& jpeg, qsizetype scan, qsizetype next) { return jpeg.left(scan + (next - scan) / 2) + end; };
    // A progressive JPEG has several scans, each opened by this marker. The second search starts 2
    // bytes on, past the first hit. The check after it fails if there is just one scan, since
    // indexOf then gives -1.
    const qsizetype first = progressive.indexOf("\xFF\xDA"), second = progressive.indexOf("\xFF\xDA", first + 2);
    ASSERT_GT(second, first);
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"its scan stopped half way", stopped(baseline, baseline.indexOf("\xFF\xDA"), baseline.size() - 2)},
        {"a progressive picture's first scan stopped", stopped(progressive, first, second)},
        {"a progressive picture's last scan stopped",
         stopped(progressive, progressive.lastIndexOf("\xFF\xDA"), progressive.size() - 2)},
    };
    const QString cut = path("stopped.jpg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_bytes(cut, c.file));
        Result r = kr32({"apply", "invert", cut, "-o", path("out.png")});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.toStdString(),
                  ("kr32: \"" + cut + "\" is damaged: it ends before its picture data does (--read-damaged reads what it holds)\n")
                      .toStdString());
        EXPECT_FALSE(QFile::exists(path("out.png")));
        // The same bytes through standard input, where they are held in memory instead of being
        // read from a file. The refusal must come out the same apart from the name.
        r = kr32_fed({"apply", "invert", "-", "-o", path("out.png")}, c.file);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.toStdString(), "kr32: standard input's picture is damaged: it ends before its picture data does "
                                       "(--read-damaged reads what it holds)\n");
        EXPECT_FALSE(QFile::exists(path("out.png")));
        r = kr32({"apply", "invert", "--read-damaged", cut, "-o", path("out.png")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(),
                  ("kr32: note: \"" + cut + "\" is damaged: it ends before its picture data does; what it holds was read\n")
                      .toStdString());
        EXPECT_EQ(QImage(path("out.png")).size(), source.size());
        // The run with --read-damaged wrote this file. Left in place, it would make the next
        // case's check that nothing was written fail.
        QFile::remove(path("out.png"));
    }
}

TEST_F(Kr32, ACutJpegInABatchIsRefusedAndEveryGoodPictureWritten) {
    // Qt's JPEG codec answers a header it could not read with a pixel format
    // its memory happened to hold: taken for one, it crashed kr32 in most runs.
    const QByteArray whole = encoded(random_picture(64, 48, 11), "jpeg");
    // Where the frame header, the first Huffman table and the scan begin, used to aim the cuts at
    // particular structures. The checks below make sure each was found, since a length worked out
    // from -1 would cut somewhere else.
    const qsizetype sof = whole.indexOf("\xFF\xC0"), dht = whole.indexOf("\xFF\xC4"), sos = whole.indexOf("\xFF\xDA");
    ASSERT_GT(sof, 0);
    ASSERT_GT(dht, 0);
    ASSERT_GT(sos, 0);
    const struct {
        const char* where;
        // How many bytes of the file are kept. `sof + 5` keeps the frame header's marker, its
        // length and the sample precision, and stops just before the height, so the decoder knows
        // there is a frame but not its size.
        qsizetype kept;
    } cuts[] = {
        {"after its start marker", 2},          {"in its JFIF header", 10},
        {"in its frame header", sof + 5},       {"in a Huffman table", dht + 12},
        {"in its scan's header", sos + 6},      {"half way through its scan", sos + (whole.size() - sos) / 2},
    };
    QStringList good;
    for (const char* name : {"a.png", "b.jpg", "c.bmp", "d.png"}) good << picture(name, 40, 30, unsigned(good.size()) + 2);
    const QString cut = path("cut.jpg");
    for (const auto& c : cuts) {
        ASSERT_TRUE(write_bytes(cut, whole.left(c.kept)));
        for (int run = 0; run < 4; ++run) {  // the crash came in most runs, not in all
            SCOPED_TRACE(QStringLiteral("cut %1 (%2 bytes), run %3").arg(c.where).arg(c.kept).arg(run).toStdString());
            // Each run starts without the folder. Results of an earlier run would otherwise
            // satisfy the checks on the good pictures even if this run had written none.
            QDir(path("out")).removeRecursively();
            // The cut file stands third of five with two jobs at work, so there are pictures
            // before it, beside it and after it. One refusal makes the exit code 1 but must not
            // stop the others. --format png gives each result its input's base name with .png,
            // which the checks below build again.
            const Result r = kr32({"apply", "invert", "-j", "2", good[0], good[1], cut, good[2], good[3], "--format", "png",
                                   "-o", path("out")});
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.toStdString(),
                      ("kr32: \"" + cut + "\" is damaged: it ends before its picture data does (--read-damaged reads what it holds)\n")
                          .toStdString());
            for (const QString& in : good)
                EXPECT_EQ(read(QDir(path("out")).filePath(QFileInfo(in).completeBaseName() + ".png")),
                          direct(read(in), [](HDC d, int w, int h) { KR2Invert(d, 0, 0, d, w, h); }))
                    << in.toStdString();
            EXPECT_FALSE(QFile::exists(path("out/cut.png")));
        }
    }
}

TEST_F(Kr32, StandardInputIsBoundedByTheBudgetBeforeItIsHeld) {
    // A PNG whose header says 20000 x 20000, then far more than its head
    // (as a stream that never ends would be).
    QByteArray huge = encoded(random_picture(8, 8, 1), "png");
    const qsizetype ihdr = huge.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    // IHDR's data is 13 bytes long and starts with the width and the height, 4 bytes each,
    // big-endian. The chunk is built again through png_chunk so that its CRC fits the new numbers;
    // with the old CRC the header would count as unreadable and the case would end in another
    // message.
    QByteArray header = huge.mid(ihdr + 4, 13);
    qToBigEndian<quint32>(20000, header.data());
    qToBigEndian<quint32>(20000, header.data() + 4);
    // Joins the PNG signature, the new header chunk, and the rest of the file from just after the
    // old one: 4 bytes of type, 13 of data and 4 of CRC past `ihdr`. 20000 x 20000 is 400,000,000
    // pixels, over the budget of 268,435,456.
    huge = huge.left(ihdr - 4) + png_chunk("IHDR", header) + huge.mid(ihdr + 17 + 4) + QByteArray(3 << 20, '\0');
    // A 10 x 10 bitmap followed by 20 MiB more than it can hold.
    const QByteArray small = encoded(random_picture(10, 10, 2), "bmp") + QByteArray(20 << 20, '\0');
    // The four cases meet different limits. The size in a readable header is refused before the
    // rest is taken in; bytes that are no picture are refused as such; an unreadable header is
    // given up after 16,777,216 bytes; and a readable one sets a bound of its own. For 10 x 10
    // pixels that bound is 400 bytes more than the header's limit, or 4 for each pixel.
    struct Case {
        const char* what;
        QByteArray input;
        QString message;
    } cases[] = {
        {"a header over the budget", huge,
         "kr32: standard input's picture is 20000 x 20000 pixels, more than kr32 takes (268435456 pixels; "
         "--max-pixels N allows more)\n"},
        {"no picture at all", QByteArray(2 << 20, 'x'), "kr32: standard input is not a picture kr32 can read\n"},
        {"a header that cannot be read, then far more", png_chunk("IHDR", QByteArray(13, '\x01')).prepend("\x89PNG\r\n\x1A\n") + QByteArray(40 << 20, '\0'),
         "kr32: cannot read standard input: no header of a picture in its first 16777216 bytes\n"},
        {"more than its picture can take", small,
         "kr32: standard input holds more than its picture can take (16777616 bytes)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = kr32_fed({"apply", "invert", "-", "-o", path("out.png")}, c.input);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.toStdString(), c.message.toStdString());
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

TEST_F(Kr32, PicturesOfMoreThanEightBitsCountTwiceAgainstTheBudget) {
    const QImage source = random_picture(100, 100, 3);
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGBX64).save(path("deep.png")));
    ASSERT_TRUE(source.save(path("flat.png")));
    // 100 x 100 is 10,000 pixels, within the 15,000 allowed. The deep picture of the same size
    // counts as 20,000 and is refused, so one limit tells the two apart.
    Result r = kr32({"apply", "invert", "--max-pixels", "15000", path("flat.png"), "-o", path("out.png")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = kr32({"apply", "invert", "--max-pixels", "15000", path("deep.png"), "-o", path("out.png")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(),
              ("kr32: \"" + path("deep.png") +
               "\" is 100 x 100 pixels of more than 8 bits a channel, each counted as 2, more than kr32 takes (15000 "
               "pixels; --max-pixels N allows more)\n")
                  .toStdString());
}

TEST_F(Kr32, QualityVersionAndAnEffectsOwnHelp) {
    const QString in = picture("in.png", 120, 90);
    ASSERT_EQ(kr32({"apply", "invert", "--quality", "5", in, "-o", path("low.jpg")}).code, 0);
    ASSERT_EQ(kr32({"apply", "invert", "--quality", "95", in, "-o", path("high.jpg")}).code, 0);
    // A factor of two, so the check does not hang on small differences between encoders. The
    // picture is noise, which a JPEG of high quality needs many bytes to hold.
    EXPECT_LT(QFileInfo(path("low.jpg")).size() * 2, QFileInfo(path("high.jpg")).size());
    // PNG's quality is its compression effort, 50 unless given; every level
    // holds the same pixels.
    QImage smooth(120, 90, QImage::Format_RGB32);
    // A smooth ramp, in contrast to the noise used elsewhere: noise hardly compresses at any
    // level, and the sizes of the PNGs would then say nothing about the effort spent. The small
    // pattern in blue keeps it from being trivial.
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x) smooth.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) % 7));
    ASSERT_TRUE(smooth.save(path("smooth.png")));
    ASSERT_EQ(kr32({"apply", "invert", path("smooth.png"), "-o", path("default.png")}).code, 0);
    for (const char* q : {"0", "50", "100"})
        ASSERT_EQ(kr32({"apply", "invert", "--quality", q, path("smooth.png"), "-o", path(QStringLiteral("q%1.png").arg(q))})
                      .code,
                  0);
    // Byte for byte, not just pixel for pixel: the default has to be the level 50 itself. The next
    // check shows the direction of the scale: a lower number means more compression and a smaller
    // file. The pixels then have to agree at all three levels.
    EXPECT_EQ(bytes(path("default.png")), bytes(path("q50.png")));
    EXPECT_LT(QFileInfo(path("q50.png")).size(), QFileInfo(path("q100.png")).size());
    for (const char* q : {"q0.png", "q50.png", "q100.png"}) EXPECT_EQ(read(path(q)), read(path("default.png"))) << q;
    for (const char* bad : {"101", "-1", "x"})
        EXPECT_EQ(kr32({"apply", "invert", "--quality", bad, in, "-o", path("o.jpg")}).code, 2) << bad;
    // An effect's own help: its options and what its modes do.
    const Result flip = kr32({"apply", "flip", "--help"});
    EXPECT_EQ(flip.code, 0);
    EXPECT_TRUE(flip.out.contains("    --FillMode  1..2  (default 2)\n")) << flip.out.toStdString();
    EXPECT_TRUE(flip.out.contains("Modes (--Num):\n    1: left to right\n    2: upside down\n")) << flip.out.toStdString();
    EXPECT_TRUE(flip.out.contains("    --FillMode 2: a transparent background\n")) << flip.out.toStdString();
    EXPECT_TRUE(flip.out.contains("Num : 1 = horizontal - 2 = vertical")) << "and the demo's own words";
    EXPECT_TRUE(flip.out.contains("Example:\n    kr32 apply flip photo.jpg -o flip.jpg\n")) << flip.out.toStdString();
    EXPECT_TRUE(kr32({"apply", "wipe", "--help"}).out.contains("    6: stretches in from the left\n    7: from the right\n"));
    const Result v = kr32({"--version"});
    EXPECT_EQ(v.code, 0);
    // Only the start of the version is pinned, so a new minor release does not break the test.
    EXPECT_TRUE(v.out.startsWith("kr32 1.")) << v.out.toStdString();
}

TEST_F(Kr32, StandardStreamsAndFormats) {
    const QString in = picture("in.png", 31, 17);
    const QImage inverted = direct(read(in), [](HDC d, int w, int h) { KR2Invert(d, 0, 0, d, w, h); });
    // "-" in and out: PNG unless --format says otherwise.
    for (const QString& format : {QString(), QStringLiteral("bmp")}) {
        QProcess p;
        QStringList args{"apply", "invert", "-", "-o", "-"};
        // Without a name to take a suffix from, the format of standard output has to come from
        // --format or fall back to PNG. The results are told apart by the signature at their
        // start, then decoded and compared with the same inverted picture.
        if (!format.isEmpty()) args << "--format" << format;
        p.start(QStringLiteral(KR32_BINARY), args);
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        p.write(file.readAll());
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QByteArray bytes = p.readAllStandardOutput();
        EXPECT_TRUE(bytes.startsWith(format.isEmpty() ? QByteArray("\x89PNG") : QByteArray("BM")));
        EXPECT_EQ(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32), inverted);
    }
    // These three are refused as command lines, with code 2: standard input can be read just once,
    // one stream cannot hold two pictures, and the format is unknown.
    EXPECT_EQ(kr32({"apply", "invert", "-", "-", "-o", path("o")}).code, 2) << "standard input twice";
    EXPECT_EQ(kr32({"apply", "invert", in, in, "-o", "-"}).code, 2) << "two pictures to standard output";
    EXPECT_EQ(kr32({"apply", "invert", in, "--format", "nothing", "-o", path("o.png")}).code, 2);

    // Lossless formats from Qt's plugins round-trip exactly; --format names a batch's results.
    const QString second = picture("second.png", 12, 9, 2);
    const Result batch = kr32({"apply", "invert", in, second, "--format", "tif", "-o", path("tiffs")});
    ASSERT_EQ(batch.code, 0) << batch.err.toStdString();
    EXPECT_EQ(read(path("tiffs/in.tif")), inverted);
    EXPECT_TRUE(QFile::exists(path("tiffs/second.tif")));
    // Starts from the inverted TIFF, so a second inversion has to give the first picture back. Any
    // loss in the TIFF or in the WebP would show in the comparison with the original.
    ASSERT_EQ(kr32({"apply", "invert", path("tiffs/in.tif"), "-o", path("back.webp"), "--quality", "100"}).code, 0);
    EXPECT_EQ(read(path("back.webp")), read(in)) << "WebP at quality 100 is lossless";
}

TEST_F(Kr32, ManPagesAndCompletionComeFromTheCatalogue) {
    for (const char* page : {"kr32", "kr32demo"}) {
        SCOPED_TRACE(page);
        const Result r = kr32({"--man-page", page});
        ASSERT_EQ(r.code, 0);
        for (const char* name : {"KR2Blur", "KR2Wipe", "KR2Zoom"}) EXPECT_TRUE(r.out.contains(name)) << name;
        QFile f(path(QStringLiteral("%1.1").arg(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.out.toUtf8());
        f.close();
        // groff reads it without a warning, where groff is installed.
        QProcess groff;
        groff.start("groff", {"-man", "-ww", "-z", f.fileName()});
        // waitForStarted fails where there is no groff, and the page is then checked for its
        // effect names alone. With groff present, `-ww` turns on its warnings and `-z` suppresses
        // the typeset output, so anything on standard error is a complaint about the page.
        if (groff.waitForStarted(5000)) {
            ASSERT_TRUE(groff.waitForFinished(30000));
            EXPECT_EQ(groff.exitCode(), 0);
            EXPECT_EQ(QString::fromUtf8(groff.readAllStandardError()).toStdString(), "");
        }
    }
    const Result completion = kr32({"--completion", "bash"});
    ASSERT_EQ(completion.code, 0);
    QFile script(path("kr32.bash"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(completion.out.toUtf8());
    script.close();
    // Does what bash does on a Tab press: fills COMP_WORDS with the words typed, sets COMP_CWORD
    // to the index of the one being completed, counted from 0 at the command, and calls the
    // script's function. In "kr32 ap" that index is 1. The first two placeholders are filled in
    // one call, so a percent sign in either is not taken for another placeholder.
    auto complete = [&](const QString& words, int current) {
        QProcess bash;
        bash.start("bash", {"-c", QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _kr32; echo \"${COMPREPLY[*]}\"")
                                      .arg(script.fileName(), words)
                                      .arg(current)});
        bash.waitForFinished(30000);
        return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(complete("kr32 ap", 1), "apply");
    EXPECT_EQ(complete("kr32 apply greys", 2), "greyscale");
    EXPECT_EQ(complete("kr32 apply flip --Fi", 3), "--FillMode");
    EXPECT_EQ(complete("kr32 apply BLEND --wi", 3), "--with");
    // Every format offered can be written, and the usual ones are offered.
    const QStringList formats = complete("kr32 apply invert --format ''", 4).split(' ');
    for (const char* usual : {"png", "jpg", "bmp"}) EXPECT_TRUE(formats.contains(usual)) << usual;
    for (const QString& format : formats) {
        SCOPED_TRACE(format.toStdString());
        EXPECT_TRUE(QImageWriter::supportedImageFormats().contains(format.toLatin1()));
    }
}

TEST_F(Kr32, NamesWithPercentSignsAreReportedAsTheyAre) {
    // Qt's %1..%9 placeholders in a file's own name stay as written.
    const QString in = picture("in%1%2.png");
    // The limit of 10 is there to provoke a message that holds both the name and several numbers.
    // If the name were put in before the numbers, its %1 and %2 would be replaced by them.
    Result r = kr32({"apply", "invert", "--max-pixels", "10", in, "-o", path("o.png")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(),
              ("kr32: \"" + in + "\" is 37 x 23 pixels, more than kr32 takes (10 pixels; --max-pixels N allows more)\n")
                  .toStdString());
    r = kr32({"apply", "wipe", "--num", "2", in, "-o", path("o.png"), "--frames", path("frames%3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The same for names that kr32 builds: the folder and the input's base name both hold
    // placeholders, and the frame number has to be added without touching them.
    EXPECT_TRUE(QFile::exists(path("frames%3/in%1%2-0001.png")));
}

TEST_F(Kr32, ABatchGivesTheSamePicturesWhateverTheNumberOfJobs) {
    QStringList inputs;
    // Both the widths and the seeds differ, 30 to 34 pixels wide, so a result written under
    // another picture's name would not compare equal.
    for (unsigned k = 0; k < 5; ++k) inputs << picture(QStringLiteral("p%1.png").arg(k), 30 + int(k), 20, k);
    // A random effect: each picture draws its numbers from a fresh thread.
    ASSERT_EQ(kr32(QStringList{"apply", "diffuse", "-j", "2", "-q"} + inputs + QStringList{"-o", path("two")}).code, 0);
    ASSERT_EQ(kr32(QStringList{"apply", "diffuse", "-j", "1"} + inputs + QStringList{"-o", path("one")}).code, 0);
    for (const QString& in : inputs) {
        const QString name = QFileInfo(in).fileName();
        const QImage two = read(QDir(path("two")).filePath(name));
        EXPECT_EQ(two, read(QDir(path("one")).filePath(name))) << name.toStdString();
        // Two runs that agree could still both be wrong, so each is also held against the export
        // called on a thread of its own. That is the stronger claim: a picture's random numbers do
        // not depend on which pictures the same job handled before it.
        EXPECT_EQ(two, direct(read(in), [](HDC d, int w, int h) { KR2Diffuse(d, 0, 0, d, w, h, 5); }));
    }
}

TEST_F(Kr32, DigestIsOfTheResultsPixelsAndSeedsStartTheGenerator) {
    // The digest's form, which the browser page computes too: FNV-1a over
    // the width, the height and the RGBA bytes. Inverted, (0, 128, 255) and
    // (10, 20, 30) become (255, 127, 0) and (245, 235, 225).
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 128, 255));
    two.setPixel(1, 0, qRgb(10, 20, 30));
    ASSERT_TRUE(two.save(path("two.png")));
    Result r = kr32({"apply", "invert", "--digest", path("two.png")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // A constant and not a value computed here, so a change to the digest itself is noticed even
    // if kr32 and the test's helper change together. It is taken over the inverted pixels, since
    // the digest describes the result.
    EXPECT_EQ(r.out.toStdString(), ("297e01ba7bc52829  " + path("two.png") + "\n").toStdString());

    // Over the pixels, whatever they are written in; with transparency too.
    const QString in = picture("in.png");
    QImage clear = random_picture(37, 23, 5).convertToFormat(QImage::Format_ARGB32);
    // Puts one partly transparent pixel in each row, along a diagonal, with alpha from 40 to 62.
    // The picture is 37 wide and 23 high, so the columns do not wrap. A single row that loses its
    // alpha changes the digest.
    for (int y = 0; y < clear.height(); ++y) clear.setPixel(y % clear.width(), y, qRgba(1, 2, 3, 40 + y));
    ASSERT_TRUE(clear.save(path("clear.png")));
    // Works the digest out again from the file kr32 wrote, using the application's own function on
    // RGBA bytes. Whatever format Qt loads the file in, the conversion gives the four channels in
    // the order the digest expects.
    auto digest_of = [](const QString& file) {
        const QImage rgba = QImage(file).convertToFormat(QImage::Format_RGBA8888);
        return QString::fromStdString(
            kr32app::digest_text(kr32app::pixel_digest(rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine())));
    };
    for (const QString& picture : {in, path("clear.png")}) {
        for (const char* effect : {"diffuse", "rotbmp", "flip"}) {
            SCOPED_TRACE(std::string(effect) + " on " + picture.toStdString());
            r = kr32({"apply", effect, "--seed", "7", "--digest", picture, "-o", path("out.png")});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            const QString printed = r.out.section(' ', 0, 0);
            EXPECT_EQ(r.out, printed + "  " + picture + "\n");
            EXPECT_EQ(printed, digest_of(path("out.png")));
            r = kr32({"apply", effect, "--seed", "7", "--digest", picture, "-o", path("out.bmp")});
            // Checked for the opaque picture only. With the transparent one the BMP run is still
            // made, but no claim is attached to its digest.
            if (picture == in) EXPECT_EQ(r.out.section(' ', 0, 0), printed) << "a BMP's result has the same pixels";
        }
    }
    // The generator's first state is the default; another seed moves the
    // random effects' pixels, the same whatever the threads.
    auto printed = [&](const QStringList& args) { return kr32(args).out.section(' ', 0, 0); };
    for (const QString& picture : {in, path("clear.png")}) {
        // Leaves the seed out and then gives 1: the two must agree, which makes 1 the generator's
        // first state. Seed 2 must differ from it and agree with itself, also when three threads
        // share the work.
        const QString unseeded = printed({"apply", "diffuse", "--digest", picture});
        EXPECT_EQ(unseeded, printed({"apply", "diffuse", "--seed", "1", "--digest", picture}));
        EXPECT_NE(unseeded, printed({"apply", "diffuse", "--seed", "2", "--digest", picture}));
        EXPECT_EQ(printed({"apply", "diffuse", "--seed", "2", "--digest", picture}),
                  printed({"apply", "diffuse", "--seed", "2", "--digest", "--threads", "3", picture}));
    }
    // One below the range, one above it and no number at all. 4294967296 is 2^32, which cut to 32
    // bits would be the valid seed 0.
    for (const char* bad : {"-1", "4294967296", "x"}) {
        r = kr32({"apply", "diffuse", "--seed", bad, "--digest", in});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.toStdString(), "kr32: --seed needs a number from 0 to 4294967295\n");
    }
}

TEST_F(Kr32, ARectangleLimitsTheEffectsThatTakeOne) {
    const QString in = picture("in.png");
    const QImage original = QImage(in).convertToFormat(QImage::Format_RGB32);
    // An inversion of a rectangle touching the right edge changes it alone.
    Result r = kr32({"apply", "invert", "--rect", "30,5,7,9", in, "-o", path("part.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage part = QImage(path("part.png")).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            // The rectangle covers columns 30 to 36 and rows 5 to 13: 30 + 7 = 37 is the picture's
            // width, so no test for the right side is needed. The exclusive or with 0x00FFFFFF
            // inverts the three colours and leaves the top byte alone.
            const bool inside = x >= 30 && y >= 5 && y < 14;
            ASSERT_EQ(part.pixel(x, y), inside ? (original.pixel(x, y) ^ 0x00FFFFFFu) : original.pixel(x, y)) << x << "," << y;
        }
    // The whole picture as a rectangle is the run without one.
    auto digest = [&](const QStringList& args) { return kr32(QStringList{"apply"} + args + QStringList{"--digest", in}).out.section(' ', 0, 0); };
    // A rectangle of the full size must not take a route with other results at the borders. The
    // check after it uses a smaller one, so that an option silently passed over would be noticed.
    EXPECT_EQ(digest({"blur", "--rect", "0,0,37,23"}), digest({"blur"}));
    EXPECT_NE(digest({"blur", "--rect", "1,1,20,20"}), digest({"blur"}));
    struct Case {
        QStringList args;
        int code;
        std::string message;
    };
    // A rectangle that is badly formed is refused with 2 before any picture is needed. One that is
    // well formed but too large can be judged only against a picture and gives 1: 30 + 8 = 38 is
    // one column past the 37 there are.
    const Case cases[] = {
        {{"--rect", "1,2,3"}, 2, "kr32: --rect needs X,Y,WIDTH,HEIGHT: a corner at 0 or more, sides of 1 or more\n"},
        {{"--rect", "-1,0,3,3"}, 2, "kr32: --rect needs X,Y,WIDTH,HEIGHT: a corner at 0 or more, sides of 1 or more\n"},
        {{"--rect", "0,0,0,3"}, 2, "kr32: --rect needs X,Y,WIDTH,HEIGHT: a corner at 0 or more, sides of 1 or more\n"},
        {{"--rect", "30,0,8,3"}, 1, "kr32: --rect 30,0,8,3 does not lie inside the picture of 37 x 23\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        r = kr32(QStringList{"apply", "blur"} + c.args + QStringList{in, "-o", path("o.png")});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err.toStdString(), c.message);
    }
    r = kr32({"apply", "zoom", "--rect", "0,0,3,3", in, "-o", path("o.png")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.toStdString(), "kr32: KR2Zoom works on the whole picture and takes no --rect\n");
}

TEST_F(Kr32, NumbersPastTheirRangeAreRefusedNotWrapped) {
    // Each number is weighed in 64 bits: a corner and a side that pass 2^31
    // together lie outside the picture, whatever a 32-bit sum would say.
    const QString in = picture("in.png");
    const std::string rect_form = "kr32: --rect needs X,Y,WIDTH,HEIGHT: a corner at 0 or more, sides of 1 or more\n";
    // The upper end is four times 65535 x 65535, the largest picture kr32 takes. One more is
    // refused in the cases below, as is the largest 64-bit number, so the bound is checked by its
    // value and not by whether the number can be stored.
    const std::string pixels = "kr32: --max-pixels needs a number of pixels, 1 to 17179344900\n";
    struct Case {
        QStringList args;
        int code;
        std::string message;
    };
    // Many of the numbers would be acceptable once cut to 32 bits: 4294967346 becomes a quality of
    // 50, 4294967297 becomes 1, -4294967295 becomes a width of 1. In the same way 2147483647 + 1
    // turns negative and would seem to lie inside the picture. Numbers that do not fit get code 2;
    // those that fit but miss the picture get 1.
    const Case cases[] = {
        {{"blur", "--rect", "2147483647,0,1,1"}, 1, "kr32: --rect 2147483647,0,1,1 does not lie inside the picture of 37 x 23\n"},
        {{"blur", "--rect", "0,2147483647,1,1"}, 1, "kr32: --rect 0,2147483647,1,1 does not lie inside the picture of 37 x 23\n"},
        {{"blur", "--rect", "1,1,2147483647,2147483647"}, 1,
         "kr32: --rect 1,1,2147483647,2147483647 does not lie inside the picture of 37 x 23\n"},
        {{"blur", "--rect", "2147483648,0,1,1"}, 2, rect_form},
        {{"blur", "--rect", "0,0,99999999999,1"}, 2, rect_form},
        {{"blur", "--rect", "0,0,-4294967295,1"}, 2, rect_form},
        {{"invert", "--max-pixels", "9223372036854775807"}, 2, pixels},
        {{"invert", "--max-pixels", "9223372036854775808"}, 2, pixels},
        {{"invert", "--max-pixels", "17179344901"}, 2, pixels},
        {{"invert", "--seed", "4294967296"}, 2, "kr32: --seed needs a number from 0 to 4294967295\n"},
        {{"invert", "--seed", "-1"}, 2, "kr32: --seed needs a number from 0 to 4294967295\n"},
        {{"invert", "--quality", "4294967346"}, 2, "kr32: --quality needs a number from 0 to 100\n"},
        {{"invert", "--jobs", "4294967297"}, 2, "kr32: --jobs needs a number of pictures at once, 1 to 256\n"},
        {{"wipe", "--max-frames", "4294967297"}, 2, "kr32: --max-frames needs a number of frames, 1 to 65536\n"},
        {{"blur", "--num", "4294967297"}, 2, "kr32: --Num takes a whole number, not \"4294967297\"\n"},
        {{"blend", "--with", in, "--ptx", "4294967296"}, 2, "kr32: --PtX takes a whole number, not \"4294967296\"\n"},
        {{"blend", "--with", in, "--ptx", "2147483647"}, 1, "kr32: --PtX 2147483647 lies outside the picture (0..36)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = kr32(QStringList{"apply"} + c.args + QStringList{in, "-o", path("o.png")});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err.toStdString(), c.message);
        EXPECT_FALSE(QFile::exists(path("o.png")));
    }
    // The gallery command has the same option and must give the same message, so a separate parser
    // with other bounds would be found here.
    const Result r = kr32({"gallery", in, "-o", path("g"), "--max-pixels", "9223372036854775807"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.toStdString(), pixels);
}

TEST_F(Kr32, NamesThatWouldMeetAreRefusedBeforeAnythingIsWritten) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("a") && QDir(dir.path()).mkdir("b"));
    // x.png and x.jpg have the same base name in different folders: results can be told apart by
    // suffix, but the frames of both would be called x-0001.png and so on. With c.png and the file
    // named like its first frame, folder a holds three files.
    const QString a = picture("a/x.png"), b = picture("b/x.jpg"), c = picture("a/c.png");
    // A picture of the batch named as a frame of another: written over before it is read.
    const QString frame_named = picture("a/c-0001.png");
    const QByteArray frame_bytes = bytes(frame_named);
    struct Case {
        QStringList args;
        std::string message;
    };
    // Four ways for names to collide: two results for one file name, a frame over a picture still
    // to be read, frames of two pictures in one folder, and a frame over a result. Each names the
    // files concerned, and each has to be found from the names alone, before the first write.
    const Case cases[] = {
        {{a, c, "-o", path("out.png")},
         "kr32: 2 pictures need a folder, and \"" + path("out.png").toStdString() +
             "\" names a picture file (\"" + path("out.png").toStdString() + "/\" makes a folder of that name)\n"},
        {{"--frames", path("a"), c, frame_named, "-o", path("out")},
         "kr32: a frame of \"" + c.toStdString() + "\" would be written over \"" + frame_named.toStdString() +
             "\", which the batch reads\n"},
        {{"--frames", path("f"), a, b, "-o", path("out")},
         "kr32: the frames of \"" + a.toStdString() + "\" and \"" + b.toStdString() + "\" would have the same names in \"" +
             path("f").toStdString() + "\"\n"},
        {{"--frames", path("a"), c, "-o", path("a/c-0002.png")},
         "kr32: a frame of \"" + c.toStdString() + "\" would be written over \"" + path("a/c-0002.png").toStdString() +
             "\", which the batch writes\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        const Result r = kr32(QStringList{"apply", "wipe", "--num", "2"} + k.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.toStdString(), k.message);
        EXPECT_FALSE(QFileInfo::exists(path("out.png")));
        EXPECT_FALSE(QFileInfo::exists(path("out")));
        // The threatened file must be byte for byte what it was, and folder a must still hold its
        // three files. Together they show that the refusal came before the first frame and not
        // after it.
        EXPECT_EQ(bytes(frame_named), frame_bytes);
        EXPECT_EQ(QDir(path("a")).entryList(QDir::Files).size(), 3) << "no frame written";
    }
    // A folder asked for by its slash is made, whatever its name.
    const Result r = kr32({"apply", "invert", a, c, "-o", path("out.png/")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(path("out.png/x.png")).isFile());
}

TEST_F(Kr32, TextThatMayHoldTheOldPixelsIsLeftOut) {
    // 600 bytes become 800 characters of base64 without a break. Inside an ordinary comment it
    // stands for a picture tucked away in text, which has to be recognised by its form, as its key
    // gives no hint.
    const QString encoded_run = QByteArray(600, 'A').toBase64();  // as a picture in base64 would be
    QImage source = random_picture(20, 12, 3);
    const QList<std::pair<QString, QString>> kept{{"Title", "kept as written"}, {"Author", "Ann Example, 2026-01-02"}};
    const QList<std::pair<QString, QString>> left_out{
        {"XML:com.adobe.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><xmpGImg:image>AAAA</xmpGImg:image></x:xmpmeta>"},
        {"Raw profile type exif", "\nexif\n      20\n45786966000049492a00080000000000000000000000\n"},
        {"Comment", "a picture: " + encoded_run},
    };
    for (const auto& [k, v] : kept + left_out) source.setText(k, v);
    ASSERT_TRUE(source.save(path("in.png")));
    // PNG text may not survive saving exactly as it was set. Without this check a text lost by the
    // fixture would pass for one that kr32 left out.
    for (const auto& [k, v] : left_out) ASSERT_EQ(QImage(path("in.png")).text(k), v) << "the fixture carries it";
    for (const char* out : {"out.png", "out.jpg", "out.tif"}) {
        SCOPED_TRACE(out);
        const Result r = kr32({"apply", "invert", path("in.png"), "-o", path(out)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QByteArray written = bytes(path(out));
        for (const auto& [k, v] : left_out) {
            EXPECT_FALSE(written.contains(k.toUtf8())) << k.toStdString();
            // Looks for the last 40 characters as well as the key, so a value carried over under
            // another key, or with its beginning removed, is still found.
            EXPECT_FALSE(written.contains(v.right(40).toUtf8())) << k.toStdString();
        }
        // What is kept depends on the format. A PNG gives each text back under its key; in the
        // JPEG only the title's words are searched for; for the TIFF the test claims nothing
        // beyond the absences above.
        if (QByteArray(out).endsWith("png"))
            for (const auto& [k, v] : kept) EXPECT_EQ(QImage(path(out)).text(k), v);
        else if (QByteArray(out).endsWith("jpg"))
            EXPECT_TRUE(written.contains("kept as written")) << "a JPEG comment";
    }
    // The gallery's pictures, its thumbnails and its page alike.
    const Result g = kr32({"gallery", path("in.png"), "-o", path("gallery"), "-q"});
    ASSERT_EQ(g.code, 0) << g.err.toStdString();
    for (const QString& name : {QStringLiteral("original.jpg"), QStringLiteral("thumbs/original.jpg")})
        EXPECT_FALSE(bytes(path("gallery/" + name)).contains("xmpmeta")) << name.toStdString();
    const QString page = QString::fromUtf8(bytes(path("gallery/index.html")));
    // The title names the picture by its file name alone. The page is meant to be passed on, so
    // the path of the temporary folder must not appear anywhere in it.
    EXPECT_TRUE(page.contains("<title>Korel32 effects on in.png</title>"));
    EXPECT_FALSE(page.contains(dir.path())) << "no folder of the user's on the page";
}

TEST_F(Kr32, AnInterruptedRunLeavesNoTemporaryFile) {
    // Ended by each signal at a spread of moments, some while the result is
    // written: only a whole result, or none, is left.
    const QString in = picture("in.png", 2400, 1800, 5);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        for (const int ms : {20, 60, 120, 200, 300, 450, 700}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal_number << " after " << ms << " ms");
            // Starts each run with an empty folder, so whatever is listed afterwards was left by
            // this run. There are 21 of them: three signals at seven moments.
            ASSERT_TRUE(QDir(path("out")).removeRecursively() && QDir(dir.path()).mkdir("out"));
            QProcess p;
            p.start(QStringLiteral(KR32_BINARY), {"apply", "invert", "--quality", "100", in, "-o", path("out/r.png")});
            ASSERT_TRUE(p.waitForStarted());
            QThread::msleep(ms);
            ::kill(pid_t(p.processId()), signal_number);
            ASSERT_TRUE(p.waitForFinished(60000));
            // Hidden and system entries are listed too, because a temporary file may well have a
            // name beginning with a dot. One entry at most may be left, and it must bear the final
            // name and decode to the full size: a result appears whole or not at all.
            const QStringList left = QDir(path("out")).entryList(QDir::Files | QDir::Hidden | QDir::System);
            EXPECT_LE(left.size(), 1) << left.join(' ').toStdString();
            if (left.size() == 1) {
                EXPECT_EQ(left.front(), "r.png");
                EXPECT_EQ(QImage(path("out/r.png")).size(), QSize(2400, 1800)) << "whole";
            }
        }
    }
}

TEST_F(Kr32, AnyNumberOfThreadsGivesTheSamePictures) {
    const QString in = picture("in.png", 640, 480, 7);
    for (const QStringList& effect : {QStringList{"rotbmp", "--angle", "30"}, {"wave", "--num", "6"}, {"diffuse"}}) {
        SCOPED_TRACE(effect.join(' ').toStdString());
        QImage first;
        // One thread, an even split, a number that does not divide 480 rows evenly, and 0, which
        // the option's range allows. The first result serves as the reference for the rest. The
        // three effects cover a turn, a displacement and random numbers, each of which could go
        // wrong where one thread's part meets the next.
        for (const char* threads : {"1", "2", "7", "0"}) {
            const Result r = kr32(QStringList{"apply"} + effect + QStringList{"--threads", threads, in, "-o", path("out.png")});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            if (first.isNull()) first = read(path("out.png"));
            else EXPECT_EQ(read(path("out.png")), first) << threads << " threads";
        }
    }
    EXPECT_EQ(kr32({"apply", "blur", "--threads", "-1", in, "-o", path("o.png")}).err,
              "kr32: --threads needs a number of threads, 0 to 256\n");
}

TEST_F(Kr32, AnAnimationWritesItsFinalPictureAndEveryFrame) {
    const QString in = picture("in.png", 24, 12);
    const Result r = kr32({"apply", "wipe", "--num", "2", "--speed", "1", in, "-o", path("out.png"), "--frames", path("frames")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(read(path("out.png")), read(in)) << "a slide ends with the whole picture";
    // The picture is 24 wide, so at speed 1 there are 24 + 1 = 25 frames.
    EXPECT_EQ(QDir(path("frames")).entryList({"in-*.png"}).size(), 25) << "one before each of its W + 1 frames";
    // At most five of them: evenly spaced, the last always.
    const Result five = kr32({"apply", "wipe", "--num", "2", "--speed", "1", in, "-o", path("out.png"), "--frames",
                              path("five"), "--max-frames", "5"});
    ASSERT_EQ(five.code, 0) << five.err.toStdString();
    const QStringList written = QDir(path("five")).entryList({"in-*.png"});
    ASSERT_EQ(written.size(), 5);
    // Five out of 25 means every fifth: the files hold frames 5, 10, 15, 20 and 25 of the full
    // run. `arg(n, 4, 10, '0')` pads the number to four digits, as in in-0005.png. The padding
    // also makes the folder's alphabetical listing the order in time.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(read(QDir(path("five")).filePath(written[k])),
                  read(path(QStringLiteral("frames/in-%1.png").arg(5 * (k + 1), 4, 10, QLatin1Char('0')))))
            << k;
    EXPECT_EQ(kr32({"apply", "wipe", in, "-o", path("o.png"), "--frames", path("f"), "--max-frames", "0"}).err,
              "kr32: --max-frames needs a number of frames, 1 to 65536\n");
}

TEST_F(Kr32, GalleryShowsTheOriginalAndAVisibleChangeForEveryEffect) {
    // Soft blobs of colour, as a photograph has, under a flat band across
    // the top, as a drawing has: the fills have an area to fill.
    QImage drawing = random_picture(60, 45, 9).scaled(480, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The band is 100 of the 360 rows in one flat colour. It gives the fill effects an area
    // without noise and the transparent region a colour to cut out; the check at (200, 50) further
    // down relies on lying inside it.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 480; ++x) drawing.setPixel(x, y, qRgb(40, 90, 160));
    drawing.save(path("in.png"));
    const Result r = kr32({"gallery", path("in.png"), "-o", path("gallery"), "-j", "2"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QDir g(path("gallery"));
    EXPECT_EQ(g.entryList({"KR2*.jpg", "KR2*.png"}).size(), 53);
    EXPECT_FALSE(QImage(g.filePath("contact-sheet.png")).isNull());
    const QImage original = read(g.filePath("original.jpg"));
    ASSERT_EQ(original.size(), QSize(480, 360));
    for (const QString& file : g.entryList({"KR2*.jpg", "KR2*.png"})) {
        SCOPED_TRACE(file.toStdString());
        const QImage result = read(g.filePath(file)), thumb = read(g.filePath("thumbs/" + file));
        ASSERT_FALSE(result.isNull());
        // The longer side is reduced to 400 and a smaller picture is left as it is, not enlarged:
        // 480 x 360 gives a thumbnail 400 wide, while a result 300 wide keeps its 300.
        EXPECT_EQ(std::max(thumb.width(), thumb.height()), std::min(400, std::max(result.width(), result.height())))
            << "a thumbnail of at most 400 pixels";
        // A result of another size cannot be compared pixel by pixel and has plainly changed. A
        // PNG among the results marks transparency, so its change is looked for in the alpha. What
        // remains are JPEGs of the original's size.
        if (result.size() != original.size()) continue;  // scaled or turned: changed
        if (file.endsWith(".png")) {  // a transparent region: the change is in the alpha
            const QImage alpha = QImage(g.filePath(file)).convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(qAlpha(alpha.pixel(200, 50)), 0) << "the flat band is cut out";
            continue;
        }
        // More than JPEG's noise: a mean difference of 1 level a channel at least.
        qint64 difference = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 480; ++x) {
                const QRgb a = result.pixel(x, y), b = original.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        // The sum runs over 480 x 360 pixels of 3 channels, so exceeding 518,400 means an average
        // of more than one level. The original is read from its JPEG as well, which means both
        // sides went through the same kind of loss.
        EXPECT_GT(difference, 480 * 360 * 3) << "the tile shows the effect";
    }
    QFile page(g.filePath("index.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_LT(html.indexOf("<a href=\"original.jpg\">"), html.indexOf("<a href=\"KR23DSystem.jpg\">")) << "original first";
    EXPECT_TRUE(html.contains("<a href=\"KR2Wave.jpg\"><img src=\"thumbs/KR2Wave.jpg\""));
    EXPECT_TRUE(html.contains("<code>--Num 130</code>")) << "Contrast's showcase value, printed under its tile";
    EXPECT_TRUE(html.contains("<b>KR2Blur</b> smears the picture sideways"));
}

TEST_F(Kr32, BadInputGetsOneClearLineAndAnExitCode) {
    const QString in = picture("in.png");
    // Text under every suffix whose files are checked for damage: no picture,
    // so not a damaged one either.
    for (const char* suffix : {"png", "bmp", "gif", "jpg", "webp"})
        ASSERT_TRUE(write_bytes(path(QStringLiteral("notes.%1").arg(suffix)), "not a picture"));
    // One pixel past the limit on a side, and below it one exactly at the limit. The second can be
    // read, but turned it would need a square of its diagonal, 65535 x 65535, so the refusal there
    // concerns the result and not the input.
    QImage(65536, 1, QImage::Format_RGB32).save(path("wide.png"));
    QImage(65535, 1, QImage::Format_RGB32).save(path("long.png"));
    // A picture bomb: a small JPEG whose header says 65500 x 65500.
    random_picture(8, 8, 3).save(path("small.jpg"));
    QFile jpeg(path("small.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    QByteArray bytes = jpeg.readAll();
    jpeg.close();
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    // Height and width begin 5 bytes after the frame marker, 2 bytes each, and 0xFFDC is 65500.
    // The file stays whole in every other way, so it has to be refused by the size in its header
    // before memory is set aside for it.
    bytes.replace(frame + 5, 4, QByteArray("\xFF\xDC\xFF\xDC", 4));
    QFile bomb(path("bomb.jpg"));
    ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
    bomb.write(bytes);
    bomb.close();
    // A PNG cut in half: the codec's own complaint must not show.
    QFile whole_png(in), cut(path("cut.png"));
    ASSERT_TRUE(whole_png.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    cut.write(whole_png.readAll().left(whole_png.size() / 2));
    cut.close();
    struct Case {
        QStringList args;
        int code;
        // A part of the message, not all of it: some errors go on with details that the table
        // leaves open. The count of line breaks below covers the rest, since a codec's own
        // complaint would add a second line.
        QString message;
    };
    // With a limit of 1000, zoom's input of 37 x 23 = 851 pixels is accepted and its result of 74
    // x 46 = 3404 is refused, so the budget is applied twice. The odd colours, such as "#+12345"
    // and "#0x1234", have seven characters like a proper one and would get through a number parser
    // that allows signs, spaces or prefixes.
    const Case cases[] = {
        {{"apply", "blurr", in, "-o", path("o.png")}, 2, "kr32: unknown effect \"blurr\" (did you mean KR2Blur?)"},
        {{"apply", "blur", "--nm", "3", in, "-o", path("o.png")}, 2, "kr32: KR2Blur has no option --nm (did you mean --Num?)"},
        {{"apply", "blur", "--num", "50", in, "-o", path("o.png")}, 2, "kr32: --Num 50 is outside 2..20 for KR2Blur"},
        {{"apply", "blur", "--num", "five", in, "-o", path("o.png")}, 2, "kr32: --Num takes a whole number, not \"five\""},
        {{"apply", "emboss", "--color", "red", in, "-o", path("o.png")}, 2, "kr32: --Color takes a colour as #RRGGBB"},
        {{"apply", "blend", in, "-o", path("o.png")}, 2, "kr32: KR2Blend needs a second picture: --with FILE"},
        {{"apply", "blur", in, "-o", path("o.xyz")}, 2, "kr32: pictures cannot be written as"},
        {{"apply", "blur", in}, 2, "kr32: apply needs -o OUT"},
        {{"apply", "blur", path("missing.png"), "-o", path("o.png")}, 1, "kr32: cannot read \"" + path("missing.png") + "\": no such file"},
        {{"apply", "blur", path("notes.png"), "-o", path("o.png")}, 1, "kr32: cannot read \"" + path("notes.png") + "\""},
        {{"apply", "blur", path("notes.bmp"), "-o", path("o.png")}, 1, "kr32: cannot read \"" + path("notes.bmp") + "\""},
        {{"apply", "blur", path("notes.gif"), "-o", path("o.png")}, 1, "kr32: cannot read \"" + path("notes.gif") + "\""},
        {{"apply", "blur", path("notes.jpg"), "-o", path("o.png")}, 1, "kr32: cannot read \"" + path("notes.jpg") + "\""},
        {{"apply", "blur", path("notes.webp"), "-o", path("o.png")}, 1, "kr32: cannot read \"" + path("notes.webp") + "\""},
        {{"apply", "blur", path("wide.png"), "-o", path("o.png")}, 1,
         "is 65536 x 1 pixels; pictures are limited to 65535 x 65535"},
        {{"apply", "blur", path("cut.png"), "-o", path("o.png")}, 1, "kr32: \"" + path("cut.png") + "\" is damaged"},
        {{"apply", "invert", path("bomb.jpg"), "-o", path("o.png")}, 1,
         "is 65500 x 65500 pixels, more than kr32 takes (268435456 pixels; --max-pixels N allows more)"},
        {{"apply", "rotframe", path("long.png"), "-o", path("o.png")}, 1, "kr32: the result is 65535 x 65535 pixels"},
        {{"apply", "zoom", "--wnum", "2", "--max-pixels", "1000", in, "-o", path("o.png")}, 1,
         "kr32: the result is 74 x 46 pixels, more than kr32 takes (1000 pixels"},
        {{"apply", "invert", "--max-pixels", "500", in, "-o", path("o.png")}, 1, "is 37 x 23 pixels, more than kr32 takes"},
        {{"apply", "invert", "--max-pixels", "0", in, "-o", path("o.png")}, 2, "kr32: --max-pixels needs a number of pixels"},
        {{"apply", "invert", "-j", "100000", in, "-o", path("o.png")}, 2, "kr32: -j needs a number of pictures at once, 1 to 256"},
        {{"gallery", "-j", "100000", in, "-o", path("g")}, 2, "kr32: -j needs a number of effects at once, 1 to 256"},
        {{"apply", "zoom", "--wNum", "nan", in, "-o", path("o.png")}, 2, "kr32: --wNum takes a number, not \"nan\""},
        {{"apply", "stretch", "--hNum", "-inf", in, "-o", path("o.png")}, 2, "kr32: --hNum takes a number, not \"-inf\""},
        {{"apply", "emboss", "--color", "# 12345", in, "-o", path("o.png")}, 2, "kr32: --Color takes a colour as #RRGGBB"},
        {{"apply", "emboss", "--color", "#+12345", in, "-o", path("o.png")}, 2, "kr32: --Color takes a colour as #RRGGBB"},
        {{"apply", "emboss", "--color", "#0x1234", in, "-o", path("o.png")}, 2, "kr32: --Color takes a colour as #RRGGBB"},
        {{"frobnicate"}, 2, "kr32: unknown command \"frobnicate\""},
        {{"gallery", in}, 2, "kr32: gallery needs -o DIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = kr32(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << "one line";
    }
    // Checked once after all the cases, which share these output names: one stray write anywhere
    // in the table would show.
    EXPECT_FALSE(QFile::exists(path("o.png")));
    EXPECT_FALSE(QFile::exists(path("g")));
    for (const QStringList& help : {QStringList{"--help"}, {"list", "--help"}, {"apply", "--help"}, {"gallery", "-h"}}) {
        const Result r = kr32(help);
        EXPECT_EQ(r.code, 0);
        // The streams are joined because the test does not say which of them help goes to.
        EXPECT_TRUE((r.out + r.err).contains("Usage: kr32")) << help.join(' ').toStdString();
    }
}

TEST_F(Kr32, AFailedWriteLeavesTheExistingFileAsItWas) {
    // JPEG holds at most 65500 pixels a side: the encoder fails after the
    // picture was read and worked on.
    QImage(65535, 1, QImage::Format_RGB32).save(path("long.png"));
    QFile old(path("out.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();
    // 65535 pixels is a width kr32 and PNG accept and JPEG does not, so the failure comes from the
    // encoder at the very end. An output opened directly would have been emptied by then.
    const Result r = kr32({"apply", "invert", path("long.png"), "-o", path("out.jpg")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("kr32: cannot write \"" + path("out.jpg") + "\"")) << r.err.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old file"));
    // The two are long.png and out.jpg; anything more would be a temporary file left after the
    // failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST_F(Kr32, OutputsFollowLinksOnlyAsTheKernelWouldAndSpecialFilesAreNeverReplaced) {
    const QString in = picture("in.png");
    auto file_text = [](const QString& p) { return bytes(p).toStdString(); };
    auto write_file = [](const QString& p, const QByteArray& b) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
    };
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOtherUser = 54321;
    // A shared folder, as /tmp is: world-writable and sticky.
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    // Set by chmod after the folder is made, since the process's umask would take the write bits
    // away from a mode given on creation.
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared")).constData(), 01777), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("private"));

    // The link's owner and the kind of folder decide together. Another user's link is refused in
    // the sticky shared folder, but the same link in a folder that is not shared is followed, and
    // so is one's own link in the shared folder.
    struct Case {
        const char* what;
        const char* link;  // a link to victim.png, or null
        bool others;       // the link belongs to another user
        bool followed;     // the victim takes the result
    } cases[] = {
        {"another user's link in a shared folder", "shared/out.png", true, false},
        {"my own link in a shared folder", "shared/mine.png", false, true},
        {"another user's link in my own folder", "private/out.png", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.others && !root) continue;  // only root can give a link away
        ASSERT_TRUE(write_file(path("victim.png"), "the victim's own file"));
        ASSERT_EQ(::chmod(QFile::encodeName(path("victim.png")).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(path("victim.png"), path(c.link)));
        // lchown changes the link itself; chown would go through it and give away the victim's
        // file.
        if (c.others) ASSERT_EQ(::lchown(QFile::encodeName(path(c.link)).constData(), kOtherUser, kOtherUser), 0);
        const Result r = kr32({"apply", "invert", in, "-o", path(c.link)});
        if (c.followed) {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(read(path("victim.png")), direct(read(in), [](HDC d, int w, int h) { KR2Invert(d, 0, 0, d, w, h); }));
            EXPECT_TRUE(QFileInfo(path(c.link)).isSymLink()) << "the link stays";
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.toStdString(), ("kr32: cannot write \"" + path(c.link) +
                                            "\": it is a link of another user's in a shared folder, which is not followed\n")
                                               .toStdString());
            EXPECT_EQ(file_text(path("victim.png")), "the victim's own file");
        }
        // Removes the link and not the file it points at. The shared folder must be empty again
        // for the listing after the loop.
        QFile::remove(path(c.link));
    }
    EXPECT_EQ(QDir(path("shared")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 0)
        << "no temporary file left";

    // A FIFO is written to as a stream, and stays a FIFO.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    QByteArray through_pipe;
    // The reader has to be running before kr32 starts, because opening a FIFO for writing waits
    // until someone has it open for reading.
    std::thread reader([&] {
        // Opened without waiting for a writer, read until the writer closes
        // (or ten seconds pass, should none come).
        const int fd = ::open(QFile::encodeName(path("pipe")).constData(), O_RDONLY | O_NONBLOCK);
        // A non-blocking read gives 0 both before a writer has come and after it has gone. The
        // flag tells the two apart: a 0 counts as the end only once some data has arrived. Until
        // then each wait adds to `waited`, so the thread ends after about ten seconds even if kr32
        // never opens the FIFO.
        bool opened_by_writer = false;
        for (int waited = 0; fd >= 0 && waited < 10000;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) == 0) {
                waited += 100;
                continue;
            }
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) through_pipe.append(chunk, n), opened_by_writer = true;
            else if (n == 0 && opened_by_writer) break;
            else if (n == 0) ::usleep(10000), waited += 10;  // no writer yet
        }
        if (fd >= 0) ::close(fd);
    });
    Result r = kr32({"apply", "invert", in, "-o", path("pipe"), "--format", "png"});
    // Only after the join may `through_pipe` be read, since the other thread appends to it without
    // a lock.
    reader.join();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(through_pipe.startsWith("\x89PNG"));
    struct stat s;
    // lstat looks at the name itself. Had the output been put in place by a rename, as for an
    // ordinary file, there would now be a regular file here.
    ASSERT_EQ(::lstat(QFile::encodeName(path("pipe")).constData(), &s), 0);
    EXPECT_TRUE(S_ISFIFO(s.st_mode));
    if (root) {
        // A device node (the null device's numbers, made here): written to, never replaced.
        ASSERT_EQ(::mknod(QFile::encodeName(path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        r = kr32({"apply", "invert", in, "-o", path("null"), "--format", "png"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        ASSERT_EQ(::lstat(QFile::encodeName(path("null")).constData(), &s), 0);
        EXPECT_TRUE(S_ISCHR(s.st_mode));
    }
}

TEST_F(Kr32, AnotherUsersLinksFifosAndFilesInASharedFolderAreRefused) {
    // Planted by a second user in a world-writable sticky folder (as /tmp
    // is): only root can make files of another user.
    if (::geteuid() != 0) GTEST_SKIP() << "planting files of another user (uid 65534) needs root";
    // Two users besides root, so that the folder's owner is neither the one who plants nor the one
    // who runs kr32. Only then can a link of the folder owner's be told apart from a link of
    // kr32's own user.
    constexpr uid_t kOther = 65534, kFolderOwner = 65533;
    const QString in = picture("in.png");
    auto native = [&](const QString& name) { return QFile::encodeName(path(name)); };
    // The owner is changed first because a change of owner can clear the set-ID bits, which some
    // cases need. A mode of 0 leaves the mode alone; it is used for links, where chmod would reach
    // through to the target.
    auto owned = [&](const QString& name, uid_t uid, mode_t mode) {
        return ::lchown(native(name).constData(), uid, uid) == 0 && (mode == 0 || ::chmod(native(name).constData(), mode) == 0);
    };
    struct Case {
        const char* what;
        const char* output;
        // Puts the obstacle in place once both folders have been made afresh, and returns false if
        // any step failed, which stops the test before kr32 runs. It is held in a std::function
        // because each lambda captures the helpers above.
        std::function<bool()> plant;
        std::string reason;  // why it is refused; empty: written, with `mode`
        mode_t mode = 0;
    };
    const std::string file_refused = "it is a file of another user's in a shared folder, which is not written over";
    const Case cases[] = {
        {"another user's link as a folder of the output", "shared/evil/out.png",
         [&] { return QFile::link(path("victim"), path("shared/evil")) && owned("shared/evil", kOther, 0); },
         "its folder \"" + path("shared/evil").toStdString() +
             "\" is a link of another user's in a shared folder, which is not followed"},
        {"another user's link as a folder further up", "shared/evil/deeper/out.png",
         [&] {
             return QDir(path("victim")).mkdir("deeper") && QFile::link(path("victim"), path("shared/evil")) &&
                    owned("shared/evil", kOther, 0);
         },
         "its folder \"" + path("shared/evil").toStdString() +
             "\" is a link of another user's in a shared folder, which is not followed"},
        {"another user's link as the output", "shared/out.png",
         [&] { return QFile::link(path("victim/out.png"), path("shared/out.png")) && owned("shared/out.png", kOther, 0); },
         "it is a link of another user's in a shared folder, which is not followed"},
        {"another user's FIFO", "shared/out.png",
         [&] { return ::mkfifo(native("shared/out.png").constData(), 0666) == 0 && owned("shared/out.png", kOther, 0666); },
         "it is a FIFO of another user's in a shared folder, which is not written to"},
        {"another user's file", "shared/out.png",
         [&] { return write_bytes(path("shared/out.png"), "planted") && owned("shared/out.png", kOther, 0666); },
         file_refused},
        {"another user's set-ID, world-writable file", "shared/out.png",
         [&] { return write_bytes(path("shared/out.png"), "planted") && owned("shared/out.png", kOther, 06777); },
         file_refused},
        // Followed, or written over, as the kernel's rule allows.
        {"the folder owner's link as a folder", "shared/owners/out.png",
         [&] { return QFile::link(path("victim"), path("shared/owners")) && owned("shared/owners", kFolderOwner, 0); }, "",
         0600},  // the victim's own file's
        {"my own set-ID, world-writable file in the shared folder", "shared/out.png",
         [&] { return write_bytes(path("shared/out.png"), "mine") && owned("shared/out.png", 0, 06777); }, "", 0775},
        {"another user's set-ID, world-writable file in my own folder", "victim/out.png",
         [&] { return owned("victim/out.png", kOther, 06777); }, "", 0775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are rebuilt for each case, so an obstacle planted earlier cannot influence
        // the next one. The shared one belongs to kFolderOwner and is sticky and world-writable;
        // the victim's folder stays root's.
        QDir(path("shared")).removeRecursively();
        QDir(path("victim")).removeRecursively();
        ASSERT_TRUE(QDir(dir.path()).mkdir("shared") && QDir(dir.path()).mkdir("victim"));
        ASSERT_TRUE(owned("shared", kFolderOwner, 01777));
        ASSERT_TRUE(write_bytes(path("victim/out.png"), "the victim's own file"));
        ASSERT_EQ(::chmod(native("victim/out.png").constData(), 0600), 0);
        ASSERT_TRUE(c.plant());
        QProcess p;  // a FIFO would hold kr32 for ever: a time limit
        p.start(QStringLiteral(KR32_BINARY), {"apply", "invert", in, "-o", path(c.output)});
        const bool ended = p.waitForFinished(30000);
        if (!ended) p.kill(), p.waitForFinished();
        ASSERT_TRUE(ended) << "kr32 waited";
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QStringList shared = QDir(path("shared")).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (c.reason.empty()) {
            EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
            struct stat s;
            ASSERT_EQ(::stat(QFile::encodeName(path(c.output)).constData(), &s), 0);
            // A planted mode of 06777 has to come out as 0775: both set-ID bits and the write
            // permission for others are gone, the rest stays. stat follows links, so for the case
            // with the folder owner's link this looks at the victim's file, which keeps its 0600.
            EXPECT_EQ(s.st_mode & 07777, c.mode) << "no set-ID, sticky or world-write bit passed on";
            // The result belongs to the user who ran kr32, even where the file it replaced was
            // another user's.
            EXPECT_EQ(s.st_uid, 0u);
            EXPECT_EQ(read(path(c.output)), direct(read(in), [](HDC d, int w, int h) { KR2Invert(d, 0, 0, d, w, h); }));
        } else {
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_EQ(err.toStdString(), "kr32: cannot write \"" + path(c.output).toStdString() + "\": " + c.reason + "\n");
            EXPECT_EQ(bytes(path("victim/out.png")), QByteArray("the victim's own file"));
            // Hidden and special files are in the list, so a temporary file next to the planted
            // one would appear under its own name. When a link to a folder was planted, the list
            // holds no file at all and the loop has nothing to check.
            for (const QString& name : shared) EXPECT_EQ(name, "out.png") << "only what was planted";
        }
        EXPECT_EQ(QDir(path("victim")).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    }
}

TEST_F(Kr32, ResultsReplaceTheirOwnPicturesOnlyWhenAsked) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("photos"));
    const QString a = picture("photos/a.png", 20, 10, 1), b = picture("photos/b.png", 20, 10, 2);
    const QByteArray a_bytes = bytes(a), b_bytes = bytes(b);
    // The same collision reached in three ways: the file named outright, a folder in which the
    // result would take its input's name, and a path that goes through "..". The last shows that
    // files are compared by what they are and not by how they are spelled. The message repeats the
    // path as it was given.
    struct Case {
        QStringList args;
        QString named;
    } cases[] = {
        {{a, "-o", a}, a},
        {{a, b, "-o", path("photos")}, path("photos/a.png")},
        {{b, "-o", path("photos/../photos/b.png")}, path("photos/../photos/b.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = kr32(QStringList{"apply", "invert"} + c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.toStdString(),
                  ("kr32: \"" + c.named + "\" would be written over a picture read (--in-place allows it)\n").toStdString());
        EXPECT_EQ(bytes(a), a_bytes);
        EXPECT_EQ(bytes(b), b_bytes);
    }
    // With the option the same batch goes through, and both files must have changed, so that it
    // does not merely silence the refusal.
    const Result r = kr32({"apply", "invert", "--in-place", a, b, "-o", path("photos")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_NE(bytes(a), a_bytes);
    EXPECT_NE(bytes(b), b_bytes);
}

TEST_F(Kr32, UnderAMemoryLimitAResultIsRightOrRefusedInOneLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here leaves";
#endif
    // Grey and transparent pictures take the converting paths; the turned
    // frame makes a larger result, the transparent region a window.
    QImage grey(2000, 1500, QImage::Format_Grayscale8), clear(2000, 1500, QImage::Format_ARGB32);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 2000; ++x) {
            // The grey levels repeat every 251 columns, not every 256, so the pattern does not
            // line up with power-of-two row lengths. The transparent picture below changes all
            // four channels, its alpha three times as fast as its red.
            grey.setPixel(x, y, qRgb(x % 251, x % 251, x % 251));
            clear.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, (x * 3) % 256));
        }
    ASSERT_TRUE(grey.save(path("grey.png")) && clear.save(path("clear.png")));
    // Runs kr32 under a limit on its address space, given in KiB. The shell sets the limit and
    // then replaces itself by kr32, so the exit status is kr32's own. The binary arrives as `$0`
    // and the arguments as `$@`, which keeps them out of the script's text and needs no quoting.
    auto limited = [&](qint64 kib, const QStringList& args) {
        QProcess p;
        p.start("/bin/sh", QStringList{"-c", QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(kib),
                                       QStringLiteral(KR32_BINARY)} + args);
        p.waitForFinished(120000);
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, {},
                      QString::fromUtf8(p.readAllStandardError())};
    };
    // The least address space in which kr32 starts at all, in steps of 8 MiB.
    qint64 least = 64 << 10;
    while (least < (1 << 20) && limited(least, {"list"}).code != 0) least += 8 << 10;
    // The search starts at 64 MiB and gives up at 1 GiB. Measuring the least amount here, instead
    // of writing one down, keeps the limits below close to the point where memory runs out,
    // whatever libraries the machine loads.
    ASSERT_LT(least, 1 << 20);
    const QStringList effects[] = {{"invert"}, {"flip", "--num", "1"}, {"trsptrgn"}, {"rotframe", "--angle", "30"}};
    for (const QString& in : {path("grey.png"), path("clear.png")})
        for (const QStringList& effect : effects) {
            const QStringList args = QStringList{"apply"} + effect + QStringList{"-j", "1", in, "-o"};
            ASSERT_EQ(kr32(args + QStringList{path("want.png")}).code, 0);
            const QImage want = QImage(path("want.png")).convertToFormat(QImage::Format_ARGB32);
            // Ten limits, from the least one upwards in steps of 16 MiB. With two pictures and
            // four effects that makes 80 runs, in which an allocation can fail at many different
            // stages. Where each one fails is not fixed, so either outcome is accepted, but
            // nothing in between: the right pixels, or code 1, one line and no file.
            for (qint64 kib = least; kib < least + (160 << 10); kib += 16 << 10) {
                SCOPED_TRACE((args.join(' ') + QStringLiteral(" under %1 KiB").arg(kib)).toStdString());
                // Without this a result of the run before, under a lower limit, could stand in for
                // one that this run failed to write.
                QFile::remove(path("got.png"));
                const Result r = limited(kib, args + QStringList{path("got.png")});
                if (r.code == 0) {
                    EXPECT_EQ(QImage(path("got.png")).convertToFormat(QImage::Format_ARGB32), want);
                } else {
                    EXPECT_EQ(r.code, 1);
                    EXPECT_TRUE(r.err.startsWith("kr32: ")) << r.err.toStdString();
                    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
                    EXPECT_FALSE(QFile::exists(path("got.png")));
                }
            }
        }
}

TEST_F(Kr32, NamesThatAreNotUtf8AreRefusedAndAFileSizeLimitIsAFailedWrite) {
    // Through the shell, which passes the bytes as they are.
    const QString in = picture("in.png", 300, 200);
    // The script gets the binary as `$1` and the input as `$2`; the "sh" before them fills `$0`.
    // The working directory is the test's folder, so relative output names end up there.
    auto shell = [&](const QString& script) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start("/bin/sh", {"-c", script, "sh", QStringLiteral(KR32_BINARY), in});
        p.waitForFinished(60000);
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError())};
    };
    // The byte 0xFF, octal 377, does not occur in UTF-8 at all. It is made by printf inside the
    // shell because a QString could not hold it and pass it on unchanged.
    const Result named = shell(R"sh("$1" apply invert "$2" -o "$(printf 'out\377.png')")sh");
    EXPECT_EQ(named.code, 2);
    EXPECT_TRUE(named.err.startsWith("kr32: ") && named.err.contains("is not UTF-8")) << named.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"in.png"}) << "nothing written under another name";

    // A picture larger than the file's buffer fails while it is encoded, a
    // small one only when the buffer is written on closing.
    for (const QString& input : {in, picture("small.png", 60, 40)}) {
        // Written again for each of the two inputs, so each failure starts with an existing file
        // that has to survive.
        QFile old(path("out.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old file");
        old.close();
        const Result limited =
            shell(QStringLiteral(R"sh(ulimit -f 1; "$1" apply invert "%1" -o out.png)sh").arg(input));
        SCOPED_TRACE(input.toStdString());
        // Going past a file size limit sends SIGXFSZ, which by default ends the process. `code`
        // would then be -1 and there would be no message, so 1 shows that the signal is dealt with
        // and the failed write reported like any other.
        EXPECT_EQ(limited.code, 1) << "an exit, not SIGXFSZ";
        EXPECT_EQ(limited.err.toStdString(), "kr32: cannot write \"out.png\": file too large\n");
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("the old file"));
        old.close();
    }
}
