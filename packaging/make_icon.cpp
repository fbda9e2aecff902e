// The demo's icon at any size: a red K on the light orange swatch of the
// parameter panel, in a red rounded square. Drawn with shapes only (no
// font), so that every size is sharp and the build needs no display.
//   kr32_icon SIZE OUT.png
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) < 8 || std::atoi(argv[1]) > 1024) {
        std::fprintf(stderr, "usage: kr32_icon SIZE OUT.png (SIZE 8 to 1024)\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid
    p.setPen(Qt::NoPen);
    const QColor red(0xC0, 0x00, 0x00), swatch(0xFF, 0xE0, 0xC0);
    p.setBrush(red);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(swatch);
    p.drawRoundedRect(QRectF(8, 8, 48, 48), 8, 8);
    // The K: a stem and two arms.
    p.setBrush(red);
    p.drawRect(QRectF(18, 15, 8, 34));
    p.drawPolygon(QPolygonF({{26, 33}, {38, 15}, {48, 15}, {33, 36}, {26, 41}}));
    p.drawPolygon(QPolygonF({{30, 33}, {36, 29}, {49, 49}, {39, 49}}));
    p.end();
    return icon.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
