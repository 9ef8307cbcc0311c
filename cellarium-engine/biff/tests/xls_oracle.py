"""Independent reading of binary workbooks for the record tests.

  cells FILE   the sheet names, then every non-empty cell of every sheet as
               "sheet!row,col type value", values printed with repr
  rows FILE    every row with a ROW record: "sheet!row height hidden default"
"""
import sys

import xlrd


def cells(path):
    book = xlrd.open_workbook(path, on_demand=False)
    print("sheets", "|".join(book.sheet_names()))
    for sheet in book.sheets():
        print("sheet", sheet.name, sheet.nrows, sheet.ncols)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                print("%s!%d,%d %d %r" % (sheet.name, r, c, cell.ctype, cell.value))


def rows(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        for r, info in sorted(sheet.rowinfo_map.items()):
            print("%s!%d %d %d %d" % (sheet.name, r, info.height, info.hidden, info.has_default_height))


if __name__ == "__main__":
    {"cells": cells, "rows": rows}[sys.argv[1]](sys.argv[2])
