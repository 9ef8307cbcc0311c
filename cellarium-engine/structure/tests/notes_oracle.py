#!/usr/bin/python3
"""Prints the comments python3-xlrd (formatting_info=True) reads from each workbook:

    notes_oracle.py FILE...

For each file one line "F <path>", then per comment "N <sheet> <row> <col> <author> <text>" with the
author and text as UTF-16LE hex ("-" when empty), sheets by index; "R <reason>" when xlrd refuses it.
"""
import sys

import xlrd


def hex_or_dash(text):
    return text.encode("utf-16-le").hex() or "-"


def main(paths):
    for path in paths:
        print("F %s" % path)
        try:
            book = xlrd.open_workbook(path, formatting_info=True)
        except Exception as error:  # noqa: BLE001 - every refusal is a result to report
            print("R %s" % type(error).__name__)
            continue
        for k, sheet in enumerate(book.sheets()):
            for (row, col), note in sorted(sheet.cell_note_map.items()):
                print("N %d %d %d %s %s" % (k, row, col, hex_or_dash(note.author), hex_or_dash(note.text)))


if __name__ == "__main__":
    main(sys.argv[1:])
