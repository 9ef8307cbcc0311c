#!/usr/bin/python3
"""Oracle of the band comparison: the text-line bands of the first page of PDFs.

    lo_bands.py OUT_DIR [--area=LEFT,TOP,WIDTH,HEIGHT] PDF...

Each PDF's first page is rasterised at 144 dots an inch (pdftoppm) and cut to the text area of a
Letter page with 1-inch margins and the two columns after it, where a right border falls (938 x 1296
pixels from (144, 144)), or to the area --area gives for the PDFs after it, in pixels of the page,
written as OUT_DIR/NAME.ppm. A pixel darker than 128 in grey is ink; a band
is a run of rows holding ink. OUT_DIR/NAME.bands gets "band TOP BOTTOM LEFT RED YELLOW BLUE" for each
band from the top (rows of the text area, BOTTOM exclusive; LEFT its first inked column; the counts of
its red, yellow and blue pixels), then the rules: "vertical X" for each run of columns holding 60
inked rows one after another (X its first column), then "horizontal Y" for each run of rows holding
100 inked columns one after another (a table's grid, an underline).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testsupport"))

import image_compare  # noqa: E402

LEFT, TOP, WIDTH, HEIGHT = 144, 144, 938, 1296
RULE_DOWN, RULE_ACROSS = 60, 100  # inked runs no 12-point letter makes


def colour_page(pdf):
    data = subprocess.run(["pdftoppm", "-r", "144", "-f", "1", "-l", "1", pdf],
                          check=True, capture_output=True).stdout
    page = image_compare.parse_ppm(data)
    if page is None:
        raise ValueError("not an 8-bit colour map")
    return page


def text_area(pdf, area):
    """The text area's rows as (grey bytes, colour bytes)."""
    left, top, area_width, area_height = area
    width, height, pixels = colour_page(pdf)
    if width < left + area_width or height < top + area_height:
        raise ValueError("page smaller than the text area")
    colour = [pixels[3 * (y * width + left):3 * (y * width + left + area_width)] for y in range(top, top + area_height)]
    grey = [bytes((299 * r + 587 * g + 114 * b) // 1000 for r, g, b in zip(c[0::3], c[1::3], c[2::3]))
            for c in colour]
    return grey, colour


def tints(colour_rows):
    """Pixels of the rows that are red, yellow and blue."""
    red = yellow = blue = 0
    for c in colour_rows:
        for r, g, b in zip(c[0::3], c[1::3], c[2::3]):
            red += r >= 160 and g < 100 and b < 100
            yellow += r >= 200 and g >= 200 and b < 100
            blue += b >= 160 and r < 100 and g < 100
    return red, yellow, blue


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


def run_starts(indices):
    return [i for n, i in enumerate(indices) if n == 0 or indices[n - 1] != i - 1]


def longest_run(values):
    best = run = 0
    for v in values:
        run = run + 1 if v < 128 else 0
        best = max(best, run)
    return best


def rules(rows):
    width = len(rows[0]) if rows else 0
    vertical = [x for x in range(width) if longest_run(row[x] for row in rows) >= RULE_DOWN]
    horizontal = [y for y, row in enumerate(rows) if longest_run(row) >= RULE_ACROSS]
    return run_starts(vertical), run_starts(horizontal)


def describe(rows, colour):
    out = []
    for top, bottom in bands(rows):
        left = min(next(x for x, v in enumerate(row) if v < 128) for row in rows[top:bottom] if min(row) < 128)
        out.append("band %d %d %d %d %d %d" % ((top, bottom, left) + tints(colour[top:bottom])))
    vertical, horizontal = rules(rows)
    return out + ["vertical %d" % x for x in vertical] + ["horizontal %d" % y for y in horizontal]


def main():
    out_dir = sys.argv[1]
    area = (LEFT, TOP, WIDTH, HEIGHT)
    for pdf in sys.argv[2:]:
        if pdf.startswith("--area="):
            area = tuple(int(v) for v in pdf[len("--area="):].split(","))
            continue
        name = os.path.splitext(os.path.basename(pdf))[0]
        rows, colour = text_area(pdf, area)
        with open(os.path.join(out_dir, name + ".ppm"), "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (area[2], area[3]))
            f.write(b"".join(colour))
        with open(os.path.join(out_dir, name + ".bands"), "w", encoding="ascii") as f:
            f.write("\n".join(describe(rows, colour)) + "\n")


if __name__ == "__main__":
    main()
