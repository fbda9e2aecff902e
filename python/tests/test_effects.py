"""Every effect from Python gives what the C++ export gives on the same
pixels, called as the demo calls it."""

import math

import numpy as np
import pytest

import korel32
from korel32 import _native
from conftest import CATALOGUE, FRESH, FROM_COPY, colours_of, noise, on_new_thread, rgb_of

SRCCOPY = 0x00CC0020
COLOR_BTNFACE = 15


def python_values(export, options, point):
    """The export's arguments by parameter name, as the test states them."""
    effect = next(e for e in korel32.effects() if e.export == export)
    values = {}
    for o in effect.options:
        v = options.get(o.name, o.default)
        if o.kind == "colour":
            r, g, b = (int(v[i:i + 2], 16) for i in (1, 3, 5)) if isinstance(v, str) else v
            v = r | (g << 8) | (b << 16)
        values[o.parameter] = v
    if point is not None:
        values["PtX"], values["Pty"] = point
        values["PtY"] = point[1]
    return values


def reference(clib, export, picture, options, rect=None, point=None, second=None):
    """The export called straight from libKorel32, on a surface holding the picture."""
    p = clib.platform
    h, w = picture.shape[:2]
    if point is None and any(o["kind"] == "column" for o in CATALOGUE[export]["options"]):
        point = (w // 2, h // 2)
    values = python_values(export, options, point)
    face = p.GetSysColor(COLOR_BTNFACE)
    if export == "KR2TrsptRgn":
        window = p.CreateHostWindow(0, 0, w, h)
        p.ShowHostWindow(window, 0)
        dc = p.GetDC(window)
        pic = clib.surface(colours_of(picture))
        p.BitBlt(dc, 0, 0, w, h, pic[0], 0, 0, SRCCOPY)
        clib.export(export)(window, w, h, values["Color"], values["Num"])
        region = p.CreateRectRgn(0, 0, 0, 0)
        alpha = np.full((h, w), 255, np.uint8)
        if p.GetWindowRgn(window, region):
            alpha = np.array([[255 if p.PtInRegion(region, x, y) else 0 for x in range(w)] for y in range(h)], np.uint8)
        p.ReleaseDC(window, dc)
        p.DestroyHostWindow(window)
        return np.dstack([picture * (alpha > 0)[..., None], alpha])  # left out: transparent black

    def whole(v):  # to the nearest, halves away from zero
        return max(1, math.floor(v + 0.5))

    rh, rw = h, w
    if export == "KR2Stretch":
        rh, rw = whole(h * values["hNum"]), whole(w * values["wNum"])
    elif export == "KR2Zoom":
        rh, rw = whole(h * values["wNum"]), whole(w * values["wNum"])
    elif export == "KR2RotFrame":
        rh = rw = whole((w * w + h * h) ** 0.5)
    pic = clib.surface(colours_of(picture))
    if export in FRESH:
        dest = clib.surface(np.full((rh, rw), face, np.uint32))
        if export in ("KR2Stretch", "KR2Zoom"):
            p.BitBlt(dest[0], 0, 0, min(w, rw), min(h, rh), pic[0], 0, 0, SRCCOPY)
        copy = pic
    else:
        dest = pic
        copy = clib.surface(clib.read(pic)) if export in FROM_COPY else pic
    source = copy if export in FROM_COPY else dest
    bmp = clib.surface(colours_of(second) if second is not None else np.full((1, 1), face, np.uint32))
    bh, bw = second.shape[:2] if second is not None else (1, 1)
    x, y, rect_w, rect_h = rect if rect is not None else (0, 0, w, h)
    args = []
    for name, _ in CATALOGUE[export]["parameters"]:
        if name == "hDestDC":
            args.append(dest[0])
        elif name == "hSrcDC":
            args.append(bmp[0] if export == "KR2Mix" else copy[0] if export in FRESH else source[0])
        elif name == "hBmpDC":
            args.append(bmp[0])
        elif name in ("Left", "Top"):
            args.append(x if name == "Left" else y)
        elif name in ("SrcWidth", "SrcHeight", "Height"):
            args.append((bw if name == "SrcWidth" else bh) if export == "KR2Mix"
                        else rect_w if name == "SrcWidth" else rect_h)
        elif name in ("DestWidth", "DestHeight"):
            args.append(rect_w if name == "DestWidth" else rect_h)
        elif name in ("BmpWidth", "BmpHeight"):
            args.append(bw if name == "BmpWidth" else bh)
        elif name == "MaxWidth":
            args.append(rw)
        elif name == "Color" and export in ("KR2FillArea", "KR2FillColor") and values["Num"] == 2:
            args.append(face)  # the demo's transparent colour
        else:
            args.append(values[name])
    clib.export(export)(*args)
    return rgb_of(clib.read(dest))


SECOND = noise(13, 17, seed=3)
# With their defaults these leave the picture as it was: contrast and
# exposure at their neutral level, and the transitions, which end on the
# whole picture.
LEAVE_AS_IS = {"KR2Contrast", "KR2Exposure", "KR2Explode", "KR2Wipe"}
# Every effect with its defaults, then options, rectangles and points
# that take other paths.
CASES = [(name, {}, None, None) for name in CATALOGUE] + [
    ("KR2GreyScale", {"num": 7}, (3, 4, 20, 15), None),
    ("KR2Blur", {"num": 11}, (5, 2, 30, 25), None),
    ("KR23DSystem", {"num": 2}, (9, 6, 20, 12), None),  # drawn at the origin
    ("KR2Emboss", {"color": (200, 10, 99)}, (1, 1, 30, 20), None),
    ("KR2Flip", {"num": 2, "fill_mode": 1}, (4, 4, 25, 20), None),
    ("KR2RotBmp", {"angle": 135, "num": 1}, (6, 3, 28, 26), None),
    ("KR2Mix", {"num": 80}, (2, 5, 30, 20), None),
    ("KR2Stretch", {"w_num": 0.5, "h_num": 1.7}, None, None),
    ("KR2Zoom", {"w_num": 2.3}, None, None),
    # The scaled picture a pixel short of the result (49.5 columns drawn as
    # 49 of 50 by 41 * 1.21), and shrunk, leaving the box's picture.
    ("KR2Zoom", {"w_num": 1.21}, None, None),
    ("KR2Stretch", {"w_num": 1.5, "h_num": 0.5}, None, None),
    ("KR2Zoom", {"w_num": 0.3}, None, None),
    ("KR2RotFrame", {"angle": 200}, None, None),
    ("KR2Magnify", {"mode": 1, "ray": 30, "zoom": 4}, None, (30, 12)),
    ("KR2SpotLight", {"num": 25, "color": "#10F0A0"}, None, (5, 30)),
    ("KR2FillArea", {"num": 3}, None, (20, 10)),
    ("KR2FillColor", {"num": 2}, None, (12, 14)),
    ("KR2Gradient", {"num": 3, "color1": (1, 2, 3), "color2": (250, 251, 252)}, None, None),
    ("KR2TrsptRgn", {"num": 2, "color": (250, 240, 230)}, None, None),
    ("KR2Wipe", {"num": 7, "speed": 9}, None, None),
    ("KR2Diffuse", {"num": 9}, (3, 3, 30, 25), None),
]


@pytest.mark.parametrize("export,options,rect,point", CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_python_equals_the_export(clib, export, options, rect, point):
    picture = noise(33, 41)
    takes_second = CATALOGUE[export]["takes_second"]
    second = SECOND if takes_second else None
    kwargs = dict(options)
    if rect is not None:
        kwargs["rect"] = rect
    if point is not None:
        kwargs["point"] = point
    if second is not None:
        kwargs["second"] = second
    # Each on a fresh thread: the random effects draw the same numbers.
    got = on_new_thread(lambda: korel32.apply(export, picture, **kwargs))
    want = on_new_thread(lambda: reference(clib, export, picture, options, rect, point, second))
    assert got.shape == want.shape
    np.testing.assert_array_equal(got, want)
    if export not in LEAVE_AS_IS:
        assert not np.array_equal(got, picture), "the effect drew nothing"


# Effects that map each pixel by its own colour run a strip of rows at a
# time (of 32768 pixels: 273 rows of 120): over several strips, with every
# value of their options, they give the export's pixels on the whole picture.
PER_PIXEL = {"KR2Contrast": {"num": [1, 50, 100, 173, 200]}, "KR2Exposure": {"num": [1, 99, 150, 200]},
             "KR2Filter": {"color": [(0, 0, 0), (255, 128, 3)]}, "KR2GreyCol": {"num": [1, 2, 3, 4, 5]},
             "KR2GreyScale": {"num": list(range(2, 257, 9)) + [256]}, "KR2Hard": {"num": [1, 2]},
             "KR2Invert": {}, "KR2Medium": {"num": [1, 2, 3]}, "KR2Monochrome": {"color": [(9, 200, 100)]},
             "KR2Palette": {"num": [2, 3, 7, 29, 30]}, "KR2Pastel": {}, "KR2Solarize": {"num": [1, 2, 3]},
             "KR2Special": {"num": [1, 2, 3]}, "KR2ValRGB": {"num": [1, 4, 6]}, "KR2WebColors": {}}


def test_every_effect_run_in_strips_is_checked_here():
    assert {e for e in CATALOGUE if _native.maps_each_pixel_alone(e)} == set(PER_PIXEL)


@pytest.mark.parametrize("export", sorted(PER_PIXEL))
def test_colour_mappings_in_strips_give_the_exports_pixels(clib, export):
    picture = noise(700, 120, seed=11)
    alpha = noise(700, 120, 1, seed=12)
    bgra = np.dstack([picture[..., ::-1], alpha])
    values = [{}] + [{name: v} for name, vs in PER_PIXEL[export].items() for v in vs]
    for options in values:
        want = reference(clib, export, picture, options)
        np.testing.assert_array_equal(korel32.apply(export, picture, **options), want, err_msg=str(options))
        got = korel32.apply(export, bgra[:, ::-1], order="bgr", **options)  # BGRA, columns reversed
        np.testing.assert_array_equal(got[:, ::-1, 2::-1], want, err_msg=f"BGRA {options}")
        np.testing.assert_array_equal(got[:, ::-1, 3], alpha[..., 0])
