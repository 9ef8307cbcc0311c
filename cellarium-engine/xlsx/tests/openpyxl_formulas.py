#!/usr/bin/python3
"""Prints the formulas of the cells of each workbook's first sheet as python3-openpyxl reads them:

    openpyxl_formulas.py FILE...

For each file "F <path>", then "G <cell> <formula without its =>" per formula cell, in row order, or
"R <reason>" when openpyxl refuses the file. Sheet names quoted where they need no quotes are
written without them.
"""
import sys
import warnings

import openpyxl_lean  # noqa: F401
from ranges_read import plain_sheet_names


def main(paths):
    import openpyxl

    warnings.simplefilter("ignore")
    for path in paths:
        print("F %s" % path)
        try:
            sheet = openpyxl.load_workbook(path).worksheets[0]
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s" % type(error).__name__)
            continue
        for row in sheet.iter_rows():
            for cell in row:
                if isinstance(cell.value, str) and cell.value.startswith("="):
                    print("G %s %s" % (cell.coordinate, plain_sheet_names(cell.value[1:])))


if __name__ == "__main__":
    main(sys.argv[1:])
