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
korel32's, above 1 korel32 is faster; then the five operations both have
(grey level, invert, flip, a turn and a zoom, nearest), each on one
thread, and korel32 on a Pillow image beside the array.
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
    if cv2:
        opencv_pairs(korel32, cv2, Image, args.size, args.rounds)


def taking_turns(ways, rounds):
    """Each way's median time in milliseconds, the ways called in turn."""
    times = {w: [] for w in ways}
    for _ in range(rounds):
        for w, f in ways.items():
            start = time.perf_counter()
            f()
            times[w].append((time.perf_counter() - start) * 1000)
    return {w: statistics.median(t) for w, t in times.items()}


def opencv_pairs(korel32, cv2, Image, size, rounds):
    """The operations OpenCV has too, on one thread each, on an RGB array
    (OpenCV's calls take it as BGR: the same work), and korel32 on a Pillow
    RGB image beside the array: the median of `rounds` rounds taking turns."""
    rng = np.random.default_rng(7)
    rgb = rng.integers(0, 256, (size, size, 3), dtype=np.uint8)
    image = Image.fromarray(rgb)
    turn = cv2.getRotationMatrix2D((size / 2, size / 2), -30, 1.0)
    pairs = {
        "grey level": ({"effect": "grey_scale", "num": 256},
                       lambda: cv2.cvtColor(cv2.cvtColor(rgb, cv2.COLOR_RGB2GRAY), cv2.COLOR_GRAY2RGB)),
        "invert": ({"effect": "invert"}, lambda: cv2.bitwise_not(rgb)),
        "flip": ({"effect": "flip", "num": 1}, lambda: cv2.flip(rgb, 1)),
        "turn 30, nearest": ({"effect": "rot_bmp", "angle": 30},
                             lambda: cv2.warpAffine(rgb, turn, (size, size), flags=cv2.INTER_NEAREST)),
        "zoom 1.5, nearest": ({"effect": "zoom", "w_num": 1.5},
                              lambda: cv2.resize(rgb, None, fx=1.5, fy=1.5, interpolation=cv2.INTER_NEAREST)),
    }
    print(f"\nBeside OpenCV, one thread each, {size} x {size} RGB, median of {rounds} rounds, milliseconds")
    print(f"{'operation':<18} {'korel32':>8} {'OpenCV':>8} {'OpenCV/korel32':>15} {'Pillow image':>13} "
          f"{'Pillow - array':>15}")
    with korel32.threads(1):
        for name, (call, opencv) in pairs.items():
            options = dict(call)
            effect = options.pop("effect")
            array = lambda: korel32.apply(effect, rgb, **options)  # noqa: E731
            # Pillow's copies of the pixels push the arrays out of the
            # processor's cache: it is timed apart, beside the array again.
            m = taking_turns({"korel32": array, "opencv": opencv}, rounds)
            m["pillow"] = taking_turns({"array": array, "pillow": lambda: korel32.apply(effect, image, **options)},
                                       rounds)["pillow"]
            print(f"{name:<18} {m['korel32']:8.2f} {m['opencv']:8.2f} {m['opencv'] / m['korel32']:15.2f} "
                  f"{m['pillow']:13.2f} {m['pillow'] - m['korel32']:15.2f}")


if __name__ == "__main__":
    main()
