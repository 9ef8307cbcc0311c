#!/usr/bin/python3
"""Prints what python3-openpyxl reads from a saved .xlsx workbook, one fact a line, in the forms of
saved_workbook.py where the two formats hold the same thing: sheet names in order, frozen panes,
hidden columns, hidden rows and the heights of rows with a height of their own (in twips), merged
ranges, comments with their authors, and every non-empty cell of the top left with its cached value,
number format, bold and italic, solid fill colour, and on a line of its own its font's name and
height in twips. As xlrd does, a date or time shows as its serial number, an error value as its
code, and a built-in date or time format as #index: each reader names those from its own table.

    saved_package.py WORKBOOK.xlsx
    saved_package.py --each WORKBOOK.xlsx...   each after a line "F <path>"
"""
import posixpath
import zipfile
from xml.etree import ElementTree

import openpyxl
from openpyxl.utils.cell import coordinate_from_string, column_index_from_string
from openpyxl.utils.datetime import to_excel
import each_file

ROWS = 32
COLUMNS = 16
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RELATIONSHIP = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
ERROR_CODES = {"#NULL!": 0x00, "#DIV/0!": 0x07, "#VALUE!": 0x0F, "#REF!": 0x17, "#NAME?": 0x1D, "#NUM!": 0x24,
               "#N/A": 0x2A}
BUILT_IN_DATES = set(range(14, 23)) | {45, 46, 47}


def row_heights(path):
    """Per sheet in workbook order, the heights in twips of the rows that set customHeight: openpyxl
    counts every row with a height as custom, so the rows are read from the parts themselves."""
    with zipfile.ZipFile(path) as package:
        rels = ElementTree.fromstring(package.read("xl/_rels/workbook.xml.rels"))
        targets = {rel.get("Id"): rel.get("Target") for rel in rels}
        workbook = ElementTree.fromstring(package.read("xl/workbook.xml"))
        sheets = []
        for sheet in workbook.iter(MAIN + "sheet"):
            target = targets[sheet.get(RELATIONSHIP)]
            part = target.lstrip("/") if target.startswith("/") else posixpath.normpath("xl/" + target)
            heights = {}
            for row in ElementTree.fromstring(package.read(part)).iter(MAIN + "row"):
                if row.get("customHeight") in ("1", "true") and row.get("ht") is not None:
                    heights[int(row.get("r")) - 1] = round(float(row.get("ht")) * 20)
            sheets.append(heights)
        return sheets


def frozen(sheet):
    pane = sheet.sheet_view.pane
    if pane is None or pane.state != "frozen" or not sheet.freeze_panes:
        return None
    letters, row = coordinate_from_string(sheet.freeze_panes)
    return row - 1, column_index_from_string(letters) - 1


def value_text(cell, epoch):
    value = cell.value
    if cell.data_type == "e" and value in ERROR_CODES:
        return "%d" % ERROR_CODES[value]
    if cell.is_date:
        value = to_excel(value, epoch)
    if isinstance(value, bool):
        return "%d" % value
    if isinstance(value, (int, float)):
        return repr(float(value))
    return repr(value)


def describe(path):
    book = openpyxl.load_workbook(path, data_only=True)
    heights = row_heights(path)
    for sheet, custom in zip(book.worksheets, heights):
        print("sheet %s" % sheet.title)
        split = frozen(sheet)
        if split:
            print(" frozen rows %d cols %d" % split)
        hidden = set()
        for dimension in sheet.column_dimensions.values():
            if dimension.hidden:
                hidden.update(range(dimension.min - 1, dimension.max))
        for col in sorted(c for c in hidden if c < COLUMNS):
            print(" col %d hidden" % col)
        for row in range(ROWS):
            dimension = sheet.row_dimensions.get(row + 1)
            if dimension is not None and dimension.hidden:
                print(" row %d hidden" % row)
            elif row in custom:
                print(" row %d height %d" % (row, custom[row]))
        for merged in sorted((r.min_row - 1, r.max_row - 1, r.min_col - 1, r.max_col - 1)
                             for r in sheet.merged_cells.ranges):
            print(" merged %d %d %d %d" % merged)
        notes = sorted((cell.row - 1, cell.column - 1, cell.comment) for row in sheet.iter_rows()
                       for cell in row if cell.comment is not None)
        for row, col, note in notes:
            print(" note %d,%d %r" % (row, col, note.text))
            # openpyxl reads an empty <author/> as the text "None".
            if note.author and note.author != "None":
                print(" note author %d,%d %r" % (row, col, note.author))
        for row in range(1, min(sheet.max_row, ROWS) + 1):
            for col in range(1, min(sheet.max_column, COLUMNS) + 1):
                cell = sheet.cell(row, col)
                if cell.value is None:
                    continue
                fill = cell.fill.fgColor.rgb[-6:] if cell.fill.patternType == "solid" else "none"
                format_id = cell._style.numFmtId
                number_format = "#%d" % format_id if format_id in BUILT_IN_DATES else cell.number_format
                print(" cell %d,%d %s format %s bold %d italic %d fill %s" % (
                    row - 1, col - 1, value_text(cell, book.epoch), number_format, bool(cell.font.b),
                    bool(cell.font.i), fill))
                print(" font %d,%d %r %d" % (row - 1, col - 1, cell.font.name, round(cell.font.sz * 20)))


if __name__ == "__main__":
    each_file.run(describe)
