"""The desktop program in a real window on a private X display.

Every test starts the real executable (or one of its test builds, which
differ in one part of the start-up) and looks at it from the outside: its
windows, its exit status, its standard streams, and, through WebDriver, the
page it shows.
"""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import webdriver
from xdisplay import Display

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(os.environ.get("OSTREL_BUILD_DIR", os.path.join(ROOT, "build")))
PROGRAM = os.path.join(BUILD, "src", "app", "ostrel-dictionary")
VARIANTS = os.path.join(BUILD, "tests", "cpp", "host")
OUT = os.path.join(ROOT, "out")
TITLE = "The Ostrel Dictionary"
ORIGIN = "ostrel://localhost"
DATA_FILES = ["cenglishtoostrel.json", "ostreltoenglish.json", "epod.json", "englishtopwo.json",
              "thesaurus.json", "medical.json", "geo.json", "political.json", "zera.json"]

display = None

WEB_PROCESS = os.path.join(
    subprocess.run(["pkg-config", "--variable=libdir", "webkit2gtk-4.1"], capture_output=True,
                   text=True).stdout.strip() or "/usr/lib/x86_64-linux-gnu",
    "webkit2gtk-4.1", "WebKitWebProcess")


def private_mounts_available():
    """Whether this user may make a private mount namespace (root, or a
    container that allows it)."""
    try:
        return subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode == 0
    except FileNotFoundError:
        return False


def in_private_mounts(*mount_commands):
    """A command prefix that runs the program in a mount namespace of its own
    after the given shell commands; nothing outside the process sees them."""
    script = " && ".join([*mount_commands, 'exec "$@"'])
    return ["unshare", "-m", "sh", "-c", script, "sh"]


def read_only(folder):
    return [f"mount --bind '{folder}' '{folder}'", f"mount -o remount,ro,bind '{folder}' '{folder}'"]


def red_pixels(window):
    """How many pixels of a screenshot of the window are a strong red."""
    shot = subprocess.run(["import", "-window", str(window), "png:-"], env=display.env(),
                          capture_output=True, check=True).stdout
    text = subprocess.run(["convert", "png:-", "-depth", "8", "txt:-"], input=shot,
                          capture_output=True, check=True).stdout.decode()
    count = 0
    for line in text.splitlines()[1:]:
        colour = line.split("(", 1)[1].split(")", 1)[0].split(",")
        r, g, b = (float(v) for v in colour[:3])
        count += r > 150 and g < 90 and b < 90
    return count


def setUpModule():
    global display
    display = Display()


def tearDownModule():
    display.close()


class Run:
    """One start of a program with its own home for the web view's profile."""

    def __init__(self, program, args=(), home=None, wrapper=(), cwd=None, **env_changes):
        self.home = home or tempfile.mkdtemp(prefix="ostrel-host-")
        env = display.env(XDG_DATA_HOME=os.path.join(self.home, "data"),
                          XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                          XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        env.update(env_changes)
        self.process = subprocess.Popen([*wrapper, program, *args], env=env, cwd=cwd,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def finish(self, timeout=30):
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out, err

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


def profile_env(home):
    return display.env(XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"))


class TheWindow(unittest.TestCase):
    def test_window_shows_the_page_and_closing_it_ends_with_status_zero(self):
        run = Run(PROGRAM, args=["--help", "-x", "index.html", "ostrel://elsewhere/"])
        try:
            window = display.wait_window(pid=run.process.pid, name=TITLE)
            self.assertIsNotNone(window, "no window titled " + TITLE)
            self.assertEqual(display.title(window), TITLE)
            self.assertEqual(display.size(window), (800, 600))
            # A blank view would be one or two colours; the page has many.
            deadline = time.monotonic() + 30
            colours = 0
            while time.monotonic() < deadline and colours < 50:
                time.sleep(0.5)
                colours = display.colours(window)
            self.assertGreaterEqual(colours, 50, "the window shows no rendered page")
            icon = display.run("xprop", "-id", str(window), "_NET_WM_ICON").stdout
            self.assertIn("Icon (32 x 32)", icon)
            display.close_window(window)
            status, out, _ = run.finish()
            self.assertEqual(status, 0)
            self.assertEqual(out, "")
        finally:
            run.kill()

    def test_a_second_start_opens_a_second_window(self):
        home = tempfile.mkdtemp(prefix="ostrel-host-")
        first = Run(PROGRAM, home=home)
        second = Run(PROGRAM, home=home)
        try:
            one = display.wait_window(pid=first.process.pid, name=TITLE)
            two = display.wait_window(pid=second.process.pid, name=TITLE)
            self.assertIsNotNone(one)
            self.assertIsNotNone(two)
            self.assertNotEqual(one, two)
            display.close_window(two)
            self.assertEqual(second.finish()[0], 0)
            self.assertIsNone(first.process.poll(), "closing one window ended the other")
            display.close_window(one)
            self.assertEqual(first.finish()[0], 0)
        finally:
            first.kill()
            second.kill()


class FailedStarts(unittest.TestCase):
    def test_without_the_web_view_the_dialog_comes_then_status_101(self):
        run = Run(os.path.join(VARIANTS, "ostrel-dictionary-no-webview"))
        try:
            dialog = display.wait_window(pid=run.process.pid, name="Error")
            self.assertIsNotNone(dialog, "no dialog titled Error")
            self.assertEqual(display.windows(pid=run.process.pid, name=TITLE), [])
            time.sleep(0.5)
            self.assertIsNone(run.process.poll(), "the process ended before the dialog closed")
            # The system's error icon, and a taskbar entry of its own.
            self.assertGreater(red_pixels(dialog), 50, "the dialog shows no error icon")
            props = display.run("xprop", "-id", str(dialog)).stdout
            self.assertIn("_NET_WM_WINDOW_TYPE_NORMAL", props)
            self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", props)
            self.assertIn("_NET_WM_ICON(CARDINAL)", props)
            display.run("xdotool", "windowactivate", "--sync", str(dialog), check=False)
            display.run("xdotool", "windowfocus", "--sync", str(dialog), check=False)
            display.run("xdotool", "key", "--window", str(dialog), "Return")
            status, out, err = run.finish()
            self.assertEqual(status, 101)
            self.assertEqual(out, "")
            self.assertIn("failed to set up the application: ", err)
            self.assertIn("libwebkit2gtk-4.1-absent.so.0", err)
            self.assertEqual(display.windows(pid=run.process.pid), [])
        finally:
            run.kill()

    def test_a_context_that_fails_to_build_ends_with_its_report_and_101(self):
        run = Run(os.path.join(VARIANTS, "ostrel-dictionary-bad-context"))
        try:
            status, out, err = run.finish()
            self.assertEqual(status, 101)
            self.assertEqual(out, "")
            lines = err.splitlines()
            self.assertTrue(lines[0].startswith("thread 'create-context' failed at "), err)
            self.assertIn("a result that had to be a success was an error: ", err)
            self.assertEqual(lines[-1], "failed to create the application context")
            self.assertEqual(display.windows(pid=run.process.pid), [])
        finally:
            run.kill()

    def test_a_context_thread_without_its_stack_ends_with_the_message_and_101(self):
        run = Run(os.path.join(VARIANTS, "ostrel-dictionary-no-stack"))
        try:
            status, out, err = run.finish()
            self.assertEqual(status, 101)
            self.assertEqual(out, "")
            self.assertRegex(err, r"^unable to create thread with 8MiB stack: .+ \(os error \d+\)\n$")
        finally:
            run.kill()

    @unittest.skipUnless(private_mounts_available(), "needs a private mount namespace")
    def test_a_web_process_that_cannot_start_ends_with_one_line_and_101(self):
        run = Run(PROGRAM, wrapper=in_private_mounts(f"mount --bind /dev/null '{WEB_PROCESS}'"))
        try:
            status, out, err = run.finish()
            self.assertEqual(status, 101)
            self.assertEqual(out, "")
            self.assertRegex(err, r"^failed to set up the application: the web view failed: "
                                  r"Unable to spawn [^\n]*\n$")
            self.assertEqual(display.windows(pid=run.process.pid, name="Error"), [])
        finally:
            run.kill()

    def test_a_failed_allocation_on_the_context_thread_names_its_size_and_aborts(self):
        run = Run(os.path.join(VARIANTS, "ostrel-dictionary-no-memory"))
        try:
            status, out, err = run.finish()
            # Not the status of a failed start: the platform's own end.
            self.assertNotEqual(status, 101)
            self.assertEqual(status, -signal.SIGABRT)
            self.assertEqual(out, "")
            self.assertEqual(err, "out of memory: 1125899906842624 bytes could not be allocated "
                                  "for the application context\n")
            self.assertEqual(display.windows(pid=run.process.pid), [])
        finally:
            run.kill()

    def test_the_program_does_not_link_the_web_view_library(self):
        needed = subprocess.run(["readelf", "-d", PROGRAM], capture_output=True, text=True).stdout
        self.assertNotIn("webkit", needed)
        self.assertNotIn("javascriptcore", needed)


class TheDataFolder(unittest.TestCase):
    def start_and_close(self, run):
        try:
            window = display.wait_window(pid=run.process.pid, name=TITLE)
            self.assertIsNotNone(window, "no window titled " + TITLE)
            time.sleep(3)  # the web view's processes make their folders
            display.close_window(window)
            return run.finish()
        finally:
            run.kill()

    def test_relative_xdg_folders_are_ignored_and_the_cache_has_its_own_folder(self):
        home = tempfile.mkdtemp(prefix="ostrel-host-")
        cwd = os.path.join(home, "cwd")
        os.mkdir(cwd)
        cases = [("relative values", "data", "cache"), ("unset values", None, None)]
        for name, data, cache in cases:
            with self.subTest(name):
                changes = {"HOME": home, "XDG_DATA_HOME": data or "", "XDG_CACHE_HOME": cache or ""}
                status, _, err = self.start_and_close(Run(PROGRAM, home=home, cwd=cwd, **changes))
                self.assertEqual(status, 0, err)
                profile = os.path.join(home, ".local", "share", "org.ostrel.dictionary")
                cached = os.path.join(home, ".cache", "org.ostrel.dictionary")
                self.assertTrue(os.path.isdir(profile), "no data folder in the home folder")
                self.assertTrue(os.path.isdir(os.path.join(cached, "WebKitCache")),
                                "the web view's cache is not in the cache folder")
                self.assertFalse(os.path.exists(os.path.join(profile, "WebKitCache")))
                self.assertFalse(os.path.exists(os.path.join(cwd, "data", "org.ostrel.dictionary")))

    def start_with_stored_theme(self, home, mounts):
        """Starts the automation build through WebDriver, after `mounts` in a
        mount namespace of its own when there are any; stores a theme, reloads
        the page and reads it back. The value read, and standard error's lines."""
        log = os.path.join(home, "stderr")
        program = os.path.join(home, "program")
        with open(program, "w") as script:
            script.write("#!/bin/sh\n")
            if mounts:
                script.write(" && ".join(mounts) + " || exit 1\n")
            script.write(f"exec '{os.path.join(VARIANTS, 'ostrel-dictionary-automation')}' "
                         f"\"$@\" 2>>'{log}'\n")
        os.chmod(program, 0o755)
        binary = program
        if mounts:
            binary = os.path.join(home, "unshared")
            with open(binary, "w") as script:
                script.write(f"#!/bin/sh\nexec unshare -m '{program}' \"$@\"\n")
            os.chmod(binary, 0o755)
        driver = webdriver.Driver(profile_env(home))
        try:
            session = webdriver.Session(driver, binary)
            try:
                loaded = "return document.readyState === 'complete'"
                self.assertTrue(session.wait_for(loaded))
                session.script("localStorage.setItem('ostrel-dictionary-theme', 'paper')")
                session.script("location.reload()")
                self.assertTrue(session.wait_for(loaded))
                stored = session.script("return localStorage.getItem('ostrel-dictionary-theme')")
            finally:
                session.end()
        finally:
            driver.close()
        with open(log) as stream:
            return stored, stream.read().splitlines()

    def test_a_data_folder_that_cannot_be_written_or_made_is_named_and_kept_in_memory(self):
        # Each case: how the data folder is barred, whether that takes a mount
        # namespace of its own, and a check that nothing was written there.
        def read_only_folder(data, folder):
            os.makedirs(folder)
            return read_only(folder), lambda: self.assertEqual(os.listdir(folder), [])

        def missing_in_read_only_base(data, folder):
            os.makedirs(data)
            return read_only(data), lambda: self.assertEqual(os.listdir(data), [])

        def file_in_the_way(data, folder):
            with open(data, "w") as stream:
                stream.write("not a folder")
            return [], lambda: self.assertTrue(os.path.isfile(data))

        cases = [("the folder exists but is read-only", read_only_folder),
                 ("the folder is missing and its parent is read-only", missing_in_read_only_base),
                 ("XDG_DATA_HOME names a regular file", file_in_the_way)]
        for name, bar in cases:
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="ostrel-host-")
                data = os.path.join(home, "data")
                folder = os.path.join(data, "org.ostrel.dictionary")
                mounts, nothing_written = bar(data, folder)
                if mounts and not private_mounts_available():
                    self.skipTest("needs a private mount namespace")
                stored, lines = self.start_with_stored_theme(home, mounts)
                # Local storage lasts for the run, across a reload, in memory.
                self.assertEqual(stored, "paper")
                self.assertIn(f"the data folder {folder} cannot be written; saved words and "
                              "settings last only until the window is closed", lines)
                nothing_written()
                # Nor a cache: the profile in memory keeps none on disk.
                self.assertFalse(os.path.exists(os.path.join(home, "cache", "org.ostrel.dictionary")))


FETCH_ALL = """
const done = arguments[arguments.length - 1];
const names = arguments[0];
Promise.all(names.map(async (name) => {
  const response = await fetch('/assets/' + name);
  const body = await response.arrayBuffer();
  return {name, status: response.status, size: body.byteLength,
          type: response.headers.get('Content-Type'),
          allow: response.headers.get('Access-Control-Allow-Origin')};
})).then(done, (error) => done(String(error)));
"""

INVOKE = """
const done = arguments[arguments.length - 1];
const id = Math.random().toString(36).slice(2);
const listener = (event) => {
  const reply = JSON.parse(event.detail);
  if (reply.id !== id) return;
  window.removeEventListener('ostrel-reply', listener);
  done(reply);
};
window.addEventListener('ostrel-reply', listener);
window.dispatchEvent(new CustomEvent('ostrel-invoke', {detail: JSON.stringify({id, cmd: arguments[0]})}));
setTimeout(() => done('no reply'), 5000);
"""


# Any reply counts: a call whose detail cannot be read has no id to match.
MALFORMED = """
const done = arguments[arguments.length - 1];
const id = Math.random().toString(36).slice(2);
const listener = (event) => {
  window.removeEventListener('ostrel-reply', listener);
  done(JSON.parse(event.detail));
};
window.addEventListener('ostrel-reply', listener);
window.dispatchEvent(new CustomEvent('ostrel-invoke', {detail: DETAIL}));
setTimeout(() => done('no reply'), 5000);
"""


class ThePage(unittest.TestCase):
    """Driven through WebKitWebDriver and the program's automation build."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="ostrel-host-")
        cls.driver = webdriver.Driver(profile_env(cls.home))
        cls.binary = os.path.join(VARIANTS, "ostrel-dictionary-automation")

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()

    def start(self):
        session = webdriver.start_session(self.driver, self.binary)
        self.addCleanup(session.end)
        self.assertTrue(session.wait_for("return document.readyState === 'complete'"))
        return session

    def test_files_come_whole_from_the_embedded_table_nine_at_once(self):
        session = self.start()
        self.assertEqual(session.script("return location.origin"), ORIGIN)
        self.assertEqual(session.script("return location.href"), ORIGIN + "/")
        answers = session.async_script(FETCH_ALL, DATA_FILES)
        self.assertIsInstance(answers, list, answers)
        document = os.path.getsize(os.path.join(OUT, "index.html"))
        for answer in answers:
            with self.subTest(file=answer["name"]):
                self.assertEqual(answer["status"], 200)
                self.assertEqual(answer["allow"], ORIGIN)
                path = os.path.join(OUT, "assets", answer["name"])
                if os.path.exists(path):
                    self.assertEqual(answer["size"], os.path.getsize(path))
                    self.assertEqual(answer["type"], "application/json")
                else:  # a file the export lacks is answered with the document
                    self.assertEqual(answer["size"], document)
                    self.assertEqual(answer["type"], "text/html")

    def test_a_missing_path_gets_the_document_and_every_answer_names_the_origin(self):
        session = self.start()
        answers = session.async_script("""
const done = arguments[arguments.length - 1];
Promise.all(['/no/such/file', '/', '/index.html', '/assets/images/icon.png'].map(async (path) => {
  const response = await fetch(path, {method: path === '/' ? 'POST' : 'GET', body: path === '/' ? 'x' : undefined});
  const body = await response.arrayBuffer();
  return [path, response.status, body.byteLength, response.headers.get('Content-Type'),
          response.headers.get('Access-Control-Allow-Origin'),
          response.headers.get('Content-Security-Policy')];
})).then(done, (error) => done(String(error)));
""")
        document = os.path.getsize(os.path.join(OUT, "index.html"))
        by_path = {a[0]: a[1:] for a in answers}
        self.assertEqual(by_path["/no/such/file"], [200, document, "text/html", ORIGIN, None])
        self.assertEqual(by_path["/"], [200, document, "text/html", ORIGIN, None])
        self.assertEqual(by_path["/index.html"], [200, document, "text/html", ORIGIN, None])
        icon = os.path.getsize(os.path.join(OUT, "assets", "images", "icon.png"))
        self.assertEqual(by_path["/assets/images/icon.png"], [200, icon, "image/png", ORIGIN, None])

    def test_the_command_channel_checks_every_call_and_refuses_other_origins(self):
        session = self.start()
        granted = session.async_script(INVOKE, "builtin:app/version")
        self.assertEqual(granted, {"id": granted["id"], "ok": False,
                                   "value": "Command builtin:app/version not found"})
        refused = session.async_script(INVOKE, "builtin:app/exit")
        self.assertEqual(refused["value"], "Command builtin:app/exit not allowed by ACL")
        own = session.async_script(INVOKE, "save_word")
        self.assertEqual(own["value"], "Command save_word not found")
        # The host's own page under an address that names a port is still its own.
        session.navigate(ORIGIN + ":8080/")
        self.assertTrue(session.wait_for("return document.readyState === 'complete'"))
        ported = session.async_script(INVOKE, "builtin:app/version")
        self.assertEqual(ported["value"], "Command builtin:app/version not found")
        # The same call from a page of another origin in the same window.
        session.navigate("data:text/html,<p>elsewhere</p>")
        self.assertTrue(session.wait_for("return document.readyState === 'complete'"))
        elsewhere = session.async_script(INVOKE, "builtin:app/version")
        self.assertEqual(elsewhere["value"], "Command builtin:app/version not allowed by ACL")
        # The key is checked whole: a NUL inside does not cut it short.
        cut = session.async_script(INVOKE, "builtin:app/version\u0000evil")
        self.assertEqual(cut["value"], "Command builtin:app/version\u0000evil not allowed by ACL")
        # The page itself is given no global object of the shell's.
        self.assertIsNone(session.script(
            "return (window.webkit && window.webkit.messageHandlers "
            "&& window.webkit.messageHandlers.ostrel) || null"))

    def test_a_malformed_call_is_answered_with_an_error(self):
        session = self.start()
        error = "Invalid command call: expected a JSON object with a string \"cmd\""
        cases = [
            ("cmd is a number", "JSON.stringify({id, cmd: 5})", True),
            ("cmd is missing", "JSON.stringify({id})", True),
            ("cmd is null", "JSON.stringify({id, cmd: null})", True),
            ("an array", "JSON.stringify([id, 'builtin:app/version'])", False),
            ("not JSON", "'{' + id", False),
            ("not text", "42", False),
        ]
        for name, detail, keeps_id in cases:
            with self.subTest(name):
                reply = session.async_script(MALFORMED.replace("DETAIL", detail))
                self.assertIsInstance(reply, dict, reply)
                self.assertEqual(reply["ok"], False)
                self.assertEqual(reply["value"], error)
                self.assertEqual("id" in reply, keeps_id)

    def test_the_loaded_dictionaries_can_be_searched(self):
        session = self.start()
        self.assertTrue(session.wait_for(
            "return !document.querySelector('.result-skeleton') && "
            "document.querySelectorAll('.result-card').length > 0", timeout=120),
            "no result cards after loading")
        word = session.script(
            "return document.querySelector('.result-card .result-word')"
            ".textContent.trim().split(/\\s+/)[0]")
        box = session.call("POST", "/element", {"using": "css selector",
                                                "value": "input[type=search], input"})
        element = next(iter(box.values()))
        session.call("POST", f"/element/{element}/value", {"text": word})
        self.assertTrue(session.wait_for(
            "return document.querySelectorAll('.result-card').length > 0 && "
            "[...document.querySelectorAll('.result-card')].some((c) => "
            "c.textContent.toLowerCase().includes(arguments[0].toLowerCase()))".replace(
                "arguments[0]", repr(word)), timeout=30), "searching found nothing")

    def test_zoom_keys_leave_the_page_unzoomed(self):
        session = self.start()
        before = session.script("return window.devicePixelRatio * window.outerWidth / window.innerWidth")
        window = display.wait_window(name=TITLE)
        for key in ["ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0"]:
            display.run("xdotool", "key", "--window", str(window), key, check=False)
        display.run("xdotool", "click", "--window", str(window), "--clearmodifiers", "4",
                    check=False)
        time.sleep(0.5)
        after = session.script("return window.devicePixelRatio * window.outerWidth / window.innerWidth")
        self.assertEqual(before, after)

    def test_local_storage_survives_closing_and_starting_again(self):
        values = {"ostrel-dictionary-saved": '["geo-3"]',
                  "ostrel-dictionary-theme": "paper",
                  "ostrel-dictionary-font-size": "20"}
        session = self.start()
        session.script("for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);",
                       values)
        session.close_window()
        session.end()
        second = self.start()
        stored = second.script(
            "return Object.fromEntries(arguments[0].map((k) => [k, localStorage.getItem(k)]))",
            list(values))
        self.assertEqual(stored, values)
        folder = os.path.join(self.home, "data", "org.ostrel.dictionary")
        self.assertTrue(os.path.isdir(folder), "no data folder named after the identifier")


DRAG_SOURCE = os.path.join(VARIANTS, "ostrel-drag-source")
# What a drop must leave as it was: the address, and the list (its count and
# its first headword).
PAGE_STATE = """
return [location.href, document.querySelector('.result-total')?.textContent ?? null,
        document.querySelector('.result-card .result-word')?.textContent ?? null];
"""


class DragSource:
    """A window of another program at x, y offering one thing to drag, as
    tests/cpp/host/drag_source.cpp describes; the real pointer drags it."""

    def __init__(self, kind, value, x=1000, y=100):
        self.x, self.y = x, y
        self.process = subprocess.Popen([DRAG_SOURCE, kind, value, str(x), str(y)],
                                        env=display.env(), stdout=subprocess.PIPE)
        self.unread = b""
        if self.line(10) != "ready":
            self.close()
            raise RuntimeError("the drag source did not come up")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def line(self, timeout):
        """Its next line, or None when none came in time."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.unread:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            more = os.read(self.process.stdout.fileno(), 4096)
            if not more:
                return None
            self.unread += more
        line, self.unread = self.unread.split(b"\n", 1)
        return line.decode()

    def drag_to(self, x, y, steps=20):
        """Presses on the source, moves in steps onto x, y and lets go; what
        the source said of the drag, up to its end."""
        start_x, start_y = self.x + 50, self.y + 100
        moves = []
        for i in range(1, steps + 1):
            moves += ["mousemove", str(start_x + (x - start_x) * i // steps),
                      str(start_y + (y - start_y) * i // steps), "sleep", "0.03"]
        display.run("xdotool", "mousemove", str(start_x), str(start_y), "sleep", "0.1",
                    "mousedown", "1", "sleep", "0.1", *moves, "sleep", "0.2", "mouseup", "1")
        said = []
        while (line := self.line(10)) is not None:
            said.append(line)
            if line == "end":
                break
        return said

    def close(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()


def window_origin(window):
    fields = dict(line.split("=", 1) for line in display.run(
        "xdotool", "getwindowgeometry", "--shell", str(window)).stdout.split())
    return int(fields["X"]), int(fields["Y"])


class DropsOnTheWindow(unittest.TestCase):
    """A file, a link or a text dragged from another program's window and
    dropped on the program's: the page asks for no drop, so it stays."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="ostrel-host-")
        cls.driver = webdriver.Driver(profile_env(cls.home))
        cls.binary = os.path.join(VARIANTS, "ostrel-dictionary-automation")
        cls.dropped = os.path.join(cls.home, "dropped.html")
        with open(cls.dropped, "w", encoding="utf-8") as f:
            f.write("<!doctype html><title>dropped</title><p>dropped</p>")

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()

    def drop_cases(self):
        return [
            ("a file", "file", "file://" + self.dropped),
            ("a link", "link", ORIGIN + "/dropped-link"),
            # Text that reads as an address, dropped outside the search box.
            ("a text", "text", ORIGIN + "/dropped-text"),
        ]

    def test_nothing_dropped_on_the_window_replaces_the_page(self):
        for name, kind, value in self.drop_cases():
            with self.subTest(name):
                session = webdriver.start_session(self.driver, self.binary)
                try:
                    self.drop_and_type(session, kind, value)
                finally:
                    session.close_window()
                    session.end()

    def drop_and_type(self, session, kind, value):
        self.assertTrue(session.wait_for(
            "return !document.querySelector('.result-skeleton') && "
            "document.querySelectorAll('.result-card').length > 0", timeout=120))
        window = display.wait_window(name=TITLE)
        display.run("xdotool", "windowmove", str(window), "0", "0")
        left, top = window_origin(window)
        before = session.script(PAGE_STATE)
        self.assertEqual(before[0], ORIGIN + "/")

        with DragSource(kind, value) as source:
            said = source.drag_to(left + 400, top + 300)
        self.assertIn("end", said, "the drag never ended")
        # A drop that is taken loads its address within a moment.
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            after = session.script(PAGE_STATE)
            if after != before:
                break
            time.sleep(0.1)
        self.assertEqual(after, before, f"the drop replaced the page ({said})")

        # The window still takes the pointer and the keys: a word
        # typed into the search box lists its entries.
        word = before[2].split()[0]
        box = session.script(
            "const r = document.querySelector('.search-box input')"
            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
        display.run("xdotool", "mousemove", str(left + int(box[0])),
                    str(top + int(box[1])), "click", "1", "type", "--delay", "30", word)
        self.assertTrue(session.wait_for(
            "const total = document.querySelector('.result-total')?.textContent;"
            f"return total !== {json.dumps(before[1])} && "
            "[...document.querySelectorAll('.result-card .result-word')]"
            f".some((w) => w.textContent.includes({json.dumps(word)}))",
            timeout=30), "typing after the drop found nothing")

    def test_the_program_users_run_takes_no_drop(self):
        run = Run(PROGRAM)
        try:
            window = display.wait_window(pid=run.process.pid, name=TITLE)
            self.assertIsNotNone(window, "no window titled " + TITLE)
            display.run("xdotool", "windowmove", str(window), "0", "0")
            left, top = window_origin(window)
            with DragSource("file", "file://" + self.dropped) as source:
                said = source.drag_to(left + 400, top + 300)
            self.assertEqual(said[:1], ["failed 1"], "the window took the dropped file")
            display.close_window(window)
            self.assertEqual(run.finish()[0], 0)
        finally:
            run.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
