"""Batches of picture files on a Dask cluster, by kr32's rules (see
korel32.apply_files, the same on one machine).

    from dask.distributed import Client
    import korel32.dask

    client = Client("tcp://scheduler.example.org:8786")
    results = korel32.dask.apply_files(client, "blur", files, "/shared/out", num=8)
    failed = [r for r in results if not r.written]

Each worker reads its pictures, runs the effect and writes the results
itself: only file names travel between the client and the workers, so the
files and the output folder must be where every worker sees them (a shared
file system). Pillow reads and writes the pictures.

Pictures held in memory need no shared folder: korel32.apply_bytes takes
one picture's encoded bytes and gives the result's, the same on any
worker, so a bag (or any collection) of them is mapped over it:

    import dask.bag

    results = dask.bag.from_sequence(pictures).map(korel32.apply_bytes, "papers", seed=7, num=6).compute()
"""

from __future__ import annotations

import os

import korel32
from korel32 import files as _files


def apply_files(client, effect: str, files, out_dir, *, seed: int | None = None, read_damaged: bool = False,
                quality: int = -1, threads: int = 1, in_place: bool = False, **options) -> list:
    """Runs `effect` on each picture file on the cluster of `client`, and
    writes each result into `out_dir` under the picture's own file name (so
    in its format). Returns a korel32.FileResult per file, in the order of
    `files`: a file that cannot be read or written is reported there, and
    the others are still done. The files written are the same whatever the
    number of workers.

    seed, read_damaged, quality, in_place: as korel32.apply_files takes them.
    threads: the threads each picture's call may use on its worker (see
    korel32.set_threads; the worker's setting is left so); one by default,
    as the workers run pictures at once already.
    options: the effect's, checked here before anything is sent.
    """
    export, files, targets, seed, quality = _files.check(effect, files, out_dir, seed, quality, options,
                                                         bool(in_place))
    threads = korel32._whole(threads, "threads")
    futures = client.map(_apply_file, files, targets, effect=export, seed=seed, options=options,
                         read_damaged=bool(read_damaged), quality=quality, threads=threads, pure=False)
    return client.gather(futures)


def _apply_file(source: str, target: str, *, effect: str, seed, options: dict, read_damaged: bool, quality: int,
                threads: int):
    """On a worker: one picture read, changed and written."""
    korel32.set_threads(threads)
    return _files.apply_file(source, target, effect, seed, options, read_damaged, quality)
