#!/usr/bin/env python3
"""Checks an X window dump (xwd) of a screen: it is not blank, and it holds a given colour.

    xwd-check.py <file.xwd> <red> <green> <blue>

Reads 24- and 32-bit ZPixmap dumps of either byte order. Prints one line; exit status 0 when
both hold.
"""
import struct
import sys


def read_xwd(path):
    """The dump's width, height and rows of (red, green, blue) pixels; None for a dump it cannot read."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    colours = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        print("unsupported dump: version %d format %d bpp %d" % (version, pixmap_format, bits_per_pixel))
        return None
    pixels = data[header_size + colours * 12:]
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        row = pixels[y * bytes_per_line:(y * bytes_per_line) + width * step]
        line = []
        for x in range(width):
            chunk = row[x * step:(x + 1) * step]
            value = struct.unpack(order + "I", chunk + b"\0" * (4 - step) if order == "<" else b"\0" * (4 - step) + chunk)[0]
            line.append((channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)))
        rows.append(line)
    return width, height, rows


def main():
    path, want = sys.argv[1], tuple(int(v) for v in sys.argv[2:5])
    screen = read_xwd(path)
    if screen is None:
        return 2
    width, height, rows = screen
    seen = set(rgb for row in rows for rgb in row)
    found = sum(1 for row in rows for rgb in row if rgb == want)
    print("%dx%d screen, %d colours, %d pixels of %s" % (width, height, len(seen), found, want))
    return 0 if len(seen) > 1 and found > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
