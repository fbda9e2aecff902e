// A picture's EXIF block (camera, date, exposure, GPS...), carried from a
// JPEG or PNG read to a JPEG or PNG written. Qt's codecs read only its
// orientation and write none of it.
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace kr32cli {

// The EXIF block of a JPEG (its APP1 "Exif" segment) or a PNG (its eXIf
// chunk), as "Exif\0\0" and the TIFF block, made upright: its orientation
// set to "as stored" (the picture is read turned already) and its
// thumbnail (of the picture before the effect) left out. Empty when the
// stream is neither or has none.
QByteArray upright_exif(QIODevice* picture);

// `encoded` with `exif`: in a JPEG an APP1 segment after its JFIF header,
// in a PNG an eXIf chunk before its pixels; unchanged for another format
// or when either is not what it should be.
QByteArray with_exif(const QByteArray& encoded, const QByteArray& exif);

}  // namespace kr32cli
