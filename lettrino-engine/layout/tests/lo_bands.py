#!/usr/bin/python3
"""Oracle of the band comparison: the text-line bands of the first page of PDFs.

    lo_bands.py OUT_DIR PDF...

Each PDF's first page is rasterised at 144 dots an inch in grey (pdftoppm) and cut to the text area
of a Letter page with 1-inch margins (936 x 1296 pixels from (144, 144)), written as OUT_DIR/NAME.pgm.
A row holds ink when one of its pixels is darker than 128; a band is a run of rows with ink.
OUT_DIR/NAME.bands gets "band TOP BOTTOM" (rows of the text area, BOTTOM exclusive) for each band
from the top.
"""
import os
import subprocess
import sys

LEFT, TOP, WIDTH, HEIGHT = 144, 144, 936, 1296


def grey_page(pdf):
    data = subprocess.run(["pdftoppm", "-r", "144", "-f", "1", "-l", "1", "-gray", pdf],
                          check=True, capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P5" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit grey map")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def text_area(pdf):
    width, height, pixels = grey_page(pdf)
    if width < LEFT + WIDTH or height < TOP + HEIGHT:
        raise ValueError("page smaller than a Letter page")
    return [pixels[y * width + LEFT:y * width + LEFT + WIDTH] for y in range(TOP, TOP + HEIGHT)]


def bands(rows):
    out, start = [], None
    for y, row in enumerate(rows):
        ink = min(row) < 128
        if ink and start is None:
            start = y
        elif not ink and start is not None:
            out.append((start, y))
            start = None
    if start is not None:
        out.append((start, len(rows)))
    return out


def main():
    out_dir = sys.argv[1]
    for pdf in sys.argv[2:]:
        name = os.path.splitext(os.path.basename(pdf))[0]
        rows = text_area(pdf)
        with open(os.path.join(out_dir, name + ".pgm"), "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT))
            f.write(b"".join(rows))
        with open(os.path.join(out_dir, name + ".bands"), "w", encoding="ascii") as f:
            for top, bottom in bands(rows):
                f.write("band %d %d\n" % (top, bottom))


if __name__ == "__main__":
    main()
