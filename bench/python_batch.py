#!/usr/bin/python3
"""Batches of picture files: the package's helpers beside kr32 and a plain loop.

    /usr/bin/python3 bench/python_batch.py [--count 40] [--size 1600x1200] [--effect blur] [--build build/release]

Writes COUNT JPEG pictures into a scratch folder and runs the effect over
all of them, each way writing into a folder of its own, three rounds
taking turns (the median, seconds):

  plain loop       Pillow open, korel32.apply, save, one picture after another;
  apply_files 1/2  korel32.apply_files with 1 and 2 workers (threads);
  Dask 2           korel32.dask.apply_files on a LocalCluster of 2 worker
                   processes of one thread (started before timing);
  kr32 -j 1/2      kr32 apply with 1 and 2 workers.

Each picture's call uses one library thread in every way.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--size", default="1600x1200")
    parser.add_argument("--effect", default="blur")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    os.environ["PYTHONPATH"] = os.path.join(args.build, "python")  # for the Dask workers
    import korel32
    import korel32.dask
    from PIL import Image
    import distributed

    width, height = (int(v) for v in args.size.split("x"))
    scratch = tempfile.mkdtemp(prefix="kr32-batch-")
    rng = np.random.default_rng(3)
    files = []
    base = rng.integers(0, 256, (height // 8, width // 8, 3), dtype=np.uint8)
    for i in range(args.count):
        path = os.path.join(scratch, "in", f"picture{i:03}.jpg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        picture = Image.fromarray(np.roll(base, i, axis=1)).resize((width, height))
        picture.save(path, quality=90)
        files.append(path)
    kr32 = os.path.join(args.build, "bin", "kr32")

    def plain(out):
        os.makedirs(out, exist_ok=True)
        with korel32.threads(1):
            for f in files:
                with Image.open(f) as image:
                    korel32.apply(args.effect, image).save(os.path.join(out, os.path.basename(f)))

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        ways = {
            "plain loop": plain,
            "apply_files 1": lambda out: korel32.apply_files(args.effect, files, out, workers=1),
            "apply_files 2": lambda out: korel32.apply_files(args.effect, files, out, workers=2),
            "Dask 2": lambda out: korel32.dask.apply_files(client, args.effect, files, out),
            "kr32 -j 1": lambda out: subprocess.run([kr32, "apply", args.effect, *files, "-o", out, "-j", "1",
                                                     "--threads", "1"], check=True, capture_output=True),
            "kr32 -j 2": lambda out: subprocess.run([kr32, "apply", args.effect, *files, "-o", out, "-j", "2",
                                                     "--threads", "1"], check=True, capture_output=True),
        }
        times = {name: [] for name in ways}
        for round_ in range(3):
            for name, way in ways.items():
                out = os.path.join(scratch, f"{name.replace(' ', '_')}_{round_}")
                start = time.perf_counter()
                results = way(out)
                times[name].append(time.perf_counter() - start)
                if isinstance(results, list):
                    assert all(r.written for r in results), [r.error for r in results if not r.written]
    print(f"{args.count} JPEG pictures of {width} x {height}, {args.effect}, median of 3 rounds")
    plain_time = statistics.median(times["plain loop"])
    for name, t in times.items():
        m = statistics.median(t)
        print(f"{name:<14} {m:7.2f} s   {plain_time / m:5.2f} x the plain loop's speed")


if __name__ == "__main__":
    main()
