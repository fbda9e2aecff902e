// A JPEG's EXIF block (camera, date, exposure, GPS...), carried from the
// picture read to the JPEG written. Qt's codecs read only its orientation
// and write none of it.
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace kr32cli {

// The APP1 "Exif" segment's payload of a JPEG stream, from "Exif\0\0" on, as
// the picture shows upright: its orientation set to "as stored" (the
// picture is read turned already) and its thumbnail (of the picture before
// the effect) left out. Empty when the stream is no JPEG or has none.
QByteArray upright_exif(QIODevice* jpeg);

// `encoded` (a JPEG stream) with `exif` as an APP1 segment after its JFIF
// header; unchanged when either is not what it should be.
QByteArray with_exif(const QByteArray& encoded, const QByteArray& exif);

}  // namespace kr32cli
