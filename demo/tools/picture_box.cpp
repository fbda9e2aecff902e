#include "picture_box.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <unordered_map>
#include <vector>

#include "colour_value.h"
#include "picture_budget.h"
#include "region_mask.h"
#include "surface_image.h"

namespace kr32demo {

namespace {

// The platform's notification carries only a window handle, and this map leads from it to the box.
// Being a function's static, it exists by the time the first box registers.
std::unordered_map<HWND, PictureBox*>& boxes() {
    static std::unordered_map<HWND, PictureBox*> by_window;
    return by_window;
}

bool synchronous_repaint = false;

// A repaint a frame at most while repaints are synchronous: an animation
// that draws pixel by pixel tells of every pixel.
bool frame_due() {
    // One timer serves all boxes together: after a repaint, further ones are refused for 15 ms.
    // Nothing is lost, since window_changed then calls update(), which paints later.
    static QElapsedTimer since_last;
    if (since_last.isValid() && since_last.elapsed() < 15) return false;
    since_last.start();
    return true;
}

}  // namespace

PictureBox::PictureBox(const QString& name, bool persistent_image, bool auto_size, QWidget* parent)
    : QWidget(parent), auto_size_(auto_size), back_colour_(GetSysColor(COLOR_BTNFACE)) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    window_ = CreateHostWindow(0, 0, 1, 1);
    ShowHostWindow(window_, 0);
    // The clip is the opposite of persistence: a persistent box must take drawing outside its
    // region too.
    SetHostWindowSurfaceClip(window_, !persistent_image);
    dc_ = GetDC(window_);
    boxes()[window_] = this;
    SetWindowChangeListener(&PictureBox::window_changed, nullptr);
    // The host window follows the widget on the screen, so it moves with
    // every ancestor too.
    for (QWidget* w = parent; w; w = w->parentWidget()) w->installEventFilter(this);
    QWidget::resize(1, 1);
    rebuild_background();
    clear_drawing();
}

// The box leaves the map before its window is destroyed, so a late notification finds no entry
// instead of a dead widget.
PictureBox::~PictureBox() {
    background_.reset();
    boxes().erase(window_);
    ReleaseDC(window_, dc_);
    DestroyHostWindow(window_);
}

void PictureBox::window_changed(HWND window, int32_t changes, void*) {
    auto it = boxes().find(window);
    if (it == boxes().end()) return;
    PictureBox* box = it->second;
    if (changes & WINDOW_CHANGED_REGION) box->take_region_as_mask();
    if (changes & WINDOW_CHANGED_PIXELS) {
        if (synchronous_repaint && box->isVisible() && frame_due())
            box->repaint();
        else
            box->update();
    }
}

void PictureBox::set_synchronous_repaint(bool synchronous) { synchronous_repaint = synchronous; }

bool PictureBox::load_picture(const QString& file, bool take_damaged) {
    const kr32app::ReadPicture read = kr32app::read_within_budget(file, {kr32app::kDefaultPixelBudget, take_damaged, {}});
    if (read.image.isNull()) return false;
    set_picture(read.image);
    return true;
}

// The resize comes first, so that the background is built at the final size. A null picture leaves
// the size alone and shows just the back colour.
void PictureBox::set_picture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    if (auto_size_ && !picture_.isNull()) resize_box(picture_.width(), picture_.height());
    rebuild_background();
    clear_drawing();
}

void PictureBox::empty_picture() {
    picture_ = QImage();
    rebuild_background();
    clear_drawing();
}

void PictureBox::clear_drawing() { draw_background(QRect(QPoint(0, 0), surface_size_)); }

QImage PictureBox::shown_image() const { return read_surface(dc_, 0, 0, width(), height()); }

void PictureBox::set_back_colour(COLORREF colour) {
    back_colour_ = colour & 0x00FFFFFF;
    rebuild_background();
    clear_drawing();
}

// Negative sizes become 0 for the widget, while place_host_window still gives the surface at least
// 1 by 1.
void PictureBox::resize_box(int width, int height) {
    QWidget::resize(std::max(width, 0), std::max(height, 0));
    // A hidden widget hears of its new size only when shown; its surface,
    // which effects draw on meanwhile, takes the size now.
    place_host_window();
}

void PictureBox::rebuild_background() {
    // Loading a picture resizes the box and sets its picture: one background.
    const BackgroundKey key{surface_size_, picture_.cacheKey(), back_colour_};
    // A surface that is not ok() never counts as up to date, so the next call tries again.
    if (background_ && background_->ok() && key == background_key_) return;
    background_key_ = key;
    QImage background(surface_size_, QImage::Format_RGB32);
    background.fill(to_qrgb(back_colour_));
    if (!picture_.isNull()) {
        QPainter painter(&background);
        painter.drawImage(QPoint(0, 0), picture_);
    }
    // The old surface is reused when only the picture or colour changed; a new one is made for a
    // new size or after a failure.
    if (!background_ || !background_->ok() || background_size_ != surface_size_) {
        background_ = std::make_unique<MemorySurface>(surface_size_.width(), surface_size_.height());
        background_size_ = surface_size_;
    }
    draw_on_surface(background_->dc(), 0, 0, background);
}

void PictureBox::draw_background(const QRect& area) {
    const QRect part = area.intersected(QRect(QPoint(0, 0), surface_size_));
    if (part.isEmpty() || !background_) return;
    BitBlt(dc_, part.x(), part.y(), part.width(), part.height(), background_->dc(), part.x(), part.y(), SRCCOPY);
}

// Runs on every paint and on each move or resize of an ancestor, so it returns early when place,
// size and visibility are unchanged. Code that changes the window's place or visibility elsewhere
// must keep placed_at_ and placed_shown_ true to it, as hideEvent does.
void PictureBox::place_host_window() {
    const QPoint at = mapToGlobal(QPoint(0, 0));
    const QSize old_size = surface_size_;
    const bool shown = isVisible() && width() > 0 && height() > 0;
    surface_size_ = QSize(std::max(width(), 1), std::max(height(), 1));
    if (at == placed_at_ && surface_size_ == old_size && shown == placed_shown_) return;
    placed_at_ = at;
    placed_shown_ = shown;
    MoveHostWindow(window_, at.x(), at.y(), surface_size_.width(), surface_size_.height());
    ShowHostWindow(window_, shown);
    if (surface_size_ != old_size) rebuild_background();
    // A grown box shows its picture and back colour where it is new.
    if (surface_size_.width() > old_size.width())
        draw_background(QRect(old_size.width(), 0, surface_size_.width() - old_size.width(), surface_size_.height()));
    // The two strips do not overlap. Growing from 100x80 to 150x120 fills 50x120 at x = 100, then
    // 100x40 at y = 80; what was drawn in the old area stays.
    if (surface_size_.height() > old_size.height())
        draw_background(QRect(0, old_size.height(), old_size.width(), surface_size_.height() - old_size.height()));
}

void PictureBox::set_region(HRGN region) {
    // Once accepted, the region belongs to the window, so it is deleted here only when refused.
    // Callers must not use the handle afterwards.
    if (region && !SetWindowRgn(window_, region, 1)) DeleteObject(region);
}

// The window's region is copied into one made here, which is why it is deleted at the end.
// RGN_ERROR is taken to mean that there is no region, and the widget becomes a full rectangle
// again.
void PictureBox::take_region_as_mask() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window_, region) == RGN_ERROR) {
        clearMask();
    } else {
        const QRegion mask = region_as_mask(region);
        // An empty mask would show the whole widget; one off-widget pixel hides it all.
        setMask(mask.isEmpty() ? QRegion(-1, -1, 1, 1) : mask);
    }
    DeleteObject(region);
}

void PictureBox::paintEvent(QPaintEvent* event) {
    // A window system may place the top-level window without telling its
    // children; whatever is painted has found its place on the screen.
    place_host_window();
    const QRect area = event->rect().intersected(QRect(QPoint(0, 0), surface_size_));
    QPainter painter(this);
    if (!area.isEmpty())
        painter.drawImage(area.topLeft(), read_surface(dc_, area.x(), area.y(), area.width(), area.height()));
}

void PictureBox::moveEvent(QMoveEvent*) { place_host_window(); }
void PictureBox::resizeEvent(QResizeEvent*) { place_host_window(); }
void PictureBox::showEvent(QShowEvent*) { place_host_window(); }
void PictureBox::hideEvent(QHideEvent*) {
    // Recorded here so that the next place_host_window sees a change and shows the window again.
    placed_shown_ = false;
    ShowHostWindow(window_, 0);
}

bool PictureBox::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        place_host_window();
    // False lets the ancestor handle its own event as usual.
    return false;
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit mouse_pressed(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}
void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    emit mouse_moved(event->buttons(), event->position().toPoint().x(), event->position().toPoint().y());
}
void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    emit mouse_released(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

}  // namespace kr32demo
