// Whether a picture file is whole. Qt's codecs read a JPEG, BMP or GIF cut
// short without a word and make up the missing part (grey or black), and a
// small cut file can promise a huge picture. The file's own structure says
// whether it is cut, before anything is decoded.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace kr32app {

// What is wrong with the picture in `device` (a JPEG, PNG, GIF, BMP or
// WebP, by `format` as Qt names it), in words that follow "it": "ends
// before its picture data does", say. Empty when it is whole, or of a
// format not checked here. Reads the device from its start; leaves it at
// its start.
QString damage_of(QIODevice* device, const QByteArray& format);

// What the codec's warnings while it decoded a picture (in `format`) say
// is wrong with it, in the same words; empty when none tells of damage.
// Damage seen only while decoding: a JPEG whose scan stops short and is
// followed by its end marker ("premature end of data segment", libjpeg
// says) has the structure of a whole file.
QString damage_from_warnings(const QStringList& warnings, const QByteArray& format);

}  // namespace kr32app
