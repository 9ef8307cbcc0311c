#!/usr/bin/python3
"""Prints what python3-openpyxl reads from each workbook, in the form of the xlrd oracle of the
opening tests:

    openpyxl_cells.py FILE...

For each file one line "F <path>" then "R <reason>" when openpyxl refuses it, or "D <0|1>" (the 1904
date system) and "S <name>" for each worksheet (name as UTF-16LE hex) followed by one line per
non-empty cell: "C <row> <col> <kind> <value>" with kind N (number, repr), T (text as UTF-16LE hex),
B (boolean 0/1), E (error code of the binary format) or D (a date or time, as the serial of the
workbook's date system; openpyxl keeps dates to the millisecond). Formula cells show their cached
results.
"""
import datetime
import sys
import warnings

import openpyxl_values
from openpyxl.utils.datetime import CALENDAR_MAC_1904, to_excel

ERRORS = {"#NULL!": 0, "#DIV/0!": 7, "#VALUE!": 15, "#REF!": 23, "#NAME?": 29, "#NUM!": 36, "#N/A": 42}


def cell_line(r, c, cell, epoch):
    value = cell.value
    if value is None:
        return None
    if cell.data_type == "e" or (isinstance(value, str) and value in ERRORS and cell.data_type != "s"):
        return "C %d %d E %d" % (r, c, ERRORS.get(value, 15))
    if isinstance(value, bool):
        return "C %d %d B %d" % (r, c, int(value))
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return "C %d %d D %r" % (r, c, float(to_excel(value, epoch)))
    if isinstance(value, (int, float)):
        return "C %d %d N %r" % (r, c, float(value))
    return "C %d %d T %s" % (r, c, str(value).encode("utf-16-le").hex())


def main(paths):
    warnings.simplefilter("ignore")
    out = sys.stdout
    for path in paths:
        out.write("F %s\n" % path)
        try:
            book = openpyxl_values.load_workbook(path, data_only=True)
            lines = []
            epoch = book.epoch
            lines.append("D %d" % int(epoch == CALENDAR_MAC_1904))
            for sheet in book.worksheets:
                lines.append("S %s" % sheet.title.encode("utf-16-le").hex())
                for row in sheet.iter_rows():
                    for cell in row:
                        line = cell_line(cell.row - 1, cell.column - 1, cell, epoch)
                        if line is not None:
                            lines.append(line)
        except Exception as error:  # noqa: BLE001 - every refusal is a result to report
            out.write("R %s\n" % type(error).__name__)
            continue
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
