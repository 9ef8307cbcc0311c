"""Independent reading of the workbooks the cell tests write.

  rows FILE    every row with a ROW record: "sheet!row height hidden default xf"
               (xf -1 when the row has no format of its own)
  cells FILE   every non-empty cell: "sheet!row,col type value xf"
  view FILE    per worksheet "sheet NAME frozen ROWS COLUMNS" (the name as UTF-8 hex), then its rows with a ROW record as
               "row R EFFECTIVE_HEIGHT" and its cells as "cell R C TYPE VALUE XF", numbers printed
               with repr and texts as their UTF-8 bytes in hex
  formats FILE per worksheet "sheet NAME", its column entries as "col C WIDTH HIDDEN" and its cells
               as "fmt R C FORMAT BOLD ITALIC PATTERN" (the format as UTF-8 hex)
  palette FILE the colours of the workbook's PALETTE record: "INDEX RRGGBB"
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


def view(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        frozen = 1 if sheet.panes_are_frozen else 0
        print("sheet %s %d %d %d" % (sheet.name.encode("utf-8").hex(), frozen, sheet.horz_split_pos if frozen else 0,
                                       sheet.vert_split_pos if frozen else 0))
        default = sheet.default_row_height if sheet.default_row_height is not None else 255
        for r, info in sorted(sheet.rowinfo_map.items()):
            height = 0 if info.hidden else (default if info.has_default_height else info.height)
            print("row %d %d" % (r, height))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    value = cell.value.encode("utf-8").hex() or "-"
                else:
                    value = repr(float(cell.value))
                print("cell %d %d %d %s %d" % (r, c, cell.ctype, value, cell.xf_index))


def formats(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        print("sheet %s" % sheet.name.encode("utf-8").hex())
        for c, info in sorted(sheet.colinfo_map.items()):
            print("col %d %d %d" % (c, info.width, info.hidden))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map[xf.format_key].format_str.encode("utf-8").hex() or "-"
                print("fmt %d %d %s %d %d %d" % (r, c, fmt, font.bold, font.italic,
                                                 xf.background.fill_pattern))


def palette(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for index in range(8, 8 + len(book.palette_record)):
        print("%d %02X%02X%02X" % ((index,) + tuple(book.colour_map[index])))


if __name__ == "__main__":
    {"rows": rows, "cells": cells, "view": view, "formats": formats, "palette": palette}[sys.argv[1]](sys.argv[2])
