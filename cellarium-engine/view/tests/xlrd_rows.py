#!/usr/bin/python3
"""Prints the first rows of a workbook's first sheet as python3-xlrd reads them: "<row> <height in
twips>", 0 for a hidden row, the sheet's default height for a row without a ROW record."""
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sheet = book.sheet_by_index(0)
    default = sheet.default_row_height if sheet.default_row_height is not None else 255
    for r in range(int(sys.argv[2])):
        info = sheet.rowinfo_map.get(r)
        if info is None:
            height = 0 if sheet.default_row_hidden else default
        else:
            height = 0 if info.hidden else info.height
        print(r, height)


if __name__ == "__main__":
    main()
