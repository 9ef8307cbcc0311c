#!/usr/bin/python3
"""Checks a screen dump of Lettrino showing page 1 of a document against LibreOffice's rendering of
that page at the same width and resolution (lo_page.py).

    page-check.py <screen.xwd> <page.ppm> <view width> [<view left> <view top>]

Text bands are runs of pixel rows holding dark ink (all channels below 128) within the view (the
<view width> columns of the screen from <view left>, from <view top> down; 0 and 0 when not given)
and within the same rows of the page. The
screen must show at least two bands; the first bands must start within 3 rows of each other; the
bands wholly shown on both, taken in order, must be as high within 3 rows and match at a
normalised cross-correlation of at least 0.8 of their row profiles (the darkness summed across
each row: where the ascenders, the x-height and the descenders lie), all but one pair in five (a
font the machine lacks may be replaced by another face than LibreOffice chooses); and the screen must show as
many bands as the page within a fifth. Later tops are not compared: the program's line pitch is
the font's ascent, descent and line gap, a few pixels more than LibreOffice's, and glyph advances
are whole pixels, so the bands drift apart down the page and the words along the line. Prints one
line; exit status 0 when all hold, 1 while the text is not there yet, 2 when a picture cannot be
read.
"""
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testsupport"))

import image_compare  # noqa: E402

spec = importlib.util.spec_from_file_location(
    "xwd_check", os.path.join(here, "..", "..", "..", "framework", "tests", "program", "xwd-check.py"))
xwd_check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xwd_check)

INK = 128


def read_ppm(path):
    """Width, height and rows of (red, green, blue) pixels of a binary PPM; None when unreadable."""
    page = image_compare.read_ppm(path)
    if page is None:
        return None
    width, height, pixels = page
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def ink(pixel):
    return max(pixel) < INK


def bands(rows, width, height):
    """(top, bottom) of each run of rows with ink in the first width columns."""
    found = []
    top = None
    for y in range(height):
        inked = any(ink(p) for p in rows[y][:width])
        if inked and top is None:
            top = y
        elif not inked and top is not None:
            found.append((top, y))
            top = None
    if top is not None:
        found.append((top, height))
    return found


def profile(rows, band, width, height):
    return [sum(765 - sum(p) for p in rows[y][:width]) for y in range(band[0], band[0] + height)]


def ncc(a, b):
    mean_a, mean_b = sum(a) / len(a), sum(b) / len(b)
    da = [v - mean_a for v in a]
    db = [v - mean_b for v in b]
    norm = (sum(v * v for v in da) * sum(v * v for v in db)) ** 0.5
    return sum(x * y for x, y in zip(da, db)) / norm if norm else 0.0


def main():
    screen = xwd_check.read_xwd(sys.argv[1])
    page = read_ppm(sys.argv[2])
    if screen is None or page is None:
        return 2
    view_width = int(sys.argv[3])
    left, top = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else (0, 0)
    s_width, s_height, s_rows = screen
    if left >= s_width or top >= s_height:
        return 2
    s_rows = [row[left:] for row in s_rows[top:]]
    s_width, s_height = s_width - left, s_height - top
    p_width, p_height, p_rows = page
    width = min(view_width, s_width, p_width)
    height = min(s_height, p_height)
    shown = bands(s_rows, width, height)
    laid = bands(p_rows, width, height)
    # Bands cut by the bottom of the screen or the page are left out of the pairs.
    pairs = list(zip([b for b in shown if b[1] < height], [b for b in laid if b[1] < height]))
    scores = [ncc(profile(s_rows, a, width, min(a[1] - a[0], b[1] - b[0])),
                  profile(p_rows, b, width, min(a[1] - a[0], b[1] - b[0]))) for a, b in pairs]
    print("screen: %d text bands, first %s; LibreOffice: %d bands, first %s; %d pairs, NCC %s"
          % (len(shown), shown[:1], len(laid), laid[:1], len(pairs), " ".join("%.2f" % v for v in scores)))
    if len(laid) < 2:
        return 2
    if len(shown) < 2 or len(pairs) < 2:
        return 1
    # A line in a font this machine lacks may be given another face than LibreOffice gives it: one
    # pair in five may differ.
    if abs(shown[0][0] - laid[0][0]) > 3 or sum(v < 0.8 for v in scores) * 5 > len(scores):
        return 1
    if any(abs((a[1] - a[0]) - (b[1] - b[0])) > 3 for a, b in pairs):
        return 1
    return 0 if abs(len(shown) - len(laid)) * 5 <= len(laid) else 1


if __name__ == "__main__":
    sys.exit(main())
