"""Batches of picture files through an effect on a Dask cluster.

    from dask.distributed import Client
    import korel32.dask

    client = Client("tcp://scheduler.example.org:8786")
    written = korel32.dask.apply_files(client, "blur", files, "/shared/out", num=8)

Each worker reads its pictures, runs the effect and writes the results
itself: only file names travel between the client and the workers, so the
files and the output folder must be where every worker sees them (a shared
file system). Pillow reads and writes the pictures.
"""

from __future__ import annotations

import os
import threading
import warnings

import korel32


def apply_files(client, effect: str, files, out_dir, *, seed: int | None = None, read_damaged: bool = False,
                threads: int = 1, **options) -> list:
    """Runs `effect` on each picture file on the cluster of `client`, and
    writes each result into `out_dir` under the picture's own file name (so
    in its format). Returns the written paths, in the order of `files`.

    seed: when given, each picture's generator is set to it first, so a
    random effect gives the same result on any worker, as korel32.seed(seed)
    before the same call would locally.
    read_damaged: a damaged picture (a file cut short) is refused with a
    ValueError naming it, unless this is true: then what it holds is read,
    and a warning names it here.
    threads: the threads each picture's call may use on its worker (see
    korel32.set_threads); one by default, as the workers run pictures at
    once already (a pool inside each would only crowd the cores).
    options: the effect's, checked here before anything is sent.
    """
    files = [os.fspath(f) for f in files]
    # Checked on the client, so that a wrong name or option fails at once
    # rather than on every worker.
    effect_info, _ = korel32._find(effect)
    korel32._option_values(effect_info, options)
    if seed is not None:
        korel32._whole(seed, "seed")
    korel32._whole(threads, "threads")
    names = [os.path.basename(f) for f in files]
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        raise ValueError(f"two pictures would be written to the same file: {', '.join(twice)}")
    out_dir = os.path.abspath(os.fspath(out_dir))
    os.makedirs(out_dir, exist_ok=True)
    targets = [os.path.join(out_dir, n) for n in names]
    futures = client.map(_apply_file, files, targets, effect=effect_info.export, seed=seed, options=options,
                         read_damaged=bool(read_damaged), threads=threads, pure=False)
    written = []
    for target, note in client.gather(futures):
        if note:
            warnings.warn(note, stacklevel=2)
        written.append(target)
    return written


# Pillow reads what a damaged file holds only while its module-wide switch
# is on: it is turned on for one load at a time.
_damaged_reads = threading.Lock()


def _load(image, source: str, read_damaged: bool):
    """Loads the picture; a damaged one raises a ValueError naming the file,
    or is read for what it holds: then the note says so."""
    from PIL import ImageFile

    try:
        image.load()
        return None
    except OSError as error:
        if "truncated" not in str(error):
            raise OSError(f'cannot read "{source}": {error}') from error
        if not read_damaged:
            raise ValueError(f'"{source}" is damaged: it ends before its picture data does '
                             f'(read_damaged=True reads what it holds)') from None
    with _damaged_reads:
        ImageFile.LOAD_TRUNCATED_IMAGES = True
        try:
            image.load()
        finally:
            ImageFile.LOAD_TRUNCATED_IMAGES = False
    return f'"{source}" is damaged: it ends before its picture data does; what it holds was read'


def _apply_file(source: str, target: str, *, effect: str, seed, options: dict, read_damaged: bool = False,
                threads: int = 1):
    """On a worker: one picture read, changed and written; the written path,
    and a note for a damaged picture read."""
    from PIL import Image

    with Image.open(source) as image:
        note = _load(image, source, read_damaged)
        if seed is not None:
            korel32.seed(seed)
        with korel32.threads(threads):
            result = korel32.apply(effect, image, **options)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if result.mode == "RGBA" and os.path.splitext(target)[1].lower() in (".jpg", ".jpeg"):
        result = result.convert("RGB")  # JPEG holds no alpha
    result.save(target)
    return target, note
