"""A wine session for the Windows suites: an X display, a wine prefix with
its server kept running, and the probe that reads the session's windows.

tests/windows/run.sh makes one session for all its runners and says so with
OSTREL_WINDOWS_SESSION=1 (DISPLAY and WINEPREFIX are then its own). Run on
their own, the suites make a private one: Xvfb started with -displayfd, a
fresh prefix in a temporary folder, both ended and removed at exit however
the suite ends (normally, a failure, Ctrl-C, SIGTERM or SIGHUP).
"""

import atexit
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(os.environ.get("OSTREL_WINDOWS_BUILD_DIR",
                                       os.path.join(ROOT, "build-windows")))


def find_probe():
    candidates = [os.environ.get("OSTREL_WIN_PROBE", ""),
                  os.path.join(BUILD, "tests", "windows", "ostrel_win_probe.exe"),
                  os.path.join(BUILD, "tests", "windows", "probe", "ostrel_win_probe.exe")]
    return next((c for c in candidates if c and os.path.isfile(c)), None)


class ProbeError(RuntimeError):
    pass


class Probe:
    """One `ostrel_win_probe serve` for the session's length, asked one
    command at a time."""

    def __init__(self, session):
        self.process = subprocess.Popen(
            ["wine", session.probe_path, "serve"], env=session.env(), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.pending = b""

    def ask(self, args, timeout):
        line = "\t".join(map(str, args))
        if "\n" in line:
            raise ProbeError("a probe argument holds a line feed")
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            while b"\n" not in self.pending:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                    raise ProbeError(f"the probe did not answer {line!r} in {timeout} s")
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    raise ProbeError(f"the probe ended while answering {line!r}")
                self.pending += chunk
            text, self.pending = self.pending.split(b"\n", 1)
            if text.startswith(b"="):
                answer = b"\n".join(lines)
                try:
                    return int(text[1:]), json.loads(answer)
                except ValueError as error:
                    raise ProbeError(f"the probe said {answer!r} to {line!r}") from error
            lines.append(text)

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


class Session:
    def __init__(self):
        self.server = None
        self.prefix = None
        self.display = None
        self.owned = os.environ.get("OSTREL_WINDOWS_SESSION") != "1"
        self.probe_path = find_probe()
        self.prober = None
        self.holder = None
        # The tests' own folders, in one that goes with the session.
        self.work = tempfile.mkdtemp(prefix="ostrel-windows-tests-")

    def start(self):
        if not self.owned:
            self.display = os.environ["DISPLAY"]
            self.prefix = os.environ["WINEPREFIX"]
            return
        self.display = self._start_display()
        self.prefix = tempfile.mkdtemp(prefix="ostrel-wine-")
        subprocess.run(["wineboot", "-i"], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        subprocess.run(["wineserver", "-w"], env=self.env(), check=True, timeout=180)
        # A server that stays between programs: each wine start then takes a
        # fraction of a second instead of setting the prefix up again.
        subprocess.run(["wineserver", "-p"], env=self.env(), timeout=60)
        # The prefix's own processes (services, and the desktop that the first
        # program with a window starts) live as long as the server and inherit
        # the standard streams of whichever program started them. Started here
        # with none, they never keep a test's pipe open after its program has
        # ended; a probe waiting for a window that never comes keeps the
        # desktop up meanwhile (wineserver -k ends it).
        subprocess.run(["wine", "wineboot"], env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        if self.probe_path:
            self.holder = subprocess.Popen(
                ["wine", self.probe_path, "wait", "--title", "the suite's desktop holder",
                 "--timeout", "86400000"],
                env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)

    def _start_display(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
             "-screen", "0", "1280x1024x24"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        return ":" + number

    def scratch(self, prefix):
        """A new empty folder, removed with the session."""
        return tempfile.mkdtemp(prefix=prefix, dir=self.work)

    def close(self):
        if self.prober:
            self.prober.close()
            self.prober = None
        shutil.rmtree(self.work, ignore_errors=True)
        if not self.owned:
            return
        if self.prefix:
            subprocess.run(["wineserver", "-k"], env=self.env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            subprocess.run(["wineserver", "-w"], env=self.env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            shutil.rmtree(self.prefix, ignore_errors=True)
            self.prefix = None
        if self.holder:
            try:
                self.holder.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.holder.kill()
                self.holder.wait()
            self.holder = None
        if self.server:
            self.server.terminate()
            self.server.wait(timeout=10)
            self.server = None

    def env(self, **extra):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def wine(self, *args, cwd=None):
        return subprocess.Popen(["wine", *args], env=self.env(), cwd=cwd, text=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def run(self, *args, check=True, timeout=60):
        return subprocess.run(list(map(str, args)), env=self.env(), capture_output=True, text=True,
                              check=check, timeout=timeout)

    def probe(self, *args, timeout=None):
        """The probe's status and its JSON answer. A wait's own timeout (ms)
        plus a margin bounds how long the answer may take."""
        if not self.probe_path:
            raise ProbeError("the window probe ostrel_win_probe.exe was not built")
        if self.prober is None:
            self.prober = Probe(self)
        if timeout is None:
            waits = [int(args[i + 1]) for i, a in enumerate(args[:-1]) if a == "--timeout"]
            timeout = (waits[0] if waits else 10000) / 1000 + 30
        return self.prober.ask(args, timeout)

    def wine_version(self):
        return self.run("wine", "--version").stdout.strip()


_session = None


def _interrupted(number, frame):
    # unittest lets KeyboardInterrupt through (other exceptions are recorded
    # against a test), so the run ends and the exit handler cleans up.
    raise KeyboardInterrupt(f"signal {number}")


def shared():
    """The one session of this process, made on first use."""
    global _session
    if _session is None:
        for number in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, _interrupted)
        atexit.register(close_shared)
        _session = Session()
        _session.start()
    return _session


def close_shared():
    global _session
    if _session is not None:
        session, _session = _session, None
        session.close()
