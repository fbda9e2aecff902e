/*
 * Copies blocks of pixels between a device context and a QImage by way of a memory bitmap. Both
 * directions use a MemorySurface as the go-between: BitBlt moves the block to or from it, and the
 * bitmap's pixels pass through a COLORREF vector that is converted row by row. If the
 * MemorySurface cannot be made, reading gives a null image and drawing does nothing.
 */
#include "surface_image.h"

#include <vector>

namespace kr32demo {

MemorySurface::MemorySurface(int width, int height)
    : dc_(CreateCompatibleDC(0)), bitmap_(CreateCompatibleBitmap(dc_, width, height)) {
    if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

MemorySurface::~MemorySurface() {
    // A bitmap must not be deleted while it is selected into a DC, so the earlier object goes back
    // first.
    if (previous_) SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

QImage read_surface(HDC dc, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    MemorySurface copy(width, height);
    if (!copy.ok()) return {};
    BitBlt(copy.dc(), 0, 0, width, height, dc, x, y, SRCCOPY);
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<COLORREF> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    GetBitmapPixels(copy.bitmap(), pixels.data(), pixels.size());
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        const COLORREF* in = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        // COLORREF keeps red in the low byte, QRgb in the third: 0x00332211 splits into 0x11,
        // 0x22, 0x33 and becomes 0xFF112233.
        for (int col = 0; col < width; ++col) out[col] = qRgb(in[col] & 0xFF, (in[col] >> 8) & 0xFF, (in[col] >> 16) & 0xFF);
    }
    return image;
}

void draw_on_surface(HDC dc, int x, int y, const QImage& image) {
    if (image.isNull()) return;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    MemorySurface copy(rgb.width(), rgb.height());
    if (!copy.ok()) return;
    std::vector<COLORREF> pixels(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()));
    for (int row = 0; row < rgb.height(); ++row) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
        COLORREF* out = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(rgb.width());
        for (int col = 0; col < rgb.width(); ++col) out[col] = RGB(qRed(in[col]), qGreen(in[col]), qBlue(in[col]));
    }
    SetBitmapPixels(copy.bitmap(), pixels.data(), pixels.size());
    BitBlt(dc, x, y, rgb.width(), rgb.height(), copy.dc(), 0, 0, SRCCOPY);
}

}  // namespace kr32demo
