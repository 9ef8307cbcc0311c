#!/usr/bin/python3
"""Prints what python3-xlrd reads from each workbook, for the opening tests to compare against:

    xlrd_cells.py FILE...

For each file one line "F <path>" then "R <reason>" when xlrd refuses it, or "S <name>" for each sheet
(name as UTF-16LE hex) followed by one line per non-empty cell: "C <row> <col> <kind> <value>" with
kind N (number, repr), T (text as UTF-16LE hex), B (boolean 0/1) or E (error code). Formula cells show
their cached results.
"""
import sys

import xlrd


def main(paths):
    out = sys.stdout
    for path in paths:
        out.write("F %s\n" % path)
        try:
            book = xlrd.open_workbook(path, on_demand=False)
        except Exception as error:  # noqa: BLE001 - every refusal is a result to report
            out.write("R %s\n" % type(error).__name__)
            continue
        for sheet in book.sheets():
            out.write("S %s\n" % sheet.name.encode("utf-16-le").hex())
            for r in range(sheet.nrows):
                types = sheet.row_types(r)
                values = sheet.row_values(r)
                for c, (kind, value) in enumerate(zip(types, values)):
                    if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                        out.write("C %d %d N %r\n" % (r, c, float(value)))
                    elif kind == xlrd.XL_CELL_TEXT:
                        out.write("C %d %d T %s\n" % (r, c, value.encode("utf-16-le").hex()))
                    elif kind == xlrd.XL_CELL_BOOLEAN:
                        out.write("C %d %d B %d\n" % (r, c, int(value)))
                    elif kind == xlrd.XL_CELL_ERROR:
                        out.write("C %d %d E %d\n" % (r, c, int(value)))
        book.release_resources()


if __name__ == "__main__":
    main(sys.argv[1:])
