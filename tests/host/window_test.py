"""The screen as users see it: the program's automation build in a real window
(the system web view, WebKitGTK) on a private X display, driven through
WebKitWebDriver and measured there, in the page and in the window's pixels.

The page's own figures come from tests/support/window-probes.js, which the
Chromium suite (tests/visual) evaluates too. The program runs under
LANG=C.UTF-8, the locale of many a fresh system. Screenshots of every theme
at two window sizes go to test-results/window/ for people to look at.
"""

import json
import os
import re
import subprocess
import tempfile
import time
import unittest

import webdriver
from xdisplay import Display, Pixels

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(os.environ.get("OSTREL_BUILD_DIR", os.path.join(ROOT, "build")))
BINARY = os.path.join(BUILD, "tests", "cpp", "host", "ostrel-dictionary-automation")
SHOTS = os.path.join(ROOT, "test-results", "window")
ORIGIN = "ostrel://localhost"
TITLE = "The Ostrel Dictionary"
SUPPORT = os.path.join(ROOT, "tests", "support")
with open(os.path.join(SUPPORT, "window-probes.js"), encoding="utf-8") as f:
    PROBES = f.read()
# The cases that the Chromium suite checks as well.
with open(os.path.join(SUPPORT, "window-cases.json"), encoding="utf-8") as f:
    CASES = json.load(f)

# key: background, panel, ink, muted, line
THEMES = {
    "original": ("#f8fafc", "#ffffff", "#142234", "#677384", "#e3e8ee"),
    "quiet": ("#f2f4f7", "#ffffff", "#2d3748", "#667085", "#d8dee8"),
    "paper": ("#f6eedb", "#fbf4e6", "#3c3021", "#756650", "#d9c9aa"),
    "bold": ("#080a0f", "#151a24", "#eff4fb", "#aeb7c7", "#313a4a"),
    "calm": ("#eaf6f3", "#f7fcfa", "#213a37", "#607a75", "#bfd9d4"),
    "focus": ("#fff8c7", "#fffdf0", "#2f2908", "#75620a", "#dec45a"),
}
MYANMAR = CASES["ink"]["pattern"]
LOADED = ("return !document.querySelector('.result-skeleton') && "
          "document.querySelectorAll('.result-card').length > 0")

display = None
driver = None


def setUpModule():
    global display, driver
    display = Display()
    home = tempfile.mkdtemp(prefix="ostrel-window-")
    env = display.env(LANG="C.UTF-8", XDG_DATA_HOME=os.path.join(home, "data"),
                      XDG_CACHE_HOME=os.path.join(home, "cache"),
                      XDG_CONFIG_HOME=os.path.join(home, "config"))
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        env.pop(name, None)
    driver = webdriver.Driver(env)


def tearDownModule():
    driver.close()
    display.close()


def hex_rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def css_rgb(computed):
    """rgb()/rgba() or color(srgb ...) as 0..255 channels."""
    srgb = re.match(r"color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)", computed)
    if srgb:
        return tuple(round(float(v) * 255) for v in srgb.groups())
    plain = re.match(r"rgba?\(([\d.]+), ([\d.]+), ([\d.]+)", computed)
    if plain:
        return tuple(round(float(v)) for v in plain.groups())
    raise ValueError("unreadable colour " + computed)


def contrast(a, b):
    def luminance(rgb):
        c = [v / 255 for v in rgb]
        c = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
    high, low = sorted([luminance(a), luminance(b)], reverse=True)
    return (high + 0.05) / (low + 0.05)


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def longest_inkless_run(shot, box, darkest=110):
    """The most rows in a row of `box` (left, top, right, bottom) of a
    screenshot without one pixel of dark ink (every channel below
    `darkest`)."""
    left, top, right, bottom = (int(v) for v in box)
    best = run = 0
    for y in range(top, bottom):
        start = (y * shot.width + left) * 3
        row = shot.rgb[start:start + (right - left) * 3]
        inked = any(max(row[i:i + 3]) < darkest for i in range(0, len(row), 3))
        run = 0 if inked else run + 1
        best = max(best, run)
    return best


class Window:
    """One session of the automation build: its page and its X window."""

    def __init__(self):
        self.session = webdriver.start_session(driver, BINARY)
        self.window = display.wait_window(name=TITLE)
        if self.window is None:
            raise RuntimeError("no window titled " + TITLE)

    def end(self):
        self.session.end()
        # The next start waits until this program is gone.
        deadline = time.monotonic() + 15
        while display.windows(name=TITLE) and time.monotonic() < deadline:
            time.sleep(0.2)

    def script(self, source, *args):
        return self.session.script(source, *args)

    def probe(self, name, *args):
        return self.session.script(f"return ({PROBES}).{name}(...arguments)", *args)

    def wait(self, source, timeout=30, what=None):
        value = self.session.wait_for(source, timeout=timeout)
        if not value:
            raise AssertionError(what or ("timed out: " + source))
        return value

    def wait_loaded(self):
        self.wait(LOADED, timeout=180, what="no result cards after loading")

    def resize(self, width, height):
        self.session.call("POST", "/window/rect", {"width": width, "height": height})
        self.wait(f"return innerWidth === {width} && innerHeight === {height}", timeout=10,
                  what=f"the view never became {width}x{height}")
        time.sleep(0.3)

    def click(self, selector, text=None):
        """A click on the first element that matches (and holds `text`)."""
        done = self.script("""
const [selector, text] = arguments;
const element = [...document.querySelectorAll(selector)].find(
  (e) => text === null || e.textContent.trim() === text);
if (!element) return false;
element.click();
return true;""", selector, text)
        if not done:
            raise AssertionError(f"nothing to click: {selector} {text or ''}")

    def hover(self, selector):
        """Moves the pointer onto the first element that matches, and waits
        until it is hovered and its colours have faded in."""
        element = self.script(f"return document.querySelector({selector!r})")
        self.session.call("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "origin": element, "x": 0, "y": 0}]}]})
        self.wait(f"return document.querySelector({selector!r}).matches(':hover')", timeout=5,
                  what=f"{selector} is not hovered")
        self.settle()

    def settle(self, seconds=0.4):
        # Colours fade over 0.2 s and the drawer slides for 0.22 s.
        time.sleep(seconds)

    def choose_theme(self, key):
        self.click(".sidebar-footer button", "Reading settings")
        self.click(".theme-option", self.script(
            "return [...document.querySelectorAll('.theme-option')].map((o) => o.textContent.trim())"
        )[list(THEMES).index(key)])
        self.click(".modal-close")
        self.wait(f"return document.querySelector('.app-shell').classList.contains('theme-{key}')")
        self.settle()

    def step_text_size(self, label, times):
        self.click(".sidebar-footer button", "Reading settings")
        for _ in range(times):
            self.script("document.querySelector(`[aria-label='${arguments[0]}']`).click()", label)
        self.click(".modal-close")

    def search(self, text):
        self.script("""
const input = document.querySelector('.search-box input');
const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
set.call(input, arguments[0]);
input.dispatchEvent(new Event('input', {bubbles: true}));""", text)

    def pixels(self):
        return Pixels(display.screenshot(self.window))

    def save_shot(self, name):
        os.makedirs(SHOTS, exist_ok=True)
        png = display.screenshot(self.window)
        with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
            f.write(png)
        return Pixels(png)

    def select_entry(self, wanted):
        """Clicks the listed result cards in turn until the definition pane shows
        every selector wanted, once the whole first page of cards is in the list
        (a new list renders its first cards first and the rest a frame later)."""
        self.wait("return document.querySelectorAll('.result-card').length >= "
                  "Math.min(250, Number((document.querySelector('.result-total')?.textContent ?? '').replace(/\\D/g, '')))")
        index = self.session.async_script("""
const [wanted, done] = [arguments[0], arguments[arguments.length - 1]];
(async () => {
  const cards = document.querySelectorAll('.result-card');
  for (let i = 0; i < cards.length; i++) {
    cards[i].click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (wanted.every((s) => document.querySelector(s))) return i;
  }
  return -1;
})().then(done);""", wanted)
        if index < 0:
            raise AssertionError("no listed entry shows " + ", ".join(wanted))
        return index


class BeforeThePage(unittest.TestCase):
    def test_the_window_shows_the_pages_first_colour_before_the_page_paints(self):
        window = Window()
        self.addCleanup(window.end)
        window.wait("return document.readyState === 'complete'")
        first = css_rgb(window.script("return getComputedStyle(document.body).backgroundColor"))
        # A document that paints nothing shows what the view shows before any
        # page has painted.
        window.session.navigate("about:blank")
        window.wait("return location.href === 'about:blank' && document.readyState === 'complete'")
        time.sleep(0.5)
        shot = window.pixels()
        for x, y in [(10, 10), (400, 300), (shot.width - 10, shot.height - 10)]:
            self.assertLessEqual(distance(shot.at(x, y), first), 2,
                                 f"pixel {x},{y} is {shot.at(x, y)}, the page starts {first}")


class TheScreen(unittest.TestCase):
    """One window, loaded once; each test sets the state it looks at."""

    @classmethod
    def setUpClass(cls):
        cls.w = Window()
        cls.w.resize(800, 600)
        cls.w.wait_loaded()

    @classmethod
    def tearDownClass(cls):
        cls.w.end()

    def setUp(self):
        w = self.w
        w.script("document.querySelectorAll('.modal-close').forEach((b) => b.click())")
        w.resize(800, 600)
        if not w.script("return document.querySelector('.app-shell').classList.contains('theme-original')"):
            w.choose_theme("original")
        w.search("")
        w.click(".dictionary-nav-item", "All dictionaries")
        w.wait(LOADED)

    def test_a_posix_locale_gives_the_page_english_numbers_and_order(self):
        w = self.w
        languages = w.script("return [navigator.language, new Intl.Collator().resolvedOptions().locale,"
                             " new Intl.NumberFormat().resolvedOptions().locale]")
        self.assertEqual(languages, ["en-US", "en-US", "en-US"])
        self.assertEqual(w.script("return document.querySelector('.result-total').textContent"),
                         "127,398 results")
        # Two headwords that differ only in case tie on rank; the locale puts
        # the lower-case one first, the C locale the capital.
        w.search("dast")
        w.wait("return document.querySelector('.result-word')?.textContent.trim().toLowerCase() === 'dast'")
        words = w.script("return [...document.querySelectorAll('.result-word')]"
                         ".map((e) => e.textContent.trim()).filter((t) => t.toLowerCase() === 'dast')")
        self.assertIn("dast", words)
        self.assertIn("Dast", words)
        self.assertEqual(words, sorted(words, key=lambda t: (t.lower(), t[0].isupper())), words)

    def test_the_language_select_is_drawn_by_the_page_in_every_theme(self):
        w = self.w
        for key, (_, panel, ink, muted, _) in THEMES.items():
            with self.subTest(theme=key):
                w.choose_theme(key)
                look = w.probe("selectLook")
                self.assertEqual(look["appearance"], "none")
                sx, sy, sw, sh = look["select"]
                _, cy, _, ch = look["control"]
                _, by, _, bh = look["search"]
                # The label and the select stand as high as the search box, on its centre line.
                self.assertLess(sh, bh)
                self.assertLessEqual(abs(ch - bh), 2, look)
                self.assertLessEqual(abs((cy + ch / 2) - (by + bh / 2)), 1, look)
                shot = w.pixels()
                background = shot.at(sx + 4, sy + sh / 2)
                self.assertLessEqual(distance(background, hex_rgb(panel)), 3,
                                     f"select painted {background}, the panel is {panel}")
                # The arrow: pixels of the muted colour in the right padding.
                arrow = [shot.at(x, y) for x in range(int(sx + sw - 22), int(sx + sw - 8))
                         for y in range(int(sy + sh / 2 - 4), int(sy + sh / 2 + 5))]
                darkest = min(arrow, key=lambda p: distance(p, hex_rgb(muted)))
                self.assertLessEqual(distance(darkest, hex_rgb(muted)), 40,
                                     f"no arrow in the select's right padding: {set(arrow)}")
                self.assertGreaterEqual(contrast(css_rgb(look["color"]), background), 4.5)
                self.assertLessEqual(distance(css_rgb(look["color"]), hex_rgb(ink)), 1)

    def test_faces_that_draw_latin_myanmar_and_labels(self):
        w = self.w
        w.script("return document.fonts.load('9px \"Space Mono\"')")
        w.wait("return document.fonts.status === 'loaded'")
        for case in CASES["faces"]:
            with self.subTest(case["what"]):
                found = w.probe("faceWidths", case["selector"], case["text"],
                                [case["face"], *case["notFaces"]])
                own, widths = found["own"], found["widths"]
                self.assertAlmostEqual(own, widths[case["face"]], delta=0.3, msg=found)
                for other in case["notFaces"]:
                    self.assertGreater(abs(own - widths[other]), 0.5, found)

    def test_myanmar_ink_stays_inside_the_card_text_boxes(self):
        w = self.w
        measured = []
        for dictionary in CASES["ink"]["dictionaries"]:
            w.click(".dictionary-nav-item", dictionary)
            w.wait(LOADED)
            time.sleep(0.2)
            for selector in CASES["ink"]["selectors"]:
                measured += w.probe("inkRoom", selector, MYANMAR)
        for selector in CASES["ink"]["selectors"]:
            self.assertTrue(any(m["selector"] == selector for m in measured), selector)
        cut = [m for m in measured if m["above"] < 0 or m["below"] < 0]
        self.assertEqual(cut, [], f"{len(cut)} of {len(measured)} cut, for instance {cut[:3]}")

    def test_bold_keeps_its_coloured_texts_readable(self):
        w = self.w
        bold = CASES["boldContrast"]
        w.choose_theme("bold")
        w.click(".dictionary-nav-item", bold["dictionary"])
        w.wait(LOADED)
        w.select_entry([text for text, _ in bold["wide"]])
        w.settle()
        w.resize(1280, 800)

        def check(pairs):
            for found in w.probe("colours", pairs):
                with self.subTest(text=found["text"]):
                    self.assertIsNotNone(found["colour"], found)
                    ratio = contrast(css_rgb(found["colour"]), css_rgb(found["surface"]))
                    self.assertGreaterEqual(ratio, bold["minimum"], found)

        check(bold["wide"])
        w.hover(".result-card:not(.selected)")
        check(bold["hovered"])
        w.session.call("DELETE", "/actions")
        w.resize(700, 800)
        w.click(".result-card.selected")
        w.wait("return document.querySelector('.definition-pane.definition-open')")
        w.settle()
        check(bold["narrow"])
        w.click(".mobile-back")
        w.resize(1280, 800)
        w.click(".sidebar-footer button", "About the dictionary")
        w.wait("return document.querySelector('.about-note')")
        w.settle()
        check(bold["about"])
        w.click(".modal-close")
        w.search("zzzzqqqq")
        w.wait("return document.querySelector('.empty-state h3')")
        w.settle()
        check(bold["empty"])

    def test_the_about_box_can_be_read_whole_at_the_largest_text(self):
        w = self.w
        w.step_text_size("Increase text size", 12)
        self.addCleanup(w.step_text_size, "Decrease text size", 12)
        self.assertEqual(w.script("return document.querySelector('.app-shell').style"
                                  ".getPropertyValue('--reading-size')"), "28px")
        w.click(".sidebar-footer button", "About the dictionary")
        w.wait("return document.querySelector('.about-note')")
        reach = w.script("""
const backdrop = document.querySelector('.modal-backdrop');
const box = document.querySelector('.about-modal').getBoundingClientRect();
backdrop.scrollTop = backdrop.scrollHeight;
const note = document.querySelector('.about-note').getBoundingClientRect();
const atNote = document.elementFromPoint(note.left + 2, note.top + note.height / 2);
backdrop.scrollTop = 0;
const close = document.querySelector('.modal-close').getBoundingClientRect();
return {taller: box.height > innerHeight, noteBottom: note.bottom, closeTop: close.top,
        noteShown: atNote === document.querySelector('.about-note'), height: innerHeight};""")
        self.assertTrue(reach["taller"], reach)
        self.assertTrue(reach["noteShown"], reach)
        self.assertLessEqual(reach["noteBottom"], reach["height"], reach)
        self.assertGreaterEqual(reach["closeTop"], 0, reach)

    def test_the_closed_drawer_leaves_no_band_at_the_edge(self):
        w = self.w
        w.resize(700, 800)
        paper = hex_rgb(THEMES["original"][0])
        self.assertEqual(w.script("return getComputedStyle(document.querySelector('.sidebar')).boxShadow"),
                         "none")
        list_top = w.probe("rect", ".result-list")[1]
        shot = w.pixels()
        for x in [0, 4, 8]:
            pixel = shot.at(x, list_top + 200)
            self.assertLessEqual(distance(pixel, paper), 2, f"pixel at x={x}: {pixel}")
        w.click(".mobile-menu")
        w.settle()
        self.assertNotEqual(w.script(
            "return getComputedStyle(document.querySelector('.sidebar')).boxShadow"), "none")
        w.click(".scrim")
        w.settle()

    def test_the_first_cards_lift_stays_inside_the_list(self):
        w = self.w
        w.script("document.querySelector('.result-list').scrollTop = 0")
        w.hover(".result-card")
        card_top = w.probe("rect", ".result-card")[1]
        list_top = w.probe("rect", ".result-list")[1]
        # Inside the list's clip with room for the top of the hover shadow.
        self.assertGreaterEqual(card_top - list_top, 6)
        shot = w.pixels()
        # Its top border is drawn, not cut off by the list's edge.
        drawn = shot.at(w.probe("rect", ".result-card")[0] + 40, card_top)
        border = css_rgb(w.script(
            "return getComputedStyle(document.querySelector('.result-card')).borderTopColor"))
        self.assertLessEqual(distance(drawn, border), 12,
                             f"the lifted card's top border is {drawn}, not {border}")
        w.session.call("DELETE", "/actions")

    def test_cards_are_never_painted_empty_while_jumping_wheeling_and_tabbing(self):
        w = self.w
        w.resize(1280, 800)
        w.wait("return document.querySelectorAll('.result-card').length >= 250")
        w.settle()
        # The headword column of the list: only the headwords are dark ink
        # there, one per card, so a card drawn without its text (or a
        # placeholder) leaves a run of rows without ink taller than a card.
        left, top, right, bottom, card = w.script("""
const list = document.querySelector('.result-list').getBoundingClientRect();
const card = document.querySelector('.result-card').getBoundingClientRect();
return [card.left + 16, list.top + 2, card.left + card.width / 2, list.bottom - 2, card.height];""")
        limit = card * 1.1

        def look(what):
            with self.subTest(what):
                run = longest_inkless_run(w.pixels(), (left, top, right, bottom))
                self.assertLess(run, limit, f"{what}: {run} rows without a headword")

        look("at rest")
        # Jumps within the first page (its end is the line that asks for more).
        for i, share in enumerate([0.9, 0.1, 0.5, 0.3, 0.7, 0.95]):
            w.script("const l = document.querySelector('.result-list');"
                     "l.scrollTop = (l.scrollHeight - l.clientHeight) * arguments[0];", share)
            look(f"jump {i} to {share:.0%} of the list")
        w.script("document.querySelector('.result-list').scrollTop = 0;")
        w.settle()
        x, y = int((left + right) / 2), int((top + bottom) / 2)
        for i in range(4):
            display.run("xdotool", "mousemove", "--window", str(w.window), str(x), str(y),
                        "click", "--repeat", "15", "--delay", "8", "5")
            look(f"wheel run {i}")
            w.settle(0.3)
            look(f"after wheel run {i}")
        w.script("document.querySelector('.result-list').scrollTop = 0;"
                 "document.querySelector('.result-card').focus();")
        display.run("xdotool", "windowfocus", "--sync", str(w.window), check=False)
        for i in range(3):
            display.run("xdotool", "key", "--delay", "30", *(["Tab"] * 12))
            look(f"Tab held, run {i}")
            w.settle(0.3)
            look(f"after Tab run {i}")
        self.assertIn("result-card", w.script("return document.activeElement.className"))

    def test_a_new_list_takes_keys_the_wheel_and_the_scroll_bar_as_the_whole_list_does(self):
        w = self.w
        # Where the list stands after each input, made on the list of "ar" once
        # it is whole, and again right after "ar" is typed, while the new list
        # still arrives: the two must agree.
        at_rest = """
const list = document.querySelector('.result-list');
const cards = list.querySelectorAll('.result-card');
const box = list.getBoundingClientRect();
const lastCard = cards[Math.min(250, cards.length) - 1];
const last = lastCard.getBoundingClientRect();
// The scroll offset at which the bottom of the page's last card meets the list's lower edge.
const pageEnd = last.bottom - box.top - list.clientTop + list.scrollTop - list.clientHeight;
return {top: list.scrollTop, pageEnd,
        lastInView: last.bottom > box.top && last.top < box.bottom,
        focus: document.activeElement.className};"""

        def keys(*names):
            display.run("xdotool", "key", "--delay", "5", *names)

        def wheel():
            x, y = (int(v) for v in w.script(
                "const r = document.querySelector('.result-list').getBoundingClientRect();"
                "return [r.left + r.width / 2, r.top + r.height / 2];"))
            display.run("xdotool", "mousemove", "--window", str(w.window), str(x), str(y),
                        "click", "--repeat", "60", "--delay", "5", "5")

        def drag_thumb_to_the_bottom():
            # The overlay scroll bar's thumb lies at the list's right edge, at its top.
            right, top, bottom = (int(v) for v in w.script(
                "const r = document.querySelector('.result-list').getBoundingClientRect();"
                "return [r.right - 4, r.top + 10, r.bottom];"))
            move = ["mousemove", "--window", str(w.window), str(right)]
            display.run("xdotool", *move, str(top), "mousedown", "1")
            for step in range(1, 11):
                display.run("xdotool", *move, str(top + (bottom - top) * step // 10))
                time.sleep(0.02)
            display.run("xdotool", *move, str(bottom + 40), "mouseup", "1")

        def home_after_end():
            keys("Tab", "Tab", "Tab", "End")
            time.sleep(0.5)
            # WebKit adds a key's animated scroll to one still running, so
            # Home waits for End's to come to rest (a busy machine draws it
            # out), whole list or not.
            w.session.async_script("""
const done = arguments[arguments.length - 1];
const list = document.querySelector('.result-list');
const limit = performance.now() + 5000;
let last = list.scrollTop, since = performance.now();
const tick = () => {
  if (list.scrollTop !== last) { last = list.scrollTop; since = performance.now(); }
  if (performance.now() - since >= 200 || performance.now() > limit) done(true); else setTimeout(tick, 20);
};
tick();""")
            keys("Home")

        def after_typing(query, act, whole_first):
            w.search("")
            w.wait("return document.querySelectorAll('.result-card').length >= 250")
            w.script("document.querySelector('.result-list').scrollTop = 0;"
                     "document.querySelector('.search-box input').focus();")
            display.run("xdotool", "windowfocus", "--sync", str(w.window), check=False)
            display.run("xdotool", "type", "--delay", "15", query)
            if whole_first:
                w.wait(f"return document.querySelector('.search-box input').value === '{query}'")
                w.settle(1.0)
                w.settle(1.0)
            act()
            time.sleep(2.5)
            return w.script(at_rest)

        # End and the thumb reach the end of the page of cards, which then
        # brings in the next page while the scroll may still run. End's target
        # is the end of the list's range when it is pressed, which the list
        # holds from its first frame, the line under the cards included: it
        # ends on the same pixel either way. The thumb follows the pointer, so
        # where it ends depends on when the next page lands. Home is tried on
        # a list of one page (247 results), which End leaves as it is, so that
        # nothing but the list's own arrival can meet it.
        cases = [
            ("Tab to the selected card, End", "ar", lambda: keys("Tab", "Tab", "Tab", "End"), "same pixel"),
            ("60 wheel notches over the list", "ar", wheel, "same"),
            ("the scroll bar's thumb dragged to the bottom", "ar", drag_thumb_to_the_bottom, "page end"),
            ("Home half a second after End", "car", home_after_end, "top"),
        ]
        for width, height in [(800, 600), (1280, 800)]:
            w.resize(width, height)
            for what, query, act, expected in cases:
                with self.subTest(what, size=(width, height)):
                    whole = after_typing(query, act, whole_first=True)
                    arriving = after_typing(query, act, whole_first=False)
                    found = f"whole list {whole}, new list {arriving}"
                    if expected == "same pixel":
                        self.assertEqual(arriving["top"], whole["top"], found)
                        self.assertGreaterEqual(arriving["top"], arriving["pageEnd"], found)
                    elif expected == "same":
                        self.assertLessEqual(abs(arriving["top"] - whole["top"]), 2, found)
                        self.assertGreater(arriving["top"], 0, found)
                    elif expected == "page end":
                        self.assertGreaterEqual(arriving["top"], arriving["pageEnd"] - 2, found)
                    else:
                        self.assertEqual(arriving["top"], 0, found)
                    if what.startswith("Tab"):
                        self.assertTrue(arriving["lastInView"], found)
                        self.assertIn("result-card", arriving["focus"], found)
        w.search("")

    def test_the_line_under_a_new_lists_cards_is_in_its_range_from_the_first_frame(self):
        w = self.w
        w.search("")
        w.wait("return document.querySelectorAll('.result-card').length >= 250")
        w.settle()
        # The list's scroll range in the frame its first cards are painted,
        # and once every card of the page is there.
        first, whole = w.session.async_script("""
const done = arguments[arguments.length - 1];
const list = document.querySelector('.result-list');
const cards = list.getElementsByClassName('result-card');
const input = document.querySelector('.search-box input');
let first;
const observer = new MutationObserver(() => {
  if (first === undefined && list.querySelector('.result-card .result-word')?.textContent.startsWith('ar'))
    first = [list.scrollHeight, cards.length, !!list.querySelector('.result-limit')];
  if (first !== undefined && cards.length >= 250) {
    observer.disconnect();
    requestAnimationFrame(() => done([first, [list.scrollHeight, cards.length, !!list.querySelector('.result-limit')]]));
  }
});
observer.observe(list, { childList: true, subtree: true });
const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
set.call(input, 'ar');
input.dispatchEvent(new Event('input', {bubbles: true}));""")
        self.assertLess(first[1], 250, "the new list came whole at once: nothing to compare")
        self.assertEqual(first[0], whole[0], f"first frame {first}, whole {whole}")
        self.assertTrue(first[2] and whole[2], f"first frame {first}, whole {whole}")
        w.search("")

    def test_a_page_more_takes_the_wheel_and_end_as_the_whole_grown_page_does(self):
        w = self.w
        # A new list keeps the offset of the one before: the tests after this
        # one find the list at its top.
        self.addCleanup(w.script, "document.querySelector('.result-list').scrollTop = 0;")
        state = """
const list = document.querySelector('.result-list');
const line = list.querySelector('.result-limit');
const counted = line ? Number(line.textContent.match(/^Showing (.+?) of /)[1].replace(/\\D/g, '')) : null;
return {top: list.scrollTop, cards: list.querySelectorAll('.result-card').length, counted,
        held: list.querySelectorAll(':scope > div[aria-hidden]').length,
        range: list.scrollHeight - list.clientHeight, pressedAt: window.__rangeAtKey ?? null};"""

        def whole_list_of_a():
            w.script("document.querySelector('.result-list').scrollTop = 0;")
            w.search("")
            w.search("a")
            w.wait("return document.querySelector('.result-card .result-word')?.textContent.startsWith('a') &&"
                   " document.querySelectorAll('.result-card').length >= 250 && document.querySelector('.result-limit')")
            w.settle()

        def settled():
            # Until the steps of the grown page have ended.
            last = None
            for _ in range(60):
                time.sleep(0.25)
                now = w.script(state)
                if now == last:
                    return now
                last = now
            return last

        def wheel_from_above_the_end(grow_first):
            whole_list_of_a()
            if grow_first:
                w.script("const l = document.querySelector('.result-list'); l.scrollTop = l.scrollHeight;")
                grown = settled()
                self.assertGreater(grown["cards"], 250, grown)
            # 1,500 px above the end of the first page, where the wheel starts.
            x, y = (int(v) for v in w.script("""
const l = document.querySelector('.result-list');
const cards = l.querySelectorAll('.result-card');
const box = l.getBoundingClientRect();
l.scrollTop = cards[249].getBoundingClientRect().bottom - box.top + l.scrollTop - l.clientHeight - 1500;
return [box.left + box.width / 2, box.top + box.height / 2];"""))
            time.sleep(0.3)
            # At a pace the scroll keeps up with: a notch that finds the
            # scroll at the end of the range (a faster wheel gets there ahead
            # of it) is not taken, whole page or not.
            display.run("xdotool", "mousemove", "--window", str(w.window), str(x), str(y),
                        "click", "--repeat", "40", "--delay", "100", "5")
            return settled()

        def end_on_the_first_card():
            whole_list_of_a()
            w.script("""
const l = document.querySelector('.result-list');
l.scrollTop = 0;
l.querySelector('.result-card').focus();
addEventListener('keydown', () => { window.__rangeAtKey = l.scrollHeight - l.clientHeight; }, {capture: true, once: true});""")
            display.run("xdotool", "windowfocus", "--sync", str(w.window), check=False)
            display.run("xdotool", "key", "End")
            return settled()

        for width, height in [(800, 600), (1280, 800)]:
            w.resize(width, height)
            with self.subTest("the wheel past the end of the first page", size=(width, height)):
                grown = wheel_from_above_the_end(grow_first=False)
                whole = wheel_from_above_the_end(grow_first=True)
                found = f"page more {grown}, grown page whole {whole}"
                self.assertGreater(grown["counted"], 250, found)
                self.assertEqual(grown["top"], whole["top"], found)
                self.assertEqual((grown["cards"], grown["held"]), (grown["counted"], 0), found)
            with self.subTest("End on the first card", size=(width, height)):
                ended = end_on_the_first_card()
                self.assertGreater(ended["counted"], 250, ended)
                # End's target is the end of the range it was pressed on;
                # the page more that it brings leaves the scroll there.
                self.assertEqual(ended["top"], ended["pressedAt"], ended)
                self.assertEqual((ended["cards"], ended["held"]), (ended["counted"], 0), ended)
        w.search("")

    def test_screenshots_of_every_theme_at_two_sizes(self):
        w = self.w
        w.click(".dictionary-nav-item", "English – East Pwo Ostrel")
        w.wait(LOADED)
        w.select_entry([".translation.featured div", ".example blockquote"])
        for key in THEMES:
            w.choose_theme(key)
            for width, height in [(800, 600), (1280, 800)]:
                with self.subTest(theme=key, size=(width, height)):
                    w.resize(width, height)
                    shot = w.save_shot(f"{width}x{height}-{key}")
                    self.assertEqual((shot.width, shot.height), (width, height))
                    # Real content, not a blank view: the top bar's panel and the page's paper.
                    self.assertLessEqual(distance(shot.at(width - 5, 5), hex_rgb(THEMES[key][1])), 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
