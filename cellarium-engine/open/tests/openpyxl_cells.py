#!/usr/bin/python3
"""Prints what python3-openpyxl reads from each .xlsx workbook, in xlrd_cells.py's form, so that a
workbook and its conversion to .xlsx compare line for line:

    openpyxl_cells.py FILE...

For each file one line "F <path>" then "R <reason>" when openpyxl refuses it, or "S <name>" for each
worksheet (name as UTF-16LE hex) followed by one line per non-empty cell: "C <row> <col> <kind> <value>"
with kind N (number, repr of the float; dates as serial numbers), T (text as UTF-16LE hex), B (boolean
0/1) or E (error code as in the binary format). Formula cells show their cached results.
"""
import datetime
import sys

import openpyxl_values
from openpyxl.utils.datetime import to_excel

ERROR_CODES = {"#NULL!": 0x00, "#DIV/0!": 0x07, "#VALUE!": 0x0F, "#REF!": 0x17, "#NAME?": 0x1D,
               "#NUM!": 0x24, "#N/A": 0x2A}


def cell_line(r, c, value):
    if value is None or value == "":
        return None
    if isinstance(value, bool):
        return "C %d %d B %d\n" % (r, c, int(value))
    if isinstance(value, (int, float)):
        return "C %d %d N %r\n" % (r, c, float(value))
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return "C %d %d N %r\n" % (r, c, float(to_excel(value)))
    text = str(value)
    if text in ERROR_CODES:
        return "C %d %d E %d\n" % (r, c, ERROR_CODES[text])
    return "C %d %d T %s\n" % (r, c, text.encode("utf-16-le").hex())


def main(paths):
    out = sys.stdout
    for path in paths:
        out.write("F %s\n" % path)
        try:
            book = openpyxl_values.load_workbook(path, data_only=True)
        except Exception as error:  # noqa: BLE001 - every refusal is a result to report
            out.write("R %s\n" % type(error).__name__)
            continue
        for sheet in book.worksheets:
            out.write("S %s\n" % sheet.title.encode("utf-16-le").hex())
            for row in sheet.iter_rows():
                for cell in row:
                    line = cell_line(cell.row - 1, cell.column - 1, cell.value)
                    if line:
                        out.write(line)
        book.close()


if __name__ == "__main__":
    main(sys.argv[1:])
