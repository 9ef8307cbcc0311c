#!/usr/bin/python3
"""Prints what LibreOffice reads of each workbook, headless, one LibreOffice for all files:

    lo_read.py [--cells | --computed | --formulas | --book] FILE...

For each file "F <path>", then per sheet "S <name>" followed by one line per comment:
"M <cell> <text as UTF-8 hex> <author as UTF-8 hex>". With --cells, in the cell oracle's form of
the engine's tests instead: per sheet "S <name as UTF-16LE hex>" and one line per cell that holds
something, "C <row> <column> N <number>", "C <row> <column> T <text as UTF-16LE hex>" or
"C <row> <column> E <error code of the file format>" (rows and columns from 0). --computed prints
the same after LibreOffice has recalculated every formula itself. With --formulas,
after recalculating, one line per formula cell of the first sheet: "G <cell> <formula without its =>
<result>", the result a number printed with %.15g, a text, or an error as a cell shows it. --book
prints, per sheet, the --cells lines and then per cell "G <cell> <formula without its =>" for a
formula, "B <cell>" for a bold font, "K <cell> <number format>" for a number format other than
General, and the comment lines. "R <reason>" when LibreOffice can not open the file. Needs LibreOffice through testsupport/lo_session.py; run with
/usr/bin/python3.
"""
import sys

import lo_session
from cell_names import cell_name
from com.sun.star.awt.FontWeight import BOLD
from com.sun.star.sheet.CellFlags import DATETIME, VALUE
from com.sun.star.sheet.CellFlags import FORMULA as CELL_FORMULA
from com.sun.star.sheet.CellFlags import STRING as CELL_STRING
from com.sun.star.sheet.FormulaResult import STRING
from com.sun.star.table.CellContentType import EMPTY, FORMULA, TEXT


def hexed(text):
    return text.encode("utf-8").hex()


def hex16(text):
    return text.encode("utf-16-le").hex()


# LibreOffice's error codes as the file format's: #DIV/0!, #VALUE!, #REF!, #NAME?, #NUM!, #N/A, #NULL!.
ERRORS = {532: 7, 519: 15, 524: 23, 525: 29, 503: 36, 32767: 42, 533: 0}
# The file format's codes as a cell shows them.
ERROR_TEXTS = {7: "#DIV/0!", 15: "#VALUE!", 23: "#REF!", 29: "#NAME?", 36: "#NUM!", 42: "#N/A", 0: "#NULL!"}


def cell_line(cell, row, column):
    kind = cell.getType()
    if kind == EMPTY:
        return None
    if kind == FORMULA and cell.getError() != 0:
        return "C %d %d E %d" % (row, column, ERRORS.get(cell.getError(), cell.getError()))
    # A text cell's string passes through its number format (_(@_) pads it with blanks): the
    # content is its formula's text.
    if kind == TEXT:
        return "C %d %d T %s" % (row, column, hex16(cell.getFormula()))
    if kind == FORMULA and cell.FormulaResultType2 == STRING:
        return "C %d %d T %s" % (row, column, hex16(cell.getString()))
    return "C %d %d N %r" % (row, column, cell.getValue())


def print_cells(sheet):
    print("S %s" % hex16(sheet.getName()))
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    # Only the cells that hold something are asked for, in rows and then columns.
    area = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow)
    lines = []
    cells = area.queryContentCells(VALUE | DATETIME | CELL_STRING | CELL_FORMULA).getCells().createEnumeration()
    while cells.hasMoreElements():
        cell = cells.nextElement()
        at = cell.getCellAddress()
        line = cell_line(cell, at.Row, at.Column)
        if line is not None:
            lines.append((at.Row, at.Column, line))
    for _, _, line in sorted(lines):
        print(line)


def formula_result(cell):
    if cell.getError() != 0:
        code = ERRORS.get(cell.getError())
        return ERROR_TEXTS[code] if code is not None else "#ERR%d" % cell.getError()
    if cell.FormulaResultType2 == STRING:
        return cell.getString()
    return "%.15g" % cell.getValue()


def print_formulas(sheet):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    for row in range(end.EndRow + 1):
        for column in range(end.EndColumn + 1):
            cell = sheet.getCellByPosition(column, row)
            if cell.getType() == FORMULA:
                print("G %s %s %s" % (cell_name(column, row), cell.getFormula()[1:], formula_result(cell)))


def print_book(doc, sheet):
    print_cells(sheet)
    formats = doc.getNumberFormats()
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    for row in range(end.EndRow + 1):
        for column in range(end.EndColumn + 1):
            cell = sheet.getCellByPosition(column, row)
            at = cell_name(column, row)
            if cell.getType() == FORMULA:
                print("G %s %s" % (at, cell.getFormula()[1:]))
            if cell.CharWeight >= BOLD:
                print("B %s" % at)
            number_format = formats.getByKey(cell.NumberFormat).FormatString
            if number_format != "General":
                print("K %s %s" % (at, number_format))
    for note in sheet.getAnnotations():
        at = note.getPosition()
        print("M %s %s %s" % (cell_name(at.Column, at.Row), hexed(note.getString()), hexed(note.getAuthor())))


def print_comments(sheet):
    print("S %s" % sheet.getName())
    for note in sheet.getAnnotations():
        at = note.getPosition()
        print("M %s %s %s" % (cell_name(at.Column, at.Row), hexed(note.getString()), hexed(note.getAuthor())))


def main(args):
    mode = args[0] if args[:1] in (["--cells"], ["--computed"], ["--formulas"], ["--book"]) else None
    paths = args[1:] if mode else args
    for doc in lo_session.each_document(paths):
        sheets = doc.getSheets()
        if mode in ("--formulas", "--computed"):
            doc.calculateAll()
        if mode == "--formulas":
            print_formulas(sheets.getByIndex(0))
        for k in range(sheets.getCount() if mode != "--formulas" else 0):
            if mode in ("--cells", "--computed"):
                print_cells(sheets.getByIndex(k))
            elif mode == "--book":
                print_book(doc, sheets.getByIndex(k))
            else:
                print_comments(sheets.getByIndex(k))


if __name__ == "__main__":
    main(sys.argv[1:])
