"""Picture files through an effect, by the rules kr32 reads and writes them:
turned upright by their EXIF orientation, their colour profile and EXIF
carried (without the thumbnail and maker notes, which hold the untouched
picture), alpha kept where the format holds it, 16-bit pictures taken at 8
with a note, each result written whole or not at all (an older file of that
name is kept when writing fails), and every error naming its file. Each
picture's random numbers start as on a new thread, as kr32 runs each
effect on one, unless a seed is given: the files are the same however many
workers write them. Pillow reads and encodes the pictures, but for a
16-bit PNG, which kr32's own reader decodes as kr32 does (each sample
rounded to the nearest of 8 bits, the colour under alpha kept); each file
is written by kr32's own writer, safely in shared folders. apply_bytes runs
one picture held in memory by the same rules: its encoded bytes in, the
result's out."""

from __future__ import annotations

import contextlib
import dataclasses
import io
import os
import threading

import korel32
from korel32 import _native

_ORIENTATION = 0x0112
_EXIF_IFD, _GPS_IFD, _INTEROP_IFD = 0x8769, 0x8825, 0xA005
_MAKER_NOTE = 0x927C
_NEW_THREADS_STATE = 1  # the generator's state on a new thread


@dataclasses.dataclass(frozen=True)
class FileResult:
    """What became of one picture file: written to `target`, or not, and
    why (`error`); `notes` says what was taken as it could be (a damaged
    file read, a deeper picture written at 8 bits)."""

    source: str
    target: str
    written: bool
    error: str | None = None
    notes: tuple[str, ...] = ()


def check(effect: str, files, out_dir, seed, quality: int, options: dict, in_place: bool = False):
    """The batch's arguments checked before any picture is read: the effect
    and its export name, the files, and their targets. A target that is one
    of the pictures read is refused unless `in_place`, as kr32 refuses it."""
    export, seed, quality = _check_call(effect, seed, quality, options)
    if isinstance(files, (str, bytes, os.PathLike)):
        files = [files]  # a lone path, not the characters of its name
    files = [os.fsdecode(f) for f in files]
    names = [os.path.basename(f) for f in files]
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        raise ValueError(f"two pictures would be written to the same file: {', '.join(twice)}")
    out_dir = os.path.abspath(os.fspath(out_dir))
    targets = [os.path.join(out_dir, n) for n in names]
    if not in_place:
        read = {os.path.realpath(f) for f in files}
        for target in targets:
            if os.path.realpath(target) in read:
                raise ValueError(f'"{target}" would be written over a picture read (in_place=True allows it)')
    return export, files, targets, seed, quality


def _check_call(effect: str, seed, quality: int, options: dict):
    """The arguments of one picture's run checked: the effect (its export
    name returned), its options, the seed and the quality."""
    effect_info, _ = korel32._find(effect)
    korel32._option_values(effect_info, options)
    if seed is not None:
        seed = korel32._whole(seed, "seed")
        if not 0 <= seed < 2**32:
            raise ValueError(f"seed must be in 0..{2**32 - 1}, not {seed}")
    quality = korel32._whole(quality, "quality")
    if not -1 <= quality <= 100:
        raise ValueError(f"quality must be in 0..100 (or -1, the format's own), not {quality}")
    return effect_info.export, seed, quality


# kr32's words for a file cut short.
_ENDS_SHORT = "ends before its picture data does"


class _Damaged(ValueError):
    """A damaged picture refused, in kr32's sentence with the batch's way to
    read what it holds."""

    def __init__(self, named: str, damage: str):
        super().__init__(f"{named} is damaged: it {damage} (read_damaged=True reads what it holds)")
        self.named, self.damage = named, damage

    def __reduce__(self):  # made again from its parts where it is sent (a worker's error, on the client)
        return type(self), (self.named, self.damage)


def _cut_short(error: Exception) -> bool:
    """Whether Pillow's error says the file ends too soon, in any of its
    words for it ("image file is truncated", "Truncated File Read", ...)."""
    return isinstance(error, OSError) and "truncated" in str(error).lower()


# Pillow reads what a damaged file holds only while its module-wide switch
# is on: it is turned on for one load at a time.
_damaged_reads = threading.Lock()


def _load(image, held, named: str, read_damaged: bool):
    """Loads the picture, judged first as kr32 judges its own (a file cut
    short, a JPEG whose scan stops early, ...; _native.damage_of, given the
    file's path or its bytes, `held`), then by Pillow for the formats kr32
    does not check. A damaged one raises a _Damaged, or is read for what it
    holds: then the note says so. `named` is the picture in the words
    (a file's quoted path). Called once the picture is opened, its size
    within Pillow's bounds: a JPEG whole in structure is decoded for the
    check."""
    from PIL import ImageFile

    damage = _native.damage_of(held)
    if damage and not read_damaged:
        raise _Damaged(named, damage)
    if not damage:
        try:
            image.load()
            return None
        except OSError as error:
            if not _cut_short(error):
                raise
            if not read_damaged:
                raise _Damaged(named, _ENDS_SHORT) from None
            damage = _ENDS_SHORT
    with _damaged_reads:
        ImageFile.LOAD_TRUNCATED_IMAGES = True
        try:
            image.load()
        finally:
            ImageFile.LOAD_TRUNCATED_IMAGES = False
    return f"{named} is damaged: it {damage}; what it holds was read"


def _exif_kept(image):
    """The picture's EXIF as it is written again: upright (orientation 1,
    the pixels having been turned), without the thumbnail and maker note;
    None when it has none."""
    exif = image.getexif()
    if not exif:
        return None
    if _ORIENTATION in exif:
        exif[_ORIENTATION] = 1
    for ifd in (_EXIF_IFD, _GPS_IFD, _INTEROP_IFD):  # loaded, so that they are written again
        if ifd in exif:
            sub = exif.get_ifd(ifd)
            sub.pop(_MAKER_NOTE, None)
    return exif


# The turns of Pillow's exif_transpose, by EXIF orientation.
_TURNS = {2: "FLIP_LEFT_RIGHT", 3: "ROTATE_180", 4: "FLIP_TOP_BOTTOM", 5: "TRANSPOSE", 6: "ROTATE_270",
          7: "TRANSVERSE", 8: "ROTATE_90"}


def _png_of_16_bits(opened, held):
    """A whole PNG of 16 bits a sample decoded as kr32 decodes it
    (_native.read_png): each sample rounded to the nearest of 8 bits, the
    colour under any alpha kept, where Pillow keeps only each sample's high
    byte. A Pillow image of RGB or RGBA; None for another picture, a damaged
    one (Pillow reads what it holds, or refuses it, as for any) or one
    libpng refuses."""
    from PIL import Image

    if opened.format != "PNG":
        return None
    if isinstance(held, bytes):
        data = held
    else:
        with open(held, "rb") as f:
            data = f.read(26)
            if data[24:25] != b"\x10":
                return None
            data += f.read()
    # The bit depth: the header's, after the signature, the chunk's length
    # and type, and the width and height.
    if data[12:16] != b"IHDR" or data[24:25] != b"\x10" or _native.damage_of(data):
        return None
    decoded = _native.read_png(data)
    if decoded is None:
        return None
    pixels, alpha = decoded
    return Image.fromarray(pixels if alpha else pixels[..., :3], "RGBA" if alpha else "RGB")


def _read(opened, held, named: str, read_damaged: bool, notes: list, deep_note: str):
    """The opened picture loaded (see _load) and turned upright, with the
    EXIF and the colour profile to write with its result. Pictures of
    several frames are refused, as kr32 refuses them: one result could hold
    only one of them. A PNG of 16 bits a sample is taken at 8, with
    `deep_note`."""
    from PIL import Image, ImageOps

    frames = getattr(opened, "n_frames", 1)
    if frames > 1:
        raise ValueError(f"it has {frames} frames; pictures of one frame are taken")
    korel32._check_pixels(*opened.size, "the picture")  # before its pixels are decoded
    deep = _png_of_16_bits(opened, held)
    if deep is not None:
        notes.append(deep_note)
        turn = _TURNS.get(opened.getexif().get(_ORIENTATION))
        upright = deep.transpose(getattr(Image.Transpose, turn)) if turn else deep
    else:
        note = _load(opened, held, named, read_damaged)
        if note:
            notes.append(note)
        upright = ImageOps.exif_transpose(opened)
    exif = _exif_kept(opened)  # after the turn, which reads the orientation
    return upright, exif, opened.info.get("icc_profile")


def _change(upright, effect: str, seed, options: dict, notes: list, deep_note: str):
    """The effect run on the upright picture, its generator set first (to
    `seed`, or as on a new thread); a deeper picture is taken at 8 bits,
    with `deep_note`."""
    korel32.seed(_NEW_THREADS_STATE if seed is None else seed)
    deep = []
    result = korel32._run(effect, upright, options=options, warn=deep.append)
    if deep:
        notes.append(deep_note)
    return result


def _encoded(result, format_name: str, exif, profile, quality: int) -> bytes:
    """The result encoded in the format (Pillow's name for it) as kr32
    writes its results: alpha dropped only where the format holds none,
    the EXIF and colour profile kept where the format holds them, the
    quality for JPEG and WebP (-1, the format's own)."""
    params = {}
    if result.mode == "RGBA" and format_name in ("JPEG", "BMP", "PPM"):
        result = result.convert("RGB")  # the format holds no alpha
    if exif is not None and format_name in ("JPEG", "PNG", "WEBP", "TIFF"):
        params["exif"] = exif.tobytes()
    if profile:
        params["icc_profile"] = profile
    if quality >= 0 and format_name in ("JPEG", "WEBP"):
        params["quality"] = quality
    encoded = io.BytesIO()
    result.save(encoded, format=format_name, **params)
    return encoded.getvalue()


def _format_of(target: str) -> str:
    from PIL import Image

    Image.init()
    extension = os.path.splitext(target)[1].lower()
    if extension not in Image.EXTENSION:
        raise ValueError(f"pictures cannot be written as {extension or 'a file without a suffix'}")
    return Image.EXTENSION[extension]


def apply_file(source: str, target: str, effect: str, seed, options: dict, read_damaged: bool = False,
               quality: int = -1) -> FileResult:
    """One picture read, changed and written; never raises for the file's
    sake: what went wrong is in the result, naming the file. The result is
    written as kr32 writes its own (korel32._native.write_file): to a new
    file beside the target, put in its place only once whole; in a shared
    folder (/tmp) never through another user's link, FIFO or file; the
    permissions of a file replaced passed on without its set-ID, sticky or
    world-write bits."""
    from PIL import Image

    notes = []
    stage = "read"
    try:
        with Image.open(source) as opened:
            deep_note = f'"{source}" has more than 8 bits a channel; "{target}" is written at 8'
            upright, exif, profile = _read(opened, source, f'"{source}"', read_damaged, notes, deep_note)
            stage = "change"
            result = _change(upright, effect, seed, options, notes, deep_note)
        stage = "write"
        encoded = _encoded(result, _format_of(target), exif, profile, quality)
        _native.make_folders(os.path.dirname(target))  # each link on the way followed as kr32 follows it
        _native.write_file(target, encoded)
        return FileResult(source, target, True, None, tuple(notes))
    except Exception as error:  # noqa: BLE001 - every failure becomes this file's result
        where = source if stage != "write" else target
        if stage == "read" and _cut_short(error):  # cut in its header: nothing to read
            error = _Damaged(f'"{source}"', _ENDS_SHORT)
        said = str(error) if isinstance(error, _Damaged) else f'cannot {stage} "{where}": {error}'
        return FileResult(source, target, False, said, tuple(notes))


def apply_files(effect: str, files, out_dir, *, seed: int | None = None, read_damaged: bool = False,
                quality: int = -1, workers: int = 1, threads: int = 1, in_place: bool = False,
                **options) -> list:
    """Runs `effect` on each picture file and writes each result into
    `out_dir` under the picture's own file name (so in its format), as
    `kr32 apply` does. Returns a FileResult per file, in the order of
    `files`: a file that cannot be read or written is reported there, and
    the others are still done.

    seed: each picture's generator is set to it first; by default each
    starts as on a new thread, as kr32 runs it.
    read_damaged: a damaged picture (a file cut short) is reported as an
    error unless this is true: then what it holds is read, with a note.
    quality: 0..100 for JPEG and WebP; -1, the format's own.
    workers: pictures done at once, on threads of this process.
    threads: the threads each picture's call may use (see set_threads),
    for the batch's length; one by default, as the workers run pictures at
    once already.
    in_place: a picture may be written over itself (out_dir its own
    folder); refused otherwise.
    options: the effect's, checked before any file is read.
    """
    from concurrent.futures import ThreadPoolExecutor

    export, files, targets, seed, quality = check(effect, files, out_dir, seed, quality, options, bool(in_place))
    workers = korel32._whole(workers, "workers")
    if workers < 1:
        raise ValueError(f"workers must be 1 or more, not {workers}")
    threads = _threads_checked(threads)

    def one(pair):
        with _threads_of_this_thread(threads):
            return apply_file(pair[0], pair[1], export, seed, options, bool(read_damaged), quality)

    if workers == 1:
        return [one(pair) for pair in zip(files, targets)]
    with ThreadPoolExecutor(workers) as pool:
        return list(pool.map(one, zip(files, targets)))


def _threads_checked(n) -> int:
    n = korel32._whole(n, "threads")
    if not 0 <= n <= 256:
        raise ValueError(f"threads must be in 0..256, not {n}")
    return n


@contextlib.contextmanager
def _threads_of_this_thread(n: int):
    """The calls this thread makes use n threads, the process's setting and
    other threads' calls left as they are."""
    before = _native.threads_of_thread()
    _native.set_threads_of_thread(n)
    try:
        yield
    finally:
        _native.set_threads_of_thread(before)


def _format_named(name) -> str:
    """Pillow's name of the format asked for by its name ("PNG", "jpeg") or
    its files' suffix ("jpg", ".tif"); one Pillow writes."""
    from PIL import Image

    if not isinstance(name, str):
        raise TypeError(f"format is named by a string, not {type(name).__name__}")
    Image.init()
    suffix = "." + name.lower().lstrip(".")
    found = name.upper() if name.upper() in Image.SAVE else Image.EXTENSION.get(suffix)
    if found not in Image.SAVE:
        raise ValueError(f"pictures cannot be written as {name!r}")
    return found


def apply_bytes(data, effect: str, *, seed: int | None = None, format: str | None = None, quality: int = -1,
                read_damaged: bool = False, threads: int = 1, **options) -> bytes:
    """Runs `effect` on one encoded picture (PNG, JPEG, ... bytes, a
    bytearray or a memoryview) and returns the result encoded, by the rules
    of korel32.apply_files: its bytes are those apply_files writes for the
    same file. Nothing is read from or written to files, and the outcome
    depends on the bytes and the arguments alone, so that any worker of a
    distributed engine (Dask, Ray, Spark, Beam) gives the same bytes.

    seed: the generator is set to it first; by default it starts as on a
    new thread, as kr32 runs each effect.
    format: of the result ("PNG", "jpeg", "jpg", ...); by default, the
    picture's own.
    quality: 0..100 for JPEG and WebP; -1, the format's own.
    read_damaged: a damaged picture is refused (ValueError, in kr32's
    sentence) unless this is true: then what it holds is read, with a
    warning.
    threads: the threads the call may use (see set_threads), for its
    length; one by default, as distributed workers run pictures at once.
    options: the effect's, checked before the picture is read.

    A picture that cannot be read (not a picture, damaged, of several
    frames, too many pixels), changed or encoded is a ValueError saying so;
    unknown options a TypeError, as the effect functions raise them.
    """
    from PIL import Image, UnidentifiedImageError

    export, seed, quality = _check_call(effect, seed, quality, options)
    threads = _threads_checked(threads)
    if isinstance(data, (bytearray, memoryview)):
        data = bytes(data)  # the damage check reads bytes
    elif not isinstance(data, bytes):
        raise TypeError(f"data must be a picture's bytes (bytes, bytearray or memoryview), not {type(data).__name__}")
    format_name = None if format is None else _format_named(format)
    notes = []
    stage = "read"
    with _threads_of_this_thread(threads):
        try:
            with Image.open(io.BytesIO(data)) as opened:
                format_name = format_name or opened.format
                deep_note = "the picture has more than 8 bits a channel; the result is written at 8"
                upright, exif, profile = _read(opened, data, "the picture", bool(read_damaged), notes, deep_note)
                stage = "change"
                result = _change(upright, export, seed, options, notes, deep_note)
            stage = "write"
            if format_name not in Image.SAVE:
                raise ValueError(f"Pillow does not write {format_name} (format= names another)")
            encoded = _encoded(result, format_name, exif, profile, quality)
        except _Damaged:
            raise
        except UnidentifiedImageError:
            raise ValueError("cannot read the picture: its bytes are not a picture of a format Pillow reads") from None
        except (MemoryError, TypeError):
            raise
        except Exception as error:  # noqa: BLE001 - said as apply_files says it
            if stage == "read" and _cut_short(error):  # cut in its header: nothing to read
                raise _Damaged("the picture", _ENDS_SHORT) from None
            where = f"write the picture as {format_name}" if stage == "write" else f"{stage} the picture"
            raise ValueError(f"cannot {where}: {error}") from error
    for note in notes:
        korel32._warn(note)
    return encoded
