#!/usr/bin/env python3
"""Makes every icon file of the program from the one drawing, emblem.svg.

rsvg-convert rasterises the drawing once per size; everything else is done
here with the standard library, so that the output depends only on the
rasterised pixels and not on which chunks a particular rsvg version writes.

Written files (all committed, so a build never needs rsvg):
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png   packaging inputs
  icons/icon.icns                                            macOS icon family
  icons/icon.ico        six PNG images, 32 16 24 48 64 256   executable's icon group
  assets/images/icon.png       512 px RGBA                   the page's emblem
  assets/images/favicon.png    48 px grey with alpha         second page icon
  assets/images/favicon.ico    16 32 48 as bitmaps, 256 PNG  first page icon

Usage: tools/icons/make-icons.py [repository root]
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DRAWING = os.path.join(HERE, "emblem.svg")

# The executable's icon group lists its images in this order; the 32 px image
# comes first because it is also the default window icon.
EXECUTABLE_ICON_SIZES = (32, 16, 24, 48, 64, 256)
PAGE_ICON_BITMAP_SIZES = (16, 32, 48)
PAGE_ICON_PNG_SIZE = 256

# (type code, pixel size) of the icon family; every member is a PNG.
ICNS_MEMBERS = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"icp6", 64),
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic09", 512),
    (b"ic11", 32),
    (b"ic12", 64),
    (b"ic13", 256),
    (b"ic14", 512),
)

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Image:
    """Straight-alpha RGBA pixels, top row first."""

    def __init__(self, size, rgba):
        assert len(rgba) == size * size * 4
        self.size = size
        self.rgba = rgba


def rasterise(size, workdir):
    out = os.path.join(workdir, f"emblem-{size}.png")
    subprocess.run(
        ["rsvg-convert", "--width", str(size), "--height", str(size), "--output", out, DRAWING],
        check=True,
    )
    with open(out, "rb") as f:
        return decode_png(f.read())


def png_chunks(data):
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("not a PNG file")
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        yield kind, data[pos + 8 : pos + 8 + length]
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray()
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            corner = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter {kind}")
        out += line
        prev = line
    return bytes(out)


def decode_png(data):
    header = None
    idat = bytearray()
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    # rsvg-convert always writes 8-bit RGBA without interlacing.
    if (depth, colour, interlace) != (8, 6, 0) or width != height:
        raise ValueError("expected a square, 8-bit, non-interlaced RGBA PNG")
    return Image(width, unfilter(zlib.decompress(bytes(idat)), width, height, 4))


def filter_rows(pixels, width, height, bpp):
    """Chooses each row's filter by the smallest sum of absolute differences."""
    stride = width * bpp
    prev = bytes(stride)
    out = bytearray()
    for y in range(height):
        line = pixels[y * stride : (y + 1) * stride]
        candidates = []
        for kind in range(5):
            filtered = bytearray(stride)
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up = prev[i]
                corner = prev[i - bpp] if i >= bpp else 0
                predictor = (0, left, up, (left + up) >> 1, paeth(left, up, corner))[kind]
                filtered[i] = (line[i] - predictor) & 0xFF
            cost = sum(v if v < 128 else 256 - v for v in filtered)
            candidates.append((cost, kind, filtered))
        _, kind, filtered = min(candidates, key=lambda c: (c[0], c[1]))
        out.append(kind)
        out += filtered
        prev = line
    return bytes(out)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode_png(size, pixels, colour_type, bpp):
    """A PNG with only the header, one image-data chunk and the end chunk."""
    header = struct.pack(">IIBBBBB", size, size, 8, colour_type, 0, 0, 0)
    data = zlib.compress(filter_rows(pixels, size, size, bpp), 9)
    return PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def rgba_png(image):
    return encode_png(image.size, image.rgba, 6, 4)


def grey_alpha_png(image):
    grey = bytearray()
    px = image.rgba
    for i in range(0, len(px), 4):
        # Rec. 709 luma of the straight colour; alpha is kept as it is.
        luma = (2126 * px[i] + 7152 * px[i + 1] + 722 * px[i + 2] + 5000) // 10000
        grey += bytes((luma, px[i + 3]))
    return encode_png(image.size, bytes(grey), 4, 2)


def ico_bitmap(image):
    """A 32-bit icon bitmap: header with doubled height, BGRA rows bottom-up,
    then the 1-bit transparency mask, also bottom-up, rows padded to 32 bits."""
    n = image.size
    px = image.rgba
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((n + 31) // 32) * 4
    for y in reversed(range(n)):
        row_mask = bytearray(mask_stride)
        for x in range(n):
            r, g, b, a = px[(y * n + x) * 4 : (y * n + x) * 4 + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico_file(images):
    """images: list of (pixel size, encoded image bytes) in directory order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


def icns_file(pngs_by_size):
    body = b""
    for code, size in ICNS_MEMBERS:
        data = pngs_by_size[size]
        body += code + struct.pack(">I", 8 + len(data)) + data
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def write(root, relative, data):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{relative}: {len(data)} bytes")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(HERE))
    sizes = sorted(
        set(EXECUTABLE_ICON_SIZES)
        | set(PAGE_ICON_BITMAP_SIZES)
        | {PAGE_ICON_PNG_SIZE, 128, 512}
        | {s for _, s in ICNS_MEMBERS}
    )
    with tempfile.TemporaryDirectory() as workdir:
        images = {size: rasterise(size, workdir) for size in sizes}
    pngs = {size: rgba_png(image) for size, image in images.items()}

    write(root, "icons/32x32.png", pngs[32])
    write(root, "icons/128x128.png", pngs[128])
    write(root, "icons/128x128@2x.png", pngs[256])
    write(root, "icons/icon.icns", icns_file(pngs))
    write(root, "icons/icon.ico", ico_file([(s, pngs[s]) for s in EXECUTABLE_ICON_SIZES]))

    write(root, "assets/images/icon.png", pngs[512])
    write(root, "assets/images/favicon.png", grey_alpha_png(images[48]))
    page_icon = [(s, ico_bitmap(images[s])) for s in PAGE_ICON_BITMAP_SIZES]
    page_icon.append((PAGE_ICON_PNG_SIZE, pngs[PAGE_ICON_PNG_SIZE]))
    write(root, "assets/images/favicon.ico", ico_file(page_icon))


if __name__ == "__main__":
    main()
