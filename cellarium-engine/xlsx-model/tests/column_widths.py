#!/usr/bin/python3
"""Prints the widths python3-openpyxl reads for the first sheet's columns A to P that have a column
record, one line each, in column order: "col INDEX width CHARACTERS hidden 0|1", the width to two
decimals.

    column_widths.py WORKBOOK.xlsx
"""
import sys

import openpyxl_lean  # noqa: F401
import openpyxl

COLUMNS = 16


def main():
    sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
    lines = {}
    for dimension in sheet.column_dimensions.values():
        for column in range(dimension.min, min(dimension.max, COLUMNS) + 1):
            lines[column] = "col %d width %.2f hidden %d" % (column - 1, dimension.width, bool(dimension.hidden))
    for column in sorted(lines):
        print(lines[column])


if __name__ == "__main__":
    main()
