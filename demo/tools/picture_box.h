// A picture box: a platform host window shown by a widget. The window's
// surface is what effects draw on and what the widget paints; the window's
// region is the widget's mask; the window lies on the platform's screen
// where the widget lies on the real one, so screen captures see what the
// user sees.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "catalogue.h"
#include "surface_image.h"
#include "kr32_platform.h"

namespace kr32demo {

// The effect catalogue and the picture conversions, shared with kr32.
using namespace kr32app;


class PictureBox : public QWidget {
    Q_OBJECT
public:
    // persistent_image: what is drawn on the box is kept whole under a
    // window region, which then shapes only what is shown (otherwise the
    // region clips the drawing too). auto_size: the box takes the size of
    // every picture it is given.
    PictureBox(const QString& name, bool persistent_image, bool auto_size, QWidget* parent);
    ~PictureBox() override;

    HWND hWnd() const { return window_; }
    HDC hDC() const { return dc_; }

    // The picture: what the box shows under anything drawn on it at run
    // time. Giving, loading or emptying it shows it alone again.
    // False when unreadable, or damaged and not to be taken; nothing changes then.
    bool load_picture(const QString& file, bool take_damaged = false);
    void set_picture(const QImage& picture);
    void empty_picture();
    const QImage& picture() const { return picture_; }

    // Clears what was drawn at run time: the picture on the back colour.
    void clear_drawing();
    // What the box's surface holds now.
    QImage shown_image() const;

    // Gives the box's window the region (null: none), which it then owns; a
    // region it refuses is deleted.
    void set_region(HRGN region);

    COLORREF back_colour() const { return back_colour_; }
    void set_back_colour(COLORREF colour);

    // Size and place in the parent, in pixels; the box keeps at least one
    // pixel of surface even while it is empty.
    void resize_box(int width, int height);

    // Puts the host window where the widget is on the screen now.
    void sync_placement() { place_host_window(); }

    // Every box repaints and reshapes itself when the platform says that its
    // window changed; `synchronous` makes pixel changes reach the screen
    // before the drawing call returns (for animations run in one call), at
    // most one repaint a frame.
    static void set_synchronous_repaint(bool synchronous);

signals:
    void mouse_pressed(Qt::MouseButton button, int x, int y);
    void mouse_moved(Qt::MouseButtons buttons, int x, int y);
    void mouse_released(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static void window_changed(HWND window, int32_t changes, void* context);
    void place_host_window();
    void take_region_as_mask();
    // Back colour and picture over the surface's size, kept ready so that
    // clearing what was drawn is one block copy.
    void rebuild_background();
    void draw_background(const QRect& area);

    const bool auto_size_;
    HWND window_ = 0;
    HDC dc_ = 0;
    QImage picture_;
    std::unique_ptr<class MemorySurface> background_;
    QSize background_size_;
    // What the background was made from.
    struct BackgroundKey {
        QSize size;
        qint64 picture = 0;
        COLORREF back = 0;
        bool operator==(const BackgroundKey&) const = default;
    };
    BackgroundKey background_key_;
    COLORREF back_colour_;
    QSize surface_size_{1, 1};
    QPoint placed_at_{0, 0};
    bool placed_shown_ = false;
};

}  // namespace kr32demo
