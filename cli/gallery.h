// Every effect with its defaults on one picture: each result, a contact
// sheet of labelled thumbnails and a page showing them.
#pragma once

#include <QString>
#include <functional>

namespace kr32cli {

// Writes into `folder` (made if missing) one picture per effect, named
// after it, `contact-sheet.png` and `index.html`. Effects that take a
// second picture take the picture mirrored left to right. The picture and
// each result may have at most `max_pixels` pixels. Returns the number of
// failures, each reported through `report`.
int make_gallery(const QString& input, const QString& folder, int workers, qint64 max_pixels,
                 const std::function<void(const QString&)>& report,
                 const std::function<void(int done, int total)>& progress = {});

}  // namespace kr32cli
