"""The program as a Linux desktop gets it: the desktop entry and metainfo, the
install layout, the Debian package and the installed program in a real
window; and the build itself: nothing to do when nothing changed, the same
executable from another clean build.

Runs against the build in OSTREL_BUILD_DIR (default build/), which must be
up to date; it writes only into temporary folders.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(os.environ.get("OSTREL_BUILD_DIR", os.path.join(ROOT, "build")))
sys.path.insert(0, os.path.join(ROOT, "tests", "host"))
from xdisplay import Display  # noqa: E402

IDENTIFIER = "org.ostrel.dictionary"
PROGRAM = "ostrel-dictionary"
TITLE = "The Ostrel Dictionary"
GENERATED = os.path.join(BUILD, "packaging", "linux")
DESKTOP = os.path.join(GENERATED, IDENTIFIER + ".desktop")
METAINFO = os.path.join(GENERATED, IDENTIFIER + ".metainfo.xml")
# Installed files below the prefix; the icons at the sizes icons/ holds.
ICONS = {"32x32": 32, "128x128": 128, "128x128@2": 256}
LAYOUT = sorted(
    ["bin/" + PROGRAM,
     "share/applications/" + IDENTIFIER + ".desktop",
     "share/metainfo/" + IDENTIFIER + ".metainfo.xml"]
    + ["share/icons/hicolor/%s/apps/%s.png" % (size, IDENTIFIER) for size in ICONS])


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, **kwargs)


def files_below(top):
    found = []
    for folder, _, names in os.walk(top):
        found += [os.path.relpath(os.path.join(folder, n), top) for n in names]
    return sorted(found)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


class TheBuild(unittest.TestCase):
    """First, before anything else looks at the build folder."""

    def test_1_a_second_build_with_nothing_changed_runs_no_step(self):
        # The command that scripts/start.sh runs, then Ninja asked why it
        # would run anything at all.
        again = run("bash", os.path.join(ROOT, "scripts", "build.sh"), BUILD, cwd=ROOT)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("ninja: no work to do.", again.stdout)
        dry = run("ninja", "-C", BUILD, "-n", "-d", "explain")
        self.assertEqual(dry.returncode, 0, dry.stderr)
        # Folders without targets have phony edges of no inputs, which Ninja
        # explains but never runs.
        reasons = [line for line in dry.stderr.splitlines()
                   if "explain" in line and "phony" not in line and not line.endswith("/all is dirty")]
        self.assertEqual(reasons, [])
        self.assertIn("no work to do", dry.stdout)

    def test_2_another_clean_build_makes_the_same_executable(self):
        # Built in a folder of another name and depth, from the same out/:
        # no path of either build may reach the program. The streams are taken
        # from the normal build's cache (Brotli is deterministic; what is
        # compared is everything this build adds around them).
        ours = os.path.join(BUILD, "src", "app", PROGRAM)
        with tempfile.TemporaryDirectory(prefix="ostrel-again-") as temp:
            other = os.path.join(temp, "x", "second-build")
            configure = run("cmake", "-S", ROOT, "-B", other, "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DOSTREL_BUILD_WEB=OFF",
                            "-DOSTREL_EMBED_CACHE=" + os.path.join(BUILD, "embed-cache"))
            self.assertEqual(configure.returncode, 0, configure.stderr)
            build = run("cmake", "--build", other, "-j", "4", "--target", PROGRAM)
            self.assertEqual(build.returncode, 0, build.stdout[-3000:])
            theirs = os.path.join(other, "src", "app", PROGRAM)
            with open(ours, "rb") as a, open(theirs, "rb") as b:
                self.assertTrue(a.read() == b.read(), "the two executables differ")
            text = run("strings", "-a", theirs).stdout
            for path in (ROOT, BUILD, other, temp):
                self.assertNotIn(path, text)

    def test_3_the_export_is_named_by_its_sources(self):
        # The web build's id is a digest of the sources, so the same sources
        # export the same files.
        digest = run(os.path.join(ROOT, "node_modules", ".bin", "tsx"), "-e",
                     "import { sourceDigest } from './web/next.config.ts';"
                     "process.stdout.write(sourceDigest('web', 'package-lock.json'));",
                     cwd=ROOT)
        self.assertEqual(digest.returncode, 0, digest.stderr)
        self.assertRegex(digest.stdout, r"^[A-Za-z0-9_-]{21}$")
        self.assertTrue(os.path.isdir(os.path.join(ROOT, "out", "_next", "static", digest.stdout)))


class TheDescription(unittest.TestCase):
    def test_the_desktop_entry_is_valid_and_names_the_program_and_icon(self):
        result = run("desktop-file-validate", DESKTOP)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")
        entry = desktop_entry(DESKTOP)
        self.assertEqual(entry["Name"], TITLE)
        self.assertEqual(entry["Icon"], IDENTIFIER)
        self.assertEqual(entry["Exec"], PROGRAM)
        self.assertEqual(entry["StartupWMClass"], IDENTIFIER)
        self.assertEqual(entry["Categories"], "Office;Dictionary;")

    def test_the_metainfo_is_valid_and_carries_the_release(self):
        result = run("appstreamcli", "validate", "--no-net", "--explain", METAINFO)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(METAINFO, encoding="utf-8") as f:
            text = f.read()
        for part in ("<id>%s</id>" % IDENTIFIER, "<name>%s</name>" % TITLE,
                     "<metadata_license>CC0-1.0</metadata_license>",
                     "<project_license>LicenseRef-proprietary</project_license>",
                     "<developer_name>vezararizuzevura</developer_name>",
                     '<launchable type="desktop-id">%s.desktop</launchable>' % IDENTIFIER):
            self.assertIn(part, text)
        self.assertRegex(text, r'<release version="1\.7\.0" date="\d{4}-\d\d-\d\d"/>')


class TheInstall(unittest.TestCase):
    def test_install_lays_out_the_prefix(self):
        with tempfile.TemporaryDirectory(prefix="ostrel-prefix-") as prefix:
            result = run("cmake", "--install", BUILD, "--prefix", prefix)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(files_below(prefix), LAYOUT)
            self.assertTrue(os.access(os.path.join(prefix, "bin", PROGRAM), os.X_OK))
            for size, pixels in ICONS.items():
                icon = os.path.join(prefix, "share/icons/hicolor", size, "apps",
                                    IDENTIFIER + ".png")
                self.assertEqual(png_size(icon), (pixels, pixels), size)


class ThePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="ostrel-deb-")
        made = run("cpack", "-G", "DEB", "-B", cls.temp,
                   "--config", os.path.join(BUILD, "CPackConfig.cmake"), cwd=BUILD)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        debs = [n for n in os.listdir(cls.temp) if n.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.temp, debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "--field", self.deb, name).stdout.strip()

    def test_the_package_holds_the_install_layout_under_usr(self):
        listing = run("dpkg-deb", "--contents", self.deb).stdout
        files = sorted(line.split()[-1] for line in listing.splitlines()
                       if not line.startswith("d"))
        self.assertEqual(files, ["./usr/" + path for path in LAYOUT])
        self.assertEqual(self.field("Package"), PROGRAM)
        self.assertEqual(self.field("Version"), "1.7.0")
        self.assertEqual(os.path.basename(self.deb),
                         "%s_1.7.0_%s.deb" % (PROGRAM, self.field("Architecture")))

    def test_the_package_declares_what_the_program_needs_at_run_time(self):
        depends = {re.split(r"[ (]", d.strip())[0] for d in self.field("Depends").split(",")}
        # The web view, loaded at run time, and what the program links.
        for package in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libglib2.0-0", "libbrotli1",
                        "libc6"):
            self.assertIn(package, depends)
        # Every one of them is known here, as apt would need to install it.
        simulated = run("apt-get", "install", "--simulate", "--no-install-recommends", self.deb)
        self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)

    def test_the_installed_program_opens_its_window_with_its_identity(self):
        root = os.path.join(self.temp, "root")
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
        installed = run("dpkg", "--root=" + root, "--force-depends", "--force-not-root",
                        "--log=/dev/null", "-i", self.deb)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        program = os.path.join(root, "usr", "bin", desktop_entry(
            os.path.join(root, "usr/share/applications", IDENTIFIER + ".desktop"))["Exec"])
        home = os.path.join(self.temp, "home")
        display = Display()
        try:
            env = display.env(XDG_DATA_HOME=os.path.join(home, "data"),
                              XDG_CACHE_HOME=os.path.join(home, "cache"),
                              XDG_CONFIG_HOME=os.path.join(home, "config"))
            process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
            try:
                window = display.wait_window(pid=process.pid, name=TITLE)
                self.assertIsNotNone(window, "the installed program shows no window")
                wm_class = display.run("xprop", "-id", str(window), "WM_CLASS").stdout
                self.assertEqual(wm_class.split("=", 1)[1].strip(),
                                 '"%s", "%s"' % (IDENTIFIER, IDENTIFIER))
                icon = display.run("xprop", "-id", str(window), "_NET_WM_ICON").stdout
                self.assertIn("Icon (32 x 32)", icon)
                display.close_window(window)
                _, err = process.communicate(timeout=30)
                self.assertEqual(process.returncode, 0, err)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.communicate()
        finally:
            display.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
