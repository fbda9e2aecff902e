"""The package gives kr32's pixels: every effect on the same picture with
the same options, RGB and RGBA; and pictures of more than 8 bits a channel
(or grey) read as kr32 reads them."""

import io
import os
import struct
import subprocess
import zlib

import numpy as np
import pytest
from PIL import Image

import korel32
from conftest import noise

KR32 = os.path.join(os.environ.get("KR32_LIBRARY_DIR", ""), "kr32")
pytestmark = pytest.mark.skipif(not os.path.exists(KR32), reason="kr32 is not built here")

# Options away from their defaults where the defaults would not show the
# system colours (the corners a smaller scale leaves) or a mode.
OPTIONS = {"KR2Zoom": {"wNum": 0.6}, "KR2Stretch": {"wNum": 0.7, "hNum": 0.5}, "KR2RotBmp": {"Angle": 33},
           "KR2GreyScale": {"Num": 7}, "KR2Flip": {"Num": 3}}


def kr32(effect, inputs, out_dir, options=(), second=None):
    args = [KR32, "apply", effect, *inputs, "-o", str(out_dir)]
    for name, value in options:
        args += [f"--{name}", str(value)]
    if second:
        args += ["--with", str(second)]
    done = subprocess.run(args, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr


def png16(path, a):
    """A PNG of 16 bits a channel (Pillow writes none but grey ones)."""
    a = a.reshape(a.shape[:2] + (-1,))
    h, w, c = a.shape
    raw = b"".join(b"\0" + a[y].astype(">u2").tobytes() for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", w, h, 16, {1: 0, 2: 4, 3: 2, 4: 6}[c], 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def read(path):
    return np.asarray(Image.open(path))


def test_every_effect_gives_kr32s_pixels(tmp_path):
    rgb = noise(24, 32)
    rgba = np.dstack([rgb, noise(24, 32, 1, seed=3)])
    second = noise(9, 11, seed=5)
    Image.fromarray(rgb).save(tmp_path / "rgb.png")
    Image.fromarray(rgba).save(tmp_path / "rgba.png")
    Image.fromarray(second).save(tmp_path / "second.png")
    for e in korel32.effects():
        given = OPTIONS.get(e.export, {})
        names = {o.parameter: o.name for o in e.options}
        out = tmp_path / e.export
        out.mkdir()
        kr32(e.export, [tmp_path / "rgb.png", tmp_path / "rgba.png"], out, given.items(),
             tmp_path / "second.png" if e.takes_second else None)
        for name, picture in (("rgb", rgb), ("rgba", rgba)):
            korel32.seed(1)  # as a new thread starts, and kr32 runs each effect on one
            mine = korel32.apply(e.export, picture, second=second if e.takes_second else None,
                                 **{names[k]: v for k, v in given.items()})
            np.testing.assert_array_equal(mine, read(out / f"{name}.png"), err_msg=f"{e.name} on {name}")


def test_the_system_colours_are_kr32s_and_can_be_set():
    assert korel32.system_colours() == {"face": "#EFEFEF", "shadow": "#9F9F9F", "highlight": "#FFFFFF"}
    picture = noise(20, 20)
    try:
        korel32.set_system_colours(face=(1, 2, 3))
        assert korel32.system_colours()["face"] == "#010203" and korel32.system_colours()["shadow"] == "#9F9F9F"
        # The corners the turned frame leaves are the face.
        assert tuple(korel32.rot_frame(picture)[0, 0]) == (1, 2, 3)
        with pytest.raises(ValueError, match="#RRGGBB"):
            korel32.set_system_colours(shadow="grey")
    finally:
        korel32.set_system_colours("#EFEFEF", "#9F9F9F", "#FFFFFF")
    assert tuple(korel32.rot_frame(picture)[0, 0]) == (0xEF, 0xEF, 0xEF)


def deep_values(shape, seed):
    # Every 16-bit value near each of the 256 levels' rounding edges.
    rng = np.random.default_rng(seed)
    edges = (np.arange(256) * 257)[:, None] + np.array([-129, -128, 0, 128, 129])
    values = np.clip(edges.ravel(), 0, 65535)
    return rng.choice(values, size=shape).astype(np.uint16)


DEEP = [  # what kr32 reads, what the package is given
    ("16-bit grey, an array", (40, 50), lambda a, p: a),
    ("16-bit grey, Pillow", (40, 50), lambda a, p: Image.open(p)),
    ("16-bit RGB", (40, 50, 3), lambda a, p: a),
    ("16-bit RGBA", (40, 50, 4), lambda a, p: a),
]


@pytest.mark.parametrize("case,shape,given", DEEP, ids=[d[0] for d in DEEP])
@pytest.mark.parametrize("effect", ["invert", "rot_bmp"])
def test_deeper_pictures_are_read_as_kr32_reads_them(tmp_path, case, shape, given, effect):
    values = deep_values(shape, seed=len(shape))
    if len(shape) == 4:
        values[..., 3] = 65535  # opaque: a 16-bit alpha is made 8 bits like the rest
    path = tmp_path / "deep.png"
    if "Pillow" in case:
        Image.fromarray(values, "I;16").save(path)
    else:
        png16(path, values)
    export = next(e.export for e in korel32.effects() if e.name == effect)
    kr32(export, [path], tmp_path / "out.png")
    with pytest.warns(UserWarning, match="more than 8 bits a channel"):
        mine = korel32.apply(effect, given(values, path))
    want = read(tmp_path / "out.png")
    mine = np.asarray(mine)
    if want.ndim == 2:  # kr32 writes a grey picture's result in grey where it stays grey
        want = np.repeat(want[..., None], 3, axis=2)
    np.testing.assert_array_equal(mine, want)


def digest(a):
    """kr32's pixel digest (--digest) of an 8-bit picture: FNV-1a over its
    width and height (4 bytes each, little-endian) and its RGBA bytes."""
    a = a.reshape(a.shape[:2] + (-1,))
    if a.shape[2] < 3:
        a = np.concatenate([np.repeat(a[..., :1], 3, axis=2), a[..., 1:]], axis=2)
    if a.shape[2] == 3:
        a = np.dstack([a, np.full(a.shape[:2], 255, np.uint8)])
    h = 0xCBF29CE484222325
    for b in a.shape[1].to_bytes(4, "little") + a.shape[0].to_bytes(4, "little") + np.ascontiguousarray(a).tobytes():
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


# 16-bit samples whose rounding to 8 bits differs from their high byte
# (0x00FF, 0xFF00) or from (v - (v >> 8) + 0x80) >> 8 (0x0080), and others.
DEEP_SAMPLES = np.array([0x7F80, 0x8080, 0xFFFF, 0x0101, 0x00FF, 0xFF00, 0x0080, 0x0000, 0x7FFF], np.uint16)


@pytest.mark.parametrize("channels", [1, 2, 3, 4], ids=["grey", "grey and alpha", "RGB", "RGBA"])
@pytest.mark.parametrize("effect", ["invert", "flip"])
def test_16_bit_pngs_give_kr32s_digest_through_the_file_helpers(tmp_path, channels, effect):
    h, w = 9, 14
    i = np.arange(h * w * channels).reshape(h, w, channels)
    values = DEEP_SAMPLES[(i * 5 + i // 7) % len(DEEP_SAMPLES)]
    if channels in (2, 4):
        values[..., -1][::3] = 0  # rows of alpha 0, over colours of their own
    path = tmp_path / "deep.png"
    png16(path, values)
    export = next(e.export for e in korel32.effects() if e.name == effect)
    done = subprocess.run([KR32, "apply", export, "--digest", str(path)], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    by_kr32 = done.stdout.split()[0]
    # Each sample rounded to the nearest of 8 bits; inverted, the colour
    # under alpha 0 shows.
    rounded = ((values.astype(np.uint32) * 255 + 32767) // 65535).astype(np.uint8)
    if effect == "invert":
        colour = channels - (channels in (2, 4))
        want = rounded.copy()
        want[..., :colour] = 255 - want[..., :colour]
        assert by_kr32 == digest(want)
    with pytest.warns(UserWarning, match="more than 8 bits a channel"):
        encoded = korel32.apply_bytes(path.read_bytes(), effect)
    assert digest(np.asarray(Image.open(io.BytesIO(encoded)))) == by_kr32
    (result,) = korel32.apply_files(effect, [path], tmp_path / "out")
    assert result.written and "more than 8 bits" in result.notes[0]
    assert digest(np.asarray(Image.open(result.target))) == by_kr32


def test_grey_and_decimal_pictures_lose_nothing():
    levels = noise(30, 40, 1)
    as_rgb = np.repeat(levels, 3, axis=2)
    want = korel32.emboss(as_rgb)
    # Grey: 2-D, (h, w, 1) and Pillow "L" come back as RGB.
    np.testing.assert_array_equal(korel32.emboss(levels[..., 0]), want)
    np.testing.assert_array_equal(korel32.emboss(levels), want)
    assert korel32.emboss(Image.fromarray(levels[..., 0], "L")).mode == "RGB"
    # Decimals in 0..1 of exactly the 256 levels give those levels back.
    for dtype in (np.float32, np.float64):
        with pytest.warns(UserWarning, match="scaled to 8"):
            np.testing.assert_array_equal(korel32.emboss(as_rgb.astype(dtype) / 255), want)
    with pytest.warns(UserWarning):
        decimal = Image.fromarray((levels[..., 0] / 255).astype(np.float32), "F")
        np.testing.assert_array_equal(korel32.emboss(decimal), want)


@pytest.mark.parametrize("channels", [3, 4])
@pytest.mark.parametrize("effect", ["mix", "blend", "tile_bmp", "texture"])
def test_out_over_the_second_picture_is_drawn_as_with_a_copy(effect, channels):
    picture = noise(20, 24, channels, seed=1)
    second = noise(20, 24, channels, seed=2)
    want = korel32.apply(effect, picture, second=second.copy())
    korel32.apply(effect, picture, second=second, out=second)
    np.testing.assert_array_equal(second, want)
    # The second picture a window of out, and drawn in place over it.
    wide = np.concatenate([noise(20, 24, channels, seed=2), picture], axis=1)
    want = korel32.apply(effect, wide, second=wide[:, :24].copy())
    korel32.apply(effect, wide, second=wide[:, :24], inplace=True)
    np.testing.assert_array_equal(wide, want)
