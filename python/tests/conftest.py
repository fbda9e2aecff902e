"""What the tests share: pictures, and each export called straight from the
C++ library (libKorel32 through ctypes) for the Python results to match."""

import ctypes
import os
import threading

import numpy as np
import pytest

import korel32
from korel32 import _native

CATALOGUE = {row["name"]: row for row in _native.catalogue()}
# Effects that draw on a fresh surface of their own size, and those that
# read the picture from a copy made before the call, as the demo runs them.
FRESH = {"KR2Explode", "KR2Spin", "KR2Wipe", "KR2RotFrame", "KR2Stretch", "KR2Zoom"}
FROM_COPY = {"KR2Stretch", "KR2Zoom", "KR2Wipe"}


def noise(height, width, channels=3, seed=7):
    """A picture with every kind of pixel, and some flat runs that the key
    colour and fill effects take hold of."""
    rng = np.random.default_rng(seed)
    a = rng.integers(0, 256, (height, width, channels), dtype=np.uint8)
    if channels >= 3:
        a[height // 3: height // 2, :, :3] = (250, 240, 230)
        a[:, width // 4: width // 3, :3] = (12, 34, 56)
    return a


class CLibrary:
    """libKorel32 and its platform, loaded beside the package's own copy."""

    def __init__(self, folder):
        self.platform = ctypes.CDLL(os.path.join(folder, "libkr32platform.so"))
        self.korel32 = ctypes.CDLL(os.path.join(folder, "libKorel32.so"))
        p = self.platform
        u32, i32, ptr = ctypes.c_uint32, ctypes.c_int32, ctypes.c_void_p
        for name, res, args in (("CreateCompatibleDC", u32, [u32]), ("CreateCompatibleBitmap", u32, [u32, i32, i32]),
                                ("SelectObject", u32, [u32, u32]), ("DeleteDC", i32, [u32]),
                                ("DeleteObject", i32, [u32]), ("GetSysColor", u32, [i32]),
                                ("SetBitmapPixels", i32, [u32, ptr, ctypes.c_size_t]),
                                ("GetBitmapPixels", i32, [u32, ptr, ctypes.c_size_t]),
                                ("BitBlt", i32, [u32, i32, i32, i32, i32, u32, i32, i32, u32]),
                                ("CreateHostWindow", u32, [i32, i32, i32, i32]), ("DestroyHostWindow", i32, [u32]),
                                ("ShowHostWindow", i32, [u32, i32]), ("GetDC", u32, [u32]), ("ReleaseDC", i32, [u32, u32]),
                                ("CreateRectRgn", u32, [i32, i32, i32, i32]), ("GetWindowRgn", i32, [u32, u32]),
                                ("PtInRegion", i32, [u32, i32, i32])):
            f = getattr(p, name)
            f.restype, f.argtypes = res, args

    def surface(self, pixels):
        """A memory surface holding an (h, w) array of 0x00BBGGRR values."""
        h, w = pixels.shape
        dc = self.platform.CreateCompatibleDC(0)
        bmp = self.platform.CreateCompatibleBitmap(dc, w, h)
        self.platform.SelectObject(dc, bmp)
        data = np.ascontiguousarray(pixels, dtype=np.uint32)
        assert self.platform.SetBitmapPixels(bmp, data.ctypes.data, data.size)
        return dc, bmp, (h, w)

    def read(self, surface):
        _, bmp, (h, w) = surface
        out = np.empty((h, w), np.uint32)
        assert self.platform.GetBitmapPixels(bmp, out.ctypes.data, out.size)
        return out

    def export(self, name):
        f = getattr(self.korel32, name)
        params = CATALOGUE[name]["parameters"]
        f.argtypes = [ctypes.c_double if kind == "double" else ctypes.c_int32 for _, kind in params]
        f.restype = ctypes.c_int32
        return f


def colours_of(rgb):
    """An (h, w, 3) RGB array as 0x00BBGGRR values."""
    a = rgb.astype(np.uint32)
    return a[..., 0] | (a[..., 1] << 8) | (a[..., 2] << 16)


def rgb_of(colours):
    return np.stack([colours & 0xFF, (colours >> 8) & 0xFF, (colours >> 16) & 0xFF], axis=-1).astype(np.uint8)


@pytest.fixture(scope="session")
def clib():
    folder = os.environ.get("KR32_LIBRARY_DIR")
    if not folder:
        pytest.skip("KR32_LIBRARY_DIR names the folder of libKorel32.so (the build's bin folder)")
    return CLibrary(folder)


def on_new_thread(f):
    """f() on a thread of its own: its random generator starts afresh."""
    out = {}

    def body():
        try:
            out["value"] = f()
        except BaseException as e:  # handed to the caller's thread
            out["error"] = e

    t = threading.Thread(target=body)
    t.start()
    t.join()
    if "error" in out:
        raise out["error"]
    return out["value"]
