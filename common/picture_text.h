// The text a picture carries beside its pixels (a PNG's text chunks, a
// JPEG's comments) as it goes with a result: as with the EXIF (exif.h),
// nothing that may hold a copy of the old pixels. XMP may hold a thumbnail
// of its own, ImageMagick's "Raw profile type ..." chunks hold whole EXIF,
// IPTC or XMP blocks (thumbnails included) in hexadecimal, and any text may
// hold a picture encoded as text. Without Qt: kr32 and the Python package's
// batches keep the same.
#pragma once

#include <string_view>

namespace kr32app {

// Whether the text under `key` (UTF-8; a JPEG comment comes as Qt reads it,
// "Description" unless it starts "Key: ") goes with a result. Left out:
// - XMP ("XML:com.adobe.xmp") and "Raw profile type ..." text, whatever it holds;
// - text that is not plain text: invalid UTF-8, or control characters other
//   than tab and line ends;
// - text that holds encoded data: kKeptEncoded or more characters in runs of
//   base64's alphabet (hexadecimal's too) at least kEncodedRun long, which
//   words, numbers, dates and addresses do not make.
bool text_kept(std::string_view key, std::string_view value);

inline constexpr size_t kEncodedRun = 32, kKeptEncoded = 256;

}  // namespace kr32app
