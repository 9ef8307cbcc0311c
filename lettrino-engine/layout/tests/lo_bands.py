#!/usr/bin/python3
"""Oracle of the band comparison: the text-line bands of the first page of PDFs.

    lo_bands.py OUT_DIR PDF...
    lo_bands.py --rules PGM

Each PDF's first page is rasterised at 144 dots an inch in grey (pdftoppm) and cut to the text area
of a Letter page with 1-inch margins and the two columns after it, where a right border falls (938 x
1296 pixels from (144, 144)), written as OUT_DIR/NAME.pgm. A pixel darker than 128 is ink; a band is
a run of rows holding ink. OUT_DIR/NAME.bands gets "band TOP BOTTOM" (rows of the text area, BOTTOM
exclusive) for each band from the top, then the rules (a table's grid): "vertical X" for each run
of columns holding 60 inked rows one after another (X its first column), then "horizontal Y" for
each run of rows holding 100 inked columns one after another.
With --rules, the same lines for an 8-bit grey map of any size (a drawing of ours) are printed.
"""
import os
import subprocess
import sys

LEFT, TOP, WIDTH, HEIGHT = 144, 144, 938, 1296
RULE_DOWN, RULE_ACROSS = 60, 100  # inked runs no 12-point letter makes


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


def describe(rows):
    vertical, horizontal = rules(rows)
    return (["band %d %d" % band for band in bands(rows)] + ["vertical %d" % x for x in vertical] +
            ["horizontal %d" % y for y in horizontal])


def read_grey_map(path):
    data = open(path, "rb").read()
    fields = data.split(None, 4)
    if fields[0] != b"P5" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit grey map")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[len(data) - width * height:]
    return [pixels[y * width:(y + 1) * width] for y in range(height)]


def main():
    if sys.argv[1] == "--rules":
        print("\n".join(describe(read_grey_map(sys.argv[2]))))
        return
    out_dir = sys.argv[1]
    for pdf in sys.argv[2:]:
        name = os.path.splitext(os.path.basename(pdf))[0]
        rows = text_area(pdf)
        with open(os.path.join(out_dir, name + ".pgm"), "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT))
            f.write(b"".join(rows))
        with open(os.path.join(out_dir, name + ".bands"), "w", encoding="ascii") as f:
            f.write("\n".join(describe(rows)) + "\n")


if __name__ == "__main__":
    main()
