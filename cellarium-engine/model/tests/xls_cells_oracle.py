#!/usr/bin/python3
"""For each .xls file given: one line per worksheet, "name<TAB>cells<TAB>numbers<TAB>sum", where cells
counts the non-blank cells, numbers those holding a number (formula results included) and sum adds
the numbers up. Files xlrd cannot read print "ERROR"."""
import sys
import xlrd

for path in sys.argv[1:]:
    print("FILE\t" + path)
    try:
        book = xlrd.open_workbook(path, on_demand=True)
        for name in book.sheet_names():
            sheet = book.sheet_by_name(name)
            cells = numbers = 0
            total = 0.0
            for r in range(sheet.nrows):
                for c in range(sheet.ncols):
                    kind = sheet.cell_type(r, c)
                    if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                        continue
                    cells += 1
                    if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                        numbers += 1
                        total += sheet.cell_value(r, c)
            print("%s\t%d\t%d\t%.17g" % (name, cells, numbers, total))
            book.unload_sheet(name)
    except Exception as e:  # the reader under test must then give a result code or agree
        print("ERROR\t%s" % type(e).__name__)
