#!/bin/bash
# pip installs the Python package from a copy of the sources, offline and
# without build isolation (Debian's setuptools and wheel), into a folder of
# its own; the sources are then removed, and the installed package, with
# the platform library it carries, runs an effect.
# Arguments: the sources, a scratch folder, the python to use.
set -euo pipefail
src=$1 scratch=$2 python=$3
rm -rf "$scratch"
mkdir -p "$scratch/src"
tar -C "$src" --exclude=./build --exclude="./build-*" --exclude=./.git -cf - . | tar -C "$scratch/src" -xf -
"$python" -m pip install --quiet --no-build-isolation --no-deps --no-index --no-cache-dir \
  --target "$scratch/site" "$scratch/src" > "$scratch/pip.log" 2>&1 || { cat "$scratch/pip.log"; exit 1; }
rm -rf "$scratch/src"
cd "$scratch"
PYTHONPATH=$scratch/site PYTHONDONTWRITEBYTECODE=1 "$python" - << 'PY'
import os
import numpy as np
import korel32

assert korel32.__file__.startswith(os.getcwd()), korel32.__file__
picture = np.arange(6 * 7 * 3, dtype=np.uint8).reshape(6, 7, 3)
assert (korel32.invert(picture) == 255 - picture).all()
folder = os.path.dirname(korel32.__file__)
for typing_file in ("__init__.pyi", "py.typed"):  # the package is typed where pip puts it
    assert os.path.exists(os.path.join(folder, typing_file)), typing_file
assert "def grey_scale(" in open(os.path.join(folder, "__init__.pyi")).read()
print("pip: korel32 installed and runs from", os.path.dirname(korel32.__file__))
PY
