// KR2TrsptRgn and KR2ZSave.
#include <gtest/gtest.h>

#include <random>

#include "korel32.h"
#include "support/paths.h"
#include "support/surface.h"

namespace {

// These tests check which pixels KR2TrsptRgn removes from a window's region and which screen block
// KR2ZSave copies. The region tests draw key-coloured pixels on a Shaped window first, because the
// scan reads what the window shows, then call KR2TrsptRgn and read the region back. The expected
// region is a full rectangle less holes, from rect_minus or from a pixel-by-pixel walk.
constexpr COLORREF kKey = 0x00FF00FF, kPlain = 0x00404040;

// A host window of the given size filled plain, its region queried after.
class Shaped {
public:
    Shaped(int32_t w, int32_t h) : window(CreateHostWindow(10, 20, w, h)), dc(GetDC(window)) {
        // The flood fill below replaces the connected area of colour 0 around (0, 0), so the
        // surface has to be uniformly black first for the brush to reach every pixel.
        BitBlt(dc, 0, 0, w, h, 0, 0, 0, BLACKNESS);
        HBRUSH brush = CreateSolidBrush(kPlain);
        HGDIOBJ old = SelectObject(dc, brush);
        ExtFloodFill(dc, 0, 0, 0, FLOODFILLSURFACE);
        // The brush has to leave the device context before it is deleted; GDI does not delete a
        // brush that is still selected.
        SelectObject(dc, old);
        DeleteObject(brush);
    }
    ~Shaped() {
        ReleaseDC(window, dc);
        DestroyHostWindow(window);
    }
    // The window's region equals `expect` (0: the window has none).
    bool region_is(HRGN expect) const {
        // GetWindowRgn copies into a region that already exists, so an empty one is made to
        // receive it. RGN_ERROR means the window has no region, which is what an `expect` of 0
        // asks for.
        HRGN got = CreateRectRgn(0, 0, 0, 0);
        const bool has = GetWindowRgn(window, got) != RGN_ERROR;
        const bool same = expect ? has && EqualRgn(got, expect) : !has;
        DeleteObject(got);
        return same;
    }
    // Declared before dc because members are initialised in this order and dc is obtained from the
    // window.
    HWND window;
    HDC dc;
};

// Returns a region the caller must delete. Right and bottom edges are exclusive, so the hole {5,
// 7, 6, 8} is the single pixel (5, 7).
HRGN rect_minus(int32_t w, int32_t h, std::initializer_list<RECT> holes) {
    HRGN r = CreateRectRgn(0, 0, w, h);
    for (const RECT& hole : holes) {
        HRGN x = CreateRectRgn(hole.left, hole.top, hole.right, hole.bottom);
        CombineRgn(r, r, x, RGN_DIFF);
        DeleteObject(x);
    }
    return r;
}

}  // namespace

TEST(TrsptRgn, OneKeyPixelRemovesExactlyItself) {
    Shaped s(20, 15);
    SetPixelV(s.dc, 5, 7, kKey);
    KR2TrsptRgn(s.window, 20, 15, kKey, 2);
    HRGN expect = rect_minus(20, 15, {{5, 7, 6, 8}});
    EXPECT_TRUE(s.region_is(expect));
    DeleteObject(expect);
    // Mode 1 keys on pixel (1, 1), found nowhere else.
    Shaped t(20, 15);
    SetPixelV(t.dc, 1, 1, kKey);
    // The colour argument is 0 here, yet the hole appears at (1, 1): mode 1 takes its key from
    // that pixel, not from the argument.
    KR2TrsptRgn(t.window, 20, 15, 0, 1);
    HRGN one = rect_minus(20, 15, {{1, 1, 2, 2}});
    EXPECT_TRUE(t.region_is(one));
    DeleteObject(one);
}

TEST(TrsptRgn, NoKeyPixelOrNoKeyLeavesTheShape) {
    Shaped s(20, 15);
    KR2TrsptRgn(s.window, 20, 15, kKey, 2);
    EXPECT_TRUE(s.region_is(0)) << "no region was set";
    // From here a key pixel exists, so a window still without a region shows that the mode, or the
    // colour's top byte, stopped the cut.
    SetPixelV(s.dc, 3, 3, kKey);
    for (int32_t num : {0, 3, -1}) {
        KR2TrsptRgn(s.window, 20, 15, kKey, num);
        EXPECT_TRUE(s.region_is(0)) << num;
    }
    // A colour with a top byte never equals a pixel.
    KR2TrsptRgn(s.window, 20, 15, 0xFF000000u | kKey, 2);
    EXPECT_TRUE(s.region_is(0));
}

TEST(TrsptRgn, ScanLimitsAndRunsAtTheRowsEnd) {
    Shaped s(1000, 4);
    // Row 0: a run reaching past column 800 is dropped whole.
    BitBlt(s.dc, 790, 0, 210, 1, 0, 0, 0, WHITENESS);
    // Row 1: key pixels right of 800 stay; a run at 100..109 goes.
    BitBlt(s.dc, 850, 1, 20, 1, 0, 0, 0, WHITENESS);
    BitBlt(s.dc, 100, 1, 10, 1, 0, 0, 0, WHITENESS);
    KR2TrsptRgn(s.window, 1000, 4, 0xFFFFFF, 2);
    // Of the three runs, one leaves a hole: columns 100 to 109 of row 1, with 110 as the exclusive
    // right edge.
    HRGN expect = rect_minus(1000, 4, {{100, 1, 110, 2}});
    EXPECT_TRUE(s.region_is(expect));
    DeleteObject(expect);
    // A run reaching the last column goes: column W reads the invalid colour.
    Shaped edge(30, 3);
    BitBlt(edge.dc, 25, 2, 5, 1, 0, 0, 0, WHITENESS);
    KR2TrsptRgn(edge.window, 30, 3, 0xFFFFFF, 2);
    HRGN corner = rect_minus(30, 3, {{25, 2, 30, 3}});
    EXPECT_TRUE(edge.region_is(corner));
    DeleteObject(corner);
}

TEST(TrsptRgn, FastScanMatchesTheRunByRunRegion) {
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        const int32_t w = 20 + int32_t(rng() % 90), h = 5 + int32_t(rng() % 40);
        Shaped fast(w, h), slow(w, h);
        // Positions may repeat, so at most a third of the pixels become key, giving a mix of
        // single pixels and longer runs. Both windows get the same ones.
        for (int32_t i = 0; i < w * h / 3; ++i) {
            const int32_t x = int32_t(rng() % uint32_t(w)), y = int32_t(rng() % uint32_t(h));
            SetPixelV(fast.dc, x, y, kKey);
            SetPixelV(slow.dc, x, y, kKey);
        }
        KR2TrsptRgn(fast.window, w, h, kKey, 2);
        kr32::test::on_reference_path([&] { KR2TrsptRgn(slow.window, w, h, kKey, 2); });
        HRGN a = CreateRectRgn(0, 0, 0, 0), b = CreateRectRgn(0, 0, 0, 0);
        // Asserted because a failed read would leave both regions empty, and two empty regions
        // compare equal.
        ASSERT_NE(GetWindowRgn(fast.window, a), RGN_ERROR);
        ASSERT_NE(GetWindowRgn(slow.window, b), RGN_ERROR);
        EXPECT_TRUE(EqualRgn(a, b)) << round;
        DeleteObject(a);
        DeleteObject(b);
    }
    EXPECT_EQ(KR2TrsptRgn(0xBAD, 10, 10, kKey, 2), 0);
}

TEST(TrsptRgn, StatedSizesBeyondAShapedWindowScanAsTheLiteralWalk) {
    // A window cut to an ellipse, key runs reaching its edge, sizes 65535:
    // the region is the stated rectangle less every run of the literal scan
    // over rows 0..600 and columns 0..800, made here pixel by pixel.
    std::mt19937 rng(11);
    Shaped s(40, 30);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (rng() % 3 == 0 || x > 30) SetPixelV(s.dc, x, y, kKey);
    // The window owns the region after this call, so the ellipse is not deleted here.
    SetWindowRgn(s.window, CreateEllipticRgn(0, 0, 40, 30), 1);
    HRGN expect = CreateRectRgn(0, 0, 65535, 65535);
    for (int32_t y = 0; y <= 600; ++y) {
        // -1 means no run is open. A run is subtracted when a pixel of another colour ends it, so
        // one still open after column 800 is never removed.
        int32_t start = -1;
        for (int32_t x = 0; x <= 800; ++x) {
            if (GetPixel(s.dc, x, y) == kKey) {
                if (start < 0) start = x;
            } else if (start >= 0) {
                HRGN run = CreateRectRgn(start, y, x, y + 1);
                CombineRgn(expect, expect, run, RGN_DIFF);
                DeleteObject(run);
                start = -1;
            }
        }
    }
    for (bool reference : {false, true}) {
        // KR2TrsptRgn replaces the window's region, so the ellipse is set again to give both paths
        // the same starting shape.
        SetWindowRgn(s.window, CreateEllipticRgn(0, 0, 40, 30), 1);
        if (reference) kr32::test::on_reference_path([&] { KR2TrsptRgn(s.window, 65535, 65535, kKey, 2); });
        else KR2TrsptRgn(s.window, 65535, 65535, kKey, 2);
        EXPECT_TRUE(s.region_is(expect)) << (reference ? "reference path" : "");
    }
    DeleteObject(expect);
}

TEST(ZSave, CopiesTheScreenAtTheClientPointsScreenPosition) {
    HWND window = CreateHostWindow(100, 50, 40, 30);
    HDC dc = GetDC(window);
    kr32::test::Picture pattern(40, 30), dest(200, 120);
    pattern.randomise(3);
    BitBlt(dc, 0, 0, 40, 30, pattern.dc(), 0, 0, SRCCOPY);
    dest.fill(0x777777);
    EXPECT_EQ(KR2ZSave(dest.dc(), window, 10, 10, 5, 4), 0);
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            // Client point (10, 10) in a window at (100, 50) is screen point (110, 60), so a 5 x 4
            // block fills columns 110 to 114 and rows 60 to 63.
            const bool copied = x >= 110 && x < 115 && y >= 60 && y < 64;
            EXPECT_EQ(dest.at(x, y), copied ? pattern.at(x - 100, y - 50) : 0x777777u) << x << "," << y;
        }
    EXPECT_EQ(dest.at(10, 10), 0x777777u) << "not at the client point itself";
    ReleaseDC(window, dc);
    DestroyHostWindow(window);
    EXPECT_EQ(KR2ZSave(0, 0, 0, 0, 0, 0), 0);
}
