// Pictures held in GDI surfaces of every layout the library meets on
// Windows, and in windows on the screen, for the Windows test programs.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <windows.h>

namespace kr32cases {

// Puts a picture into a memory bitmap of a chosen pixel layout, or into a popup window, so that
// the same effect can be tried on different storage. Surface fills its bitmap with SetPixelV and
// reads it with GetPixel, so callers deal in COLORREF values whatever the layout. Win32Host keeps
// the windows' pictures in one map shared with its window procedure, which repaints from it. A
// host must exist before open is called, since its constructor registers the window class, and
// close drops the window's picture.
enum class Layout { ColorrefDib, RgbDib, RgbDibBottomUp, Compatible };
constexpr Layout kLayouts[] = {Layout::ColorrefDib, Layout::RgbDib, Layout::RgbDibBottomUp, Layout::Compatible};

inline const char* layout_name(Layout l) {
    switch (l) {
        case Layout::ColorrefDib: return "DIB, COLORREF bitfields, top-down (direct view)";
        case Layout::RgbDib: return "DIB, BI_RGB, top-down (converted view)";
        case Layout::RgbDibBottomUp: return "DIB, BI_RGB, bottom-up (converted view)";
        case Layout::Compatible: return "compatible bitmap (one call a pixel)";
    }
    return "";
}

// A memory surface holding a w x h picture (pixels row by row; none: black).
struct Surface {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    int32_t w, h;
    Surface(Layout layout, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) : w(w), h(h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        if (layout == Layout::Compatible) {
            // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap
            // compatible with it would be monochrome too.
            bitmap = CreateCompatibleBitmap(screen, w, h);
        } else {
            // BITMAPINFO has room for one colour entry only, while BI_BITFIELDS reads three masks
            // right after the header.
            struct {
                BITMAPINFOHEADER h;
                DWORD masks[3];
            } info{};
            info.h.biSize = sizeof(BITMAPINFOHEADER);
            info.h.biWidth = w;
            // A negative height makes the DIB top-down, with the top row first in memory.
            info.h.biHeight = layout == Layout::RgbDibBottomUp ? h : -h;
            info.h.biPlanes = 1;
            info.h.biBitCount = 32;
            info.h.biCompression = layout == Layout::ColorrefDib ? BI_BITFIELDS : BI_RGB;
            // Red in the low byte, as in a COLORREF. Red 0x0000FF is stored as 0x0000FF under
            // these masks, but as 0xFF0000 under BI_RGB, which has blue in the low byte and
            // ignores the masks.
            info.masks[0] = 0xFF, info.masks[1] = 0xFF00, info.masks[2] = 0xFF0000;
            void* bits = nullptr;
            bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        }
        ReleaseDC(nullptr, screen);
        previous = SelectObject(dc, bitmap);
        if (pixels.size() == size_t(w) * size_t(h))
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) SetPixelV(dc, x, y, pixels[size_t(y) * size_t(w) + size_t(x)]);
    }
    ~Surface() {
        // GDI does not delete a bitmap that is selected into a DC, so the old one goes back first.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A copy would free the same handles a second time.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Its pixels, row by row, as GetPixel gives them.
    std::vector<uint32_t> read() const {
        std::vector<uint32_t> out;
        out.reserve(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) out.push_back(GetPixel(dc, x, y));
        return out;
    }
};

// Borderless top-level windows of the real GDI, each repainting its
// picture when asked (so a redraw after a new region keeps the pixels).
class Win32Host {
public:
    Win32Host() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Win32Host::procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "kr32_gdi_test";
        RegisterClassA(&wc);
    }
    HWND open(int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
        HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "kr32_gdi_test", "", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        if (!window) return nullptr;
        // Stored before the window is shown, because UpdateWindow sends WM_PAINT straight to the
        // procedure, which looks the picture up here.
        Picture& p = pictures()[window];
        p.w = w, p.h = h, p.pixels = pixels;
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
        HDC dc = GetDC(window);
        paint(dc, p);
        ReleaseDC(window, dc);
        settle();
        return window;
    }
    // Lets queued messages and the window system's drawing catch up.
    void settle() {
        // Five rounds with 20 ms of sleep each, about 100 ms in all, so messages that arrive late
        // are still handled.
        for (int round = 0; round < 5; ++round) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            GdiFlush();
            Sleep(20);
        }
    }
    void close(HWND window) {
        DestroyWindow(window);
        pictures().erase(window);
        settle();
    }

private:
    struct Picture {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> pixels;
    };
    // Static because the window procedure gets a window handle and no host object.
    static std::map<HWND, Picture>& pictures() {
        static std::map<HWND, Picture> all;
        return all;
    }
    static void paint(HDC dc, const Picture& p) {
        for (int32_t y = 0; y < p.h; ++y)
            for (int32_t x = 0; x < p.w; ++x) SetPixelV(dc, x, y, p.pixels[size_t(y) * size_t(p.w) + size_t(x)]);
    }
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // Claims the background as erased, so nothing is drawn under the picture.
        if (message == WM_ERASEBKGND) return 1;
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            // BeginPaint also marks the window as painted. Without it WM_PAINT would keep coming
            // and the message loop in settle() would not end.
            HDC dc = BeginPaint(window, &ps);
            const auto found = pictures().find(window);
            if (found != pictures().end()) paint(dc, found->second);
            EndPaint(window, &ps);
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
};

}  // namespace kr32cases
