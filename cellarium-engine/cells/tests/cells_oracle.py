"""Independent reading of the workbooks the cell tests write.

  rows FILE    every row with a ROW record: "sheet!row height hidden default xf"
               (xf -1 when the row has no format of its own)
  cells FILE   every non-empty cell: "sheet!row,col type value xf"
"""
import sys

import xlrd


def rows(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        for r, info in sorted(sheet.rowinfo_map.items()):
            xf = info.xf_index if info.has_default_xf_index else -1
            print("%s!%d %d %d %d %d" % (sheet.name, r, info.height, info.hidden,
                                         info.has_default_height, xf))


def cells(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                print("%s!%d,%d %d %r %d" % (sheet.name, r, c, cell.ctype, cell.value, cell.xf_index))


if __name__ == "__main__":
    {"rows": rows, "cells": cells}[sys.argv[1]](sys.argv[2])
