"""Korel32's raster effects on NumPy arrays and Pillow images.

Every effect of the library is a function here, named after its export in
Python's style (``KR2GreyScale`` is ``grey_scale``), its options keyword
arguments named, defaulted and range-checked as the effect catalogue says::

    import korel32
    grey = korel32.grey_scale(picture, num=4)          # a new picture
    korel32.blur(picture, num=8, inplace=True)         # drawn in place
    korel32.apply("KR2RotBmp", picture, angle=30)      # by the export's name

A picture is a NumPy array of shape (height, width, 3 or 4) and dtype uint8,
RGB(A) as Pillow and scikit-image hold them (BGR(A) with ``order="bgr"``, as
OpenCV does), or a ``PIL.Image.Image``. The result is of the same kind. The
alpha channel is kept: each pixel keeps its own, and where an effect moves
pixels the alpha moves with them.
"""

from __future__ import annotations

import contextlib
import dataclasses
import difflib
import inspect
import math
import numbers
import operator
import re
import sys
import warnings

import numpy as np

from . import _native

__version__ = _native.version

__all__ = ["MAX_FRAME_BYTES", "MOST_PIXELS", "Effect", "Option", "apply", "effects", "release_memory", "seed", "set_system_colours", "set_threads",
           "system_colours", "threads"]

_ORDERS = ("rgb", "bgr")
# What the frames of one animation may take together (frames=True): an
# animation has about as many frames as its picture is wide.
MAX_FRAME_BYTES = 4 << 30
_MAX_SIDE = 65535  # coordinates reach the library as 16-bit values
MOST_PIXELS = _native.max_surface_bytes // 4  # a surface holds 4 bytes a pixel


def _check_pixels(width: int, height: int, what: str) -> None:
    if width * height > MOST_PIXELS:
        raise ValueError(f"{what} of {width} x {height} pixels: the library's surfaces hold at most "
                         f"{MOST_PIXELS:,} pixels")


def _snake(name: str) -> str:
    s = re.sub(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", "_", name).lower()
    return re.sub(r"^3", "three", s)


@dataclasses.dataclass(frozen=True)
class Option:
    """One option of an effect: its keyword, the export's parameter it
    feeds, and its kind ("integer", "decimal" or "colour"), range and
    default."""

    name: str
    parameter: str
    kind: str
    minimum: float
    maximum: float
    default: object

    def __str__(self) -> str:
        if self.kind == "colour":
            return f"{self.name}: a colour, (r, g, b) or '#RRGGBB' (default {self.default})"
        if self.kind == "decimal":
            return f"{self.name}: {self.minimum:.1f}..{self.maximum:.1f} (default {self.default:.1f})"
        return f"{self.name}: {self.minimum:g}..{self.maximum:g} (default {self.default})"


@dataclasses.dataclass(frozen=True)
class Effect:
    """One effect: the export's name, the function's name, what it does and
    what it takes."""

    export: str
    name: str
    description: str
    options: tuple[Option, ...]
    takes_rect: bool
    takes_second: bool
    takes_point: bool
    animation: bool
    modes: str = ""  # what each value of num does, where it picks a mode

    def option_lines(self) -> list[str]:
        """A line an option, indented, and what num's values do."""
        lines = []
        for o in self.options:
            lines.append(f"    {o}")
            if o.name == "num" and self.modes:
                lines.append(f"        {self.modes}")
        return lines

    def __str__(self) -> str:
        extra = [w for w, on in (("rect=", self.takes_rect), ("second=", self.takes_second),
                                 ("point=", self.takes_point), ("frames=", self.animation)) if on]
        lines = [f"{self.name} ({self.export}): {self.description}"] + self.option_lines()
        if extra:
            lines.append("    also: " + ", ".join(extra))
        return "\n".join(lines)


def _colour_text(colorref: int) -> str:
    return "#%02X%02X%02X" % (colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF)


def _python_words(text: str) -> str:
    """The command line's texts in this package's words: its options' and
    arguments' names."""
    text = text.replace("(--with)", "(second=)").replace("--with", "second=")
    return re.sub(r"\b([wh]?)Num\b", lambda m: (m.group(1) + "_num") if m.group(1) else "num", text)


def _load_catalogue():
    table = {}
    for row in _native.catalogue():
        options = []
        takes_point = False
        for o in row["options"]:
            if o["kind"] in ("column", "row"):
                takes_point = True
                continue
            if o["kind"] == "colour":
                default = _colour_text(int(o["default"]))
            elif o["kind"] == "integer":
                default = int(o["default"])
            else:
                default = float(o["default"])
            options.append(Option(_snake(o["name"]), o["name"], o["kind"], o["minimum"], o["maximum"], default))
        e = Effect(row["name"], _snake(row["name"][3:]), _python_words(row["summary"]), tuple(options),
                   row["takes_rect"], row["takes_second"], takes_point, row["animation"], _python_words(row["modes"]))
        table[e.export] = (e, row)
    return table


_CATALOGUE = _load_catalogue()
_BY_NAME = {e.name: export for export, (e, _) in _CATALOGUE.items()}


def effects() -> list:
    """Every effect, with its options (print one to see them)."""
    return [e for e, _ in _CATALOGUE.values()]


def seed(n: int) -> None:
    """Sets the calling thread's random generator (0 <= n < 2**32), as a
    new thread's starts at 1: the random effects then draw the same numbers
    each time a script runs."""
    n = _whole(n, "seed")
    if not 0 <= n < 2**32:
        raise ValueError(f"seed must be in 0..{2**32 - 1}, not {n}")
    _native.seed(n)


def set_threads(n: int | None) -> None:
    """Sets how many threads each call may use: n >= 1 that many, 0 as
    many as this process may use (its CPU affinity and control group's
    quota), None back to the environment variable KR32_THREADS (read once;
    unset, as 0). Any count gives the same pixels. The setting is the
    process's, for every thread; a call made inside another's threads uses
    one."""
    if n is None:
        _native.set_threads(-1)
        return
    n = _whole(n, "threads")
    if not 0 <= n <= 256:
        raise ValueError(f"threads must be in 0..256 (or None), not {n}")
    _native.set_threads(n)


def system_colours() -> dict:
    """The system colours the effects paint with, as '#RRGGBB': "face" (the
    button face: the corners a turn or a scale leaves, the frames'
    surfaces), "shadow" and "highlight" (the raised and sunken edges).
    They start as kr32's: #EFEFEF, #9F9F9F and #FFFFFF."""
    face, shadow, highlight = _native.system_colours()
    return {"face": _colour_text(face), "shadow": _colour_text(shadow), "highlight": _colour_text(highlight)}


def set_system_colours(face=None, shadow=None, highlight=None) -> None:
    """Sets the system colours of system_colours(), each a colour as the
    options take them ((r, g, b) or '#RRGGBB'); one not given stays. They
    are the process's, for every thread's later calls."""
    now = _native.system_colours()
    given = [now[k] if v is None else _colour(v, name)
             for k, (name, v) in enumerate((("face", face), ("shadow", shadow), ("highlight", highlight)))]
    _native.set_system_colours(*given)


def release_memory() -> None:
    """Frees the memory kept between calls for the pictures' surfaces. Calls
    give it back as they end, and the process keeps at most four such
    blocks (each of at most 64 MiB, a 16-megapixel picture), whichever
    threads made them: the next call makes one anew."""
    _native.release_memory()


@contextlib.contextmanager
def threads(n: int | None):
    """A block whose calls use n threads (see set_threads); the setting
    before it comes back after it.

        with korel32.threads(1):
            results = [korel32.blur(p) for p in pictures]
    """
    before = _native.threads_set()
    set_threads(n)
    try:
        yield
    finally:
        _native.set_threads(before)


def _find(effect: str):
    if not isinstance(effect, str):
        raise TypeError(f"an effect is named by a string, not {type(effect).__name__}")
    export = effect if effect in _CATALOGUE else _BY_NAME.get(effect)
    if export is None:
        names = list(_CATALOGUE) + list(_BY_NAME)
        near = difflib.get_close_matches(effect, names, n=1)
        hint = f"; did you mean {near[0]!r}?" if near else ""
        raise ValueError(f"no effect named {effect!r}{hint} (korel32.effects() lists them)")
    return _CATALOGUE[export]


def _whole(v, name: str) -> int:
    if isinstance(v, bool) or not isinstance(v, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {v!r}")
    return operator.index(v)


def _colour(v, name: str) -> int:
    if isinstance(v, str):
        if not re.fullmatch(r"#[0-9A-Fa-f]{6}", v):
            raise ValueError(f"{name} must be '#RRGGBB' or (r, g, b), not {v!r}")
        rgb = int(v[1:], 16)
        r, g, b = rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF
    elif isinstance(v, (tuple, list)) and len(v) == 3:
        r, g, b = (_whole(c, name) for c in v)
        if not all(0 <= c <= 255 for c in (r, g, b)):
            raise ValueError(f"{name}'s channels must be in 0..255, not {tuple(v)}")
    else:
        raise ValueError(f"{name} must be '#RRGGBB' or (r, g, b), not {v!r}")
    return r | (g << 8) | (b << 16)


def _option_values(effect: Effect, given: dict) -> dict:
    """The export's option values by parameter name, each checked."""
    known = {o.name: o for o in effect.options}
    for name in given:
        if name not in known:
            choices = ", ".join(known) or "none"
            raise TypeError(f"{effect.name}() has no option {name!r} (its options: {choices})")
    values = {}
    for o in effect.options:
        v = given.get(o.name, o.default)
        if o.kind == "colour":
            values[o.parameter] = float(_colour(v, o.name))
            continue
        if o.kind == "integer":
            v = _whole(v, o.name)
        else:
            if isinstance(v, bool) or not isinstance(v, numbers.Real):
                raise TypeError(f"{o.name} must be a number, not {v!r}")
            v = float(v)
            if not math.isfinite(v):
                raise ValueError(f"{o.name} must be a finite number, not {v}")
        if not o.minimum <= v <= o.maximum:
            raise ValueError(f"{o.name} must be in {o.minimum:g}..{o.maximum:g}, not {v:g}")
        values[o.parameter] = float(v)
    return values


def _is_pil(image) -> bool:
    return type(image).__module__.startswith("PIL.") and hasattr(image, "mode") and hasattr(image, "getbands")


_DEEP_NOTE = ("{name} has more than 8 bits a channel; the effects work on 8, so it is scaled to 8 "
              "(each value rounded to the nearest of 256 levels, as kr32 reads such files)")


def _warn(text: str) -> None:
    """A warning shown at the caller's line, outside this package."""
    frame, level = sys._getframe(0), 1
    while frame is not None and frame.f_globals.get("__name__", "").startswith("korel32"):
        frame, level = frame.f_back, level + 1
    warnings.warn(text, stacklevel=level)


def _eight_bits_of_16(a: np.ndarray) -> np.ndarray:
    """Values of 0..65535 to 0..255, each rounded to the nearest (x / 257),
    as Qt converts a 16-bit picture, and so kr32."""
    return ((a.astype(np.uint32) * 255 + 32767) // 65535).astype(np.uint8)


def _eight_bits_of_float(a: np.ndarray, name: str) -> np.ndarray:
    """Values of 0.0..1.0 to 0..255, each rounded to the nearest."""
    if not np.all(np.isfinite(a)) or a.min(initial=0.0) < 0.0 or a.max(initial=0.0) > 1.0:
        raise ValueError(f"{name} holds decimal values outside 0.0..1.0 (or not numbers): scale it to 0.0..1.0 "
                         "or to uint8 first")
    return np.floor(a.astype(np.float32) * np.float32(255) + np.float32(0.5)).astype(np.uint8)


def _eight_bit_array(a: np.ndarray, name: str):
    """A uint8 array of the same shape, and whether it was deeper."""
    if a.dtype == np.uint8:
        return a, False
    if a.dtype == np.uint16:
        return _eight_bits_of_16(a), True
    if a.dtype.kind == "f":
        return _eight_bits_of_float(a, name), True
    raise ValueError(f"{name} must be of dtype uint8 (or uint16, or decimals in 0.0..1.0), not {a.dtype}")


def _array_of(image, name: str, order: str, warn=None):
    """The picture as an array of 8-bit RGB(A) in `order`, the Pillow mode
    to give back (None for an array), and whether it is not the caller's
    own memory (a grey or deeper picture made over). Deeper pictures are
    scaled to 8 bits with a warning."""
    if _is_pil(image):
        if order != "rgb":
            raise ValueError("a Pillow image is RGB: order='bgr' is for arrays")
        if image.mode in ("I", "F") or image.mode.startswith("I;16"):
            values = np.asarray(image)
            if values.dtype.kind == "i":  # mode I: 32-bit, of which a 16-bit picture uses 0..65535
                if values.size and (values.min() < 0 or values.max() > 65535):
                    raise ValueError(f"{name} (mode I) holds values outside 0..65535")
                values = values.astype(np.uint16)
            grey, _ = _eight_bit_array(values, name)
            (warn or _warn)(_DEEP_NOTE.format(name=name))
            return np.repeat(grey[..., None], 3, axis=2), "RGB", True
        mode = "RGBA" if image.mode in ("RGBA", "LA", "PA") or "transparency" in image.info else "RGB"
        converted = image if image.mode == mode else image.convert(mode)
        return np.asarray(converted), mode, converted is not image
    if not isinstance(image, np.ndarray):
        raise TypeError(f"{name} must be a NumPy array or a PIL image, not {type(image).__name__}")
    if not (image.ndim == 2 or (image.ndim == 3 and image.shape[2] in (1, 3, 4))):
        raise ValueError(f"{name} must have shape (height, width) or (height, width, 1, 3 or 4), not {image.shape}")
    if not (1 <= image.shape[0] <= _MAX_SIDE and 1 <= image.shape[1] <= _MAX_SIDE):
        raise ValueError(f"{name} must be 1..{_MAX_SIDE} pixels each way, not {image.shape[1]} x {image.shape[0]}")
    _check_pixels(image.shape[1], image.shape[0], name)
    picture, deep = _eight_bit_array(image, name)
    if deep:
        (warn or _warn)(_DEEP_NOTE.format(name=name))
    grey = picture.ndim == 2 or picture.shape[2] == 1
    if grey:
        picture = np.repeat(picture.reshape(picture.shape[:2] + (1,)), 3, axis=2)
    return picture, None, grey or deep


def _pil_image():
    from PIL import Image

    return Image


def _same_view(a: np.ndarray, b: np.ndarray) -> bool:
    return (a.__array_interface__["data"][0] == b.__array_interface__["data"][0] and a.shape == b.shape
            and a.strides == b.strides)


def apply(effect: str, image, *, order: str = "rgb", rect=None, second=None, point=None, out=None,
          inplace: bool = False, frames: bool = False, **options):
    """Runs an effect, named by its export ("KR2GreyScale") or its
    function's name ("grey_scale"), on a picture.

    order: "rgb" or "bgr", the arrays' channel order.
    rect: (x, y, width, height), for the effects that take a rectangle; the
        whole picture by default.
    second: the second picture of the effects that take one.
    point: (x, y), the insert point of the effects that take one; the
        picture's middle by default.
    out: an array of the result's shape to draw into; inplace=True draws
        into the picture itself (a Pillow image is drawn over).
    frames: for the animations, returns (last picture, [every frame]);
        a MemoryError if they would take more than korel32.MAX_FRAME_BYTES.
    options: the effect's own, as korel32.effects() lists them.
    """
    return _run(effect, image, order=order, rect=rect, second=second, point=point, out=out, inplace=inplace,
                frames=frames, options=options)


def _run(effect: str, image, *, order: str = "rgb", rect=None, second=None, point=None, out=None,
         inplace: bool = False, frames: bool = False, options: dict, warn=None):
    """apply's work; warn(text) takes its warnings (by default, Python's)."""
    e, row = _find(effect)
    if order not in _ORDERS:
        raise ValueError(f"order must be 'rgb' or 'bgr', not {order!r}")
    picture, mode, made_over = _array_of(image, "the picture", order, warn)
    height, width = picture.shape[:2]
    values = _option_values(e, options)

    if point is not None and not e.takes_point:
        raise ValueError(f"{e.name} takes no point")
    if e.takes_point:
        x, y = (width // 2, height // 2) if point is None else point
        x, y = _whole(x, "point's x"), _whole(y, "point's y")
        if not (0 <= x < width and 0 <= y < height):
            raise ValueError(f"point ({x}, {y}) lies outside the picture of {width} x {height}")
        values["PtX"] = float(x)
        values["PtY" if e.export == "KR2Magnify" else "Pty"] = float(y)

    if rect is not None:
        if not e.takes_rect:
            raise ValueError(f"{e.name} works on the whole picture and takes no rect")
        if not (isinstance(rect, (tuple, list)) and len(rect) == 4):
            raise ValueError(f"rect must be (x, y, width, height), not {rect!r}")
        rx, ry, rw, rh = (_whole(v, "rect") for v in rect)
        if not (rx >= 0 and ry >= 0 and rw >= 1 and rh >= 1 and rx + rw <= width and ry + rh <= height):
            raise ValueError(f"rect {tuple(rect)} does not lie inside the picture of {width} x {height}")
        rect = (rx, ry, rw, rh)

    second_array, second_order = None, order
    if second is not None:
        if not e.takes_second:
            raise ValueError(f"{e.name} takes no second picture")
        second_order = "rgb" if _is_pil(second) else order  # a Pillow image is RGB whatever the picture is
        second_array, _, _ = _array_of(second, "the second picture", second_order, warn)
    elif _native.needs_second_picture(e.export, int(values.get("Num", 0))):
        raise ValueError(f"{e.name} needs a second picture (second=)")

    if frames and not e.animation:
        raise ValueError(f"{e.name} is not an animation: it has no frames")

    result_h, result_w = _native.result_size(e.export, values, width, height)
    _check_pixels(result_w, result_h, "the result")
    channels = 4 if row["adds_alpha"] else picture.shape[2]
    shape = (result_h, result_w, channels)
    if mode is not None and out is not None:
        raise ValueError("out= is for arrays; a Pillow image is drawn over with inplace=True")
    if inplace:
        if out is not None:
            raise ValueError("give out= or inplace=True, not both")
        if (result_h, result_w, channels) != (height, width, picture.shape[2]):
            raise ValueError(f"{e.name} gives a picture of another shape {shape}: it cannot be drawn in place")
        if mode is None and made_over:
            raise ValueError("inplace=True draws over 8-bit pictures of 3 or 4 channels; a grey or deeper "
                             "picture's result is a new 8-bit RGB(A) array")
        if mode is None:
            out = picture
        elif image.mode not in ("RGB", "RGBA"):
            raise ValueError(f"inplace=True draws over RGB or RGBA images, not {image.mode}: convert it first")
    if out is None:
        target = np.empty(shape, np.uint8)
    else:
        if not isinstance(out, np.ndarray) or out.dtype != np.uint8 or out.shape != shape:
            raise ValueError(f"out must be a uint8 array of shape {shape}")
        if not out.flags.writeable:
            raise ValueError("the picture is read-only: inplace=True cannot draw on it" if inplace else
                             "out is read-only")
        if np.may_share_memory(out, picture) and not _same_view(out, picture):
            raise ValueError("out overlaps the picture without being the picture itself")
        target = out
    if second_array is not None and np.may_share_memory(second_array, target):
        # The result is written over the second picture while it is read.
        second_array = second_array.copy()

    kept = _native.run(e.export, picture, order, values, rect, second_array, second_order, target, bool(frames),
                       MAX_FRAME_BYTES)

    if mode is not None:
        def image_over(a):
            # An RGBA image over the array's own memory; RGB, a copy.
            if channels == 4:
                return _pil_image().frombuffer("RGBA", (a.shape[1], a.shape[0]), a, "raw", "RGBA", 0, 1)
            return _pil_image().fromarray(a, "RGB")

        result = image_over(target)
        if inplace:
            image.paste(result)
            result = image
        kept = [image_over(f) for f in kept]
    else:
        result = target
    return (result, kept) if frames else result


def _doc(e: Effect) -> str:
    """An effect function's docstring: what it does, and its options."""
    options = "\n".join(e.option_lines()) or "    none"
    return (f"{e.description[:1].upper()}{e.description[1:]} ({e.export}).\n\nOptions:\n{options}\n\n"
            "See korel32.apply for the other arguments.")


def _make_function(e: Effect):
    def effect_function(image, **kwargs):
        return apply(e.export, image, **kwargs)

    params = [inspect.Parameter("image", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    keyword = inspect.Parameter.KEYWORD_ONLY
    params += [inspect.Parameter(o.name, keyword, default=o.default) for o in e.options]
    params.append(inspect.Parameter("order", keyword, default="rgb"))
    for flag, name in ((e.takes_rect, "rect"), (e.takes_second, "second"), (e.takes_point, "point")):
        if flag:
            params.append(inspect.Parameter(name, keyword, default=None))
    params += [inspect.Parameter("out", keyword, default=None), inspect.Parameter("inplace", keyword, default=False)]
    if e.animation:
        params.append(inspect.Parameter("frames", keyword, default=False))
    effect_function.__signature__ = inspect.Signature(params)
    effect_function.__name__ = effect_function.__qualname__ = e.name
    effect_function.__doc__ = _doc(e)
    return effect_function


for _e in effects():
    globals()[_e.name] = _make_function(_e)
    __all__.append(_e.name)
del _e

from .files import FileResult, apply_bytes, apply_files  # noqa: E402 - they use the functions above

__all__ += ["FileResult", "apply_bytes", "apply_files"]
