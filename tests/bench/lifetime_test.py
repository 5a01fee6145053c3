"""That a benchmark's processes end with it, however it ends.

Each case starts a benchmark in a session of its own (as a terminal gives a
command a group of its own), notes every process below it while it runs, ends
it, and then looks the noted processes up again. A process counts by its id
and its start time, so that an id taken again meanwhile is not mistaken for
it; a zombie counts as ended. Whatever a failing case leaves is killed.
"""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
BUILD = os.path.abspath(os.environ.get("OSTREL_BUILD_DIR", os.path.join(ROOT, "build")))
PROGRAM = os.path.join(BUILD, "tests", "cpp", "host", "ostrel-dictionary-automation")

# Generous: a loaded machine must not turn a slow end into a failure.
ENDS_WITHIN_S = 20.0


def stat_fields(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def identity(pid):
    """(pid, start time), or None once the process is gone."""
    try:
        return pid, stat_fields(pid)[19]
    except (OSError, IndexError):
        return None


def alive(process):
    pid, started = process
    try:
        fields = stat_fields(pid)
    except (OSError, IndexError):
        return False
    return fields[19] == started and fields[0] not in ("Z", "X")


def below(pid):
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        try:
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as f:
                    children = [int(c) for c in f.read().split()]
                found += children
                todo += children
        except OSError:
            pass
    return found


def name(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return "?"


def tree(pid):
    """{identity: name} of every running process below `pid`."""
    found = {}
    for child in below(pid):
        process = identity(child)
        if process is not None and alive(process):
            found[process] = name(child)
    return found


def left_of(processes, within_s=ENDS_WITHIN_S):
    """Those of `processes` still running once `within_s` is over (or as
    soon as none is)."""
    deadline = time.monotonic() + within_s
    while True:
        left = [p for p in processes if alive(p)]
        if not left or time.monotonic() > deadline:
            return left
        time.sleep(0.1)


class TreeCase(unittest.TestCase):
    """Starting a benchmark, and killing whatever it leaves."""

    def setUp(self):
        self.noted = set()

    @contextlib.contextmanager
    def benchmark(self, args, stdin=subprocess.PIPE):
        # Unbuffered, so that nothing read past the first line is held here;
        # errors to a file, which no process left behind can keep open.
        with tempfile.TemporaryFile() as errors:
            process = subprocess.Popen(args, cwd=ROOT, start_new_session=True, bufsize=0,
                                       stdin=stdin, stdout=subprocess.PIPE, stderr=errors)
            process.errors = errors
            try:
                yield process
            finally:
                self.kill_all(process)

    @staticmethod
    def started(process):
        """The first line the benchmark prints, as JSON."""
        return json.loads(process.stdout.readline())

    @staticmethod
    def finish(process, within_s=ENDS_WITHIN_S):
        """Waits for the benchmark's own end; what it printed and its errors.
        Not until its output closes: a process it left behind may hold it."""
        process.wait(timeout=within_s)
        os.set_blocking(process.stdout.fileno(), False)
        try:
            out = process.stdout.read() or b""
        except BlockingIOError:
            out = b""
        process.errors.seek(0)
        return out.decode(errors="replace"), process.errors.read().decode(errors="replace")

    def note(self, process):
        """Every process below `process` now, as {identity: name}; those still
        there when the case ends are killed."""
        found = tree(process.pid)
        self.noted |= set(found)
        return found

    def kill_all(self, process):
        for pid, _ in [p for p in self.noted if alive(p)]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if process.poll() is None:
            process.kill()
        process.wait(timeout=10)
        for stream in (process.stdin, process.stdout):
            if stream is not None:
                stream.close()

    def assert_all_end(self, names):
        """That every process of {identity: name} ends (soon, if not yet)."""
        left = left_of(names)
        self.assertEqual([names[p] for p in left], [], "still running after the benchmark")


def order(line):
    def end(process):
        process.stdin.write(line.encode() + b"\n")
    return end


def to_benchmark(number):
    return lambda process: process.send_signal(number)


def to_group(number):
    """As a terminal signals the command in its foreground."""
    return lambda process: os.killpg(process.pid, number)


# How a Python benchmark ends, and the status it ends with.
PYTHON_ENDS = [
    ("its normal end", order("end"), 0),
    ("an error", order("fail"), 1),
    ("SIGTERM", to_benchmark(signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", to_benchmark(signal.SIGHUP), 128 + signal.SIGHUP),
    ("SIGINT to it alone", to_benchmark(signal.SIGINT), -signal.SIGINT),
    ("Ctrl+C in a terminal", to_group(signal.SIGINT), -signal.SIGINT),
    ("the terminal hung up", to_group(signal.SIGHUP), 128 + signal.SIGHUP),
]


class PythonBenchmark(TreeCase):
    """bench/host/lifetime.py, through tests/bench/fake_bench.py."""

    def fake(self):
        return self.benchmark([sys.executable, os.path.join(HERE, "fake_bench.py")])

    def test_every_process_ends_with_the_benchmark(self):
        for label, end, status in PYTHON_ENDS:
            with self.subTest(label), self.fake() as process:
                self.started(process)
                names = self.note(process)
                self.assertEqual(len(names), 3, names)  # the busy one, the driver, its program
                end(process)
                out, err = self.finish(process)
                self.assert_all_end(names)
                self.assertEqual(process.returncode, status, err)
                self.assertIn("finally", out, "the finally blocks did not run")

    def test_a_busy_process_ends_by_itself_after_sigkill_of_the_benchmark(self):
        with self.fake() as process:
            busy = identity(self.started(process)["busy"])
            self.note(process)
            process.kill()
            process.wait(timeout=10)
            self.assertEqual(left_of([busy]), [], "the busy process outlived its benchmark")


# A shell benchmark is ended by a signal alone; it reports the signal.
SHELL_ENDS = [
    ("SIGTERM", to_benchmark(signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", to_benchmark(signal.SIGHUP), 128 + signal.SIGHUP),
    ("SIGINT", to_benchmark(signal.SIGINT), 128 + signal.SIGINT),
]


class ShellBenchmark(TreeCase):
    """bench/web/lifetime.sh, through tests/bench/fake_bench.sh."""

    def test_every_process_ends_with_the_benchmark(self):
        for label, end, status in SHELL_ENDS:
            with self.subTest(label), self.benchmark(["bash", os.path.join(HERE, "fake_bench.sh")]) \
                    as process:
                self.started(process)
                names = self.note(process)
                self.assertEqual(len(names), 2, names)  # the driver and its program
                end(process)
                self.finish(process)
                self.assert_all_end(names)
                self.assertEqual(process.returncode, status)


# Whom a signal reaches when a node benchmark is run as `npx tsx ...`. (npx
# alone takes SIGINT as the news that its command has it too, and waits.)
NODE_ENDS = [
    ("SIGTERM to npx", lambda process, started: process.send_signal(signal.SIGTERM)),
    ("SIGHUP to npx", lambda process, started: process.send_signal(signal.SIGHUP)),
    ("SIGHUP to tsx", lambda process, started: os.kill(started["parent"], signal.SIGHUP)),
    ("Ctrl+C in a terminal", lambda process, started: to_group(signal.SIGINT)(process)),
]


@unittest.skipUnless(shutil.which("npx") and os.path.exists(os.path.join(ROOT, "node_modules")),
                     "needs npx and node_modules/")
class NodeBenchmark(TreeCase):
    """bench/browser/launchers.ts, through tests/bench/fake_bench.ts."""

    def test_the_benchmark_ends_with_its_launchers(self):
        for label, end in NODE_ENDS:
            with self.subTest(label), self.benchmark(["npx", "tsx", os.path.join(HERE, "fake_bench.ts")]) \
                    as process:
                started = self.started(process)
                names = self.note(process)
                self.assertIn(identity(started["bench"]), names)
                end(process, started)
                self.finish(process)
                self.assert_all_end(names)


@unittest.skipUnless(os.path.exists(PROGRAM) and shutil.which("Xvfb")
                     and shutil.which("WebKitWebDriver"),
                     "needs the build, Xvfb and WebKitWebDriver")
class BreakdownBenchmark(TreeCase):
    """bench/host/breakdown_bench.py in a real window, ended by SIGTERM."""

    def test_sigterm_ends_the_display_the_driver_the_program_and_the_busy_process(self):
        program = os.path.basename(PROGRAM)
        python = os.path.basename(os.path.realpath(sys.executable))
        with self.benchmark([sys.executable, "bench/host/breakdown_bench.py", "--runs", "1",
                             "--busy", "1"], stdin=subprocess.DEVNULL) as process:
            # The program starts after the bare window and the fetch floor.
            deadline = time.monotonic() + 120
            names = {}
            while program not in names.values() and process.poll() is None \
                    and time.monotonic() < deadline:
                time.sleep(0.2)
                names = self.note(process)
            for expected in (program, "Xvfb", "WebKitWebDriver", python):
                self.assertIn(expected, names.values(), f"status {process.poll()}")
            process.send_signal(signal.SIGTERM)
            _, err = self.finish(process)
            self.assertEqual(process.returncode, 128 + signal.SIGTERM, err[-2000:])
            self.assert_all_end(names)

if __name__ == "__main__":
    unittest.main(verbosity=2)
