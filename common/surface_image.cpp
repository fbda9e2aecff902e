/*
 * Moves pixels between a platform surface and QImage, and digests them. Each transfer first tries
 * to lock the surface's pixels directly, which works only when the whole block lies inside a
 * rectangular clip; otherwise it goes through a MemorySurface and BitBlt. Reading and digesting
 * share one pixel conversion, so their results agree.
 */
#include "surface_image.h"

#include <QColorSpace>
#include <algorithm>
#include <cstring>
#include <vector>

#include "pixel_digest.h"

namespace kr32app {

namespace {

// The surface's pixels when the block [x, x + w) x [y, y + h) lies inside
// its rectangular clip; the caller unlocks.
bool lock_block(HDC dc, int x, int y, int w, int h, SurfacePixels& view) {
    if (!LockSurfacePixels(dc, &view)) return false;
    // Right and bottom are exclusive: with clip_right 100, a block at x 90 fits when 10 wide but
    // not 11.
    if (view.clip_is_rect && x >= view.clip_left && y >= view.clip_top && x + w <= view.clip_right &&
        y + h <= view.clip_bottom)
        return true;
    // The lock succeeded but the block does not fit; the caller unlocks only after true, so it is
    // released here.
    UnlockSurfacePixels(dc, 0);
    return false;
}

uint32_t* row_of(const SurfacePixels& view, int x, int y) {
    // The stride counts pixels, not bytes, because base points to 32-bit values.
    return view.base + static_cast<size_t>(y) * static_cast<size_t>(view.stride) + static_cast<size_t>(x);
}

}  // namespace

QImage converted(const QImage& image, QImage::Format format) {
    // Past this test the width is at least 1, so the division below is defined.
    if (image.isNull() || image.format() == format) return image;
    QImage out(image.size(), format);
    if (out.isNull()) return {};
    out.setColorSpace(image.colorSpace());
    // Qt converts on its own thread below 65536 pixels.
    const int w = image.width(), strip = std::max(1, 65535 / w);
    // A width of 1000 gives strips of 65 rows, 65000 pixels; the minimum of one row keeps the loop
    // advancing for very wide images.
    for (int y = 0; y < image.height(); y += strip) {
        const int rows = std::min(strip, image.height() - y);
        // Wraps the source rows without copying them, so the source must outlive the strip.
        QImage part(image.constScanLine(y), w, rows, image.bytesPerLine(), image.format());
        // The wrapper starts without a colour table, and indexed pixels need one to convert.
        part.setColorTable(image.colorTable());
        const QImage done = part.convertToFormat(format);
        if (done.isNull()) return {};
        for (int r = 0; r < rows; ++r)
            std::memcpy(out.scanLine(y + r), done.constScanLine(r), size_t(std::min(out.bytesPerLine(), done.bytesPerLine())));
    }
    return out;
}

QImage read_surface(HDC dc, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    SurfacePixels view;
    if (lock_block(dc, x, y, width, height, view)) {
        for (int row = 0; row < height; ++row) {
            const uint32_t* in = row_of(view, x, y + row);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < width; ++col) out[col] = surface_to_rgb32(in[col]);
        }
        UnlockSurfacePixels(dc, 0);
        return image;
    }
    // Through a block copy, which leaves what the surface does not show black.
    MemorySurface copy(width, height);
    if (!copy.ok()) return {};
    BitBlt(copy.dc(), 0, 0, width, height, dc, x, y, SRCCOPY);
    // The copy holds the block at its own origin, hence 0, 0 here.
    return read_surface(copy.dc(), 0, 0, width, height);
}

bool surface_digest(HDC dc, int width, int height, uint64_t& digest) {
    if (width <= 0 || height <= 0) return false;
    PixelDigest d(width, height);
    std::vector<uint8_t> rgba(size_t(width) * 4);
    auto add = [&](const uint32_t* in) {
        for (int col = 0; col < width; ++col) {
            const uint32_t c = surface_to_rgb32(in[col]);  // as read_surface gives it, opaque
            uint8_t* o = &rgba[size_t(col) * 4];
            // Bytes go in as red, green, blue, alpha: 0xFF112233 becomes 11 22 33 FF.
            o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c), o[3] = 0xFF;
        }
        d.add_row(rgba.data());
    };
    SurfacePixels view;
    if (lock_block(dc, 0, 0, width, height, view)) {
        for (int row = 0; row < height; ++row) add(row_of(view, 0, row));
        UnlockSurfacePixels(dc, 0);
    } else {
        // A row at a time through a block copy, as read_surface reads it.
        MemorySurface line(width, 1);
        if (!line.ok()) return false;
        for (int row = 0; row < height; ++row) {
            // The one-row surface is reused, so each row is copied, locked, added and unlocked
            // before the next.
            BitBlt(line.dc(), 0, 0, width, 1, dc, 0, row, SRCCOPY);
            if (!lock_block(line.dc(), 0, 0, width, 1, view)) return false;
            add(row_of(view, 0, 0));
            UnlockSurfacePixels(line.dc(), 0);
        }
    }
    // Set only on success; a false return leaves the caller's value untouched.
    digest = d.value();
    return true;
}

bool draw_on_surface(HDC dc, int x, int y, const QImage& image) {
    if (image.isNull()) return true;
    const QImage rgb = converted(image, QImage::Format_RGB32);
    if (rgb.isNull()) return false;
    const int width = rgb.width(), height = rgb.height();
    SurfacePixels view;
    if (lock_block(dc, x, y, width, height, view)) {
        for (int row = 0; row < height; ++row) {
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
            uint32_t* out = row_of(view, x, y + row);
            for (int col = 0; col < width; ++col) out[col] = rgb32_to_surface(in[col]);
        }
        // The 1 marks the pixels as changed, where the reading paths pass 0.
        UnlockSurfacePixels(dc, 1);
        return true;
    }
    // Partly outside or through a shaped clip: the platform's block copy
    // keeps its rules.
    MemorySurface copy(width, height);
    // The picture is already RGB32, so the nested call converts nothing again.
    if (!copy.ok() || !draw_on_surface(copy.dc(), 0, 0, rgb)) return false;
    BitBlt(dc, x, y, width, height, copy.dc(), 0, 0, SRCCOPY);
    return true;
}

}  // namespace kr32app
