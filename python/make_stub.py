"""Writes korel32/__init__.pyi, the package's type stub, from the effect
catalogue of the package built in FOLDER:

    python3 make_stub.py FOLDER

The effect functions are made when the package is imported, so a type
checker or an editor reading the source finds none of them; the stub names
each with its options' types and defaults, and is made anew at every build
so that it cannot drift from the catalogue."""

import sys

HEADER = '''\
# Made by python/make_stub.py from the effect catalogue at each build.
from typing import Any, Literal, Optional, Tuple, TypeVar, Union, overload
import contextlib
import os

import numpy.typing as npt

# A picture: a NumPy array or a Pillow image; the result is of the same kind.
_P = TypeVar("_P")
Colour = Union[str, Tuple[int, int, int]]
Rect = Tuple[int, int, int, int]
Point = Tuple[int, int]
Order = Literal["rgb", "bgr"]

__version__: str
MAX_FRAME_BYTES: int
MOST_PIXELS: int

CLASSES

def effects() -> list[Effect]: ...
def seed(n: int) -> None: ...
def set_threads(n: Optional[int]) -> None: ...
def threads(n: Optional[int]) -> contextlib.AbstractContextManager[None]: ...
def system_colours() -> dict[str, str]: ...
def set_system_colours(face: Optional[Colour] = None, shadow: Optional[Colour] = None,
                       highlight: Optional[Colour] = None) -> None: ...
def release_memory() -> None: ...
def apply(effect: str, image: Any, *, order: Order = "rgb", rect: Optional[Rect] = None, second: Any = None,
          point: Optional[Point] = None, out: Optional[npt.NDArray[Any]] = None, inplace: bool = False,
          frames: bool = False, **options: Any) -> Any: ...
def apply_files(effect: str, files: Any, out_dir: Union[str, os.PathLike[str]], *, seed: Optional[int] = None,
                read_damaged: bool = False, quality: int = -1, workers: int = 1, threads: int = 1,
                in_place: bool = False, **options: Any) -> list[FileResult]: ...
def apply_bytes(data: Union[bytes, bytearray, memoryview], effect: str, *, seed: Optional[int] = None,
                format: Optional[str] = None, quality: int = -1, read_damaged: bool = False, threads: int = 1,
                **options: Any) -> bytes: ...
'''

TYPES = {"integer": "int", "decimal": "float", "colour": "Colour"}
# The methods of the package's classes, beside the fields read from them.
METHODS = {"Effect": ["def option_lines(self) -> list[str]: ..."]}


def classes(korel32) -> str:
    """The package's dataclasses as the stub declares them: their fields'
    annotations as written in the package, and their methods."""
    import dataclasses

    out = []
    for cls in (korel32.Option, korel32.Effect, korel32.FileResult):
        lines = [f"class {cls.__name__}:"]
        lines += [f"    {f.name}: {f.type}" for f in dataclasses.fields(cls)]
        lines += [f"    {m}" for m in METHODS.get(cls.__name__, [])]
        out.append("\n".join(lines))
    return "\n\n".join(out)


def parameters(e, frames_type=None):
    """The effect function's keyword parameters, as a stub writes them."""
    out = ["image: _P", "*"]
    out += [f"{o.name}: {TYPES[o.kind]} = {o.default!r}" for o in e.options]
    out.append('order: Order = "rgb"')
    for flag, name, kind in ((e.takes_rect, "rect", "Optional[Rect]"), (e.takes_second, "second", "Any"),
                             (e.takes_point, "point", "Optional[Point]")):
        if flag:
            out.append(f"{name}: {kind} = None")
    out += ["out: Optional[npt.NDArray[Any]] = None", "inplace: bool = False"]
    if frames_type:
        out.append(frames_type)
    return ", ".join(out)


def stub(korel32) -> str:
    lines = [HEADER.replace("CLASSES", classes(korel32))]
    for e in korel32.effects():
        if e.animation:
            lines.append(f"@overload\ndef {e.name}({parameters(e, 'frames: Literal[False] = False')}) -> _P: ...")
            lines.append(f"@overload\ndef {e.name}({parameters(e, 'frames: Literal[True]')}) -> Tuple[_P, list[_P]]: ...")
        else:
            lines.append(f"def {e.name}({parameters(e)}) -> _P: ...")
    return "\n".join(lines) + "\n"


def main() -> None:
    folder = sys.argv[1]
    sys.path.insert(0, folder)
    import korel32

    with open(f"{folder}/korel32/__init__.pyi", "w", encoding="utf-8") as f:
        f.write(stub(korel32))


if __name__ == "__main__":
    main()
