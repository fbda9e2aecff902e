// Pixel reads and writes, memory surfaces, and bad handles.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "support/surface.h"

using kr32::test::Picture;

TEST(Pixels, NewBitmapIsBlackAndKeepsWrites) {
    Picture p(7, 5);
    EXPECT_EQ(p.at(0, 0), 0u);
    EXPECT_EQ(p.at(6, 4), 0u);
    // SetPixelV answers 1 or 0 for written or not, while SetPixel answers the colour it stored, or
    // CLR_INVALID when it wrote nothing.
    EXPECT_EQ(SetPixelV(p.dc(), 6, 4, 0x00123456), 1);
    EXPECT_EQ(p.at(6, 4), 0x00123456u);
    EXPECT_EQ(SetPixel(p.dc(), 2, 3, RGB(1, 2, 3)), RGB(1, 2, 3));
    // RGB puts red in the lowest byte and blue in the third, so RGB(1, 2, 3) reads back as
    // 0x00030201.
    EXPECT_EQ(p.at(2, 3), 0x00030201u);
}

TEST(Pixels, TopByteIsDropped) {
    Picture p(3, 3);
    p.put(1, 1, 0xFF00FF00u);
    EXPECT_EQ(p.at(1, 1), 0x0000FF00u);
    p.put(2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(p.at(2, 2), 0x00FFFFFFu);
}

TEST(Pixels, OutsideReadsInvalidAndIgnoresWrites) {
    Picture p(100, 50);
    p.fill(0x00112233);
    const struct { int32_t x, y; } outside[] = {
        {-1, 0}, {0, -1}, {100, 0}, {0, 50}, {65539, 3}, {3, 65586}, {INT32_MAX, 0}, {INT32_MIN, 0}, {0, INT32_MIN},
    };
    // The points sit just past each edge or at the integer limits. 65539 is 65536 + 3: cut to 16
    // bits, that x would fall back inside the picture at 3.
    for (auto [x, y] : outside) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(GetPixel(p.dc(), x, y), CLR_INVALID);
        EXPECT_EQ(SetPixelV(p.dc(), x, y, 0), 0);
        EXPECT_EQ(SetPixel(p.dc(), x, y, 0), CLR_INVALID);
    }
    // A write that strayed would show here: in tightly packed rows, an unchecked (100, 0) is the
    // same cell as (0, 1).
    for (uint32_t c : p.pixels()) EXPECT_EQ(c, 0x00112233u);
}

TEST(Pixels, NewSurfaceShowsTheBlackStockBitmapAndIgnoresWrites) {
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
    // Pixel (0, 0) reads black but (1, 0) is already outside, so the stock bitmap is one pixel
    // wide. It can be read, but neither drawn on nor locked.
    EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
    EXPECT_EQ(SetPixelV(dc, 0, 0, 0xFFFFFF), 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
    SurfacePixels view;
    EXPECT_EQ(LockSurfacePixels(dc, &view), 0);
    DeleteDC(dc);
}

TEST(Objects, SelectObjectSwapsAndABitmapLivesInOneSurface) {
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(a);
    HBITMAP bmp = CreateCompatibleBitmap(a, 4, 4);
    const HGDIOBJ stock = SelectObject(a, bmp);
    EXPECT_NE(stock, 0u);
    // A bitmap can be selected into one surface at a time. The refusal leaves b with its own stock
    // bitmap.
    EXPECT_EQ(SelectObject(b, bmp), 0u) << "already selected into a";
    EXPECT_EQ(DeleteObject(bmp), 0) << "still selected";
    EXPECT_EQ(DeleteObject(stock), 0) << "stock objects stay";
    // Selecting the stock bitmap back returns the one it replaces, and that releases bmp for use
    // in b.
    EXPECT_EQ(SelectObject(a, stock), bmp);
    EXPECT_NE(SelectObject(b, bmp), 0u) << "free again";
    // bmp is still selected into b here. Deleting the surface releases the bitmap without deleting
    // it, so the DeleteObject that follows succeeds once.
    EXPECT_EQ(DeleteDC(b), 1);
    EXPECT_EQ(DeleteObject(bmp), 1) << "deleting the surface freed it";
    EXPECT_EQ(DeleteObject(bmp), 0) << "stale";
    EXPECT_EQ(DeleteDC(a), 1);
    EXPECT_EQ(DeleteDC(a), 0);
}

TEST(Objects, BadSizesAreRefused) {
    HDC dc = CreateCompatibleDC(0);
    // Beyond 2^31 bytes (four a pixel) a bitmap is refused, whatever its shape.
    const struct { int32_t w, h; } bad[] = {{0, 5},        {5, 0},          {-1, 5},          {5, -7},
                                            {65536, 8193}, {1, INT32_MAX},  {INT32_MAX, 1},  {INT32_MIN, INT32_MIN},
                                            {65535, 65535}, {536870913, 1}};
    // Some of these are only just too big: 536870913 x 1 is 2^29 + 1 pixels, 4 bytes over 2^31.
    // For INT32_MIN twice the product is positive, so each side's sign has to be checked, not only
    // the area.
    for (auto [w, h] : bad) EXPECT_EQ(CreateCompatibleBitmap(dc, w, h), 0u) << w << "x" << h;
    // Long thin bitmaps within the budget are made, and keep their size.
    const struct { int32_t w, h; } good[] = {{589473, 5}, {65536, 1}, {1, 300000}};
    for (auto [w, h] : good) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        HBITMAP b = CreateCompatibleBitmap(dc, w, h);
        ASSERT_NE(b, 0u);
        int32_t bw = 0, bh = 0;
        EXPECT_EQ(GetBitmapDimensions(b, &bw, &bh), 1);
        EXPECT_EQ(bw, w);
        EXPECT_EQ(bh, h);
        HGDIOBJ old = SelectObject(dc, b);
        // Writing the last pixel shows that the full size can be reached, not merely that it is
        // reported.
        EXPECT_EQ(SetPixelV(dc, w - 1, h - 1, 0x123456), 1);
        EXPECT_EQ(GetPixel(dc, w - 1, h - 1), 0x123456u);
        // The bitmap has to leave the surface first, because DeleteObject refuses one that is
        // still selected.
        SelectObject(dc, old);
        EXPECT_EQ(DeleteObject(b), 1);
    }
    DeleteDC(dc);
}

TEST(Objects, BitmapOverTheCallersMemory) {
    // 5 x 3 pixels in rows of 7: the padding is never touched.
    std::vector<uint32_t> memory(7 * 3, 0xAB000000u);
    // Each pixel holds its own position, row in the high digit: (4, 2) is 2 * 16 + 4 = 0x24,
    // stored at index 2 * 7 + 4 = 18.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) memory[size_t(y) * 7 + x] = uint32_t(y * 16 + x);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateBitmapOverMemory(5, 3, 7, memory.data());
    ASSERT_NE(bmp, 0u);
    const HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 4, 2), 0x24u) << "reads the memory";
    EXPECT_EQ(GetPixel(dc, 5, 0), CLR_INVALID) << "the padding is outside";
    EXPECT_EQ(SetPixelV(dc, 1, 1, 0xFF123456u), 1);
    EXPECT_EQ(memory[7 + 1], 0x123456u) << "writes land in the memory, top byte dropped";
    Picture other(5, 3);
    // The block goes out inverted and comes back as it is, so whole-block transfers are tested
    // both reading and writing the caller's rows of 7.
    BitBlt(other.dc(), 0, 0, 5, 3, dc, 0, 0, NOTSRCCOPY);
    BitBlt(dc, 0, 0, 5, 3, other.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(memory[2 * 7 + 3], ~uint32_t(0x23) & 0x00FFFFFFu);
    for (int y = 0; y < 3; ++y)
        for (int x = 5; x < 7; ++x) EXPECT_EQ(memory[size_t(y) * 7 + x], 0xAB000000u) << "padding " << x << "," << y;
    SelectObject(dc, old);
    EXPECT_EQ(DeleteObject(bmp), 1);
    // 0x123456 was inverted by the round trip, giving 0xEDCBA9. It is read after the bitmap is
    // deleted, so deletion must neither free nor clear the memory.
    EXPECT_EQ(memory[7 + 1], 0xEDCBA9u) << "the memory stays the caller's";
    DeleteDC(dc);

    uint32_t one = 0;
    EXPECT_EQ(CreateBitmapOverMemory(5, 3, 7, nullptr), 0u);
    EXPECT_EQ(CreateBitmapOverMemory(5, 3, 4, memory.data()), 0u) << "rows shorter than the width";
    EXPECT_EQ(CreateBitmapOverMemory(0, 3, 7, memory.data()), 0u);
    EXPECT_EQ(CreateBitmapOverMemory(1, -1, 1, &one), 0u);
    // The vector holds only 21 pixels, so this size must be refused from the numbers alone, before
    // the memory is touched.
    EXPECT_EQ(CreateBitmapOverMemory(65536, 8193, 65536, memory.data()), 0u) << "beyond the bitmap budget";
    EXPECT_EQ(CreateBitmapOverMemory(1, 1, 1, reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(memory.data()) + 1)), 0u)
        << "unaligned";
}

TEST(Objects, BadHandlesDoNothing) {
    Picture p(4, 4);
    HDC stale = CreateCompatibleDC(0);
    DeleteDC(stale);
    HBITMAP stale_bitmap = CreateCompatibleBitmap(p.dc(), 2, 2);
    DeleteObject(stale_bitmap);
    // The last entry is a live handle of the wrong kind: a bitmap where a surface is expected.
    const HDC bad[] = {0u, stale, 0xDEADBEEFu, 0x00000001u, 0xFFFFFFFFu, p.bitmap()};
    for (HDC dc : bad) {
        SCOPED_TRACE(dc);
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetPixelV(dc, 0, 0, 1), 0);
        EXPECT_EQ(BitBlt(dc, 0, 0, 2, 2, p.dc(), 0, 0, SRCCOPY), 0);
        EXPECT_EQ(BitBlt(p.dc(), 0, 0, 2, 2, dc, 0, 0, SRCCOPY), 0);
        EXPECT_EQ(StretchBlt(dc, 0, 0, 2, 2, p.dc(), 0, 0, 1, 1, SRCCOPY), 0);
        EXPECT_EQ(CreateCompatibleBitmap(dc, 2, 2), 0u);
        EXPECT_EQ(SelectObject(dc, stale_bitmap), 0u);
        EXPECT_EQ(ExtFloodFill(dc, 0, 0, 0, FLOODFILLSURFACE), 0);
        EXPECT_EQ(DeleteDC(dc), 0);
        // For p.bitmap() this is a refusal of a different sort: the handle is valid for
        // DeleteObject, but the bitmap is still selected into p.
        EXPECT_EQ(DeleteObject(dc), 0);
        SurfacePixels view;
        EXPECT_EQ(LockSurfacePixels(dc, &view), 0);
    }
    EXPECT_EQ(SelectObject(p.dc(), stale_bitmap), 0u);
    EXPECT_EQ(GetBitmapPixels(stale_bitmap, nullptr, 0), 0);
    for (uint32_t c : p.pixels()) EXPECT_EQ(c, 0u);
}

TEST(Objects, ManySurfacesComeAndGo) {
    // Slots are reused with a new generation: old handles never come back to life.
    HDC first = CreateCompatibleDC(0);
    DeleteDC(first);
    // 100000 rounds is more than 65536, so a 16-bit generation that wrapped on a single reused
    // slot would bring the first handle back.
    for (int i = 0; i < 100000; ++i) {
        HDC dc = CreateCompatibleDC(0);
        ASSERT_NE(dc, 0u);
        ASSERT_NE(dc, first);
        DeleteDC(dc);
    }
}

TEST(System, ColoursAreTheLightThemeUntilSetAndSleepReturns) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x00F5F5F5u);
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), 0x00A6A6A6u);
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), 0x00FFFFFFu);
    const int32_t which[] = {COLOR_BTNFACE};
    const COLORREF colour[] = {0x00102030};
    EXPECT_EQ(SetSysColors(1, which, colour), 1);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x00102030u);
    const COLORREF light[] = {0x00F5F5F5};
    // The colours are shared by the whole process, so the light value is put back for tests that
    // run later.
    SetSysColors(1, which, light);
    const int32_t unknown[] = {99};
    EXPECT_EQ(SetSysColors(1, unknown, colour), 0);
    Sleep(0);
}

TEST(System, SleepHookCountsPausesInsteadOfSleeping) {
    std::vector<DWORD> pauses;
    SetSleepHook([](DWORD ms, void* context) { static_cast<std::vector<DWORD>*>(context)->push_back(ms); }, &pauses);
    Sleep(5000);
    Sleep(0);
    // The hook holds a pointer to the local vector, so it must be removed before the vector goes
    // out of scope.
    SetSleepHook(nullptr, nullptr);
    EXPECT_EQ(pauses, (std::vector<DWORD>{5000, 0}));
}

// In a child process: the address space cut short, a bitmap of a GiB
// asked for; exits 0 when it is refused with the memory error.
[[noreturn]] void ask_for_more_memory_than_there_is() {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // 256 MiB, and only the soft limit is lowered.
    limit.rlim_cur = rlim_t{256} << 20;
    setrlimit(RLIMIT_AS, &limit);
    const HDC dc = CreateCompatibleDC(0);
    SetLastError(0);
    // 16384 x 16384 x 4 bytes is 2^30, within the 2^31 size rule, so the refusal has to come from
    // the failed allocation.
    const HBITMAP b = CreateCompatibleBitmap(dc, 16384, 16384);
    std::_Exit(b == 0 && GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? 0 : 1);
}

// A bitmap there is no memory for says so in the thread's last error; one
// refused by the size rule, or a bad handle, does not.
TEST(System, NoMemoryIsTheThreadsLastError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep more address space than any limit here leaves";
#endif
    Picture p(4, 4);
    SetLastError(0);
    // 70000 x 70000 x 4 is about 19.6 billion bytes, refused by size before any allocation, so the
    // last error stays 0.
    EXPECT_EQ(CreateCompatibleBitmap(p.dc(), 70000, 70000), HBITMAP(0)) << "beyond the size rule";
    EXPECT_EQ(GetLastError(), DWORD(0));
    SetPixelV(0x12345, 1, 1, 0);
    EXPECT_EQ(GetLastError(), DWORD(0));
    // EXPECT_EXIT runs the call in a child process, which keeps the lowered limit away from the
    // other tests.
    EXPECT_EXIT(ask_for_more_memory_than_there_is(), testing::ExitedWithCode(0), "");
}
