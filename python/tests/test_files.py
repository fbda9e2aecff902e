"""Picture files through an effect on one machine (korel32.apply_files), by
kr32's rules: a result per file, each named in its error, written whole or
not at all, the same files for any number of workers."""

import os
import subprocess

import numpy as np
import pytest
from PIL import Image

import korel32
from conftest import noise


def pictures(folder, count=4):
    folder.mkdir(exist_ok=True)
    files = []
    for i in range(count):
        path = folder / f"picture{i}.{'png' if i % 2 else 'bmp'}"
        Image.fromarray(noise(30 + i, 40 + 3 * i, 4 if i == 3 else 3, seed=i)).save(path)
        files.append(path)
    return files


def test_results_are_the_effects_on_each_file_for_any_number_of_workers(tmp_path):
    files = pictures(tmp_path / "in")
    one = korel32.apply_files("diffuse", files, tmp_path / "one", num=6)
    assert [r.written for r in one] == [True] * 4 and [r.target for r in one] == [
        str(tmp_path / "one" / f.name) for f in files]
    three = korel32.apply_files("diffuse", files, tmp_path / "three", num=6, workers=3)
    for source, a, b in zip(files, one, three):
        with Image.open(a.target) as x, Image.open(b.target) as y, Image.open(source) as picture:
            # Without a seed each picture draws as on a new thread, as kr32 runs it.
            korel32.seed(1)
            want = korel32.diffuse(picture, num=6)
            np.testing.assert_array_equal(np.asarray(x), np.asarray(want), err_msg=str(source))
            np.testing.assert_array_equal(np.asarray(x), np.asarray(y), err_msg=str(source))
    seeded = korel32.apply_files("diffuse", files[:1], tmp_path / "seeded", num=6, seed=5)
    with Image.open(seeded[0].target) as x, Image.open(files[0]) as picture:
        korel32.seed(5)
        np.testing.assert_array_equal(np.asarray(x), np.asarray(korel32.diffuse(picture, num=6)))


def test_each_bad_file_is_reported_by_name_and_the_rest_are_written(tmp_path):
    good = pictures(tmp_path / "in", 2)
    missing = tmp_path / "in" / "missing.png"
    corrupt = tmp_path / "in" / "corrupt.png"
    corrupt.write_bytes(b"not a picture at all")
    whole = tmp_path / "in" / "whole.jpg"
    Image.fromarray(noise(60, 80)).save(whole)
    cut = tmp_path / "in" / "cut.jpg"
    cut.write_bytes(whole.read_bytes()[:1500])
    animation = tmp_path / "in" / "animation.gif"
    frames = [Image.new("RGB", (8, 8), (40 * i, 0, 0)) for i in range(3)]
    frames[0].save(animation, save_all=True, append_images=frames[1:])
    files = [good[0], missing, corrupt, cut, animation, good[1]]
    results = korel32.apply_files("invert", files, tmp_path / "out", workers=2)
    assert [r.written for r in results] == [True, False, False, False, False, True]
    assert "3 frames" in results[4].error
    for r, source in zip(results, files):
        assert r.source == str(source)
        if not r.written:
            assert f'"{source}"' in r.error and not os.path.exists(r.target)
    assert "damaged" in results[3].error and "read_damaged=True" in results[3].error
    taken = korel32.apply_files("invert", [cut], tmp_path / "taken", read_damaged=True)
    assert taken[0].written and "damaged" in taken[0].notes[0]
    # An output folder that cannot be made: each file says so.
    blocked = tmp_path / "a file"
    blocked.write_bytes(b"")
    for r in korel32.apply_files("invert", good, blocked / "out"):
        assert not r.written and r.error.startswith(f'cannot write "{r.target}"')


def test_a_write_that_fails_half_way_keeps_the_older_result(tmp_path, monkeypatch):
    files = pictures(tmp_path / "in", 2)
    first = korel32.apply_files("invert", files, tmp_path / "out")
    older = [open(r.target, "rb").read() for r in first]

    def failing_save(image, fp, filename, *args, **kwargs):
        fp.write(b"\x89PNG half a picture")
        raise OSError("No space left on device")

    Image.init()  # the writers registered, before one is replaced
    monkeypatch.setitem(Image.SAVE, "PNG", failing_save)
    again = korel32.apply_files("grey_scale", files, tmp_path / "out")
    assert again[0].written and not again[1].written  # the BMP is written, the PNG fails
    assert "No space left on device" in again[1].error
    assert open(again[1].target, "rb").read() == older[1]
    assert sorted(os.listdir(tmp_path / "out")) == sorted(f.name for f in files)  # no part left behind


def test_orientation_exif_profile_and_deep_pictures_are_carried_as_kr32_does(tmp_path):
    picture = noise(20, 30)
    exif = Image.Exif()
    exif[0x0112] = 6  # turned: shown a quarter turn clockwise
    exif[0x010F] = "A camera"
    exif[0x8769] = {0x927C: b"a maker note with a preview", 0x9003: "2026:01:02 03:04:05"}
    source = tmp_path / "photo.png"
    Image.fromarray(picture).save(source, exif=exif.tobytes(), icc_profile=b"a profile")
    with Image.open(source) as given:
        assert 0x927C in given.getexif().get_ifd(0x8769)  # the maker note is there to be left out
    deep = tmp_path / "deep.png"
    Image.fromarray(np.full((8, 9), 40000, np.uint16), "I;16").save(deep)
    results = korel32.apply_files("invert", [source, deep], tmp_path / "out")
    assert all(r.written for r in results)
    with Image.open(results[0].target) as got:
        np.testing.assert_array_equal(np.asarray(got), 255 - np.rot90(picture, -1))  # upright
        written = got.getexif()
        assert written[0x0112] == 1 and written[0x010F] == "A camera"
        assert written.get_ifd(0x8769)[0x9003] == "2026:01:02 03:04:05"
        assert 0x927C not in written.get_ifd(0x8769)
        assert got.info.get("icc_profile") == b"a profile"
    assert results[1].notes and "more than 8 bits" in results[1].notes[0]
    with Image.open(results[1].target) as got:
        assert (np.asarray(got) == 255 - round(40000 / 257)).all()


def test_bad_batches_are_refused_before_any_file_is_read(tmp_path):
    (tmp_path / "link").symlink_to(tmp_path)  # the pictures' own folder by another name
    for call, text in (
        (lambda: korel32.apply_files("bulr", [], tmp_path), "no effect named"),
        (lambda: korel32.apply_files("blur", [], tmp_path, num=99), "num must be in"),
        (lambda: korel32.apply_files("blur", [tmp_path / "x" / "a.png", tmp_path / "y" / "a.png"], tmp_path),
         "same file: a.png"),
        (lambda: korel32.apply_files("blur", [], tmp_path, quality=101), "quality must be"),
        (lambda: korel32.apply_files("blur", [], tmp_path, workers=0), "workers must be"),
        (lambda: korel32.apply_files("blur", [tmp_path / "a.png"], tmp_path), "written over a picture read"),
        (lambda: korel32.apply_files("blur", [tmp_path / "a.png"], tmp_path / "link"), "written over a picture read"),
    ):
        with pytest.raises(ValueError, match=text):
            call()


def test_quality_reaches_the_jpeg_writer(tmp_path):
    source = tmp_path / "in.jpg"
    Image.fromarray(noise(64, 64)).save(source)
    low = korel32.apply_files("invert", [source], tmp_path / "low", quality=10)[0]
    high = korel32.apply_files("invert", [source], tmp_path / "high", quality=95)[0]
    assert os.path.getsize(low.target) < os.path.getsize(high.target)


def test_a_picture_is_written_over_itself_only_when_asked(tmp_path):
    source = pictures(tmp_path / "in", 1)[0]
    before = source.read_bytes()
    result = korel32.apply_files("invert", [source], tmp_path / "in", in_place=True)[0]
    assert result.written and result.target == str(source) and source.read_bytes() != before


def test_a_lone_path_is_one_picture_and_a_cut_file_gets_kr32s_words(tmp_path):
    source = pictures(tmp_path / "in", 1)[0]
    for given in (str(source), source):
        result = korel32.apply_files("invert", given, tmp_path / "out")
        assert [r.source for r in result] == [str(source)] and result[0].written
    whole = tmp_path / "in" / "whole.jpg"
    Image.fromarray(noise(60, 80)).save(whole)
    for kept in (60, 1500):  # in the header (Pillow: "Truncated File Read"), in the pixels
        cut = tmp_path / "in" / f"cut{kept}.jpg"
        cut.write_bytes(whole.read_bytes()[:kept])
        result = korel32.apply_files("invert", [cut], tmp_path / "out")[0]
        assert not result.written
        assert result.error == (f'"{cut}" is damaged: it ends before its picture data does '
                                "(read_damaged=True reads what it holds)")


KR32 = os.path.join(os.environ.get("KR32_LIBRARY_DIR", ""), "kr32")


def whole_and_damaged(folder):
    """Pictures made here, whole and damaged as kr32 judges them: (name,
    bytes, whether damaged)."""
    Image.fromarray(noise(60, 80)).save(folder / "whole.png")
    Image.fromarray(noise(60, 80)).save(folder / "whole.jpg", quality=90)
    png, jpeg = (folder / "whole.png").read_bytes(), (folder / "whole.jpg").read_bytes()
    iend = png.rindex(b"IEND") - 4  # its length comes first
    idat = png.index(b"IDAT")
    scan = jpeg.index(b"\xff\xda")
    return [
        ("whole.png", png, False),
        ("whole.jpg", jpeg, False),
        ("no-end-chunk.png", png[:iend], True),
        ("cut-in-its-data.png", png[:(idat + iend) // 2], True),
        ("cut-at-half.jpg", jpeg[:len(jpeg) // 2], True),
        # whole in structure: the decoder finds the scan short of its rows
        ("scan-stops-then-ends.jpg", jpeg[:(scan + len(jpeg)) // 2] + b"\xff\xd9", True),
    ]


@pytest.mark.skipif(not os.path.exists(KR32), reason="kr32 is not built here")
def test_a_damaged_file_is_refused_as_kr32_refuses_it_in_its_words(tmp_path):
    folder, written = tmp_path / "in", tmp_path / "kr32"
    folder.mkdir()
    written.mkdir()  # a folder: kr32 writes a lone picture into it
    for name, data, damaged in whole_and_damaged(folder):
        source = folder / name
        source.write_bytes(data)
        for taken in (False, True):
            done = subprocess.run([KR32, "apply", "invert", str(source), "-o", str(written),
                                   *(["--read-damaged"] if taken else [])], capture_output=True, text=True, timeout=60)
            said = [line.removeprefix("kr32: ") for line in done.stderr.splitlines()]
            result = korel32.apply_files("invert", [source], tmp_path / "package", read_damaged=taken)[0]
            if not taken:
                assert (done.returncode != 0, result.written) == (damaged, not damaged), (name, said, result.error)
                if damaged:
                    sentence = said[0].removesuffix(" (--read-damaged reads what it holds)")
                    assert sentence.startswith(f'"{source}" is damaged: it '), said
                    assert result.error == sentence + " (read_damaged=True reads what it holds)", name
            elif done.returncode == 0:  # what kr32 reads of it the package reads too, with kr32's note
                assert result.written, (name, result.error)
                assert list(result.notes) == [line.removeprefix("note: ") for line in said], name


def test_outputs_are_streams_where_kr32_streams_them(tmp_path):
    # A FIFO and a link to /dev/null of this user's own are written to as
    # they are, never replaced by a file.
    import threading

    source = pictures(tmp_path / "in", 1)[0]
    out = tmp_path / "out"
    out.mkdir()
    fifo = out / source.name
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
    reader.start()
    result = korel32.apply_files("invert", [source], out)[0]
    reader.join(30)
    assert result.written and os.path.stat.S_ISFIFO(os.lstat(fifo).st_mode)
    with Image.open(source) as picture, Image.open(__import__("io").BytesIO(got[0])) as written:
        np.testing.assert_array_equal(np.asarray(written), 255 - np.asarray(picture))
    os.unlink(fifo)
    os.symlink("/dev/null", fifo)
    result = korel32.apply_files("invert", [source], out)[0]
    assert result.written and os.readlink(fifo) == "/dev/null"
    assert os.path.stat.S_ISCHR(os.stat("/dev/null").st_mode)


@pytest.mark.skipif(os.geteuid() != 0, reason="planting files of another user (uid 65534) needs root")
def test_another_users_links_fifos_and_files_in_a_shared_folder_are_refused(tmp_path):
    other, folder_owner = 65534, 65533
    source = pictures(tmp_path / "in", 1)[0]
    name = source.name
    shared, victim = tmp_path / "shared", tmp_path / "victim"

    def link(at, to, uid):
        os.symlink(to, at)
        os.lchown(at, uid, uid)

    def planted_file(at, uid, mode):
        at.write_bytes(b"planted")
        os.chown(at, uid, uid)
        os.chmod(at, mode)

    def fifo(at, uid):
        os.mkfifo(at, 0o666)
        os.chown(at, uid, uid)

    refused_file = "it is a file of another user's in a shared folder, which is not written over"
    cases = [
        # what, out_dir, plant, the reason refused (None: written, with that mode)
        ("another user's link as out_dir", shared / "evil", lambda: link(shared / "evil", victim, other),
         f'its folder "{shared / "evil"}" is a link of another user\'s in a shared folder, which is not followed'),
        ("another user's link above out_dir", shared / "evil" / "deeper",
         lambda: ((victim / "deeper").mkdir(), link(shared / "evil", victim, other)),
         f'its folder "{shared / "evil"}" is a link of another user\'s in a shared folder, which is not followed'),
        ("another user's link as the file", shared, lambda: link(shared / name, victim / name, other),
         "it is a link of another user's in a shared folder, which is not followed"),
        ("another user's FIFO", shared, lambda: fifo(shared / name, other),
         "it is a FIFO of another user's in a shared folder, which is not written to"),
        ("another user's set-ID, world-writable file", shared, lambda: planted_file(shared / name, other, 0o6777),
         refused_file),
        ("the folder owner's link as out_dir", shared / "owners", lambda: link(shared / "owners", victim, folder_owner),
         0o600),
        ("my own set-ID, world-writable file", shared, lambda: planted_file(shared / name, 0, 0o6777), 0o775),
        ("another user's set-ID file in my own folder", victim, lambda: planted_file(victim / name, other, 0o6777),
         0o775),
    ]
    import shutil

    for what, out_dir, plant, outcome in cases:
        for folder in (shared, victim):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir()
        os.chown(shared, folder_owner, folder_owner)
        os.chmod(shared, 0o1777)
        (victim / name).write_bytes(b"the victim's own file")
        os.chmod(victim / name, 0o600)
        plant()
        result = korel32.apply_files("invert", [source], out_dir)[0]
        target = out_dir / name
        if isinstance(outcome, str):
            assert not result.written, what
            assert result.error == f'cannot write "{target}": {outcome}', what
            if not os.path.islink(shared / name):
                assert (victim / name).read_bytes() == b"the victim's own file", what
        else:
            assert result.written, (what, result.error)
            status = os.stat(target)
            assert (status.st_mode & 0o7777, status.st_uid) == (outcome, 0), what
        assert sorted(os.listdir(victim)) == sorted({name} | ({"deeper"} if "above" in what else set())), what
