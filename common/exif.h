// A picture's EXIF block (camera, date, exposure, GPS...), carried from a
// JPEG or PNG read to a JPEG or PNG written, and the orientation it gives
// the picture. Qt's codecs write none of it, and read the orientation from
// any of the block's IFDs, the thumbnail's included; here only the main
// picture's (IFD0) counts.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

namespace kr32app {

struct Exif {
    // "Exif\0\0" and a TIFF block made anew from the picture's own IFD0 and
    // the EXIF, GPS and interoperability IFDs it points to: no thumbnail
    // (IFD1), and nothing else that may hold a copy of the old pixels (a
    // maker note's previews, strips, tiles, XMP). Empty when the picture
    // has none we can read.
    QByteArray block;
    int orientation = 0;  // IFD0's orientation, 1..8; 0 when none or another value
};

// The EXIF of a JPEG (its APP1 "Exif" segment, in the head of the file)
// or a PNG (its eXIf chunk, before or after the pixels), read from
// `picture` without moving it.
Exif read_exif(QIODevice* picture);

// The block with its orientation set to 1, "as stored": for pixels turned
// upright as the orientation said.
QByteArray upright(QByteArray block);

// `image` turned as the EXIF orientation (1..8) says it is to be shown.
// Null when memory is short.
QImage turned_upright(const QImage& image, int orientation);

// `encoded` with `exif`: in a JPEG an APP1 segment after its JFIF header,
// in a PNG an eXIf chunk before its pixels; unchanged for another format
// or when either is not what it should be.
QByteArray with_exif(const QByteArray& encoded, const QByteArray& exif);

}  // namespace kr32app
