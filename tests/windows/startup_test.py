"""The Windows program's start in a fresh wine prefix, seen from outside.

A fresh prefix has no WebView2 run time, so the program's start ends in its
error dialog. The probe (ostrel_win_probe.exe, run in the same prefix) reads
the dialog back through the window API; xdotool clicks and types on the X
display like a user; a script registered as wine's browser records what the
link opens. Each start's exit status, standard streams and the windows it
leaves are checked once it has ended.

Run with /usr/bin/python3. The build folder is OSTREL_WINDOWS_BUILD_DIR,
build-windows/ by default; the session comes from winsession.
"""

import html
import os
import re
import shutil
import time
import unittest

import winsession

ROOT = winsession.ROOT
BUILD = winsession.BUILD
PROGRAM = os.path.join(BUILD, "src", "app", "ostrel-dictionary.exe")
LOADER = os.path.join(BUILD, "src", "app", "WebView2Loader.dll")
VARIANTS = os.path.join(BUILD, "tests", "cpp", "host")
SHOTS = os.path.join(ROOT, "test-results", "windows")

URL = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
PARAGRAPHS = ["Could not find the WebView2 Runtime.",
              "Make sure it is installed or download it from " + URL,
              "You may have it installed on another user account, but it is not available "
              "for this one."]
# The content as the task dialog holds it: the address made a link whose
# target and shown text are both the address.
CONTENT = "\n\n".join([PARAGRAPHS[0],
                       PARAGRAPHS[1].replace(URL, f'<a href="{URL}">{URL}</a>'),
                       PARAGRAPHS[2]]) + "\n"
# The whole of standard error: one line.
FAILED_SETUP = re.compile(r"^failed to set up the application: [^\n]+\n$")

IDOK = 1
SS_ICON = 0x3
SS_TYPEMASK = 0x1F

session = None
recorded = None


def setUpModule():
    global session, recorded
    if not os.path.isfile(PROGRAM):
        raise AssertionError(f"{PROGRAM} was not built")
    session = winsession.shared()
    if not session.probe_path:
        raise AssertionError("the window probe ostrel_win_probe.exe was not built")
    # wine's ShellExecute hands web addresses to winebrowser, which runs the
    # first program listed here with the address as its one argument.
    folder = session.scratch("browser-")
    recorded = os.path.join(folder, "opened")
    recorder = os.path.join(folder, "recorder")
    with open(recorder, "w") as script:
        script.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{recorded}'\n")
    os.chmod(recorder, 0o755)
    session.run("wine", "reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers",
                "/d", recorder, "/f")


class Start:
    """One start of a program under wine."""

    def __init__(self, program, args=(), cwd=None):
        self.process = session.wine(program, *args, cwd=cwd or os.path.dirname(program))

    def running(self):
        return self.process.poll() is None

    def finish(self, timeout=30):
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out, err

    def no_dialog(self):
        """Why a test found no dialog: the process's end, if it ended."""
        if self.running():
            return "no dialog titled Error"
        status, out, err = self.finish()
        return f"no dialog titled Error; the process ended with {status}: {out!r} {err!r}"

    def kill(self):
        if self.running():
            self.process.kill()
        self.process.communicate()


def probe(*args, expect=0):
    status, answer = session.probe(*args)
    if status != expect:
        raise AssertionError(f"probe {' '.join(map(str, args))}: status {status}, {answer}")
    return answer


def wait_dialog(start, timeout=30):
    """The dialog's summary (hwnd, pid, ...) once it shows; None when the
    process ends first or the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        status, answer = session.probe("wait", "--title", "Error", "--class", "#32770",
                                       "--timeout", 1000)
        if status == 0:
            return answer
        if not start.running() or time.monotonic() > deadline:
            return None


def dialog_goes(seconds=5):
    status, _ = session.probe("wait", "--title", "Error", "--gone", "--timeout", seconds * 1000)
    return status == 0


def dialogs():
    return probe("list", "--title", "Error")


def left_over(pid):
    """Every top-level window, hidden ones too, of the Windows process pid."""
    return probe("list", "--all", "--pid", pid)


def buttons(dump):
    return [(c["text"], c["id"]) for c in dump["controls"]
            if c["class"].lower() == "button" and c["visible"]]


def screen_pixels(rect):
    answer = probe("pixels", rect["left"], rect["top"], rect["width"], rect["height"])
    data = bytes.fromhex(answer["rgba"])
    return answer["width"], answer["height"], [tuple(data[i:i + 3])
                                               for i in range(0, len(data), 4)]


def strong_red(pixel):
    r, g, b = pixel
    return r > 150 and g < 90 and b < 90


def link_colour(pixel):
    # The link is drawn in the system's hot-light blue; text is black or grey.
    r, g, b = pixel
    return b > 180 and b - r > 100


def link_point(syslink_rect):
    """A screen point on the link's first line, found from what is shown."""
    width, height, pixels = screen_pixels(syslink_rect)
    for y in range(height):
        row = [x for x in range(width) if link_colour(pixels[y * width + x])]
        if row:
            # The middle of the glyphs three rows down from the line's top.
            y_mid = min(y + 3, height - 1)
            row = [x for x in range(width) if link_colour(pixels[y_mid * width + x])] or row
            return syslink_rect["left"] + row[len(row) // 2], syslink_rect["top"] + y_mid
    return None


def x_window(title):
    found = session.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                        check=False).stdout.split()
    return found[0] if found else None


def press_key(name):
    window = x_window("Error")
    if window is None:
        raise AssertionError("the dialog has no X window")
    session.run("xdotool", "windowfocus", "--sync", window, check=False)
    session.run("xdotool", "key", name)


def plain_text(markup):
    return html.unescape(re.sub(r"</?a\b[^>]*>", "", markup))


def links(markup):
    return re.findall(r'<a href="([^"]*)">([^<]*)</a>', markup)


def save_screenshot(rect, name):
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, name)
    session.run("import", "-window", "root", "-crop",
                f"{rect['width']}x{rect['height']}+{rect['left']}+{rect['top']}", "+repage", path)
    return path


class TheDialog(unittest.TestCase):
    def setUp(self):
        self.assertEqual(dialogs(), [], "a dialog of an earlier start is still open")
        if os.path.exists(recorded):
            os.remove(recorded)

    def close_and_check(self, start, dialog):
        probe("close", dialog["hwnd"])
        status, out, err = start.finish()
        self.assertEqual(status, 101, err)
        self.assertEqual(out, "")
        self.assertRegex(err, FAILED_SETUP)
        self.assertEqual(left_over(dialog["pid"]), [])

    def test_the_dialog_shows_the_message_the_error_icon_and_one_ok_button(self):
        start = Start(PROGRAM)
        try:
            dialog = wait_dialog(start)
            if dialog is None:
                self.fail(start.no_dialog())
            time.sleep(0.5)  # laid out and painted
            dump = probe("dump", dialog["hwnd"])
            self.assertTrue(start.running(), "the process ended with its dialog open")
            self.assertEqual((dump["class"], dump["title"]), ("#32770", "Error"))
            self.assertIsNone(dump["owner"], "the dialog has an owner window")
            self.assertFalse(dump["menu"])
            styles = dump["styles"]
            for name, expected in [("visible", True), ("caption", True), ("system_menu", True),
                                   ("thick_frame", False), ("maximize_box", False),
                                   ("minimize_box", False), ("child", False)]:
                with self.subTest(style=name):
                    self.assertEqual(styles[name], expected)
            self.assertEqual([w["hwnd"] for w in probe("list", "--pid", dialog["pid"])],
                             [dialog["hwnd"]], "the program shows another window")

            links_found = [c for c in dump["controls"] if c["class"].lower() == "syslink"]
            self.assertEqual(len(links_found), 1, dump["controls"])
            content = links_found[0]["text"]
            self.assertEqual(content, CONTENT)
            self.assertEqual(plain_text(content).rstrip("\n").split("\n\n"), PARAGRAPHS)
            self.assertEqual(links(content), [(URL, URL)])

            self.assertEqual(buttons(dump), [("OK", IDOK)])

            icons = [c for c in dump["controls"] if c["class"].lower() == "static"
                     and c["style"] & SS_TYPEMASK == SS_ICON and c["visible"]]
            self.assertEqual(len(icons), 1, "no icon in the dialog")
            shown = icons[0]["shown"]
            self.assertTrue(shown["present"])
            pixels = bytes.fromhex(shown["rgba"])
            red = sum(strong_red(tuple(pixels[i:i + 3])) for i in range(0, len(pixels), 4))
            # The error icon is a red disc; the warning and information icons
            # have no red at all.
            self.assertGreater(red, shown["width"] * shown["height"] // 5,
                               "the dialog's icon is not the error icon")

            save_screenshot(dump["window_rect"], "dialog.png")
            self.close_and_check(start, dialog)
        finally:
            start.kill()

    def test_the_link_opens_the_download_page_once_and_the_dialog_stays(self):
        start = Start(PROGRAM)
        try:
            dialog = wait_dialog(start)
            if dialog is None:
                self.fail(start.no_dialog())
            time.sleep(0.5)
            dump = probe("dump", dialog["hwnd"])
            syslink = next(c for c in dump["controls"] if c["class"].lower() == "syslink")
            point = link_point(syslink["rect"])
            self.assertIsNotNone(point, "no link drawn in the dialog")
            session.run("xdotool", "mousemove", "--sync", point[0], point[1], "click", "1")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not os.path.exists(recorded):
                time.sleep(0.1)
            self.assertTrue(os.path.exists(recorded), "the link opened nothing")
            time.sleep(1.5)  # a second opening would have come by now
            with open(recorded) as stream:
                self.assertEqual(stream.read().splitlines(), [URL])
            self.assertTrue(start.running(), "the process ended when the link was clicked")
            self.assertEqual([d["hwnd"] for d in dialogs()], [dialog["hwnd"]],
                             "the dialog closed when the link was clicked")
            self.close_and_check(start, dialog)
        finally:
            start.kill()


def close_with_ok(dialog):
    probe("press", dialog["hwnd"], IDOK)


def close_with_close_command(dialog):
    probe("close", dialog["hwnd"])


def close_with_return(dialog):
    press_key("Return")


def close_with_escape(dialog):
    press_key("Escape")


class Closing(unittest.TestCase):
    def setUp(self):
        self.assertEqual(dialogs(), [], "a dialog of an earlier start is still open")
        self.alone = session.scratch("alone-")
        # The program without the loader DLL beside it: the probe cannot load
        # it, which is one more way of having no run time.
        self.lone_program = os.path.join(self.alone, "ostrel-dictionary.exe")
        shutil.copy(PROGRAM, self.lone_program)

    def tearDown(self):
        shutil.rmtree(self.alone, ignore_errors=True)

    def test_each_way_of_closing_ends_with_101_its_line_and_no_window(self):
        self.assertTrue(os.path.isfile(LOADER), "the loader DLL is not beside the program")
        starts = [("installed", lambda: PROGRAM, []),
                  ("with arguments", lambda: PROGRAM, ["--foo", "bar", r"C:\x y"]),
                  ("without the loader DLL", lambda: self.lone_program, [])]
        closings = [("OK", close_with_ok),
                    ("the close command", close_with_close_command),
                    ("Return (the default button)", close_with_return),
                    ("Esc", close_with_escape)]
        version = session.wine_version()
        for start_name, program, args in starts:
            for closing_name, close in closings:
                with self.subTest(start=start_name, closing=closing_name):
                    self.start_and_close(program(), args, closing_name, close, version)

    def start_and_close(self, program, args, closing_name, close, version):
        start = Start(program, args)
        try:
            dialog = wait_dialog(start)
            if dialog is None:
                self.fail(start.no_dialog())
            time.sleep(0.3)
            close(dialog)
            if closing_name == "Esc" and not dialog_goes():
                only_ok = buttons(probe("dump", dialog["hwnd"])) == [("OK", IDOK)]
                probe("close", dialog["hwnd"])
                start.finish()
                if version.startswith("wine-8.") and only_ok:
                    self.skipTest(f"{version}'s task dialog takes no Esc when its only button "
                                  "is OK (Windows closes it)")
                self.fail("Esc did not close the dialog")
            status, out, err = start.finish()
            self.assertEqual(status, 101, err)
            self.assertEqual(out, "")
            self.assertRegex(err, FAILED_SETUP)
            self.assertEqual(left_over(dialog["pid"]), [])
            self.assertEqual(dialogs(), [])
        finally:
            start.kill()



class Variants(unittest.TestCase):
    def test_each_variant_ends_with_its_message_and_101_without_a_dialog(self):
        def bad_context(err):
            lines = err.splitlines()
            self.assertTrue(lines[0].startswith("thread 'create-context' failed"), err)
            self.assertEqual(lines[-1], "failed to create the application context")

        def no_stack(err):
            self.assertRegex(err, r"^unable to create thread with 8MiB stack: [^\n]+\n$")

        cases = [("ostrel-dictionary-bad-context.exe", bad_context),
                 ("ostrel-dictionary-no-stack.exe", no_stack)]
        for name, check in cases:
            with self.subTest(name):
                program = os.path.join(VARIANTS, name)
                self.assertTrue(os.path.isfile(program), f"{program} was not built")
                start = Start(program)
                try:
                    status, out, err = start.finish()
                    self.assertEqual(status, 101, err)
                    self.assertEqual(out, "")
                    check(err)
                    self.assertEqual(dialogs(), [])
                finally:
                    start.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
