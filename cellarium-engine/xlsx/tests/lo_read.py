#!/usr/bin/python3
"""Prints what LibreOffice reads of each workbook, headless, one LibreOffice for all files:

    lo_read.py FILE...

For each file "F <path>", then per sheet "S <name>" followed by one line per cell that holds
something, in row order: "C <cell> N <number as repr>", "C <cell> T <text as UTF-8 hex>" or
"C <cell> E <error code>" (a formula whose result is an error), and one line per comment:
"M <cell> <text as UTF-8 hex> <author as UTF-8 hex>". "R <reason>" when LibreOffice can not open
the file. Needs LibreOffice through testsupport/lo_session.py; run with /usr/bin/python3.
"""
import sys

import lo_session
from com.sun.star.table.CellContentType import EMPTY, FORMULA, TEXT


def column_name(n):
    name = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


def hexed(text):
    return text.encode("utf-8").hex()


def cell_line(cell, at):
    kind = cell.getType()
    if kind == EMPTY:
        return None
    if kind == FORMULA and cell.getError() != 0:
        return "C %s E %d" % (at, cell.getError())
    if kind == TEXT or (kind == FORMULA and cell.FormulaResultType2 == TEXT):
        return "C %s T %s" % (at, hexed(cell.getString()))
    return "C %s N %r" % (at, cell.getValue())


def print_sheet(sheet):
    print("S %s" % sheet.getName())
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    for row in range(end.EndRow + 1):
        for column in range(end.EndColumn + 1):
            line = cell_line(sheet.getCellByPosition(column, row), "%s%d" % (column_name(column), row + 1))
            if line is not None:
                print(line)
    for note in sheet.getAnnotations():
        at = note.getPosition()
        print("M %s%d %s %s" % (column_name(at.Column), at.Row + 1, hexed(note.getString()), hexed(note.getAuthor())))


def main(paths):
    with lo_session.LibreOffice() as office:
        for path in paths:
            print("F %s" % path)
            doc = office.open(path)
            if doc is None:
                print("R not opened")
                continue
            try:
                sheets = doc.getSheets()
                for k in range(sheets.getCount()):
                    print_sheet(sheets.getByIndex(k))
            finally:
                doc.close(True)
            sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
