"""The Windows program's window with a web view of the suite's own.

No WebView2 run time exists under wine, so the shipped program is copied, as
it is, into a folder of its own beside the suite's WebView2Loader.dll
(tests/windows/loader), which hands it fakes of the run time's objects. Once
the program has navigated, the loader plays its page from the program's UI
thread: it asks for the document, for what the document and its stylesheet
name, for the data files all at once, a missing page and a POST, reads every
body whole on reader threads, posts the command calls this suite lists from
the frames it names, reads the window's icon in the program's own process,
and writes everything down in a report folder. The probe reads the window
back from outside; the program is then closed like a user closes it.

Run with /usr/bin/python3. The build folder is OSTREL_WINDOWS_BUILD_DIR,
build-windows/ by default; the session comes from winsession.
"""

import json
import os
import re
import shutil
import subprocess
import time
import unittest

import pe_read
import winsession

ROOT = winsession.ROOT
BUILD = winsession.BUILD
PROGRAM = os.path.join(BUILD, "src", "app", "ostrel-dictionary.exe")
FAKE_LOADER = os.path.join(BUILD, "tests", "windows", "loader", "WebView2Loader.dll")
ICON_PIXELS = os.path.join(BUILD, "config", "window_icon_pixels.cpp")
OUT = os.path.join(ROOT, "out")
SHOTS = os.path.join(ROOT, "test-results", "windows")
REPORT_VARIABLE = "OSTREL_FAKE_WEBVIEW_REPORT"

TITLE = "The Ostrel Dictionary"
ORIGIN = "http://ostrel.localhost"
IDENTIFIER = "org.ostrel.dictionary"
DATA_FILES = ["cenglishtoostrel.json", "ostreltoenglish.json", "epod.json", "englishtopwo.json",
              "thesaurus.json", "medical.json", "geo.json", "political.json", "zera.json"]
# The type the Linux program gives each kind of file.
CONTENT_TYPES = {".html": "text/html", ".css": "text/css", ".js": "text/javascript",
                 ".json": "application/json", ".png": "image/png",
                 ".ico": "image/vnd.microsoft.icon", ".ttf": "application/font-sfnt"}
MALFORMED = 'Invalid command call: expected a JSON object with a string "cmd"'
FIRST_PAINT = (0xf8, 0xfa, 0xfc)
FAILED_SETUP = re.compile(r"failed to set up the application: ([^\n]+)\n")

# COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
ALL_CONTEXTS = 0


def not_allowed(command):
    return f"Command {command} not allowed by ACL"


def not_found(command):
    return f"Command {command} not found"


def script_call(seq, detail):
    """The message the channel script posts for an "ostrel-invoke" whose
    detail parses to `detail` (JSON.stringify leaves an undefined cmd out)."""
    is_object = isinstance(detail, dict)
    message = {"seq": seq, "object": is_object}
    if is_object and "cmd" in detail:
        message["cmd"] = detail["cmd"]
    return json.dumps(message)


OWN_PAGE = ORIGIN + "/"
# (case, frame, frame's address, message, the reply's value; None: no reply)
CALLS = [
    ("a granted command", "main", OWN_PAGE,
     script_call(1, {"cmd": "builtin:app/version"}), not_found("builtin:app/version")),
    ("a command the access tables refuse", "main", OWN_PAGE,
     script_call(2, {"cmd": "builtin:app/exit"}), not_allowed("builtin:app/exit")),
    ("the program's own command", "main", OWN_PAGE,
     script_call(3, {"cmd": "save_word"}), not_found("save_word")),
    # The key is checked whole: a NUL inside does not cut it short.
    ("a key with an escaped NUL", "main", OWN_PAGE,
     script_call(4, {"cmd": "builtin:app/version\u0000evil"}),
     not_allowed("builtin:app/version\u0000evil")),
    ("cmd is a number", "main", OWN_PAGE, script_call(5, {"cmd": 5}), MALFORMED),
    ("cmd is missing", "main", OWN_PAGE, script_call(6, {}), MALFORMED),
    ("cmd is null", "main", OWN_PAGE, script_call(7, {"cmd": None}), MALFORMED),
    ("an array, or not JSON", "main", OWN_PAGE, script_call(8, ["x"]), MALFORMED),
    ("the own page under an address with a port", "main", ORIGIN + ":8080/",
     script_call(9, {"cmd": "builtin:app/version"}), not_found("builtin:app/version")),
    # Messages no script of ours sends: nothing could take an answer.
    ("a message without a sequence number", "main", OWN_PAGE,
     json.dumps({"cmd": "builtin:app/version"}), None),
    ("a sequence number that is text", "main", OWN_PAGE,
     json.dumps({"seq": "10", "object": True, "cmd": "builtin:app/version"}), None),
    ("a child frame of another origin", "elsewhere", "https://elsewhere.example/frame.html",
     script_call(1, {"cmd": "builtin:app/version"}), not_allowed("builtin:app/version")),
    ("a child frame of the own origin", "own", ORIGIN + "/assets/frame.html",
     script_call(1, {"cmd": "save_word"}), not_found("save_word")),
    ("the main frame after the child frames", "main", OWN_PAGE,
     script_call(11, {"cmd": "builtin:app/exit"}), not_allowed("builtin:app/exit")),
]

session = None


def setUpModule():
    global session
    if not os.path.isfile(PROGRAM):
        raise unittest.SkipTest(f"{PROGRAM} was not built")
    if not os.path.isfile(FAKE_LOADER):
        raise AssertionError(f"the suite's loader {FAKE_LOADER} was not built")
    session = winsession.shared()
    if not session.probe_path:
        raise AssertionError("the window probe ostrel_win_probe.exe was not built")


def windows_path(path):
    # wine's drive Z: is the root of the Unix file system.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def probe(*args, expect=0):
    status, answer = session.probe(*args)
    if status != expect:
        raise AssertionError(f"probe {' '.join(map(str, args))}: status {status}, {answer}")
    return answer


class Start:
    """The shipped program, unchanged, in a folder of its own with the
    suite's loader beside it, started under wine with a report folder."""

    def __init__(self, scenario=(), calls=()):
        self.folder = session.scratch("window-")
        self.program = os.path.join(self.folder, "ostrel-dictionary.exe")
        shutil.copy(PROGRAM, self.program)
        shutil.copy(FAKE_LOADER, os.path.join(self.folder, "WebView2Loader.dll"))
        self.report = os.path.join(self.folder, "report")
        os.mkdir(self.report)
        with open(os.path.join(self.report, "scenario"), "w") as stream:
            stream.writelines(line + "\n" for line in scenario)
        with open(os.path.join(self.report, "calls.tsv"), "w", encoding="utf-8") as stream:
            for frame, source, message in calls:
                stream.write(f"{frame}\t{source}\t{message}\n")
        self.process = subprocess.Popen(
            ["wine", self.program], cwd=self.folder, text=True,
            env=session.env(**{REPORT_VARIABLE: windows_path(self.report)}),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def wait_report(self, timeout=180):
        """The report once the loader has finished it, else None."""
        done = os.path.join(self.report, "done")
        deadline = time.monotonic() + timeout
        while not os.path.exists(done):
            if time.monotonic() > deadline or self.process.poll() is not None:
                return None
            time.sleep(0.1)
        return Report(self.report)

    def pid(self):
        """The program's Windows process id, as the loader wrote it."""
        with open(os.path.join(self.report, "pid")) as stream:
            return int(stream.read())

    def finish(self, timeout=60):
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out, err

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()


class Answer:
    """One request the loader raised and what the program answered."""

    def __init__(self, data):
        head, self.body = data.split(b"\n\n", 1)
        self.fields = {}
        self.headers = []
        for line in head.decode("utf-8").split("\n"):
            key, _, value = line.partition(" ")
            if key == "header":
                name, _, text = value.partition(": ")
                self.headers.append((name, text))
            else:
                self.fields[key] = value
        self.uri = self.fields["uri"]
        self.method = self.fields["method"]
        self.path = self.uri[len(ORIGIN):] if self.uri.startswith(ORIGIN + "/") else None


class Report:
    def __init__(self, folder):
        def load(name):
            with open(os.path.join(folder, name), encoding="utf-8") as stream:
                return stream.read()

        self.done = load("done")
        self.records = json.loads(load("records.json"))
        self.channel = json.loads(load("channel.json"))
        self.live = load("live.txt")
        self.answers = []
        for name in sorted(os.listdir(folder)):
            if re.fullmatch(r"request-\d+\.txt", name):
                with open(os.path.join(folder, name), "rb") as stream:
                    self.answers.append(Answer(stream.read()))


def named_by(html, css):
    """What a web view loads with the document: its stylesheets, scripts and
    icons, and what the stylesheets name with url()."""
    named = set()
    for tag in re.findall(r"<link\b[^>]*>", html):
        rel = re.search(r'\brel="([^"]*)"', tag)
        href = re.search(r'\bhref="([^"]*)"', tag)
        if rel and href and set(rel.group(1).split()) & {"stylesheet", "icon", "apple-touch-icon"}:
            named.add(href.group(1).replace("&amp;", "&"))
    named.update(re.findall(r'<script\b[^>]*\bsrc="([^"]*)"', html))
    for sheet in css:
        named.update(re.findall(r"url\(['\"]?([^)'\"]+)", sheet))
    return {path for path in named if path.startswith("/") and not path.startswith("//")}


def resolved(path):
    """The file of out/ that the program answers `path` with: the query cut,
    "/" the document, a page name its .html, a missing file the document."""
    path = path.split("?", 1)[0]
    if path == "/":
        return os.path.join(OUT, "index.html")
    candidate = os.path.join(OUT, path.lstrip("/"))
    if os.path.isfile(candidate):
        return candidate
    if os.path.isfile(candidate + ".html"):
        return candidate + ".html"
    return os.path.join(OUT, "index.html")


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


def window_icon_pixels():
    with open(ICON_PIXELS) as stream:
        return pe_read.read_pixel_array(stream.read())


def save_screenshot(rect, name):
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, name)
    session.run("import", "-window", "root", "-crop",
                f"{rect['width']}x{rect['height']}+{rect['left']}+{rect['top']}", "+repage", path)
    return path


class TheWindow(unittest.TestCase):
    """One start of the program: the page is played and the window read back
    while it is open, then it is closed; each test checks one side of it."""

    @classmethod
    def setUpClass(cls):
        calls = [(frame, source, message) for _, frame, source, message, _ in CALLS]
        cls.start = Start(calls=calls)
        try:
            cls.report = cls.start.wait_report()
            if cls.report is None:
                ended = cls.start.process.poll() is not None
                status, _, err = cls.start.finish() if ended else (None, "", "")
                raise AssertionError(f"no report from the loader (status {status}): {err}")
            found = session.probe("wait", "--title", TITLE, "--pid", cls.start.pid(),
                                  "--timeout", 10000)
            if found[0] != 0:
                raise AssertionError(f"no window titled {TITLE}")
            cls.window = found[1]
            cls.dump = probe("dump", cls.window["hwnd"])
            cls.windows_of_program = probe("list", "--pid", cls.window["pid"])
            origin = cls.report.records["window"]["client_origin"]
            client = cls.dump["client_rect"]
            cls.client_on_screen = probe("pixels", origin[0], origin[1], client["width"],
                                         client["height"])
            # wine draws no title bar without a window manager, and the page
            # area stays blank: there is no real web view to paint it.
            cls.screenshot = save_screenshot(cls.dump["window_rect"], "window.png")
            probe("close", cls.window["hwnd"])
            cls.ended = cls.start.finish()
            cls.left_over = probe("list", "--all", "--pid", cls.window["pid"])
        finally:
            cls.start.kill()

    def test_the_loader_finished_its_visit(self):
        self.assertEqual(self.report.done, "ok\n")
        self.assertIsNone(self.report.records["timed_out"])

    def test_every_request_is_answered_with_its_file_whole(self):
        with open(os.path.join(OUT, "index.html"), encoding="utf-8") as stream:
            html = stream.read()
        sheets = [read(os.path.join(OUT, p.lstrip("/"))).decode("utf-8")
                  for p in re.findall(r'<link\b[^>]*rel="stylesheet"[^>]*href="([^"]*)"', html)]
        expected = ({("GET", "/"), ("POST", "/"), ("GET", "/404"), ("GET", "/no/such/file")}
                    | {("GET", "/assets/" + name) for name in DATA_FILES}
                    | {("GET", path) for path in named_by(html, sheets)})
        answered = [(a.method, a.path) for a in self.report.answers]
        self.assertEqual(len(answered), len(set(answered)), "a request was raised twice")
        self.assertEqual(set(answered), expected)
        for answer in self.report.answers:
            with self.subTest(method=answer.method, path=answer.path):
                file = resolved(answer.path)
                fields = answer.fields
                self.assertEqual([fields["raised"], fields["deferred"], fields["completions"],
                                  fields["answered"]], ["yes", "yes", "1", "yes"])
                # The web view's objects are touched on its thread alone.
                self.assertEqual(fields["completed-on-ui-thread"], "yes")
                self.assertEqual((fields["status"], fields["reason"]), ("200", "OK"))
                self.assertEqual(fields["headers-well-formed"], "yes")
                content_type = CONTENT_TYPES[os.path.splitext(file)[1]]
                self.assertEqual(sorted(answer.headers),
                                 [("Access-Control-Allow-Origin", ORIGIN),
                                  ("Content-Type", content_type)])
                self.assertEqual((fields["read-ended"], fields["read-failure"]),
                                 ("yes", "0x00000000"))
                # The whole body is in the stream before the answer is given.
                self.assertEqual(fields["read-pending"], "0")
                body = read(file)
                self.assertEqual(len(answer.body), len(body))
                self.assertTrue(answer.body == body, f"the body is not {file}")
        # Every kind of file the page is made of came by.
        kinds = {os.path.splitext(resolved(a.path))[1] for a in self.report.answers}
        self.assertEqual(kinds, set(CONTENT_TYPES))

    def test_the_named_and_special_addresses_resolve_as_on_linux(self):
        by_request = {(a.method, a.path): a for a in self.report.answers}
        document = read(os.path.join(OUT, "index.html"))
        favicon = next(p for m, p in by_request if p.startswith("/favicon.ico?"))
        cases = [(("GET", "/"), "index.html"), (("POST", "/"), "index.html"),
                 (("GET", "/404"), "404.html"), (("GET", "/no/such/file"), "index.html"),
                 (("GET", favicon), "favicon.ico")]
        for request, name in cases:
            with self.subTest(request=request):
                self.assertTrue(by_request[request].body == read(os.path.join(OUT, name)))
        self.assertTrue(by_request[("POST", "/")].body == by_request[("GET", "/")].body == document)
        self.assertNotEqual(read(os.path.join(OUT, "404.html")), document)

    def test_the_nine_data_files_raised_at_once_come_complete(self):
        by_path = {a.path: a for a in self.report.answers if a.method == "GET"}
        for name in DATA_FILES:
            with self.subTest(name):
                answer = by_path["/assets/" + name]
                expected = read(os.path.join(OUT, "assets", name))
                self.assertGreater(len(expected), 0)
                self.assertEqual(len(answer.body), len(expected))
                self.assertTrue(answer.body == expected, f"{name} differs")
                self.assertIn(("Content-Type", "application/json"), answer.headers)

    def test_each_call_is_answered_as_on_linux_in_its_own_frame_alone(self):
        calls = self.report.channel["calls"]
        self.assertEqual([(c["frame"], c["source"], c["json"]) for c in calls],
                         [(frame, source, message) for _, frame, source, message, _ in CALLS])
        self.assertEqual([c["delivered"] for c in calls], [True] * len(CALLS),
                         "a frame's message reached no handler")
        expected = {}
        for _, frame, _, message, value in CALLS:
            replies = expected.setdefault(frame, [])
            if value is not None:
                replies.append({"seq": json.loads(message)["seq"], "value": value})
        frames = {f["name"]: f for f in self.report.channel["frames"]}
        frames["main"] = self.report.channel["main"]
        self.assertEqual(set(frames), set(expected))
        for name, replies in expected.items():
            with self.subTest(frame=name):
                self.assertEqual(frames[name]["refused"], [], "a reply that is not JSON")
                self.assertEqual([json.loads(text) for text in frames[name]["posted"]], replies)
        nul = next(c for c in CALLS if "\u0000" in c[4])
        raw = next(text for text in frames["main"]["posted"]
                   if json.loads(text)["seq"] == json.loads(nul[3])["seq"])
        self.assertIn("\\u0000evil", raw)

    def test_the_environment_is_made_for_the_installed_run_time_and_the_users_profile(self):
        profile = session.run("wine", "cmd", "/c", "echo", "%USERPROFILE%").stdout.strip()
        user = profile.rstrip("\\").split("\\")[-1]
        self.assertEqual(self.report.records["environment_calls"], [{
            "browser_folder": None,
            "user_data_folder": rf"C:\users\{user}\AppData\Local\{IDENTIFIER}",
            "options": False,
            "handler": True}])

    def test_the_web_view_is_set_up_and_opens_the_start_address(self):
        webviews = self.report.records["webviews"]
        self.assertEqual(len(webviews), 1)
        webview = webviews[0]
        self.assertEqual(webview["navigated"], [ORIGIN + "/"])
        self.assertEqual(webview["filters"], [[ORIGIN + "/*", ALL_CONTEXTS]])
        self.assertEqual(len(webview["scripts"]), 1)
        for word in ["ostrel-invoke", "ostrel-reply", "postMessage"]:
            with self.subTest(script_holds=word):
                self.assertIn(word, webview["scripts"][0])
        settings = webview["settings"]
        for name, value in [("IsZoomControlEnabled", False), ("IsPinchZoomEnabled", False),
                            ("IsScriptEnabled", True), ("IsWebMessageEnabled", True)]:
            with self.subTest(setting=name):
                self.assertEqual(settings[name], value)

    def test_the_controller_fills_the_client_area_in_the_first_paint_colour(self):
        controllers = self.report.records["controllers"]
        self.assertEqual(len(controllers), 1)
        controller = controllers[0]
        window = self.report.records["window"]
        self.assertEqual(controller["parent"], self.window["hwnd"])
        self.assertEqual(window["hwnd"], self.window["hwnd"])
        self.assertEqual(window["client"], [0, 0, 800, 600])
        self.assertEqual(controller["bounds"], window["client"])
        self.assertEqual(controller["visible"], True)
        self.assertEqual(controller["background"], [255, *FIRST_PAINT])
        self.assertEqual(controller["allow_external_drop"], False)
        self.assertEqual(controller["closes"], 0, "closed while the window is open")

    def test_the_window_read_back_from_outside(self):
        dump = self.dump
        self.assertEqual(dump["title"], TITLE)
        self.assertEqual((dump["client_rect"]["width"], dump["client_rect"]["height"]), (800, 600))
        if dump["dpi"] is not None:
            self.assertEqual(dump["dpi"], 96)
        styles = dump["styles"]
        for name, expected in [("visible", True), ("caption", True), ("system_menu", True),
                               ("thick_frame", True), ("maximize_box", True),
                               ("minimize_box", True), ("popup", False), ("child", False),
                               ("topmost", False), ("tool_window", False)]:
            with self.subTest(style=name):
                self.assertEqual(styles[name], expected)
        self.assertFalse(dump["menu"])
        self.assertIsNone(dump["owner"])
        self.assertEqual([w["hwnd"] for w in self.windows_of_program], [self.window["hwnd"]],
                         "the program shows another window")

    def test_the_window_is_where_the_system_puts_it_not_centred(self):
        outer = self.dump["window_rect"]
        default = self.report.records["window"]["default_place"]
        self.assertEqual([outer["left"], outer["top"]], default[:2])
        work_width, work_height = 1280, 1024
        centred = [(work_width - outer["width"]) // 2, (work_height - outer["height"]) // 2]
        self.assertNotEqual([outer["left"], outer["top"]], centred)

    def test_the_window_icon_is_the_image_the_shell_is_handed(self):
        expected = window_icon_pixels()
        self.assertEqual(len(expected), 32 * 32 * 4)
        # A picture lost on the way would not show as all one value.
        self.assertIn(0, expected[3::4])
        self.assertIn(255, expected[3::4])
        for kind in ["icon_big", "icon_small"]:
            with self.subTest(kind):
                icon = self.report.records["window"][kind]
                self.assertIsNotNone(icon, "no icon set")
                self.assertEqual((icon["width"], icon["height"]), (32, 32))
                pixels = bytes.fromhex(icon["rgba"])
                differing = [(i // 4 % 32, i // 128) for i in range(0, len(pixels), 4)
                             if pixels[i:i + 4] != expected[i:i + 4]]
                self.assertEqual(differing[:10], [], f"{len(differing)} pixels differ (x, y)")

    def test_the_client_area_shows_the_first_paint_colour(self):
        shown = self.client_on_screen
        self.assertTrue(shown["present"])
        data = bytes.fromhex(shown["rgba"])
        colours = {tuple(data[i:i + 3]) for i in range(0, len(data), 4)}
        self.assertEqual(colours, {FIRST_PAINT})
        self.assertTrue(os.path.isfile(self.screenshot))

    def test_nothing_is_left_over_of_the_page(self):
        records = self.report.records
        self.assertEqual(records["unimplemented"], [])
        self.assertEqual(records["off_thread"], [], "objects of the web view touched elsewhere")
        # Each response let go of its body stream last.
        self.assertEqual(records["content_releases"], [0] * len(self.report.answers))
        # The page's requests and messages are all released; what stays is
        # the web view itself, with the child frames it still shows.
        children = len(self.report.channel["frames"])
        self.assertGreater(children, 0)
        self.assertEqual(self.report.live,
                         f"environment 1, controller 1, webview 1, settings 1, frame {children}")

    def test_closing_the_window_ends_the_process_with_0_and_leaves_no_window(self):
        status, out, err = self.ended
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "")
        self.assertEqual(err, "")
        self.assertEqual(self.left_over, [])


class FailedStart(unittest.TestCase):
    def test_a_web_view_that_cannot_be_made_ends_with_101_its_line_and_no_window(self):
        file_not_found = "0x80070002"
        no_object = "0x80004003"
        cases = [
            ("environment", "call_fails", "creating the web view environment", file_not_found),
            ("environment", "reports_failure", "creating the web view environment",
             file_not_found),
            ("environment", "reports_null", "creating the web view environment", no_object),
            ("controller", "call_fails", "creating the web view controller", file_not_found),
            ("controller", "reports_failure", "creating the web view controller", file_not_found),
            ("controller", "reports_null", "creating the web view controller", no_object),
            ("webview", "reports_failure", "getting the web view", file_not_found),
            ("webview", "reports_null", "getting the web view", no_object),
        ]
        for step, outcome, failed_step, code in cases:
            with self.subTest(step=step, outcome=outcome):
                start = Start(scenario=[f"{step} {outcome}"])
                try:
                    status, out, err = start.finish()
                    self.assertEqual(status, 101, err)
                    self.assertEqual(out, "")
                    self.assertRegex(err, FAILED_SETUP)
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertTrue(FAILED_SETUP.match(err).group(1).startswith(
                        f"{failed_step} failed: {code}"), err)
                    self.assertFalse(os.path.exists(os.path.join(start.report, "done")))
                    self.assertEqual(probe("list", "--all", "--pid", start.pid()), [])
                    self.assertEqual(probe("list", "--title", TITLE), [])
                finally:
                    start.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
