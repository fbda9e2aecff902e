// A program of someone else's, built against the installed library.
#include "korel32.h"

int main() {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP picture = CreateCompatibleBitmap(dc, 640, 480);
    HGDIOBJ previous = SelectObject(dc, picture);
    SetPixelV(dc, 10, 10, RGB(200, 120, 40));
    KR2GreyScale(dc, 0, 0, dc, 100, 80, 5);  // five grey levels
    const COLORREF c = GetPixel(dc, 10, 10);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(picture);
    return c == RGB(102, 102, 102) ? 0 : 1;
}
