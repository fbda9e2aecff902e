"""The type stub, as a type checker reads it: every effect is there with
its options' types, and wrong calls are caught before they run."""

import os
import subprocess
import sys
import textwrap

import korel32

PACKAGE_FOLDER = os.path.dirname(os.path.dirname(korel32.__file__))


def mypy(tmp_path, source):
    """mypy's findings on a script, one line each."""
    script = tmp_path / "script.py"
    script.write_text(textwrap.dedent(source))
    done = subprocess.run([sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
                           "--strict", "--no-error-summary", str(script)],
                          capture_output=True, text=True, env=dict(os.environ, MYPYPATH=PACKAGE_FOLDER), timeout=300)
    assert done.returncode in (0, 1), done.stderr
    return [line for line in done.stdout.splitlines() if ": error:" in line or ": note:" in line]


def test_the_stub_names_every_effect_and_catches_wrong_calls(tmp_path):
    assert os.path.exists(os.path.join(PACKAGE_FOLDER, "korel32", "__init__.pyi"))
    assert os.path.exists(os.path.join(PACKAGE_FOLDER, "korel32", "py.typed"))
    calls = "\n".join(f"kept.append(korel32.{e.name}(a))" for e in korel32.effects())
    good = textwrap.dedent("""
        import numpy as np
        import numpy.typing as npt
        import korel32

        a: npt.NDArray[np.uint8] = np.zeros((4, 4, 3), np.uint8)
        kept: list[npt.NDArray[np.uint8]] = []
        CALLS
        last, frames = korel32.explode(a, num=2, frames=True)
        kept += frames
        b: npt.NDArray[np.uint8] = korel32.emboss(a, color=(1, 2, 3), order="bgr", rect=(0, 0, 2, 2))
        korel32.zoom(a, w_num=0.5, out=a)
        korel32.set_system_colours(face="#EFEFEF")
        print(korel32.__version__, korel32.effects()[0].options[0].name)
    """).replace("CALLS", calls)
    assert mypy(tmp_path, good) == []

    bad = """
        import numpy as np
        import korel32

        a = np.zeros((4, 4, 3), np.uint8)
        korel32.grey_scale(a, level=3)
        korel32.blur(a, num="8")
        korel32.emboss(a, color=3)
        korel32.invert(a, order="brg")
        korel32.grey_scale(a, frames=True)
        korel32.no_such_effect(a)
    """
    found = mypy(tmp_path, bad)
    for line, what in ((6, "Unexpected keyword argument \"level\""), (7, "\"num\""), (8, "\"color\""),
                       (9, "\"order\""), (10, "Unexpected keyword argument \"frames\""), (11, "no_such_effect")):
        assert any(f":{line}: error:" in f and what in f for f in found), (line, what, found)
