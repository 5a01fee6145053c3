"""The Windows executable as it was linked, read back from its own bytes:
its headers, what it imports, and every field of its resources.

Run with /usr/bin/python3 (Debian's pefile). The build folder is
OSTREL_WINDOWS_BUILD_DIR, build-windows/ by default.
"""

import os
import struct
import unittest

import pe_read
from pe_read import RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(os.environ.get("OSTREL_WINDOWS_BUILD_DIR",
                                       os.path.join(ROOT, "build-windows")))
PROGRAM = os.path.join(BUILD, "src", "app", "ostrel-dictionary.exe")
ICON_PIXELS = os.path.join(BUILD, "config", "window_icon_pixels.cpp")
ICON_FILE = os.path.join(ROOT, "icons", "icon.ico")
MANIFEST = os.path.join(ROOT, "src", "resources", "app.manifest")
# The Linux build, whose web export and embedding tool the cross-build uses.
LINUX_BUILD = os.path.join(ROOT, "build")
EMBEDDED = os.path.join("tools", "embed_assets", "ostrel_embedded_assets")

IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
ENGLISH_US = 1033

# The run-time libraries a MinGW link pulls in unless they are linked
# statically; a user's machine has none of them.
MINGW_DLLS = ["libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"]

exe = None


def setUpModule():
    global exe
    if not os.path.isfile(PROGRAM):
        raise AssertionError(f"{PROGRAM} was not built")
    exe = pe_read.Executable(PROGRAM)


def tearDownModule():
    if exe:
        exe.close()


def only(kind):
    found = [r for r in exe.resources() if r.type == kind]
    if len(found) != 1:
        raise AssertionError(f"{len(found)} resources of type {kind}, not one")
    return found[0]


class Headers(unittest.TestCase):
    def test_header_fields(self):
        cases = [("machine", exe.machine, IMAGE_FILE_MACHINE_AMD64),
                 ("subsystem", exe.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI),
                 # The main thread does little; the context gets a thread
                 # with a stack of its own.
                 ("main thread's stack reservation", exe.stack_reserve, 1048576)]
        for name, value, expected in cases:
            with self.subTest(name):
                self.assertEqual(value, expected)


class Imports(unittest.TestCase):
    def test_no_mingw_run_time_library_is_imported(self):
        dlls = [d.lower() for d in [*exe.imports(), *exe.delay_imports()]]
        for name in MINGW_DLLS:
            with self.subTest(name):
                self.assertNotIn(name.lower(), dlls)
        self.assertEqual([d for d in dlls if "mingw" in d], [])

    def test_the_task_dialog_comes_from_common_controls(self):
        imports = {d.lower(): names for d, names in exe.imports().items()}
        self.assertIn("comctl32.dll", imports)
        self.assertIn("TaskDialogIndirect", imports["comctl32.dll"])
        elsewhere = [d for d, names in imports.items()
                     if d != "comctl32.dll" and "TaskDialogIndirect" in names]
        self.assertEqual(elsewhere, [])

    def test_the_web_view_loader_is_not_linked(self):
        # It is loaded by full path at run time; a static import would make
        # the system refuse to start the program without it, and would let
        # the search path choose which copy is loaded.
        for table, imports in [("imports", exe.imports()), ("delay imports", exe.delay_imports())]:
            with self.subTest(table):
                self.assertNotIn("webview2loader.dll", [d.lower() for d in imports])


class Resources(unittest.TestCase):
    def test_the_four_kinds_and_nothing_else_all_in_english_us(self):
        resources = exe.resources()
        kinds = sorted((r.type, r.id) for r in resources)
        self.assertEqual(kinds, [(RT_ICON, 1), (RT_ICON, 2), (RT_ICON, 3), (RT_ICON, 4),
                                 (RT_ICON, 5), (RT_ICON, 6), (RT_GROUP_ICON, 32512),
                                 (RT_VERSION, 1), (RT_MANIFEST, 1)])
        for r in resources:
            with self.subTest(type=r.type, id=r.id):
                self.assertEqual(r.language, ENGLISH_US)

    def test_icon_group_header_and_entries(self):
        group = pe_read.read_icon_group(only(RT_GROUP_ICON).data)
        self.assertEqual((group.reserved, group.type), (0, 1))
        self.assertEqual(group.trailing, b"", "bytes after the last entry")
        # (width, height, colours, reserved, planes, bits, id); 256 is stored
        # as 0. The bytes come from the images themselves, below.
        expected = [(32, 32, 0, 0, 1, 32, 1), (16, 16, 0, 0, 1, 32, 2),
                    (24, 24, 0, 0, 1, 32, 3), (48, 48, 0, 0, 1, 32, 4),
                    (64, 64, 0, 0, 1, 32, 5), (0, 0, 0, 0, 1, 32, 6)]
        self.assertEqual([(e.width, e.height, e.colours, e.reserved, e.planes, e.bits, e.id)
                          for e in group.entries], expected)
        images = {r.id: r.data for r in exe.resources() if r.type == RT_ICON}
        for entry in group.entries:
            with self.subTest(id=entry.id):
                self.assertIn(entry.id, images)
                self.assertEqual(entry.size, len(images[entry.id]))

    def test_each_icon_image_is_the_icon_files_png_of_8_bit_rgba(self):
        group = pe_read.read_icon_group(only(RT_GROUP_ICON).data)
        images = {r.id: r.data for r in exe.resources() if r.type == RT_ICON}
        with open(ICON_FILE, "rb") as stream:
            originals = pe_read.read_ico_images(stream.read())
        self.assertEqual(len(originals), len(group.entries))
        for entry, original in zip(group.entries, originals):
            side = entry.width or 256
            with self.subTest(side=side):
                data = images[entry.id]
                self.assertEqual(data, original, "not the icon file's image")
                png = pe_read.read_png(data)
                self.assertEqual([c.type for c in png.chunks if c.type != "IDAT"],
                                 ["IHDR", "IEND"])
                self.assertEqual(png.chunks[0].type, "IHDR")
                self.assertEqual(png.chunks[-1].type, "IEND")
                self.assertEqual(png.chunks[-1].data, b"")
                self.assertEqual(png.trailing, b"")
                self.assertEqual([c.type for c in png.chunks if not c.crc_ok], [])
                self.assertEqual((png.width, png.height), (side, side))
                # bit depth, colour type (RGBA), compression, filter, interlace
                self.assertEqual((png.bit_depth, png.colour_type, png.compression,
                                  png.filter_method, png.interlace), (8, 6, 0, 0, 0))
                width, height, rgba = pe_read.decode_rgba8(data)
                self.assertEqual(len(rgba), side * side * 4)

    def test_the_32_pixel_image_is_the_window_icon_the_shell_is_handed(self):
        group = pe_read.read_icon_group(only(RT_GROUP_ICON).data)
        entry = next(e for e in group.entries if e.width == 32)
        data = next(r.data for r in exe.resources() if r.type == RT_ICON and r.id == entry.id)
        width, height, rgba = pe_read.decode_rgba8(data)
        self.assertEqual((width, height), (32, 32))
        self.assertTrue(os.path.isfile(ICON_PIXELS), f"{ICON_PIXELS} was not generated")
        with open(ICON_PIXELS) as stream:
            expected = pe_read.read_pixel_array(stream.read())
        self.assertEqual(len(expected), 32 * 32 * 4)
        differing = [(i // 4 % 32, i // 128) for i in range(0, len(rgba), 4)
                     if rgba[i:i + 4] != expected[i:i + 4]]
        self.assertEqual(differing[:10], [], f"{len(differing)} pixels differ (x, y)")
        # A decoder that lost the picture would not be caught by comparing
        # it with itself: the image has transparent and opaque pixels.
        alphas = set(rgba[3::4])
        self.assertIn(0, alphas)
        self.assertIn(255, alphas)

    def test_version_block_fixed_part(self):
        root = pe_read.read_version_block(only(RT_VERSION).data)
        self.assertEqual(root.key, "VS_VERSION_INFO")
        self.assertEqual(root.type, 0)
        self.assertEqual(len(root.value), 52)
        fields = struct.unpack("<13I", root.value)
        names = ["signature", "structure version", "file version (high)", "file version (low)",
                 "product version (high)", "product version (low)", "flags mask", "flags", "OS",
                 "file type", "file subtype", "date (high)", "date (low)"]
        expected = [0xFEEF04BD, 0x00010000, 0x00010007, 0x00000000, 0x00010007, 0x00000000,
                    0x3F, 0, 0x00040004, 1, 0, 0, 0]
        for name, value, wanted in zip(names, fields, expected):
            with self.subTest(name):
                self.assertEqual(value, wanted, f"{value:#x}")
        self.assertEqual([c.key for c in root.children], ["StringFileInfo", "VarFileInfo"])

    def test_version_strings_in_order_and_translation(self):
        root = pe_read.read_version_block(only(RT_VERSION).data)
        strings = root.child("StringFileInfo")
        self.assertIsNotNone(strings)
        self.assertEqual([t.key for t in strings.children], ["000004b0"])
        table = strings.children[0]
        self.assertEqual([(e.key, e.type, e.text()) for e in table.children],
                         [("CompanyName", 1, "vezararizuzevura"),
                          ("FileDescription", 1, "The Ostrel Dictionary"),
                          ("FileVersion", 1, "1.7.0"),
                          ("ProductName", 1, "The Ostrel Dictionary"),
                          ("ProductVersion", 1, "1.7.0")])
        variables = root.child("VarFileInfo")
        self.assertIsNotNone(variables)
        self.assertEqual([v.key for v in variables.children], ["Translation"])
        translation = variables.children[0]
        self.assertEqual(translation.type, 0)
        self.assertEqual(struct.unpack("<HH", translation.value), (0x0000, 0x04B0))

    def test_the_manifest_is_the_committed_file_byte_for_byte(self):
        with open(MANIFEST, "rb") as stream:
            committed = stream.read()
        self.assertEqual(len(committed), 334)
        self.assertEqual(only(RT_MANIFEST).data, committed)


class TheAssetTable(unittest.TestCase):
    """The program carries the asset table exactly as the Linux program does."""

    def read(self, build, name):
        path = os.path.join(build, EMBEDDED, name)
        if not os.path.isfile(path):
            raise AssertionError(f"{path} was not built")
        with open(path, "rb") as f:
            return f.read()

    def test_the_streams_and_the_table_are_the_linux_builds(self):
        self.assertEqual(self.read(BUILD, "streams.bin"), self.read(LINUX_BUILD, "streams.bin"))
        self.assertEqual(self.read(BUILD, "asset_table.cpp"),
                         self.read(LINUX_BUILD, "asset_table.cpp"))

    def test_the_executable_holds_the_streams(self):
        streams = self.read(BUILD, "streams.bin")
        with open(PROGRAM, "rb") as f:
            self.assertIn(streams, f.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
