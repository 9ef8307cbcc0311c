#!/usr/bin/python3
"""Prints the formulas python3-openpyxl reads from each workbook (members of a shared formula
translated to their cells, as openpyxl does):

    openpyxl_formulas.py FILE...

For each file "F <path>", then per worksheet "S <name>" followed by "G <cell> <formula without its
leading =>" for every formula cell and "A <cell> <range>" for the master of every array formula;
"R <reason>" when openpyxl refuses the file.
"""
import sys
import warnings

import openpyxl


def main(paths):
    warnings.simplefilter("ignore")
    for path in paths:
        print("F %s" % path)
        try:
            book = openpyxl.load_workbook(path)
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s" % type(error).__name__)
            continue
        for sheet in book.worksheets:
            print("S %s" % sheet.title)
            for row in sheet.iter_rows():
                for cell in row:
                    if cell.data_type == "f" and isinstance(cell.value, str):
                        print("G %s %s" % (cell.coordinate, cell.value[1:]))
            for coordinate, attributes in sorted(sheet.formula_attributes.items()):
                if attributes.get("t") == "array":
                    print("A %s %s" % (coordinate, attributes.get("ref")))


if __name__ == "__main__":
    main(sys.argv[1:])
