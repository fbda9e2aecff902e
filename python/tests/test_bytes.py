"""One encoded picture through an effect in memory (korel32.apply_bytes):
the bytes apply_files writes, the same on any thread and in any order, and
refusals in the file helpers' words."""

import io
import random
import struct
import warnings
import zlib
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
from PIL import Image

import korel32
from conftest import noise


def encoded(picture, format_name, **params):
    out = io.BytesIO()
    Image.fromarray(picture).save(out, format=format_name, **params)
    return out.getvalue()


def turned_exif():
    exif = Image.Exif()
    exif[0x0112] = 6  # shown a quarter turn clockwise
    exif[0x010F] = "A camera"
    return exif.tobytes()


# name (its suffix the format apply_files writes), bytes, effect, options,
# apply_bytes's own arguments.
CASES = [
    ("rgb.png", encoded(noise(30, 40), "PNG"), "diffuse", {"num": 6}, {}),
    ("rgba.png", encoded(noise(28, 33, 4), "PNG"), "rot_bmp", {"angle": 20}, {"seed": 9}),
    ("turned.jpg", encoded(noise(24, 36), "JPEG", quality=90, exif=turned_exif(), icc_profile=b"a profile"),
     "papers", {"num": 6}, {"quality": 80}),
    # A PNG's bytes in a file named .jpg: apply_files writes it as JPEG.
    ("png-as.jpg", encoded(noise(20, 26, 4), "PNG"), "invert", {}, {"format": "jpg", "quality": 70}),
]


@pytest.mark.parametrize("name, data, effect, options, extra", CASES, ids=[c[0] for c in CASES])
def test_the_bytes_are_those_apply_files_writes(tmp_path, name, data, effect, options, extra):
    source = tmp_path / "in" / name
    source.parent.mkdir()
    source.write_bytes(data)
    file_args = {k: v for k, v in extra.items() if k != "format"}
    written = korel32.apply_files(effect, [source], tmp_path / "out", **file_args, **options)[0]
    assert written.written, written.error
    got = korel32.apply_bytes(data, effect, **extra, **options)
    assert got == open(written.target, "rb").read()
    for given in (bytearray(data), memoryview(data)):
        assert korel32.apply_bytes(given, effect, **extra, **options) == got
    with Image.open(io.BytesIO(got)) as result, Image.open(io.BytesIO(data)) as picture:
        assert result.format == ("JPEG" if name.endswith(".jpg") else "PNG")
        if name == "turned.jpg":  # upright, and its EXIF says so
            assert result.size == picture.size[::-1]
            assert result.getexif()[0x0112] == 1 and result.getexif()[0x010F] == "A camera"
            assert result.info.get("icc_profile") == b"a profile"
        if name == "rgba.png":
            assert result.mode == "RGBA" and 0 < np.asarray(result)[..., 3].mean() < 255


# effect, options, seed, another seed that draws other pixels
@pytest.mark.parametrize("effect, options, seed, other", [("diffuse", {"num": 8}, None, 2),
                                                          ("diffuse", {"num": 8}, 5, 6),
                                                          ("papers", {"num": 6}, 123456, 5)])
def test_a_random_effect_draws_from_the_seed_of_the_call(effect, options, seed, other):
    data = encoded(noise(32, 45), "PNG")
    got = korel32.apply_bytes(data, effect, seed=seed, **options)
    korel32.seed(77)  # the caller's own generator has nothing to do with it
    assert korel32.apply_bytes(data, effect, seed=seed, **options) == got
    with Image.open(io.BytesIO(data)) as picture, Image.open(io.BytesIO(got)) as result:
        korel32.seed(1 if seed is None else seed)  # unseeded: as on a new thread
        want = korel32.apply(effect, picture, **options)
        np.testing.assert_array_equal(np.asarray(result), np.asarray(want))
    assert got != korel32.apply_bytes(data, effect, seed=other, **options)


def test_the_same_bytes_on_any_thread_in_any_order_and_the_threads_setting_is_put_back():
    pictures = [encoded(noise(20 + i, 30 + 2 * i, 4 if i % 3 == 0 else 3, seed=i), "PNG") for i in range(12)]
    serial = [korel32.apply_bytes(p, "diffuse", seed=i, num=6) for i, p in enumerate(pictures)]
    order = list(range(len(pictures)))
    random.Random(3).shuffle(order)
    korel32.set_threads(3)
    try:
        with ThreadPoolExecutor(4) as pool:
            shuffled = list(pool.map(lambda i: (i, korel32.apply_bytes(pictures[i], "diffuse", seed=i, num=6,
                                                                       threads=2 if i % 2 else 1)), order * 3))
        assert korel32._native.threads_set() == 3  # overlapping calls put back the setting made before them
    finally:
        korel32.set_threads(None)
    for i, got in shuffled:
        assert got == serial[i], i


def png_of_size(width, height):
    """A PNG's header alone, of the size given: its pixels never come."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IEND", b""))


def animation():
    out = io.BytesIO()
    frames = [Image.new("RGB", (8, 8), (40 * i, 0, 0)) for i in range(3)]
    frames[0].save(out, format="GIF", save_all=True, append_images=frames[1:])
    return out.getvalue()


WHOLE = encoded(noise(40, 50), "PNG")
CUT = WHOLE[: len(WHOLE) // 2]
DAMAGED = ("the picture is damaged: it ends before its picture data does (read_damaged=True reads what it "
           "holds)")
REFUSALS = [
    # bytes, effect, arguments, error, its words (a pattern), whether Pillow's own bound on pixels is lifted
    (CUT, "invert", {}, ValueError, "^" + DAMAGED.replace("(", r"\(").replace(")", r"\)") + "$", False),
    (WHOLE[:20], "invert", {}, ValueError, "^the picture is damaged: it ends before", False),
    (b"not a picture at all", "invert", {}, ValueError, "^cannot read the picture: its bytes are not a picture", False),
    (b"", "invert", {}, ValueError, "^cannot read the picture", False),
    (animation(), "invert", {}, ValueError, "^cannot read the picture: it has 3 frames", False),
    (png_of_size(30000, 20000), "invert", {}, ValueError, "^cannot read the picture: Image size", False),
    (png_of_size(30000, 20000), "invert", {}, ValueError,
     "^cannot read the picture: the picture of 30000 x 20000 pixels: the library's surfaces hold at most", True),
    (WHOLE, "bulr", {}, ValueError, "no effect named 'bulr'; did you mean 'blur'", False),
    (WHOLE, "blur", {"num": 99}, ValueError, "num must be in", False),
    (WHOLE, "blur", {"nmu": 3}, TypeError, "has no option 'nmu'", False),
    (WHOLE, "blur", {"seed": -1}, ValueError, "seed must be in", False),
    (WHOLE, "blur", {"quality": 101}, ValueError, "quality must be", False),
    (WHOLE, "blur", {"format": "xyz"}, ValueError, "pictures cannot be written as 'xyz'", False),
    (WHOLE, "blur", {"threads": 999}, ValueError, "threads must be in", False),
    (WHOLE, "blend", {}, ValueError, "^cannot change the picture: blend needs a second picture", False),
    ("picture.png", "blur", {}, TypeError, "must be a picture's bytes", False),
]


@pytest.mark.parametrize("data, effect, arguments, error, words, unbounded", REFUSALS)
def test_refusals_are_said_as_the_file_helpers_say_them(monkeypatch, data, effect, arguments, error, words,
                                                        unbounded):
    if unbounded:
        monkeypatch.setattr(Image, "MAX_IMAGE_PIXELS", None)
    before = korel32._native.threads_set()
    with pytest.raises(error, match=words):
        korel32.apply_bytes(data, effect, **arguments)
    assert korel32._native.threads_set() == before


def test_a_damaged_picture_is_read_for_what_it_holds_when_asked():
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        got = korel32.apply_bytes(CUT, "invert", read_damaged=True)
    assert [str(w.message) for w in said] == [
        "the picture is damaged: it ends before its picture data does; what it holds was read"]
    with Image.open(io.BytesIO(got)) as result:
        assert result.size == (50, 40)
        top = np.asarray(result)[:5]  # the rows the cut file still holds
        np.testing.assert_array_equal(top, 255 - noise(40, 50)[:5])
