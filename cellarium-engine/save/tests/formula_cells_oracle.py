#!/usr/bin/python3
"""Reads the formulas and their results from workbooks LibreOffice stored as .xlsx, with python3-openpyxl:

    formula_cells_oracle.py WORKBOOK.xlsx...

For every formula cell of the first sheet one line
    F <file> <cell> <formula> | <result>
with the file's name without folder, the cell as A1, the formula as openpyxl reads it and the result
LibreOffice stored beside it ("None" without one). A workbook that is missing (LibreOffice could not
store it) gives "F <file> missing".
"""
import os
import sys
import warnings

import openpyxl


def main():
    warnings.simplefilter("ignore")
    for path in sys.argv[1:]:
        name = os.path.basename(path)
        if not os.path.exists(path):
            print("F %s missing" % name)
            continue
        formulas = openpyxl.load_workbook(path).worksheets[0]
        results = openpyxl.load_workbook(path, data_only=True).worksheets[0]
        for row in formulas.iter_rows():
            for cell in row:
                if cell.data_type != "f":
                    continue
                print("F %s %s %s | %s" % (name, cell.coordinate, cell.value, results[cell.coordinate].value))


main()
