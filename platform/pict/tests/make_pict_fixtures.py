"""Writes the PICT fixtures and the images they hold into the folder given (default: fixtures/ beside
this script).

ImageMagick writes an 8-bit indexed picture (PackBits rows and a colour table) and a 32-bit direct one
(component planes) from PPM images written here; Python's struct writes the 16-bit direct pictures
ImageMagick does not (packed rows, and rows under 8 bytes stored unpacked). Each picture's image is
kept beside it as a PPM, the colours it must draw at its own size.
Run: python3 make_pict_fixtures.py [folder]
"""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testsupport"))

import image_compare  # noqa: E402


def truecolour(x, y):
    return ((x * 19 + 7) % 256, (y * 37 + 11) % 256, (x * y * 7 + 3) % 256)


INDEXED = [(0, 0, 0), (255, 255, 255), (200, 30, 40), (20, 160, 60), (30, 40, 220), (250, 210, 0), (120, 120, 120)]


def indexed(x, y):
    return INDEXED[(x // 3 + y * 2) % len(INDEXED)]


def five_bits(x, y):
    # Components of five bits in the top of their byte: what a 16-bit pixel holds. The right-hand
    # columns are one colour, so that packed rows carry repeat runs too.
    if x >= 8:
        return (248, 64, 8 * y)
    return (((x * 5 + y) % 32) << 3, ((y * 7 + 3) % 32) << 3, ((x * y + 11) % 32) << 3)


def pixel16(rgb):
    r, g, b = (c >> 3 for c in rgb)
    return (r << 10) | (g << 5) | b


def pack16(pixels):
    """PackBits of 16-bit units: repeat runs for equal neighbours, literal runs otherwise."""
    out = b""
    i = 0
    while i < len(pixels):
        run = 1
        while i + run < len(pixels) and pixels[i + run] == pixels[i] and run < 128:
            run += 1
        if run > 1:
            out += bytes([257 - run]) + struct.pack(">H", pixels[i])
            i += run
            continue
        j = i + 1
        while j < len(pixels) and j - i < 128 and not (j + 1 < len(pixels) and pixels[j + 1] == pixels[j]):
            j += 1
        out += bytes([j - i - 1]) + b"".join(struct.pack(">H", p) for p in pixels[i:j])
        i = j
    return out


def direct16_pict(w, h, pixel):
    row_bytes = 2 * w
    body = struct.pack(">H", 0x0C00) + struct.pack(">hHIIhhhhI", -2, 0, 0x480000, 0x480000, 0, 0, h, w, 0)
    body += struct.pack(">H", 0x1E)  # DefHilite
    body += struct.pack(">HI", 0x9A, 0xFF)
    body += struct.pack(">H4h", 0x8000 | row_bytes, 0, 0, h, w)
    body += struct.pack(">HHIIIHHHHIII", 0, 3, 0, 0x480000, 0x480000, 16, 16, 3, 5, 0, 0, 0)
    body += struct.pack(">4h4hH", 0, 0, h, w, 0, 0, h, w, 0)
    for y in range(h):
        words = [pixel16(pixel(x, y)) for x in range(w)]
        if row_bytes < 8:
            body += b"".join(struct.pack(">H", p) for p in words)
            continue
        packed = pack16(words)
        body += (struct.pack(">H", len(packed)) if row_bytes > 250 else bytes([len(packed)])) + packed
    if len(body) % 2:
        body += b"\0"
    body += struct.pack(">H", 0xFF)
    head = struct.pack(">H4h", 0, 0, 0, h, w) + bytes([0x00, 0x11, 0x02, 0xFF])
    return b"\0" * 512 + head + body


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    os.makedirs(folder, exist_ok=True)
    convert = image_compare.imagemagick_convert()
    jobs = [("magick_indexed", 23, 9, indexed, ["-type", "Palette"]),
            ("magick_direct", 17, 11, truecolour, ["-type", "TrueColor"])]
    for name, w, h, pixel, options in jobs:
        source = os.path.join(folder, name + ".ppm")
        image_compare.write_ppm(source, w, h, pixel)
        subprocess.run([convert, source] + options + ["PICT:" + os.path.join(folder, name + ".pict")], check=True)
    for name, w, h in (("direct16", 13, 7), ("direct16_narrow", 3, 4)):
        image_compare.write_ppm(os.path.join(folder, name + ".ppm"), w, h, five_bits)
        with open(os.path.join(folder, name + ".pict"), "wb") as f:
            f.write(direct16_pict(w, h, five_bits))


if __name__ == "__main__":
    main()
