#!/usr/bin/python3
"""Prints the formulas of each workbook's first sheet as LibreOffice reads them, recalculated:

    lo_formulas.py FILE...

For each file "F <path>", then one line per formula cell "G <cell> <formula without its => <result>",
the result a number printed with %.15g or an error as the cell shows it (#REF!, #VALUE!, ...);
"R <reason>" when LibreOffice can not open the file. Needs LibreOffice through
testsupport/lo_session.py; run with /usr/bin/python3.
"""
import sys

import lo_session
from com.sun.star.table.CellContentType import FORMULA, TEXT

ERRORS = {532: "#DIV/0!", 519: "#VALUE!", 524: "#REF!", 525: "#NAME?", 503: "#NUM!", 32767: "#N/A"}


def column_name(n):
    name = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


def result(cell):
    if cell.getError() != 0:
        return ERRORS.get(cell.getError(), "#ERR%d" % cell.getError())
    if cell.FormulaResultType2 == TEXT:
        return cell.getString()
    return "%.15g" % cell.getValue()


def main(paths):
    with lo_session.LibreOffice() as office:
        for path in paths:
            print("F %s" % path)
            doc = office.open(path)
            if doc is None:
                print("R not opened")
                continue
            try:
                doc.calculateAll()
                sheet = doc.getSheets().getByIndex(0)
                cursor = sheet.createCursor()
                cursor.gotoEndOfUsedArea(False)
                end = cursor.getRangeAddress()
                for row in range(end.EndRow + 1):
                    for column in range(end.EndColumn + 1):
                        cell = sheet.getCellByPosition(column, row)
                        if cell.getType() == FORMULA:
                            print("G %s%d %s %s" % (column_name(column), row + 1, cell.getFormula()[1:], result(cell)))
            finally:
                doc.close(True)
            sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
