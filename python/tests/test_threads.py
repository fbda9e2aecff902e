"""Effects running on several threads at once, and the per-thread random
generator that korel32.seed sets."""

import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import korel32
from conftest import noise, on_new_thread


def test_threads_run_effects_at_once_with_the_same_results():
    pictures = [noise(120, 160, 3 + i % 2, seed=i) for i in range(8)]
    calls = [("blur", {"num": 7}), ("rot_bmp", {"angle": 33}), ("papers", {"num": 5}), ("zoom", {"w_num": 1.3})]

    def job(i):
        name, options = calls[i % len(calls)]
        korel32.seed(1000 + i)
        return korel32.apply(name, pictures[i], **options)

    alone = [job(i) for i in range(8)]
    # Each worker holds the GIL only to check arguments: four threads at a
    # time, each call on its own pictures, give what each gave alone.
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(3):
            together = list(pool.map(job, range(8)))
            for a, b in zip(alone, together):
                np.testing.assert_array_equal(a, b)


def test_the_gil_is_let_go_while_an_effect_runs():
    # Another thread keeps stamping the time while a long effect runs. Had
    # the call held the GIL, that thread would stand still for the whole
    # call: one gap between its stamps as long as the call.
    picture = noise(3000, 3000)
    running = threading.Event()
    stamps = []

    def stamper():
        running.wait()
        while running.is_set():
            stamps.append(time.perf_counter())

    t = threading.Thread(target=stamper)
    t.start()
    running.set()
    start = time.perf_counter()
    korel32.rot_bmp(picture, angle=10)
    took = time.perf_counter() - start
    running.clear()
    t.join()
    inside = [s for s in stamps if start <= s <= start + took]
    gaps = np.diff([start] + inside + [start + took])
    assert gaps.max() < took / 2, f"the other thread stood still {gaps.max():.3f} s of a {took:.3f} s call"


def test_seed_makes_random_effects_reproducible_per_thread():
    picture = noise(40, 50)
    first_on_a_new_thread = on_new_thread(lambda: korel32.laser(picture, num=8))
    # A new thread's generator starts at 1; seed(1) starts it again.
    korel32.seed(1)
    np.testing.assert_array_equal(korel32.laser(picture, num=8), first_on_a_new_thread)
    # Successive calls go on with the sequence...
    korel32.seed(1)
    korel32.laser(picture, num=8)
    second = korel32.laser(picture, num=8)
    assert not np.array_equal(second, first_on_a_new_thread)
    # ...and another thread's seed does not touch this thread's sequence.
    korel32.seed(1)
    korel32.laser(picture, num=8)
    on_new_thread(lambda: korel32.seed(12345))
    np.testing.assert_array_equal(korel32.laser(picture, num=8), second)


def test_any_number_of_threads_gives_the_same_pixels():
    picture = noise(600, 700, 4, seed=9)
    results = []
    for n in (1, 2, 3, 7):
        with korel32.threads(n):
            korel32.seed(5)
            results.append((korel32.rot_bmp(picture, angle=30), korel32.diffuse(picture, num=5),
                             korel32.wave(picture, num=4)))
    for other in results[1:]:
        for a, b in zip(results[0], other):
            np.testing.assert_array_equal(a, b)


def test_the_threads_setting_comes_back_after_a_block():
    korel32.set_threads(3)
    with korel32.threads(1):
        assert korel32._native.threads_set() == 1
    assert korel32._native.threads_set() == 3
    with pytest.raises(ValueError, match="threads must be"):
        korel32.set_threads(-2)
    with pytest.raises(TypeError):
        korel32.set_threads(1.5)
    korel32.set_threads(None)


# A program whose daemon thread is inside a call, over and over, when the
# interpreter ends: the process ends as it asked, with no abort.
ENDING_WITH_A_CALL_UNDER_WAY = """
import sys, threading
import numpy as np
import korel32
korel32.set_threads({threads})
picture = np.random.default_rng(1).integers(0, 256, (1500, 1500, 3), dtype=np.uint8)
calls = threading.Semaphore(0)
def turn():
    while True:
        korel32.apply("{effect}", picture, **{options})
        calls.release()
threading.Thread(target=turn, daemon=True).start()
for _ in range(3):
    calls.acquire()
{ending}
"""


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("effect, options", [("rot_bmp", {"angle": 30}), ("blur", {"num": 9})])
@pytest.mark.parametrize("ending", ["sys.exit(0)", "pass"])
def test_the_interpreter_may_end_while_a_daemon_thread_is_in_a_call(threads, effect, options, ending):
    script = ENDING_WITH_A_CALL_UNDER_WAY.format(threads=threads, effect=effect, options=options, ending=ending)
    for _ in range(3):
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
        assert (done.returncode, done.stderr) == (0, "")
