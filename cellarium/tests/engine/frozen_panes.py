#!/usr/bin/python3
"""The frozen rows and columns of each workbook's first sheet as openpyxl (.xlsx) or xlrd (.xls)
reads them, hidden ones left out, and rows lower than half a point too: at the program's 144 dots
per inch they are less than a pixel high and have no place of their own.

    frozen_panes.py <workbook>...

Prints one line per workbook: the frozen columns' indexes, a semicolon, the frozen rows' indexes,
each list comma-separated (";" alone when nothing is frozen).
"""
import sys

import openpyxl
import xlrd
from openpyxl.utils.cell import column_index_from_string, coordinate_from_string, get_column_letter


def xls_frozen(path):
    sheet = xlrd.open_workbook(path, formatting_info=True, on_demand=True).sheet_by_index(0)
    if not sheet.panes_are_frozen:
        return [], []
    columns = [c for c in range(sheet.vert_split_pos)
               if not (c in sheet.colinfo_map and sheet.colinfo_map[c].hidden)]
    rows = [r for r in range(sheet.horz_split_pos)
            if not (r in sheet.rowinfo_map and (sheet.rowinfo_map[r].hidden or sheet.rowinfo_map[r].height < 10))]
    return columns, rows


def column_hidden(sheet, column):
    letter = get_column_letter(column + 1)
    for dimension in sheet.column_dimensions.values():
        if dimension.min is not None and dimension.min <= column + 1 <= dimension.max:
            return bool(dimension.hidden)
    return bool(sheet.column_dimensions[letter].hidden) if letter in sheet.column_dimensions else False


def row_shown(sheet, row):
    if row + 1 not in sheet.row_dimensions:
        return True
    dimension = sheet.row_dimensions[row + 1]
    return not dimension.hidden and (dimension.height is None or dimension.height >= 0.5)


def xlsx_frozen(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    if sheet.freeze_panes is None:
        return [], []
    column, row = coordinate_from_string(sheet.freeze_panes)
    columns = [c for c in range(column_index_from_string(column) - 1) if not column_hidden(sheet, c)]
    rows = [r for r in range(row - 1) if row_shown(sheet, r)]
    return columns, rows


for workbook in sys.argv[1:]:
    columns, rows = xls_frozen(workbook) if workbook.lower().endswith(".xls") else xlsx_frozen(workbook)
    print("%s;%s" % (",".join(map(str, columns)), ",".join(map(str, rows))))
