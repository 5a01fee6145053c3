"""The Windows executable read back from its own bytes.

pefile (Debian's python3-pefile, so run with /usr/bin/python3) reads the
headers, the import tables and the resource tree; the formats inside the
resources (icon group, version block, PNG) are taken apart here by hand, so
that a test sees every field as it is stored rather than as a library
normalises it.
"""

import re
import struct
import zlib
from dataclasses import dataclass, field

import pefile

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


@dataclass
class Resource:
    type: int
    id: int
    language: int
    data: bytes


class Executable:
    def __init__(self, path):
        self.path = path
        self.pe = pefile.PE(path, fast_load=True)
        self.pe.parse_data_directories(directories=[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"],
        ])

    def close(self):
        self.pe.close()

    @property
    def machine(self):
        return self.pe.FILE_HEADER.Machine

    @property
    def subsystem(self):
        return self.pe.OPTIONAL_HEADER.Subsystem

    @property
    def stack_reserve(self):
        return self.pe.OPTIONAL_HEADER.SizeOfStackReserve

    def imports(self):
        """{dll name as stored: [imported names]} of the static import table."""
        return self._import_table("DIRECTORY_ENTRY_IMPORT")

    def delay_imports(self):
        return self._import_table("DIRECTORY_ENTRY_DELAY_IMPORT")

    def _import_table(self, attribute):
        table = {}
        for entry in getattr(self.pe, attribute, []):
            names = [i.name.decode() if i.name else f"#{i.ordinal}" for i in entry.imports]
            table.setdefault(entry.dll.decode(), []).extend(names)
        return table

    def resources(self):
        """Every resource as a leaf of the type / name / language tree. Named
        (string) types or names come back with their name in place of an id."""
        found = []
        root = getattr(self.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        for kind in root.entries if root else []:
            for name in kind.directory.entries:
                for language in name.directory.entries:
                    entry = language.data.struct
                    data = self.pe.get_data(entry.OffsetToData, entry.Size)
                    found.append(Resource(_id(kind), _id(name), language.id, bytes(data)))
        return found


def _id(entry):
    return str(entry.name) if entry.name is not None else entry.id


# ----- Icon groups ------------------------------------------------------------

@dataclass
class GroupEntry:
    width: int
    height: int
    colours: int
    reserved: int
    planes: int
    bits: int
    size: int
    id: int


@dataclass
class IconGroup:
    reserved: int
    type: int
    entries: list
    trailing: bytes


def read_icon_group(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    entries = [GroupEntry(*struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i))
               for i in range(count) if 6 + 14 * (i + 1) <= len(data)]
    return IconGroup(reserved, kind, entries, data[6 + 14 * len(entries):])


def read_ico_images(data):
    """The images of an .ico file, in its directory's order."""
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        _, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append(data[offset:offset + size])
    return images


# ----- Version blocks ---------------------------------------------------------

@dataclass
class VersionNode:
    key: str
    type: int
    value: bytes
    value_length: int
    children: list = field(default_factory=list)

    def child(self, key):
        return next((c for c in self.children if c.key == key), None)

    def text(self):
        """A text value without its terminating NUL."""
        text = self.value.decode("utf-16-le")
        return text[:-1] if text.endswith("\0") else text


def _align(offset):
    return (offset + 3) & ~3


def read_version_node(data, offset=0):
    """One node of a version block and its children; (node, end offset).
    wValueLength counts UTF-16 units for text values (wType 1), bytes for
    binary ones."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    at = _align(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[at:at + value_bytes]
    at = _align(at + value_bytes)
    node = VersionNode(key, kind, bytes(value), value_length)
    while at < end:
        child, child_end = read_version_node(data, at)
        node.children.append(child)
        if child_end <= at:
            break
        at = _align(child_end)
    return node, end


def read_version_block(data):
    return read_version_node(data, 0)[0]


# ----- PNG --------------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


@dataclass
class Chunk:
    type: str
    data: bytes
    crc_ok: bool


@dataclass
class Png:
    chunks: list
    trailing: bytes
    width: int = 0
    height: int = 0
    bit_depth: int = 0
    colour_type: int = 0
    compression: int = 0
    filter_method: int = 0
    interlace: int = 0


def read_png(data):
    """The chunks of a PNG and its header's fields; raises ValueError unless
    it starts with the signature and every chunk fits."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("no PNG signature")
    at = 8
    chunks = []
    while at + 12 <= len(data):
        length, = struct.unpack_from(">I", data, at)
        kind = data[at + 4:at + 8]
        if at + 12 + length > len(data):
            raise ValueError(f"chunk {kind!r} runs past the end")
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        chunks.append(Chunk(kind.decode("latin-1"), body, zlib.crc32(kind + body) == crc))
        at += 12 + length
        if kind == b"IEND":
            break
    png = Png(chunks, data[at:])
    if chunks and chunks[0].type == "IHDR" and len(chunks[0].data) == 13:
        (png.width, png.height, png.bit_depth, png.colour_type, png.compression,
         png.filter_method, png.interlace) = struct.unpack(">IIBBBBB", chunks[0].data)
    return png


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_rgba8(data):
    """The pixels of a non-interlaced 8-bit RGBA PNG as straight-alpha RGBA
    rows, top row first: (width, height, bytes). Filters 0 to 4."""
    png = read_png(data)
    if (png.bit_depth, png.colour_type, png.interlace) != (8, 6, 0):
        raise ValueError("not a non-interlaced 8-bit RGBA PNG")
    raw = zlib.decompress(b"".join(c.data for c in png.chunks if c.type == "IDAT"))
    stride = png.width * 4
    if len(raw) != png.height * (stride + 1):
        raise ValueError(f"{len(raw)} bytes of image data for {png.width} x {png.height}")
    out = bytearray()
    previous = bytearray(stride)
    for y in range(png.height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 0:
                continue
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[x] = (line[x] + _paeth(left, up, corner)) & 0xFF
            else:
                raise ValueError(f"row {y} has filter {kind}")
        out += line
        previous = line
    return png.width, png.height, bytes(out)


# ----- The build's default window icon ----------------------------------------

def read_pixel_array(source_text):
    """The bytes of the first `constexpr std::uint8_t name[N] = {...};` in a
    generated C++ file; raises ValueError when the count is not N."""
    match = re.search(r"std::uint8_t\s+\w+\[(\d+)\]\s*=\s*\{([^}]*)\}", source_text)
    if not match:
        raise ValueError("no byte array")
    values = [int(v, 0) for v in match.group(2).replace("\n", " ").split(",") if v.strip()]
    if len(values) != int(match.group(1)):
        raise ValueError(f"{len(values)} values for an array of {match.group(1)}")
    return bytes(values)
