#!/usr/bin/python3
"""Makes the fixtures of the edits test with one headless LibreOffice:

    make_edit_fixtures.py

writes, beside this script, "edits_base.xlsx" (a small workbook LibreOffice stored) and
"edits_expected.txt": for every edit of EDITS, the workbook LibreOffice makes of edits_base.xlsx by
that edit, as python3-openpyxl reads it back. The test makes the same edits through the engine and
compares. Lines of the expectations:

    E <edit words>                      an edit; the lines up to the next E are its result
    S <name>                            a sheet, in order
    C <row> <col> <kind> <value>        a cell's value, as openpyxl_cells.py prints it
    F <row> <col> <formula>             a cell's formula, without its "="
    M <row> <col> <format>              a cell's number format when it is not General
    K <row> <col> <comment>             a cell's comment

Names, formulas, formats and comments run to the end of the line (UTF-8).

Needs libreoffice-calc, python3-uno and python3-openpyxl; run with /usr/bin/python3. Rows and columns
count from 0; cells in edits are named as the formula bar shows them.
"""
import os
import shutil
import sys
import tempfile
import warnings

import openpyxl
from openpyxl.comments import Comment
import uno
from com.sun.star.lang import Locale
from com.sun.star.table import CellAddress

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(REPO, "testsupport"))
sys.path.insert(0, os.path.join(REPO, "cellarium-engine", "xlsx", "tests"))
from lo_session import office_desktop, prop  # noqa: E402
from openpyxl_cells import cell_line  # noqa: E402

XLSX_FILTER = "Calc MS Excel 2007 XML"

EDITS = [
    "insert-rows 0 2 2",
    "insert-rows 0 0 1",
    "delete-rows 0 2 3",
    "delete-rows 0 5 5",
    "insert-cols 0 1 2",
    "delete-cols 0 0 1",
    "insert-rows 1 0 3",
    "value 0 A3 100",
    "formula 0 E1 A1*2+SUM(A2:A3)",
    "clear 0 A2",
    "format 0 A1 0.00%",
    "row-format 0 4 0.0",
    "col-format 0 2 0.0",
    "insert-sheet 1 Sheet4",
    "rename 1 Data",
    "delete-sheet 1",
    "comment 0 B3 Check this",
    "delete-comment 0 A4",
]


def base_workbook(path):
    book = openpyxl.Workbook()
    one = book.active
    one.title = "Sheet1"
    for row in range(1, 11):
        one.cell(row=row, column=1, value=row)
    one["B1"] = "=SUM(A1:A10)"
    one["B2"] = "=A3*2"
    one["B3"] = "=$A$6+A7"
    one["B4"] = "=SUM(A5:A7)"
    one["C1"] = "=A10"
    one["C12"] = "=SUM(A1:A7)"
    one["D2"] = "text"
    one["E5"] = "=B1+B2"
    one.merge_cells("F1:G2")
    one["A4"].comment = Comment("four", "")
    two = book.create_sheet("Sheet2")
    two["A1"] = 100
    two["A2"] = 3
    two["B1"] = "=Sheet1!A5"
    two["B2"] = "=SUM(Sheet1!A2:A8)"
    two["B3"] = "=Sheet1!B1*2"
    three = book.create_sheet("Sheet3")
    three["A1"] = "=SUM(Sheet1:Sheet2!A1)"
    three["A2"] = "=Sheet2!A1+Sheet1!A1"
    book.save(path)


def cell_address(name):
    column = 0
    k = 0
    while name[k].isalpha():
        column = column * 26 + ord(name[k].upper()) - 64
        k += 1
    return column - 1, int(name[k:]) - 1


def format_key(doc, code):
    formats = doc.NumberFormats
    locale = Locale()  # the document's own, so that the code is stored as it is
    key = formats.queryKey(code, locale, False)
    return key if key != -1 else formats.addNew(code, locale)


def apply(doc, words):
    sheets = doc.Sheets
    op = words[0]
    if op in ("insert-sheet", "rename", "delete-sheet"):
        if op == "insert-sheet":
            sheets.insertNewByName(words[2], int(words[1]))
        elif op == "rename":
            sheets.getByIndex(int(words[1])).setName(words[2])
        else:
            sheets.removeByName(sheets.getByIndex(int(words[1])).getName())
        return
    sheet = sheets.getByIndex(int(words[1]))
    if op in ("insert-rows", "delete-rows", "insert-cols", "delete-cols"):
        table = sheet.Rows if op.endswith("rows") else sheet.Columns
        first, count = int(words[2]), int(words[3])
        (table.insertByIndex if op.startswith("insert") else table.removeByIndex)(first, count)
        return
    if op in ("row-format", "col-format"):
        table = sheet.Rows if op == "row-format" else sheet.Columns
        table.getByIndex(int(words[2])).NumberFormat = format_key(doc, words[3])
        return
    column, row = cell_address(words[2])
    cell = sheet.getCellByPosition(column, row)
    rest = " ".join(words[3:])
    if op == "value":
        cell.setValue(float(rest))
    elif op == "formula":
        cell.setFormula("=" + rest)
    elif op == "clear":
        cell.clearContents(1 | 2 | 4 | 16)
    elif op == "format":
        cell.NumberFormat = format_key(doc, rest)
    elif op == "comment":
        sheet.Annotations.insertNew(CellAddress(int(words[1]), column, row), rest)
    elif op == "delete-comment":
        annotations = sheet.Annotations
        for k in range(annotations.getCount()):
            position = annotations.getByIndex(k).getPosition()
            if position.Column == column and position.Row == row:
                annotations.removeByIndex(k)
                break
    else:
        sys.exit("unknown edit " + op)


def describe(path):
    """The lines of the expectations for one stored workbook."""
    warnings.simplefilter("ignore")
    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    lines = []
    for sheet in formulas.worksheets:
        lines.append("S " + sheet.title)
        cached = values[sheet.title]
        for row in sheet.iter_rows():
            for cell in row:
                r, c = cell.row - 1, cell.column - 1
                line = cell_line(r, c, cached.cell(row=cell.row, column=cell.column), values.epoch)
                if line is not None:
                    lines.append(line)
                if cell.data_type == "f" and isinstance(cell.value, str):
                    lines.append("F %d %d %s" % (r, c, cell.value[1:]))
                if cell.number_format != "General" and cell.value is not None:
                    lines.append("M %d %d %s" % (r, c, cell.number_format))
                if cell.comment is not None:
                    lines.append("K %d %d %s" % (r, c, cell.comment.text))
    return lines


def main():
    work = tempfile.mkdtemp(prefix="edit-fixtures-")
    try:
        with office_desktop() as desktop:

            def load(path):
                doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                                   (prop("Hidden", True),))
                if doc is None:
                    sys.exit("LibreOffice could not open " + path)
                doc.calculateAll()
                return doc

            def store(doc, path):
                doc.calculateAll()
                doc.storeToURL(uno.systemPathToFileUrl(path), (prop("FilterName", XLSX_FILTER),))
                doc.close(True)

            made = os.path.join(work, "made.xlsx")
            base_workbook(made)
            base = os.path.join(HERE, "edits_base.xlsx")
            store(load(made), base)
            out = ["E none"] + describe(base)
            for k, edit in enumerate(EDITS):
                doc = load(base)
                apply(doc, edit.split(" "))
                edited = os.path.join(work, "edit%d.xlsx" % k)
                store(doc, edited)
                out.append("E " + edit)
                out.extend(describe(edited))
        with open(os.path.join(HERE, "edits_expected.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
