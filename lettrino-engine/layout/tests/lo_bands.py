#!/usr/bin/python3
"""Oracle of the band comparison: the text-line bands of the first page of PDFs.

    lo_bands.py PDF...

Each PDF's first page is rasterised at 144 dots an inch in grey (pdftoppm) and cut to the text area
of a Letter page with 1-inch margins (936 x 1296 pixels from (144, 144)). A row holds ink when one of
its pixels is darker than 128; a band is a run of rows with ink. Prints "file NAME" for each PDF, then
"band TOP BOTTOM" (rows of the text area, BOTTOM exclusive) for each band from the top.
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


def bands(pdf):
    width, height, pixels = grey_page(pdf)
    out, start = [], None
    for y in range(TOP, min(TOP + HEIGHT, height)):
        row = pixels[y * width + LEFT:y * width + min(LEFT + WIDTH, width)]
        ink = min(row) < 128
        if ink and start is None:
            start = y - TOP
        elif not ink and start is not None:
            out.append((start, y - TOP))
            start = None
    if start is not None:
        out.append((start, min(TOP + HEIGHT, height) - TOP))
    return out


def main():
    for pdf in sys.argv[1:]:
        print("file", os.path.splitext(os.path.basename(pdf))[0])
        for top, bottom in bands(pdf):
            print("band %d %d" % (top, bottom))


if __name__ == "__main__":
    main()
