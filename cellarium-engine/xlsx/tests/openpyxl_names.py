#!/usr/bin/python3
"""Prints the defined names python3-openpyxl reads, for the name tests:

    openpyxl_names.py FILE...

For each file "F <path>", then per defined name "N <scope> <name as UTF-8 hex> <formula as UTF-8
hex>", the scope being the localSheetId or "-" for a workbook-wide name; "R <reason>" when openpyxl
refuses the file. Files without a definedNames element in their workbook part print only "F".
"""
import sys
import warnings
import zipfile

import openpyxl_lean  # noqa: F401
import openpyxl


def has_names(path):
    try:
        with zipfile.ZipFile(path) as z:
            for name in z.namelist():
                if name.endswith("workbook.xml") and b"definedName" in z.read(name):
                    return True
    except Exception:  # noqa: BLE001 - openpyxl reports what is wrong with the file
        return True
    return False


def main(paths):
    warnings.simplefilter("ignore")
    for path in paths:
        print("F %s" % path)
        if not has_names(path):
            continue
        try:
            book = openpyxl.load_workbook(path, read_only=True, keep_links=False)
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s" % type(error).__name__)
            continue
        for name in book.defined_names.definedName:
            scope = "-" if name.localSheetId is None else str(name.localSheetId)
            text = name.attr_text or ""
            print("N %s %s %s" % (scope, name.name.encode("utf-8").hex(), text.encode("utf-8").hex()))
        book.close()


if __name__ == "__main__":
    main(sys.argv[1:])
