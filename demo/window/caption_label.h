// A label that tells when its caption changes, so that a value can travel
// from a scroll bar through the label into an option variable. Captions keep
// their CR LF line ends; the label shows them as line breaks.
#pragma once

#include <QEvent>
#include <QLabel>
#include <QPalette>

namespace kr32demo {

class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    // Text starts at the top-left corner, as the program's labels are laid out.
    explicit CaptionLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    const QString& caption() const { return caption_; }
    // Sets the caption; only a different caption raises changed().
    void set_caption(const QString& caption) {
        if (caption == caption_) return;
        caption_ = caption;
        setText(QString(caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        emit changed();
    }

signals:
    void changed();

protected:
    // A label keeps its own colours when its frame is disabled: a disabled
    // frame takes no input, but what it shows is drawn as designed.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() != QEvent::PaletteChange && event->type() != QEvent::EnabledChange) return;
        QPalette p = palette();
        bool same = true;
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
            if (p.color(QPalette::Disabled, role) == p.color(QPalette::Active, role)) continue;
            p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
            same = false;
        }
        if (!same) setPalette(p);
    }

private:
    QString caption_;
};

}  // namespace kr32demo
