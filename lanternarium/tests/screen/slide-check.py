#!/usr/bin/python3
"""Checks a screen dump (xwd) of Lanternarium against LibreOffice's rendering of slide 1.

    slide-check.py SCREEN.xwd DOCUMENT CACHE_FOLDER

The slide view draws the slide centred on bands of (155, 154, 179): the slide is the rectangle
inside the bands. LibreOffice's slide 1 at that size (lo_slide.py, cached by the document's
checksum and the size) is compared with it: the rows and the amount of the red and of the blue text
must agree within a few per cent of the slide's height and of LibreOffice's amount. Exit status 0
when they agree, 1 when the slide is not shown (yet) or differs, 2 when a picture cannot be read.
"""
import hashlib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testsupport"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "framework", "tests", "program"))

import image_compare  # noqa: E402
from importlib import import_module  # noqa: E402

xwd_check = import_module("xwd-check")

BAND = (155, 154, 179)
ROW_TOLERANCE = 0.03
AMOUNT_TOLERANCE = 0.35


def slide_rectangle(width, height, rows):
    """(left, top, right, bottom), exclusive ends, of what lies inside the bands; None without.

    The bands run beside the slide, above and below it, or both: the slide's columns are read along
    the middle band row and its rows down the slide's middle column, so a slide that fills the view's
    width or height is found as well."""
    band_rows = [y for y in range(height) if BAND in rows[y]]
    if not band_rows:
        return None
    top, bottom = band_rows[0], band_rows[-1] + 1
    middle = rows[(top + bottom) // 2]
    band_cols = [x for x in range(width) if middle[x] == BAND]
    inner_cols = [x for x in range(band_cols[0], band_cols[-1] + 1) if middle[x] != BAND] if band_cols else []
    if not inner_cols:
        inner_cols = [x for x in range(width) if middle[x] != BAND]
    if not inner_cols:
        return None
    left, right = inner_cols[0], inner_cols[-1] + 1
    column = (left + right) // 2
    inner_rows = [y for y in range(top, bottom) if rows[y][column] != BAND]
    if not inner_rows:
        return None
    return left, inner_rows[0], right, inner_rows[-1] + 1


def text_rows(pixel_at, width, height, kind):
    """The rows holding pixels of the kind ('red' or 'blue') and how many such pixels there are."""
    def matches(r, g, b):
        if kind == "red":
            return r > 150 and g < 100 and b < 100
        return b > 150 and r < 100 and g < 130
    found_rows, amount = [], 0
    for y in range(height):
        here = sum(1 for x in range(width) if matches(*pixel_at(x, y)))
        if here:
            found_rows.append(y)
            amount += here
    return found_rows, amount


def oracle(document, width, height, cache):
    os.makedirs(cache, exist_ok=True)
    digest = hashlib.sha1(open(document, "rb").read()).hexdigest()[:16]
    path = os.path.join(cache, "%s-%dx%d.ppm" % (digest, width, height))
    if not os.path.exists(path):
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "lo_slide.py"), document, str(width),
                        str(height), path + ".part"], check=True)
        os.replace(path + ".part", path)
    return image_compare.parse_ppm(open(path, "rb").read())


def main():
    screen_path, document, cache = sys.argv[1:4]
    screen = xwd_check.read_xwd(screen_path)
    if screen is None:
        return 2
    width, height, rows = screen
    rect = slide_rectangle(width, height, rows)
    if rect is None:
        print("no slide between the bands yet")
        return 1
    left, top, right, bottom = rect
    w, h = right - left, bottom - top
    picture = oracle(document, w, h, cache)
    if picture is None:
        return 2
    ow, oh, pixels = picture

    def shown(x, y):
        return rows[top + y][left + x]

    def expected(x, y):
        at = (y * ow + x) * 3
        return tuple(pixels[at:at + 3])

    agree = True
    for kind in ("red", "blue"):
        got_rows, got_amount = text_rows(shown, w, h, kind)
        want_rows, want_amount = text_rows(expected, min(w, ow), min(h, oh), kind)
        if not want_rows:
            continue
        if not got_rows:
            print("%s text: none shown, LibreOffice has %d pixels" % (kind, want_amount))
            agree = False
            continue
        shift = max(abs(got_rows[0] - want_rows[0]), abs(got_rows[-1] - want_rows[-1])) / float(h)
        amount = abs(got_amount - want_amount) / float(want_amount)
        print("%s text: rows %d-%d against %d-%d, %d pixels against %d" %
              (kind, got_rows[0], got_rows[-1], want_rows[0], want_rows[-1], got_amount, want_amount))
        agree = agree and shift <= ROW_TOLERANCE and amount <= AMOUNT_TOLERANCE
    return 0 if agree else 1


if __name__ == "__main__":
    sys.exit(main())
