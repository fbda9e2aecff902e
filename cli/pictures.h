// Pictures in and out, with Qt's image codecs (BMP, PNG, JPEG and more).
#pragma once

#include <QColorSpace>
#include <QImage>
#include <QMap>
#include <QString>
#include <memory>

#include "surface_image.h"

#include "picture_budget.h"

namespace kr32cli {

// The largest side a picture may have: the effects' coordinates are 16 bits.
inline constexpr int kLargestSide = 65535;

// How pictures are read: the most pixels they may have (weighed as
// kr32app::budget_weight says), and whether a damaged file is read for
// what it holds.
struct ReadRules {
    qint64 budget = kr32app::kDefaultPixelBudget;
    bool take_damaged = false;
};

// Reads `path` ("-": standard input); false, with `error` said, when it
// cannot be read, is not a picture, has several frames, is damaged (unless
// taken: then `note` says so), is larger than kLargestSide on a side or has
// more than the budget's pixels (told from its header, before decoding,
// where the header says).
bool load_picture(const QString& path, const ReadRules& rules, QImage& picture, QString& error,
                  QString* note = nullptr);

// What a picture carries beside its pixels, given back to its result.
struct PictureMetadata {
    QColorSpace colour_space;      // the colour profile
    QMap<QString, QString> text;  // text the format keeps (PNG text, a JPEG comment), as text_kept says
    QByteArray exif;              // a JPEG's or PNG's EXIF block, as the pixels stand (see exif.h)
    void give_to(QImage& picture) const;
};

// A picture read onto a memory surface, in the effects' layout.
struct LoadedPicture : PictureMetadata {
    std::unique_ptr<kr32app::MemorySurface> surface;
    QSize size;
    QImage with_alpha;  // the picture as read, kept only when it has an alpha channel (from
                        // libpng's rows, the alpha alone, Format_Alpha8)
    bool deep = false;  // more than 8 bits a channel (written back at 8)
    QString note;       // said of a damaged picture read for what it holds
};

// The same checks; a JPEG or PNG read by its library's rows, and a picture
// that decodes to 32-bit RGB, is decoded straight into the surface, which
// then holds its only copy of the colours.
bool load_picture(const QString& path, const ReadRules& rules, LoadedPicture& picture, QString& error);

// The message for a picture of w x h pixels over the budget, each pixel
// weighed `weight` times.
QString over_budget(const QString& what, qint64 w, qint64 h, qint64 budget, int weight = 1);

// Whether a picture's text under `key` (a PNG text chunk, a JPEG comment
// as Qt reads it) goes with its result: never what may hold the old
// pixels (picture_text.h).
bool text_kept(const QString& key, const QString& value);

// Whether pictures can be written to a file of that name (by its suffix),
// or in that format (a suffix alone).
bool writable_format(const QString& path);
bool writable_suffix(const QString& suffix);

// Writes `picture` to `path` through a temporary file beside it, renamed
// over `path` only when complete: an existing file is never left half
// written or lost. False, with `error` said, on failure.
// `quality` (0..100) sets a lossy format's quality, or PNG's compression
// effort (100 none, 0 the most); -1 leaves the codec's, and PNG at 50.
// `format` (a suffix such as "png"), where given, is written whatever the
// name; "-" writes to standard output, in `format`. `exif`, where given,
// goes into a JPEG or a PNG. Of the picture's text, only what text_kept
// takes is written.
bool save_picture(const QImage& picture, const QString& path, QString& error, int quality = -1,
                  const QString& format = {}, const QByteArray& exif = {});

// Writes the top-left `size` of a memory surface as save_picture does,
// turning its pixels into QImage's layout in place: the surface is not to
// be drawn on afterwards.
bool save_surface_picture(const kr32app::MemorySurface& surface, QSize size, const PictureMetadata& metadata,
                          const QString& path, QString& error, int quality = -1, const QString& format = {});

// The name standing for standard input or output.
inline const QString kStandardStream = QStringLiteral("-");

// Whether a picture read has more than 8 bits a channel (written back at 8).
bool deeper_than_8_bits(const QImage& picture);

}  // namespace kr32cli
