// A frame as the program's form draws one: an etched border whose top line
// runs through the middle of the caption, the caption breaking the line a
// little way in from the left.
#pragma once

#include <QGroupBox>
#include <QPainter>
#include <QRegion>

namespace kr32demo {

class DesignFrame : public QGroupBox {
public:
    DesignFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics metrics(font());
        const QString caption = title();
        // The caption starts 8 pixels in; the line stops 2 pixels either side of it.
        const QRect text = caption.isEmpty()
                               ? QRect()
                               : QRect(8, 0, metrics.horizontalAdvance(caption), metrics.height());
        const int top = caption.isEmpty() ? 0 : metrics.height() / 2;
        p.setClipRegion(QRegion(rect()) - text.adjusted(-2, 0, 2, 0));
        const QRect border(0, top, width() - 2, height() - top - 2);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(border);
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(border.translated(1, 1));
        p.setClipping(false);
        if (caption.isEmpty()) return;
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    }
};

}  // namespace kr32demo
