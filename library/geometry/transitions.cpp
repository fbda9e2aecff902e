// KR2Spin, KR2Wipe and KR2Explode: a picture drawn as an animation.
//
// Each copies the source's top-left W x H block into a private surface
// first and draws every frame from it straight onto the destination, in
// order, with the stated pause before each frame; the call returns when the
// animation is over. Frame counters run over whole int ranges (a 16-bit
// counter could never pass 65535 and would not end). On the calling thread
// alone: the frames are drawn one after another, each over the ones before
// and seen on the destination as it is drawn (with the host told between
// them), through the platform's block transfers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "export.h"
#include "frame.h"
#include "korel32.h"
#include "pixels.h"
#include "scratch.h"

namespace kr32 {
namespace {

// A negative pause is taken as none.
void pause(int64_t milliseconds) { Sleep(static_cast<DWORD>(std::clamp<int64_t>(milliseconds, 0, UINT32_MAX))); }

// The source's W x H block as the frames read it: the source's pixels, and
// black wherever the block reaches beyond the source (a fresh bitmap is
// black and a copy leaves pixels without a source as they are). Only the
// part over the source is held, with one black column and row beyond it
// where the block was cut, so memory follows the source, not W x H.
class Copy {
public:
    Copy(HDC src, int32_t width, int32_t height)
        : w(low16(width)), h(low16(height)), held_(held_part(src, w, h)), surface_(src, held_.right, held_.bottom) {
        if (surface_.ok()) BitBlt(surface_.dc(), 0, 0, held_.right, held_.bottom, src, 0, 0, SRCCOPY);
    }
    bool ok() const { return surface_.ok(); }
    HDC dc() const { return surface_.dc(); }
    bool cut() const { return held_.right < w || held_.bottom < h; }
    int32_t held_width() const { return held_.right; }
    int32_t held_height() const { return held_.bottom; }
    // The block's pixel (x, y), inside the block.
    COLORREF pixel(int32_t x, int32_t y) const {
        return x < held_.right && y < held_.bottom ? GetPixel(surface_.dc(), x, y) : 0;
    }

    // BitBlt(dest, x, y, bw, bh, block, sx, sy, SRCCOPY) with every source
    // position inside the block.
    void blit(HDC dest, int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t sx, int32_t sy) const {
        if (sx + bw > held_.right || sy + bh > held_.bottom) BitBlt(dest, x, y, bw, bh, 0, 0, 0, BLACKNESS);
        BitBlt(dest, x, y, bw, bh, surface_.dc(), sx, sy, SRCCOPY);
    }
    // StretchBlt of the whole block onto bw x bh at (x, y), bw and bh >= 0.
    // Every target pixel takes block pixels; those whose block pixels all lie
    // beyond the held part take black, and one that also takes held pixels
    // takes the black column or row with them.
    void stretch(HDC dest, int32_t x, int32_t y, int32_t bw, int32_t bh) const {
        if (cut()) BitBlt(dest, x, y, bw, bh, 0, 0, 0, BLACKNESS);
        StretchBlt(dest, x, y, bw, bh, surface_.dc(), 0, 0, w, h, SRCCOPY);
    }

    const int32_t w, h;

private:
    static Rect held_part(HDC src, int32_t w, int32_t h) {
        const Rect box = writable_rect(src);
        auto held = [](int32_t size, int32_t end) { return end < size ? std::max(end, 0) + 1 : size; };
        return {0, 0, std::min(w, held(w, box.right)), std::min(h, held(h, box.bottom))};
    }
    Rect held_;
    ScratchSurface surface_;
};

// Where one frame draws: [x, x + w) x [y, y + h).
struct Target {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Runs frames first ... last: the pause before each, then draw(i, target)
// for each frame whose target reaches the destination's box.
//
// Frames with no pause between them are only seen while they are drawn.
// When more of them reach the destination than it is wide or high (a
// picture far larger than its destination), an evenly spaced choice of that
// many is drawn, the last always. Every mode's frames grow, each covering
// the ones before it, so the destination ends as if all were drawn, and the
// work follows the destination, not the picture's stated size.
template <class Where, class Draw>
void animate(HDC dest, int32_t first, int32_t last, int64_t wait, Where where, Draw draw) {
    const Rect box = writable_rect(dest);
    auto lands = [&](const Target& t) { return !intersect(box, {t.x, t.y, t.x + t.w, t.y + t.h}).empty(); };
    const int64_t most = std::max<int64_t>({box.width(), box.height(), 1});
    int64_t landing = 0;
    if (wait <= 0)
        for (int32_t i = first; i <= last; ++i) landing += lands(where(i));
    const bool choose = landing > most;
    int64_t k = 0;  // among the frames that land
    for (int32_t i = first; i <= last; ++i) {
        pause(wait);
        const Target t = where(i);
        if (!lands(t)) continue;
        // One frame drawn in each of `most` equal runs of landing frames: its last.
        const bool skipped = choose && k * most / landing == (k + 1) * most / landing;
        ++k;
        if (!skipped) draw(i, t);
    }
}

// Modes 7 and 8 of KR2Spin squeeze the picture against one edge through a
// copy stretched k times across (each column repeated k times), so a frame
// shows, in destination column c, the block's column
//   mode 7: c < i ? c : i + (c - i) / k
//   mode 8: c >= w - i ? c : ((k - 1) * (w - i) + c) / k
// (the stretched copy's column X holds column X / k; squeezing k·i columns
// into i puts k equal columns on each). Frames are made in a private strip
// covering what the destination can show and copied in one block; a frame
// equal to the one before is not drawn again. These frames have no pause
// between them and each covers the whole strip: as animate() does, when
// there are more than the destination is wide or high, an evenly spaced
// choice of that many is drawn, the last always.
void squeeze_frames(HDC dest, const Copy& copy, int32_t num, int64_t k) {
    const int32_t w = copy.w, h = copy.h;
    const Rect box = writable_rect(dest);
    const int32_t fw = std::min(w, box.right), fh = std::min(h, box.bottom);
    if (fw <= 0 || fh <= 0) return;
    const int64_t most = std::max<int64_t>({box.width(), box.height(), 1});
    ScratchSurface strip(dest, fw, fh);
    SurfaceView c(copy.dc());
    if (!c.usable()) return;
    // Columns beyond the held part all read black: one index stands for them.
    const int32_t beyond = copy.held_width(), rows = std::min(fh, copy.held_height());
    std::vector<int32_t> column(static_cast<size_t>(fw)), shown(static_cast<size_t>(fw), -1);
    for (int32_t i = 0; i < w; ++i) {
        if (w > most && i * most / w == (i + 1) * most / w) continue;  // not chosen
        for (int32_t x = 0; x < fw; ++x) {
            int64_t from;
            if (num == 7) from = x < i ? x : i + (x - i) / k;
            else from = x >= w - i ? x : ((k - 1) * (w - i) + x) / k;
            column[static_cast<size_t>(x)] = static_cast<int32_t>(std::min<int64_t>(from, beyond));
        }
        if (column == shown) continue;
        {
            // The frame is made through the strip's view, released (its
            // writes declared) before the strip is copied out.
            SurfaceView s(strip.dc());
            if (!s.usable()) return;
            for (int32_t y = 0; y < fh; ++y) {
                uint32_t* out = s.row(y);
                const uint32_t* in = y < rows ? c.row(y) : nullptr;
                for (int32_t x = 0; x < fw; ++x) {
                    const int32_t from = column[static_cast<size_t>(x)];
                    out[x] = in && from < beyond ? in[from] : 0;
                }
            }
            s.mark_changed();
        }
        BitBlt(dest, 0, 0, fw, fh, strip.dc(), 0, 0, SRCCOPY);
        shown.swap(column);
    }
}

}  // namespace
}  // namespace kr32

using namespace kr32;

KR32_EFFECT(KR2Spin)(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num, int32_t Speed) {
    if (Num < 1 || Num > 8) return 0;  // no such mode: nothing drawn
    const Copy copy(hSrcDC, SrcWidth, SrcHeight);
    if (!copy.ok()) return 0;
    const int32_t w = copy.w, h = copy.h;
    if (Num >= 7) {
        // Speed is a stretch factor here: at least 20, k = Speed / 10.
        squeeze_frames(hDestDC, copy, Num, std::max(Speed, 20) / 10);
        return 0;
    }
    const Rect box = writable_rect(hDestDC);
    auto stretch = [&](int32_t, const Target& t) { copy.stretch(hDestDC, t.x, t.y, t.w, t.h); };
    switch (Num) {
        case 1:  // grows from a vertical line at the centre, one step short
            animate(hDestDC, 0, w / 2 - 1, Speed, [&](int32_t i) { return Target{w / 2 - i, 0, 2 * i, h}; }, stretch);
            break;
        case 2:
            animate(hDestDC, 0, h / 2 - 1, Speed, [&](int32_t i) { return Target{0, h / 2 - i, w, 2 * i}; }, stretch);
            break;
        case 3:    // pixel by pixel, one read and one write each: columns
        case 4: {  // left to right (3) or right to left (4), each top to bottom
            // Positions the destination cannot show are left out.
            const int32_t first = std::max(0, box.left), end = std::min(w, box.right);
            const int32_t top = std::max(0, box.top), bottom = std::min(h, box.bottom);
            for (int32_t k = 0; k < end - first; ++k) {
                const int32_t x = Num == 3 ? first + k : end - 1 - k;
                for (int32_t y = top; y < bottom; ++y) SetPixelV(hDestDC, x, y, copy.pixel(x, y));
            }
            break;
        }
        case 5:    // rows top to bottom (5) or bottom to top (6), each left
        case 6: {  // to right
            const int32_t first = std::max(0, box.top), end = std::min(h, box.bottom);
            const int32_t left = std::max(0, box.left), right = std::min(w, box.right);
            for (int32_t k = 0; k < end - first; ++k) {
                const int32_t y = Num == 5 ? first + k : end - 1 - k;
                for (int32_t x = left; x < right; ++x) SetPixelV(hDestDC, x, y, copy.pixel(x, y));
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

KR32_EFFECT(KR2Wipe)(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num, int32_t Speed) {
    if (Num < 1 || Num > 9) return 0;  // no such mode: nothing drawn
    const Copy copy(hSrcDC, SrcWidth, SrcHeight);
    if (!copy.ok()) return 0;
    const int32_t w = copy.w, h = copy.h;
    const int64_t wait = Num == 1 ? Speed : Speed / 3;
    if (Num == 1) {
        // A centred window of the new picture grows, keeping proportions.
        animate(
            hDestDC, 10, w, wait,
            [&](int32_t i) {
                const auto wh = static_cast<int32_t>(int64_t{h} * i / w);
                return Target{(w - i) / 2, (h - wh) / 2, i, wh};
            },
            [&](int32_t, const Target& t) { copy.blit(hDestDC, t.x, t.y, t.w, t.h, t.x, t.y); });
        return 0;
    }
    const int32_t frames = Num == 2 || Num == 3 || Num == 6 || Num == 7 ? w : h;
    auto where = [&](int32_t i) {
        switch (Num) {
            case 2: case 6: return Target{0, 0, i, h};  // slides in from the left; grows from the left edge
            case 3: case 7: return Target{w - i, 0, i, h};  // from the right
            case 4: case 8: return Target{0, 0, w, i};      // down from the top; grows from the top
            default: return Target{0, h - i, w, i};         // up from the bottom
        }
    };
    animate(hDestDC, 0, frames, wait, where, [&](int32_t i, const Target& t) {
        if (Num == 2) copy.blit(hDestDC, t.x, t.y, t.w, t.h, w - i, 0);  // the copy's last i columns
        else if (Num == 4) copy.blit(hDestDC, t.x, t.y, t.w, t.h, 0, h - i);  // its last i rows
        else if (Num <= 5) copy.blit(hDestDC, t.x, t.y, t.w, t.h, 0, 0);
        else copy.stretch(hDestDC, t.x, t.y, t.w, t.h);
    });
    return 0;
}

KR32_EFFECT(KR2Explode)(HDC hDestDC, HDC hSrcDC, int32_t SrcWidth, int32_t SrcHeight, int32_t Num,
                               int32_t Speed) {
    const Copy copy(hSrcDC, SrcWidth, SrcHeight);
    const int32_t w = low16(SrcWidth), h = low16(SrcHeight);
    // W - 9 frames in every mode; an unknown mode (or no copy) still pauses each time.
    if (Num < 1 || Num > 5 || !copy.ok()) {
        for (int32_t s = 10; s <= w; ++s) pause(Speed);
        return 0;
    }
    animate(
        hDestDC, 10, w, Speed,
        [&](int32_t s) {
            const auto sh = static_cast<int32_t>(int64_t{h} * s / w);
            switch (Num) {
                case 1: return Target{(w - s) / 2, (h - sh) / 2, s, sh};  // from the centre
                case 2: return Target{0, 0, s, h};                        // from the left
                case 3: return Target{w - s, 0, s, h};                    // from the right
                case 4: return Target{0, h - sh, w, sh};                  // from the bottom
                default: return Target{0, 0, w, sh};                      // from the top
            }
        },
        [&](int32_t, const Target& t) { copy.stretch(hDestDC, t.x, t.y, t.w, t.h); });
    return 0;
}
