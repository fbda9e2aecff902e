#!/usr/bin/python3
"""korel32 from Python beside the same calls from C++, and beside OpenCV.

    /usr/bin/python3 bench/python_bench.py [--size 2048] [--rounds 15] [--build build/release]

For grey_scale, blur and rot_bmp (their default options) on a picture of
size x size, the median time of each way of calling them:

  C++ export     the export alone, in place on a surface that already holds
                 the picture (kr32_picture_bench);
  C++ path       the package's own code run from C++ on the same kind of
                 array: the picture made a surface (or its memory used as
                 one), the effect, the result written back;
  Python         the same through korel32, from Python.

Paths: an RGBA array drawn in place (inplace=True: its memory is the
surface) or into a new array; an RGB (or, with order="bgr", BGR) array into
a new array, or into one given with out=; a Pillow RGB image.

Python / C++ path is what Python costs over C++ for the same work; Python /
export is what the arrays cost over a picture already on a surface. Where
python3-opencv is installed, the nearest OpenCV call on the same BGR array
runs too, on one thread as korel32 does (its pool of threads would
otherwise spin on the second core between calls): OpenCV's time over
korel32's, above 1 korel32 is faster.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EFFECTS = ["grey_scale", "blur", "rot_bmp"]
EXPORTS = {"grey_scale": "KR2GreyScale", "blur": "KR2Blur", "rot_bmp": "KR2RotBmp"}
PATHS = ["rgba_in_place", "rgba_new", "rgb_new", "rgb_out", "bgr_new", "pillow_rgb"]


def cpp_times(build, size, rounds):
    out = subprocess.run([os.path.join(build, "bin", "kr32_picture_bench"), str(size), str(rounds)], check=True,
                         capture_output=True, text=True).stdout
    times = {}
    for line in out.split("\n"):
        if line:
            export, path, ms = line.split()
            times[export, path] = float(ms)
    return times


def opencv_calls(cv2, size):
    turn = cv2.getRotationMatrix2D((size / 2, size / 2), -30, 1.0)
    return {
        "grey_scale": ("cvtColor to grey and back",
                       lambda a: cv2.cvtColor(cv2.cvtColor(a, cv2.COLOR_BGR2GRAY), cv2.COLOR_GRAY2BGR)),
        # KR2Blur shifts every second row: OpenCV has nothing like it; its
        # box blur shows the scale of a filter over the whole picture.
        "blur": ("blur 5 x 5 (not the same operation)", lambda a: cv2.blur(a, (5, 5))),
        "rot_bmp": ("warpAffine, nearest", lambda a: cv2.warpAffine(a, turn, (size, size), flags=cv2.INTER_NEAREST)),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--size", type=int, default=2048)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import korel32
    from PIL import Image

    try:
        import cv2

        cv2.setNumThreads(1)
    except ImportError:
        cv2 = None

    cpp = cpp_times(args.build, args.size, args.rounds)
    rng = np.random.default_rng(7)
    rgb = rng.integers(0, 256, (args.size, args.size, 3), dtype=np.uint8)
    rgba = rng.integers(0, 256, (args.size, args.size, 4), dtype=np.uint8)
    image = Image.fromarray(rgb)
    out = np.empty_like(rgb)
    print(f"{args.size} x {args.size}, median of {args.rounds} rounds taking turns, milliseconds")
    print(f"{'effect':<11} {'path':<14} {'C++ export':>10} {'C++ path':>9} {'Python':>8} "
          f"{'Py/C++ path':>11} {'Py/export':>9}")
    for name in EFFECTS:
        f = getattr(korel32, name)
        calls = {"rgba_in_place": lambda: f(rgba, inplace=True), "rgba_new": lambda: f(rgba),
                 "rgb_new": lambda: f(rgb), "rgb_out": lambda: f(rgb, out=out),
                 "bgr_new": lambda: f(rgb, order="bgr"),
                 "pillow_rgb": lambda: f(image)}
        opencv = opencv_calls(cv2, args.size)[name] if cv2 else None
        if opencv:
            calls["opencv"] = lambda: opencv[1](rgb)
        times = {path: [] for path in calls}
        for _ in range(args.rounds):
            for path, call in calls.items():
                start = time.perf_counter()
                call()
                times[path].append((time.perf_counter() - start) * 1000)
        median = {path: statistics.median(t) for path, t in times.items()}
        export = cpp[EXPORTS[name], "export"]
        for path in PATHS:
            c = cpp.get((EXPORTS[name], "rgb_new" if path == "pillow_rgb" else path))
            ratio = f"{median[path] / c:11.2f}" if c else f"{'':>11}"
            print(f"{name:<11} {path:<14} {export:10.2f} {c:9.2f} {median[path]:8.2f} {ratio} "
                  f"{median[path] / export:9.2f}")
        if opencv:
            print(f"{name:<11} {'OpenCV':<14} {opencv[0]}: {median['opencv']:.2f} ms, "
                  f"OpenCV / korel32 bgr_new {median['opencv'] / median['bgr_new']:.2f}")


if __name__ == "__main__":
    main()
