// Host windows, their surfaces and regions, the screen and the change listener.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kr32_platform.h"
#include "support/surface.h"

namespace {

struct Change {
    HWND window;
    int32_t what;
};

void record(HWND window, int32_t what, void* context) {
    static_cast<std::vector<Change>*>(context)->push_back({window, what});
}

// Three windows over the fixture's: one shaped as an ellipse, one hidden,
// one partly off the screen's left edge.
struct Layers {
    HWND shaped = CreateHostWindow(105, 52, 12, 9);
    HWND hidden = CreateHostWindow(100, 50, 30, 30);
    HWND left = CreateHostWindow(-4, 0, 8, 8);
    Layers() {
        SetWindowRgn(shaped, CreateEllipticRgn(0, 0, 12, 9), 1);
        ShowHostWindow(hidden, 0);
    }
    ~Layers() {
        for (HWND w : {shaped, hidden, left}) DestroyHostWindow(w);
    }
    // Pixels of their own in `below` and each of the three, from `colour` on.
    void paint(HWND below, uint32_t colour) const {
        for (HWND w : {below, shaped, hidden, left}) {
            HDC dc = GetDC(w);
            for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 30; ++x) SetPixelV(dc, x, y, colour++ * 2654435761u & 0xFFFFFF);
            ReleaseDC(w, dc);
        }
    }
};

class Window : public testing::Test {
protected:
    void SetUp() override { window = CreateHostWindow(100, 50, 20, 10); }
    void TearDown() override {
        SetWindowChangeListener(nullptr, nullptr);
        DestroyHostWindow(window);
    }
    HWND window = 0;
};

}  // namespace

TEST_F(Window, ClientSurfaceAndScreenShowTheSamePixels) {
    HDC dc = GetDC(window);
    ASSERT_NE(dc, 0u);
    SetPixelV(dc, 10, 10 - 1, 0x00ABCDEF);
    HDC screen = GetDC(0);
    EXPECT_EQ(GetPixel(screen, 110, 59), 0x00ABCDEFu);
    EXPECT_EQ(GetPixel(screen, 99, 50), 0u) << "desktop beside the window";
    EXPECT_EQ(GetPixel(screen, GetSystemMetrics(SM_CXSCREEN), 0), CLR_INVALID);
    POINT p{10, 10};
    EXPECT_EQ(ClientToScreen(window, &p), 1);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 60);
    EXPECT_EQ(ReleaseDC(0, screen), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(GetPixel(dc, 10, 9), CLR_INVALID) << "released";
}

TEST_F(Window, RegionClipsTheSurfaceAndBelongsToTheWindow) {
    HRGN shape = CreateRectRgn(0, 0, 5, 5);
    EXPECT_EQ(SetWindowRgn(window, shape, 1), 1);
    EXPECT_EQ(DeleteObject(shape), 0) << "the window owns it now";
    HDC dc = GetDC(window);
    EXPECT_EQ(SetPixelV(dc, 6, 6, 0xFF), 0);
    EXPECT_EQ(GetPixel(dc, 6, 6), CLR_INVALID);
    EXPECT_EQ(SetPixelV(dc, 4, 4, 0xFF), 1);
    EXPECT_EQ(GetPixel(dc, 4, 4), 0xFFu);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(window, copy), SIMPLEREGION);
    HRGN expect = CreateRectRgn(0, 0, 5, 5);
    EXPECT_TRUE(EqualRgn(copy, expect));
    // The screen shows the desktop where the region cuts the window away.
    HDC screen = GetDC(0);
    EXPECT_EQ(GetPixel(screen, 104, 54), 0xFFu);
    SetWindowRgn(window, 0, 1);
    EXPECT_EQ(GetWindowRgn(window, copy), RGN_ERROR);
    ReleaseDC(0, screen);
    ReleaseDC(window, dc);
    DeleteObject(copy);
    DeleteObject(expect);
}

TEST_F(Window, ListenerHearsPixelAndRegionChanges) {
    std::vector<Change> changes;
    SetWindowChangeListener(record, &changes);
    HDC dc = GetDC(window);
    SetPixelV(dc, 1, 1, 5);
    SetPixelV(dc, 100, 1, 5);  // outside: nothing changed
    BitBlt(dc, 0, 0, 3, 3, 0, 0, 0, WHITENESS);
    SetWindowRgn(window, CreateRectRgn(0, 0, 3, 3), 1);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].what, WINDOW_CHANGED_PIXELS);
    EXPECT_EQ(changes[1].what, WINDOW_CHANGED_PIXELS);
    EXPECT_EQ(changes[2].what, WINDOW_CHANGED_REGION);
    EXPECT_EQ(changes[2].window, window);
    ReleaseDC(window, dc);
}

TEST_F(Window, MoveKeepsPixelsAndDestroyEndsItsSurfaces) {
    HDC dc = GetDC(window);
    SetPixelV(dc, 3, 3, 0x42);
    EXPECT_EQ(MoveHostWindow(window, 0, 0, 40, 4), 1);
    EXPECT_EQ(GetPixel(dc, 3, 3), 0x42u);
    EXPECT_EQ(GetPixel(dc, 30, 3), 0u);
    EXPECT_EQ(GetPixel(dc, 3, 5), CLR_INVALID);
    EXPECT_EQ(MoveHostWindow(window, 0, 0, 0, 4), 0);
    HWND other = CreateHostWindow(0, 0, 5, 5);
    HDC other_dc = GetDC(other);
    EXPECT_EQ(DestroyHostWindow(other), 1);
    EXPECT_EQ(GetPixel(other_dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetDC(other), 0u);
    EXPECT_EQ(ReleaseDC(other, other_dc), 0);
    EXPECT_EQ(CreateHostWindow(0, 0, -5, 5), 0u);
    ReleaseDC(window, dc);
}

// A view held while its pixels' owner goes (a bitmap swapped out and
// deleted, its surface deleted, a window resized or destroyed) stays
// usable until released: the block lives on with the view, and no new
// bitmap is given it meanwhile.
TEST_F(Window, AViewOutlivesTheBitmapOrWindowWhosePixelsItShows) {
    SurfacePixels view;
    auto write_through = [](const SurfacePixels& v) {
        for (int32_t y = 0; y < v.height; ++y)
            for (int32_t x = 0; x < v.width; ++x) v.base[static_cast<intptr_t>(y) * v.stride + x] = 0x123456;
    };
    HDC dc = CreateCompatibleDC(0);
    HBITMAP first = CreateCompatibleBitmap(dc, 64, 64), second = CreateCompatibleBitmap(dc, 8, 8);
    const HGDIOBJ stock = SelectObject(dc, first);
    ASSERT_EQ(LockSurfacePixels(dc, &view), 1);
    SelectObject(dc, second);
    EXPECT_EQ(DeleteObject(first), 1);
    HDC newcomer_dc = CreateCompatibleDC(0);
    HBITMAP newcomer = CreateCompatibleBitmap(newcomer_dc, 64, 64);  // freed blocks are reused
    const HGDIOBJ newcomer_stock = SelectObject(newcomer_dc, newcomer);
    write_through(view);
    UnlockSurfacePixels(dc, 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u) << "the bitmap now selected is untouched";
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(GetPixel(newcomer_dc, x, y), 0u) << "a new bitmap got the block";
    SelectObject(newcomer_dc, newcomer_stock);
    DeleteDC(newcomer_dc);
    DeleteObject(newcomer);
    ASSERT_EQ(LockSurfacePixels(dc, &view), 1);
    SelectObject(dc, stock);
    EXPECT_EQ(DeleteDC(dc), 1);
    EXPECT_EQ(DeleteObject(second), 1);
    write_through(view);
    UnlockSurfacePixels(dc, 1);

    HWND other = CreateHostWindow(0, 0, 64, 64);
    HDC window_dc = GetDC(other);
    ASSERT_EQ(LockSurfacePixels(window_dc, &view), 1);
    EXPECT_EQ(MoveHostWindow(other, 0, 0, 4, 4), 1);
    write_through(view);
    UnlockSurfacePixels(window_dc, 1);
    EXPECT_EQ(GetPixel(window_dc, 0, 0), 0u) << "the resized client kept its own pixels";
    ASSERT_EQ(LockSurfacePixels(window_dc, &view), 1);
    EXPECT_EQ(DestroyHostWindow(other), 1);
    write_through(view);
    UnlockSurfacePixels(window_dc, 1);
}

TEST_F(Window, PixelViewOfAShapedWindowSaysWhenItsClipIsNotARectangle) {
    HDC dc = GetDC(window);
    SurfacePixels view;
    ASSERT_EQ(LockSurfacePixels(dc, &view), 1);
    EXPECT_EQ(view.clip_is_rect, 1);
    EXPECT_EQ(view.clip_right, 20);
    UnlockSurfacePixels(dc, 0);
    SetWindowRgn(window, CreateEllipticRgn(0, 0, 20, 10), 1);
    ASSERT_EQ(LockSurfacePixels(dc, &view), 1);
    EXPECT_EQ(view.clip_is_rect, 0);
    UnlockSurfacePixels(dc, 0);
    ReleaseDC(window, dc);
}

TEST_F(Window, TheScreensViewIsACopyWrittenBackWhereItsPixelsLive) {
    // An elliptical window over the desktop: the screen's view shows what
    // single reads show; what is written through it lands, when the view is
    // released, in the window where the window shows and on the desktop
    // elsewhere, and nothing hidden changes.
    SetWindowRgn(window, CreateEllipticRgn(0, 0, 20, 10), 1);
    HDC dc = GetDC(window), screen = GetDC(0), other_screen = GetDC(0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) SetPixelV(dc, x, y, 0x010101u * uint32_t(x + 20 * y));
    std::vector<Change> changes;
    SetWindowChangeListener(record, &changes);
    SurfacePixels view{}, shared{}, refused{};
    ASSERT_EQ(LockSurfacePixels(screen, &view), 1);
    EXPECT_EQ(view.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(view.clip_is_rect, 1);
    ASSERT_EQ(LockSurfacePixels(other_screen, &shared), 1);
    EXPECT_EQ(shared.base, view.base) << "one copy for every view of the screen on a thread";
    EXPECT_EQ(LockSurfacePixels(dc, &refused), 0) << "no window view while the screen's is held";
    for (int32_t y = 48; y < 62; ++y)
        for (int32_t x = 98; x < 122; ++x) ASSERT_EQ(view.base[y * view.stride + x], GetPixel(screen, x, y)) << x << "," << y;
    // Through the view: the window's centre, a corner the ellipse leaves out
    // (the desktop shows there) and the desktop beside the window.
    view.base[55 * view.stride + 110] = 0x0000FF;
    view.base[50 * view.stride + 100] = 0x00FF00;
    view.base[55 * view.stride + 95] = 0xFF0000;
    SetPixelV(dc, 3, 5, 0x444444);  // meanwhile, a single write elsewhere
    UnlockSurfacePixels(other_screen, 0);
    EXPECT_EQ(GetPixel(dc, 10, 5), 0x010101u * 110) << "nothing is written while a view is held";
    EXPECT_TRUE(changes.size() == 1) << "only the single write so far";
    UnlockSurfacePixels(screen, 1);
    EXPECT_EQ(GetPixel(dc, 10, 5), 0x0000FFu);
    EXPECT_EQ(GetPixel(screen, 110, 55), 0x0000FFu);
    EXPECT_EQ(GetPixel(screen, 100, 50), 0x00FF00u) << "on the desktop, not the hidden window pixel";
    SetHostWindowSurfaceClip(window, 0);  // to read the corner the region hides
    EXPECT_EQ(GetPixel(dc, 0, 0), 0x000000u) << "the window's own corner is unchanged";
    EXPECT_EQ(GetPixel(screen, 95, 55), 0xFF0000u);
    EXPECT_EQ(GetPixel(dc, 3, 5), 0x444444u) << "pixels the view did not change are not written";
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].window, window);
    // Released, the window's view can be had again, and then not the screen's.
    ASSERT_EQ(LockSurfacePixels(dc, &refused), 1);
    EXPECT_EQ(LockSurfacePixels(screen, &view), 0);
    UnlockSurfacePixels(dc, 0);
    // The desktop pixels written are put back for the next tests.
    SetPixelV(screen, 100, 50, 0);
    SetPixelV(screen, 95, 55, 0);
    ReleaseDC(0, other_screen);
    ReleaseDC(0, screen);
    ReleaseDC(window, dc);
}

TEST_F(Window, AHiddenWindowKeepsItsPixelsButLeavesTheScreenToWhatLiesBelow) {
    HWND below = CreateHostWindow(100, 50, 20, 10);  // above `window`, same place
    HDC dc = GetDC(below);
    HDC lower_dc = GetDC(window);
    HDC screen = GetDC(0);
    SetPixelV(dc, 2, 2, 0x11);
    SetPixelV(lower_dc, 2, 2, 0x22);
    EXPECT_EQ(GetPixel(screen, 102, 52), 0x11u);
    EXPECT_EQ(ShowHostWindow(below, 0), 1);
    EXPECT_EQ(GetPixel(screen, 102, 52), 0x22u);
    EXPECT_EQ(GetPixel(dc, 2, 2), 0x11u) << "its own surface is unchanged";
    ShowHostWindow(window, 0);
    EXPECT_EQ(GetPixel(screen, 102, 52), 0u) << "the desktop";
    EXPECT_EQ(ShowHostWindow(below, 1), 1);
    EXPECT_EQ(GetPixel(screen, 102, 52), 0x11u);
    EXPECT_EQ(ShowHostWindow(0, 1), 0);
    ShowHostWindow(window, 1);
    ReleaseDC(0, screen);
    ReleaseDC(window, lower_dc);
    ReleaseDC(below, dc);
    DestroyHostWindow(below);
}

TEST_F(Window, ABlockOfTheScreenIsWhatEachOfItsPixelsShows) {
    const Layers layers;
    layers.paint(window, 1);
    HDC screen = GetDC(0);
    HDC copy = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(copy, 130, 70);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, 130, 70, 0, 0, 0, WHITENESS);
    ASSERT_EQ(BitBlt(copy, 0, 0, 130, 70, screen, -10, 0, SRCCOPY), 1);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 130; ++x) {
            // Beyond the screen's left edge the copy keeps its own pixel.
            const COLORREF shown = x < 10 ? 0xFFFFFFu : GetPixel(screen, x - 10, y);
            ASSERT_EQ(GetPixel(copy, x, y), shown) << x << "," << y;
        }
    SelectObject(copy, old);
    DeleteDC(copy);
    DeleteObject(bitmap);
    ReleaseDC(0, screen);
}

TEST_F(Window, AWriteOnTheScreenLandsInWhateverShowsEachPixel) {
    // Each transfer writes a block across the fixture's window and the layers over it.
    const Layers layers;
    const HWND shaped = layers.shaped, hidden = layers.hidden;
    kr32::test::Picture source(40, 70);
    source.randomise(9);
    struct Transfer {
        const char* name;
        void (*draw)(HDC dest, int32_t x, int32_t y, HDC src);
    } transfers[] = {
        {"copy", [](HDC d, int32_t x, int32_t y, HDC s) { BitBlt(d, x, y, 40, 70, s, 0, 0, SRCCOPY); }},
        {"xor", [](HDC d, int32_t x, int32_t y, HDC s) { BitBlt(d, x, y, 40, 70, s, 0, 0, SRCINVERT); }},
        {"invert", [](HDC d, int32_t x, int32_t y, HDC) { BitBlt(d, x, y, 40, 70, 0, 0, 0, DSTINVERT); }},
        {"enlarge", [](HDC d, int32_t x, int32_t y, HDC s) { StretchBlt(d, x, y, 40, 70, s, 3, 5, 13, 29, SRCCOPY); }},
        {"shrink", [](HDC d, int32_t x, int32_t y, HDC s) { StretchBlt(d, x - 2, y, -40, 70, s, 0, 0, 40, 70, SRCCOPY); }},
        {"partly beyond the source",
         [](HDC d, int32_t x, int32_t y, HDC s) { StretchBlt(d, x, y, 40, 70, s, 30, 60, 20, 20, SRCCOPY); }},
        {"shrunk, partly beyond", [](HDC d, int32_t x, int32_t y, HDC s) { StretchBlt(d, x, y, 15, 70, s, 25, 0, 40, 90, SRCCOPY); }},
    };
    HDC screen = GetDC(0), hidden_dc = GetDC(hidden), window_dc = GetDC(window);
    const int32_t X = 92, Y = 40;  // the block's place on the screen, over the windows
    for (const Transfer& t : transfers) {
        layers.paint(window, 7);
        // What the screen shows around the block, and the same transfer made on
        // a plain copy of it.
        kr32::test::Picture expect(140, 110);
        BitBlt(expect.dc(), 0, 0, 140, 110, screen, 0, 0, SRCCOPY);
        t.draw(expect.dc(), X, Y, source.dc());
        const COLORREF hidden_pixel = GetPixel(hidden_dc, 5, 5), covered_pixel = GetPixel(window_dc, 11, 6);
        t.draw(screen, X, Y, source.dc());
        for (int32_t y = 0; y < 110; ++y)
            for (int32_t x = 0; x < 140; ++x) ASSERT_EQ(GetPixel(screen, x, y), expect.at(x, y)) << t.name << " " << x << "," << y;
        EXPECT_EQ(GetPixel(hidden_dc, 5, 5), hidden_pixel) << t.name << ": a hidden window is not drawn on";
        EXPECT_EQ(GetPixel(window_dc, 11, 6), covered_pixel) << t.name << ": nor a window where another covers it";
        // Under the shaped window's corner the fixture's window shows again once
        // the shaped one is hidden: written neither by the block nor through it.
        ShowHostWindow(shaped, 0);
        EXPECT_EQ(GetPixel(screen, 105, 52), expect.at(105, 52)) << t.name << ": the corner cut away was written where it shows";
        ShowHostWindow(shaped, 1);
    }
    ReleaseDC(window, window_dc);
    ReleaseDC(hidden, hidden_dc);
    ReleaseDC(0, screen);
}

TEST_F(Window, AWindowWithAPersistentImageIsDrawnOnInFullAndShownThroughItsRegion) {
    SetWindowRgn(window, CreateRectRgn(0, 0, 5, 5), 1);
    EXPECT_EQ(SetHostWindowSurfaceClip(window, 0), 1);
    HDC dc = GetDC(window);
    EXPECT_EQ(SetPixelV(dc, 8, 8, 0x42), 1);
    EXPECT_EQ(GetPixel(dc, 8, 8), 0x42u);
    SurfacePixels view;
    ASSERT_EQ(LockSurfacePixels(dc, &view), 1);
    EXPECT_EQ(view.clip_right, 20);
    UnlockSurfacePixels(dc, 0);
    HDC screen = GetDC(0);
    EXPECT_EQ(GetPixel(screen, 108, 58), 0u) << "the screen shows the desktop there";
    SetHostWindowSurfaceClip(window, 1);
    EXPECT_EQ(GetPixel(dc, 8, 8), CLR_INVALID);
    EXPECT_EQ(SetHostWindowSurfaceClip(0, 0), 0);
    ReleaseDC(0, screen);
    ReleaseDC(window, dc);
}

TEST_F(Window, TheClipBoxIsWhatADrawingCanChange) {
    HDC dc = GetDC(window);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);
    SetWindowRgn(window, CreateEllipticRgn(4, 2, 30, 8), 1);
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 20) << "within the client area";
    SetHostWindowSurfaceClip(window, 0);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION) << "a persistent image is drawn on in full";
    EXPECT_EQ(box.left, 0);
    HDC screen = GetDC(0);
    EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetClipBox(0xBAD, &box), RGN_ERROR);
    EXPECT_EQ(GetClipBox(dc, nullptr), RGN_ERROR);
    // The screen shows nothing beyond its edges, not even a window there.
    HWND off = CreateHostWindow(-5, 0, 10, 10);
    HDC off_dc = GetDC(off);
    SetPixelV(off_dc, 2, 3, 0x42);
    EXPECT_EQ(GetPixel(screen, -3, 3), CLR_INVALID);
    SetPixelV(off_dc, 7, 3, 0x43);
    EXPECT_EQ(GetPixel(screen, 2, 3), 0x43u);
    ReleaseDC(off, off_dc);
    DestroyHostWindow(off);
    ReleaseDC(0, screen);
    ReleaseDC(window, dc);
}

TEST_F(Window, ThreadsDrawOnTheirOwnWindowsAndSurfacesAtOnce) {
    // What may run side by side (the ThreadSanitizer run checks it): each
    // thread its own window or memory surface, no thread reading the screen.
    HWND second = CreateHostWindow(300, 300, 20, 10);
    auto draw = [](HDC dc, uint32_t colour) {
        for (int round = 0; round < 200; ++round) {
            for (int32_t x = 0; x < 20; ++x) SetPixelV(dc, x, round % 10, colour + static_cast<uint32_t>(round));
            BitBlt(dc, 0, 0, 20, 5, dc, 0, 5, SRCINVERT);
        }
    };
    HDC a = GetDC(window), b = GetDC(second);
    HDC memory = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 20, 10);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::thread first([&] { draw(a, 0x100); });
    std::thread other([&] { draw(b, 0x200); });
    std::thread third([&] { draw(memory, 0x300); });
    first.join();
    other.join();
    third.join();
    // Each surface ends as it would drawn alone.
    HDC alone = CreateCompatibleDC(0);
    HBITMAP alone_bitmap = CreateCompatibleBitmap(alone, 20, 10);
    HGDIOBJ alone_old = SelectObject(alone, alone_bitmap);
    draw(alone, 0x200);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(GetPixel(b, x, y), GetPixel(alone, x, y));
    SelectObject(alone, alone_old);
    DeleteDC(alone);
    DeleteObject(alone_bitmap);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(window, a);
    ReleaseDC(second, b);
    DestroyHostWindow(second);
}
