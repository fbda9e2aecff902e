// Every effect on one picture: the picture and each result at full size
// with a thumbnail, a contact sheet and a page showing them.
#pragma once

#include <QString>
#include <functional>

#include "pictures.h"

namespace kr32cli {

// Writes into `folder` (made if missing) the picture as `original.jpg` and
// one picture per effect, named after it (JPEG; PNG where the result has
// transparency), each with a thumbnail of about 400 pixels in `thumbs/`,
// `contact-sheet.png` and `index.html`. Each effect takes its defaults, or
// its showcase values where the defaults show little; an animation's tile
// is its middle frame; effects that take a second picture take the picture
// mirrored left to right. The picture is read as `reading` says, and each
// result may have at most its budget's pixels. Returns the number of
// failures, each reported (and any note) through `report`.
int make_gallery(const QString& input, const QString& folder, int workers, const ReadRules& reading,
                 const std::function<void(const QString&)>& report,
                 const std::function<void(int done, int total)>& progress = {});

}  // namespace kr32cli
