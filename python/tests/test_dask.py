"""A batch of picture files on a Dask cluster of two worker processes."""

import os

import numpy as np
import pytest
from PIL import Image

import korel32
import korel32.dask
from conftest import noise

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    # Workers are processes of their own: they import korel32 as this
    # process does (PYTHONPATH is handed down).
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as c:
        yield c


def test_every_picture_is_written_as_the_effect_gives_it_locally(client, tmp_path):
    files = []
    for i in range(6):
        path = tmp_path / "in" / f"picture{i}.{'png' if i % 2 else 'bmp'}"
        path.parent.mkdir(exist_ok=True)
        picture = noise(40 + i, 50 + 3 * i, 4 if i == 3 else 3, seed=i)
        Image.fromarray(picture).save(path)
        files.append(path)
    out_dir = tmp_path / "out"
    results = korel32.dask.apply_files(client, "papers", files, out_dir, seed=77, num=6)
    written = [r.target for r in results if r.written]
    assert written == [str(out_dir / f.name) for f in files]
    workers = {w for w in client.run(os.getpid).values()}
    assert len(workers) == 2 and os.getpid() not in workers
    for source, target in zip(files, written):
        with Image.open(source) as image:
            korel32.seed(77)
            want = korel32.papers(image, num=6)
        with Image.open(target) as got:
            assert got.mode == want.mode
            np.testing.assert_array_equal(np.asarray(got), np.asarray(want), err_msg=str(source))


def test_bad_batches_are_refused_before_anything_is_sent(client, tmp_path):
    with pytest.raises(ValueError, match="no effect named"):
        korel32.dask.apply_files(client, "bulr", [], tmp_path)
    with pytest.raises(ValueError, match="num must be in"):
        korel32.dask.apply_files(client, "blur", [], tmp_path, num=99)
    with pytest.raises(ValueError, match="same file: a.png"):
        korel32.dask.apply_files(client, "blur", [tmp_path / "x" / "a.png", tmp_path / "y" / "a.png"], tmp_path)


def test_bad_files_are_reported_by_name_and_the_files_are_those_of_one_machine(client, tmp_path):
    whole, cut = tmp_path / "whole.jpg", tmp_path / "cut.jpg"
    Image.fromarray(noise(60, 80, 3, seed=5)).save(whole)
    data = whole.read_bytes()
    cut.write_bytes(data[: len(data) * 2 // 3])
    files = [whole, tmp_path / "missing.png", cut]
    results = korel32.dask.apply_files(client, "diffuse", files, tmp_path / "out")
    assert [r.written for r in results] == [True, False, False]
    assert f'"{files[1]}"' in results[1].error and f'"{cut}"' in results[2].error
    taken = korel32.dask.apply_files(client, "diffuse", [cut], tmp_path / "taken", read_damaged=True)
    assert taken[0].written and f'"{cut}" is damaged' in taken[0].notes[0]
    # Without a seed, each picture draws as on a new thread: the files of
    # the helper on this machine, and of kr32.
    local = korel32.apply_files("diffuse", [whole], tmp_path / "local")
    assert open(local[0].target, "rb").read() == open(results[0].target, "rb").read()


def test_a_bag_of_pictures_bytes_gives_the_serial_results_on_either_scheduler(client):
    import io

    import dask.bag

    pictures = []
    for i in range(8):
        out = io.BytesIO()
        Image.fromarray(noise(30 + i, 40 + 2 * i, 4 if i in (3, 5) else 3, seed=i)).save(
            out, format="PNG" if i % 2 else "JPEG")
        pictures.append(out.getvalue())
    serial = [korel32.apply_bytes(p, "diffuse", seed=7, num=6) for p in pictures]
    bag = dask.bag.from_sequence(pictures, npartitions=4).map(korel32.apply_bytes, "diffuse", seed=7, num=6)
    assert bag.compute(scheduler="threads") == serial
    assert bag.compute(scheduler=client) == serial  # the workers' processes
    cut = pictures[1][: len(pictures[1]) // 2]
    failing = dask.bag.from_sequence([pictures[0], cut], npartitions=2).map(korel32.apply_bytes, "invert")
    with pytest.raises(ValueError, match=r"^the picture is damaged: it ends before its picture data does"):
        failing.compute(scheduler=client)  # the worker's refusal, as raised here
