"""Builds korel32._native with the project's own CMake build (the platform,
the effects and the extension), and puts the library and the platform
beside it."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_BUILD_RPATH_USE_ORIGIN=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}", "-DKR32_PYTHON=ON", "-DKR32_DEMO=OFF",
                     "-DKR32_CLI=OFF", "-DKR32_TESTS=OFF", "-DKR32_BENCH=OFF"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "korel32_native", "korel32_stub", "Korel32", "-j", str(os.cpu_count() or 1)],
                       check=True)
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        built = next((build / "python" / "korel32").glob("_native*.so"))
        shutil.copyfile(built, target)
        # The module finds the library and the platform beside it ($ORIGIN).
        for library in ("libKorel32.so.1", "libkr32platform.so.1"):
            shutil.copyfile(build / "bin" / library, target.parent / library)
        # The type stub made from the catalogue, and the marker that the package is typed.
        for typing_file in ("__init__.pyi", "py.typed"):
            shutil.copyfile(build / "python" / "korel32" / typing_file, target.parent / typing_file)


setup(ext_modules=[Extension("korel32._native", sources=[])], cmdclass={"build_ext": CMakeBuild})
