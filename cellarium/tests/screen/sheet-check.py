#!/usr/bin/python3
"""Checks a screen dump of Cellarium showing a workbook's first sheet, and asks python3-xlrd what the
sheet holds at its top-left corner.

    sheet-check.py <file.xwd> <workbook.xls>

The grid area (below the title and menu rows) must show white cells, grey grid lines and dark text
pixels, and xlrd must report text in the sheet's top-left cells, so that the dark pixels are the
engine's drawing of that text. Prints one line; exit status 0 when all hold, 1 while the tiles are
not there yet, 2 when the dump or workbook cannot be read.
"""
import importlib.util
import os
import sys

import xlrd

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "xwd_check", os.path.join(here, "..", "..", "..", "framework", "tests", "program", "xwd-check.py"))
xwd_check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xwd_check)


def text_cells(path):
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    return sum(1 for r in range(min(10, sheet.nrows)) for c in range(min(5, sheet.ncols))
               if sheet.cell_type(r, c) == xlrd.XL_CELL_TEXT)


def main():
    screen = xwd_check.read_xwd(sys.argv[1])
    if screen is None:
        return 2
    width, height, rows = screen
    white = grey = dark = total = 0
    for row in rows[height // 5:]:
        for r, g, b in row:
            total += 1
            if (r, g, b) == (255, 255, 255):
                white += 1
            elif abs(r - g) < 8 and abs(g - b) < 8 and 140 <= r <= 235:
                grey += 1
            elif max(r, g, b) < 100:
                dark += 1
    texts = text_cells(sys.argv[2])
    print("grid area: %d pixels, %d white, %d grey, %d dark; xlrd: %d text cells at the top left"
          % (total, white, grey, dark, texts))
    if texts == 0:
        return 2
    return 0 if white > total // 4 and grey > 200 and dark > 50 else 1


if __name__ == "__main__":
    sys.exit(main())
