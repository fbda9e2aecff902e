"""Pictures in every layout the package takes, where results go, and the
errors bad arguments meet."""

import subprocess
import sys
import textwrap

import numpy as np
import pytest
from PIL import Image

import korel32
from conftest import noise

# Effects that keep each pixel's place, one that moves them, one that
# changes the picture's size, and one with a second picture.
EFFECTS = [("grey_scale", {"num": 5}), ("emboss", {}), ("rot_bmp", {"angle": 40}), ("zoom", {"w_num": 1.5}),
           ("blend", {"num": 30})]


def run(name, picture, **kwargs):
    options = dict(dict(EFFECTS)[name], **kwargs)
    if name == "blend":
        options.setdefault("second", noise(9, 11, seed=5))
    return korel32.apply(name, picture, **options)


@pytest.mark.parametrize("name", [n for n, _ in EFFECTS])
def test_layouts_give_the_same_colours(name):
    rgb = noise(31, 45)
    want = run(name, rgb)
    alpha = noise(31, 45, 1, seed=11)
    rgba = np.dstack([rgb, alpha])
    bgr = np.ascontiguousarray(rgb[..., ::-1])
    bgra = np.dstack([bgr, alpha])
    second_bgr = {"second": noise(9, 11, seed=5)[..., ::-1].copy()} if name == "blend" else {}
    np.testing.assert_array_equal(run(name, rgba)[..., :3], want)
    np.testing.assert_array_equal(run(name, bgr, order="bgr", **second_bgr)[..., ::-1], want)
    np.testing.assert_array_equal(run(name, bgra, order="bgr", **second_bgr)[..., 2::-1], want)
    if name == "blend":  # a Pillow second picture is RGB, whatever the order of the first
        second = {"second": Image.fromarray(noise(9, 11, seed=5))}
        np.testing.assert_array_equal(run(name, bgr, order="bgr", **second)[..., ::-1], want)
    # Not contiguous: a picture cut out of a larger one, every other
    # column of one twice as wide, and rows in reverse (negative strides).
    wide = np.zeros((40, 90, 4), np.uint8)
    wide[3:34, 0:90:2, :3] = rgb
    np.testing.assert_array_equal(run(name, wide[3:34, 0:90:2, :3]), want)
    np.testing.assert_array_equal(run(name, rgb[::-1]), run(name, np.ascontiguousarray(rgb[::-1])))
    # A Pillow image gives a Pillow image of the same pixels.
    image = run(name, Image.fromarray(rgb))
    assert isinstance(image, Image.Image) and image.mode == "RGB"
    np.testing.assert_array_equal(np.asarray(image), want)


def test_every_width_and_layout_reaches_the_library_and_back():
    # Narrow pictures: rows shorter than the conversions' blocks of pixels.
    for width in range(1, 12):
        for channels in (3, 4):
            picture = noise(3, width, channels, seed=width)
            for order in ("rgb", "bgr"):
                out = korel32.invert(picture, order=order)
                np.testing.assert_array_equal(out[..., :3], 255 - picture[..., :3], err_msg=f"{width} {order}")
                if channels == 4:
                    np.testing.assert_array_equal(out[..., 3], picture[..., 3])


def test_alpha_stays_with_its_pixel():
    rgb = noise(30, 40)
    alpha = noise(30, 40, 1, seed=11)
    rgba = np.dstack([rgb, alpha])
    # Each pixel keeps its own alpha where pixels stay in place...
    np.testing.assert_array_equal(korel32.grey_scale(rgba)[..., 3], alpha[..., 0])
    # ...and the alpha moves with the pixels where the effect moves them:
    # the same effect, run on the alpha as a grey picture.
    for name, options in (("rot_bmp", {"angle": 70}), ("zoom", {"w_num": 0.7}), ("flip", {"num": 2})):
        moved = korel32.apply(name, rgba, **options)
        grey = korel32.apply(name, np.repeat(alpha, 3, axis=2), **options)
        np.testing.assert_array_equal(moved[..., 3], grey[..., 0], err_msg=name)
    # A random effect draws the same numbers for the alpha as for the colours.
    korel32.seed(99)
    scattered = korel32.diffuse(rgba, num=6)
    korel32.seed(99)
    np.testing.assert_array_equal(scattered[..., 3], korel32.diffuse(np.repeat(alpha, 3, axis=2), num=6)[..., 0])
    # A Pillow RGBA image stays RGBA.
    image = korel32.rot_bmp(Image.fromarray(rgba), angle=70)
    assert image.mode == "RGBA"
    np.testing.assert_array_equal(np.asarray(image), korel32.rot_bmp(rgba, angle=70))


def test_transparent_region_gives_alpha():
    rgb = noise(30, 40)
    out = korel32.trspt_rgn(rgb, num=2, color=(250, 240, 230))
    assert out.shape == (30, 40, 4)
    keyed = np.all(rgb == (250, 240, 230), axis=2)
    assert keyed.any() and (out[..., 3][keyed] == 0).all() and (out[..., 3][~keyed] == 255).all()
    # What the region leaves out is transparent black, as kr32 writes it.
    np.testing.assert_array_equal(out[..., :3], rgb * ~keyed[..., None])


@pytest.mark.parametrize("name", ["rot_bmp", "grey_scale"])
@pytest.mark.parametrize("channels,order", [(3, "rgb"), (4, "rgb"), (4, "bgr")])
def test_out_and_in_place(name, channels, order):
    picture = noise(25, 35, channels)
    effect = getattr(korel32, name)
    want = effect(picture, order=order)
    if channels == 4 and name == "grey_scale":
        np.testing.assert_array_equal(want[..., 3], picture[..., 3])
    out = np.zeros_like(picture)
    assert effect(picture, order=order, out=out) is out
    np.testing.assert_array_equal(out, want)
    # Into a view of a larger array.
    big = np.zeros((30, 40, channels), np.uint8)
    effect(picture, order=order, out=big[2:27, 3:38])
    np.testing.assert_array_equal(big[2:27, 3:38], want)
    assert not big[:2].any() and not big[:, :3].any()
    # In place: the picture is the result.
    same = picture.copy()
    assert effect(same, order=order, inplace=True) is same
    np.testing.assert_array_equal(same, want)
    # And as out=, the picture itself; and in place in a view of a larger array.
    same = picture.copy()
    effect(same, order=order, out=same)
    np.testing.assert_array_equal(same, want)
    big[2:27, 3:38] = picture
    effect(big[2:27, 3:38], order=order, inplace=True)
    np.testing.assert_array_equal(big[2:27, 3:38], want)


def test_in_place_on_a_pillow_image():
    image = Image.fromarray(noise(20, 30))
    want = korel32.mosaic(np.asarray(image), num=4)
    assert korel32.mosaic(image, num=4, inplace=True) is image
    np.testing.assert_array_equal(np.asarray(image), want)


def test_rect_draws_only_inside():
    picture = noise(30, 40)
    out = korel32.invert(picture, rect=(5, 6, 10, 12))
    inside = np.zeros((30, 40), bool)
    inside[6:18, 5:15] = True
    np.testing.assert_array_equal(out[inside], 255 - picture[inside])
    np.testing.assert_array_equal(out[~inside], picture[~inside])


def test_animation_frames():
    picture = noise(20, 24)
    last, frames = korel32.spin(picture, num=2, speed=10, frames=True)
    np.testing.assert_array_equal(last, korel32.spin(picture, num=2, speed=10))
    assert len(frames) > 2 and all(f.shape == picture.shape for f in frames)
    assert len({f.tobytes() for f in frames}) > 2, "the frames should show the animation going on"
    image, image_frames = korel32.spin(Image.fromarray(picture), num=2, speed=10, frames=True)
    assert len(image_frames) == len(frames) and isinstance(image_frames[0], Image.Image)
    np.testing.assert_array_equal(np.asarray(image_frames[-1]), frames[-1])
    # Frames beyond the budget are refused before any is drawn: the frames
    # counted, and the picture drawn over in place left as it was.
    budget = korel32.MAX_FRAME_BYTES
    try:
        korel32.MAX_FRAME_BYTES = len(frames) * picture.nbytes
        assert len(korel32.spin(picture, num=2, speed=10, frames=True)[1]) == len(frames)
        korel32.MAX_FRAME_BYTES -= 1
        kept = picture.copy()
        with pytest.raises(MemoryError, match=f"animation's {len(frames)} frames .*MAX_FRAME_BYTES.*nothing was drawn"):
            korel32.spin(picture, num=2, speed=10, frames=True, inplace=True)
        np.testing.assert_array_equal(picture, kept)
    finally:
        korel32.MAX_FRAME_BYTES = budget


def test_effects_lists_every_effect_with_its_options():
    listed = {e.name: e for e in korel32.effects()}
    assert len(listed) == 53 and callable(korel32.grey_scale) and callable(korel32.three_d_system)
    blur = listed["blur"]
    assert blur.export == "KR2Blur" and [(o.name, o.minimum, o.maximum, o.default) for o in blur.options] == [
        ("num", 2, 20, 5)]
    assert "num: 2..20 (default 5)" in str(blur)
    assert [o.name for o in listed["stretch"].options] == ["w_num", "h_num"]
    assert listed["spot_light"].takes_point and listed["tile_bmp"].takes_second and listed["wipe"].animation


BAD = [
    (lambda p: korel32.grey_scale(p.astype(np.int64)), ValueError, "dtype uint8"),
    (lambda p: korel32.grey_scale(p.astype(np.float32)), ValueError, "outside 0.0..1.0"),
    (lambda p: korel32.grey_scale(np.full((4, 4), np.nan)), ValueError, "outside 0.0..1.0"),
    (lambda p: korel32.grey_scale(Image.fromarray(np.full((4, 4), 70000, np.int32), "I")), ValueError,
     "outside 0..65535"),
    (lambda p: korel32.invert(np.ascontiguousarray(p[..., 0]), inplace=True), ValueError, "grey or deeper"),
    (lambda p: korel32.invert(p.astype(np.uint16), inplace=True), ValueError, "grey or deeper"),
    (lambda p: korel32.grey_scale(p[..., None]), ValueError, "shape"),
    (lambda p: korel32.grey_scale(p[..., :2]), ValueError, "shape"),
    (lambda p: korel32.grey_scale(p[:0]), ValueError, "1..65535"),
    (lambda p: korel32.grey_scale([[1, 2, 3]]), TypeError, "NumPy array or a PIL image"),
    (lambda p: korel32.grey_scale(p, num=300), ValueError, "num must be in 2..256"),
    (lambda p: korel32.grey_scale(p, num=4.0), TypeError, "whole number"),
    (lambda p: korel32.grey_scale(p, num=True), TypeError, "whole number"),
    (lambda p: korel32.zoom(p, w_num=0.0), ValueError, "w_num must be in 0.1..10"),
    (lambda p: korel32.zoom(p, w_num=float("nan")), ValueError, "finite"),
    (lambda p: korel32.emboss(p, color=(1, 2, 300)), ValueError, "0..255"),
    (lambda p: korel32.emboss(p, color="red"), ValueError, "#RRGGBB"),
    (lambda p: korel32.grey_scale(p, level=3), TypeError, "no option 'level'"),
    (lambda p: korel32.apply("KR2GreyScal", p), ValueError, "did you mean 'KR2GreyScale'"),
    (lambda p: korel32.apply(42, p), TypeError, "named by a string"),
    (lambda p: korel32.blend(p), ValueError, "needs a second picture"),
    (lambda p: korel32.fill_area(p, num=3), ValueError, "needs a second picture"),
    (lambda p: korel32.grey_scale(p, second=p), ValueError, "takes no second picture"),
    (lambda p: korel32.grey_scale(p, rect=(0, 0, 41, 5)), ValueError, "does not lie inside"),
    (lambda p: korel32.grey_scale(p, rect=(0, 0, 0, 5)), ValueError, "does not lie inside"),
    (lambda p: korel32.gradient(p, rect=(0, 0, 5, 5)), ValueError, "takes no rect"),
    (lambda p: korel32.spot_light(p, point=(40, 0)), ValueError, "outside the picture"),
    (lambda p: korel32.grey_scale(p, point=(1, 1)), ValueError, "takes no point"),
    (lambda p: korel32.grey_scale(p, order="rbg"), ValueError, "order"),
    (lambda p: korel32.grey_scale(Image.fromarray(p), order="bgr"), ValueError, "Pillow image is RGB"),
    (lambda p: korel32.zoom(p, inplace=True), ValueError, "cannot be drawn in place"),
    (lambda p: korel32.invert(Image.fromarray(p).convert("P"), inplace=True), ValueError, "not P: convert it"),
    (lambda p: korel32.grey_scale(p, out=np.zeros((30, 40, 4), np.uint8)), ValueError, "out must be"),
    (lambda p: korel32.grey_scale(p, out=p[::-1]), ValueError, "overlaps the picture"),
    (lambda p: korel32.grey_scale(p, inplace=True, out=p), ValueError, "not both"),
    (lambda p: korel32.grey_scale(p, frames=True), ValueError, "not an animation"),
    (lambda p: korel32.seed(-1), ValueError, "seed must be"),
]


@pytest.mark.parametrize("call,error,text", BAD, ids=[b[2] for b in BAD])
def test_bad_input_is_refused_before_the_library(call, error, text):
    picture = noise(30, 40)
    kept = picture.copy()
    with pytest.raises(error, match=text):
        call(picture)
    np.testing.assert_array_equal(picture, kept)


def test_read_only_results_are_refused():
    picture = noise(10, 10)
    picture.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        korel32.invert(picture, inplace=True)
    assert korel32.invert(picture).flags.writeable  # a new picture is fine


@pytest.mark.parametrize("effect", ["invert", "trspt_rgn"])
def test_a_picture_larger_than_a_surface_is_refused_by_its_size(effect):
    # 23171 x 23171 pixels take more than a surface may (2^31 bytes); a
    # broadcast view costs no memory.
    huge = np.broadcast_to(np.zeros((1, 1, 3), np.uint8), (23171, 23171, 3))
    with pytest.raises(ValueError, match="23171 x 23171 pixels: .* at most 536,870,912"):
        getattr(korel32, effect)(huge)
    # A result that would be larger, before anything is made.
    large = np.broadcast_to(np.zeros((1, 1, 3), np.uint8), (20000, 20000, 3))
    with pytest.raises(ValueError, match="result of 40000 x 40000 pixels"):
        korel32.zoom(large, w_num=2.0)


def test_memory_that_cannot_be_had_is_a_memory_error():
    # Under an address-space limit the result's array fits and the
    # picture's surface does not.
    script = textwrap.dedent("""
        import resource, numpy as np, korel32
        with open("/proc/self/status") as f:
            size = next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (size + (1536 << 20), size + (1536 << 20)))
        picture = np.broadcast_to(np.zeros((1, 1, 3), np.uint8), (16000, 16000, 3))
        try:
            korel32.blur(picture)
        except MemoryError as error:
            print("MemoryError:", error)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert "MemoryError: not enough memory" in done.stdout, done.stdout + done.stderr
