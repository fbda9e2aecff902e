"""Picture files through an effect, by the rules kr32 reads and writes them:
turned upright by their EXIF orientation, their colour profile and EXIF
carried (without the thumbnail and maker notes, which hold the untouched
picture), alpha kept where the format holds it, 16-bit pictures taken at 8
with a note, each result written whole or not at all (an older file of that
name is kept when writing fails), and every error naming its file. Each
picture's random numbers start as on a new thread, as kr32 runs each
effect on one, unless a seed is given: the files are the same however many
workers write them. Pillow reads and encodes the pictures; each file is
written by kr32's own writer, safely in shared folders."""

from __future__ import annotations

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
    effect_info, _ = korel32._find(effect)
    korel32._option_values(effect_info, options)
    if seed is not None:
        seed = korel32._whole(seed, "seed")
        if not 0 <= seed < 2**32:
            raise ValueError(f"seed must be in 0..{2**32 - 1}, not {seed}")
    quality = korel32._whole(quality, "quality")
    if not -1 <= quality <= 100:
        raise ValueError(f"quality must be in 0..100 (or -1, the format's own), not {quality}")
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
    return effect_info.export, files, targets, seed, quality


# kr32's words for a file cut short.
_ENDS_SHORT = "ends before its picture data does"


class _Damaged(ValueError):
    """A damaged picture refused, in kr32's sentence with the batch's way to
    read what it holds."""

    def __init__(self, source: str, damage: str):
        super().__init__(f'"{source}" is damaged: it {damage} (read_damaged=True reads what it holds)')


def _cut_short(error: Exception) -> bool:
    """Whether Pillow's error says the file ends too soon, in any of its
    words for it ("image file is truncated", "Truncated File Read", ...)."""
    return isinstance(error, OSError) and "truncated" in str(error).lower()


# Pillow reads what a damaged file holds only while its module-wide switch
# is on: it is turned on for one load at a time.
_damaged_reads = threading.Lock()


def _load(image, source: str, read_damaged: bool):
    """Loads the picture, judged first as kr32 judges its own (a file cut
    short, a JPEG whose scan stops early, ...; _native.damage_of), then by
    Pillow for the formats kr32 does not check. A damaged one raises a
    _Damaged, or is read for what it holds: then the note says so. Called
    once the picture is opened, its size within Pillow's bounds: a JPEG
    whole in structure is decoded for the check."""
    from PIL import ImageFile

    damage = _native.damage_of(source)
    if damage and not read_damaged:
        raise _Damaged(source, damage)
    if not damage:
        try:
            image.load()
            return None
        except OSError as error:
            if not _cut_short(error):
                raise
            if not read_damaged:
                raise _Damaged(source, _ENDS_SHORT) from None
            damage = _ENDS_SHORT
    with _damaged_reads:
        ImageFile.LOAD_TRUNCATED_IMAGES = True
        try:
            image.load()
        finally:
            ImageFile.LOAD_TRUNCATED_IMAGES = False
    return f'"{source}" is damaged: it {damage}; what it holds was read'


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


def _save_whole(result, target: str, **params):
    """Encodes the picture and writes it as kr32 writes its results
    (korel32._native.write_file): to a new file beside the target, put in
    its place only once whole; in a shared folder (/tmp) never through
    another user's link, FIFO or file; the permissions of a file replaced
    passed on without its set-ID, sticky or world-write bits."""
    encoded = io.BytesIO()
    result.save(encoded, format=_format_of(target), **params)
    _native.write_file(target, encoded.getbuffer().tobytes())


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
    sake: what went wrong is in the result, naming the file."""
    from PIL import Image, ImageOps

    notes = []
    stage = "read"
    try:
        with Image.open(source) as opened:
            frames = getattr(opened, "n_frames", 1)
            if frames > 1:  # as kr32: one result file could hold only one of them
                raise ValueError(f"it has {frames} frames; pictures of one frame are taken")
            note = _load(opened, source, read_damaged)
            if note:
                notes.append(note)
            upright = ImageOps.exif_transpose(opened)
            exif = _exif_kept(opened)  # after the turn, which reads the orientation
            profile = opened.info.get("icc_profile")
            stage = "change"
            korel32.seed(_NEW_THREADS_STATE if seed is None else seed)
            deep = []
            result = korel32._run(effect, upright, options=options, warn=deep.append)
            if deep:
                notes.append(f'"{source}" has more than 8 bits a channel; "{target}" is written at 8')
        stage = "write"
        params = {}
        format_name = _format_of(target)
        if result.mode == "RGBA" and format_name in ("JPEG", "BMP", "PPM"):
            result = result.convert("RGB")  # the format holds no alpha
        if exif is not None and format_name in ("JPEG", "PNG", "WEBP", "TIFF"):
            params["exif"] = exif.tobytes()
        if profile:
            params["icc_profile"] = profile
        if quality >= 0 and format_name in ("JPEG", "WEBP"):
            params["quality"] = quality
        _native.make_folders(os.path.dirname(target))  # each link on the way followed as kr32 follows it
        _save_whole(result, target, **params)
        return FileResult(source, target, True, None, tuple(notes))
    except Exception as error:  # noqa: BLE001 - every failure becomes this file's result
        where = source if stage != "write" else target
        if stage == "read" and _cut_short(error):  # cut in its header: nothing to read
            error = _Damaged(source, _ENDS_SHORT)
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
    korel32._whole(threads, "threads")

    def one(pair):
        return apply_file(pair[0], pair[1], export, seed, options, bool(read_damaged), quality)

    with korel32.threads(threads):
        if workers == 1:
            return [one(pair) for pair in zip(files, targets)]
        with ThreadPoolExecutor(workers) as pool:
            return list(pool.map(one, zip(files, targets)))
