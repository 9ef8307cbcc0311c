#!/usr/bin/python3
"""Compares the .xlsx copies LibreOffice stored of workbooks and of their saved copies, for the
saving tests:

    xlsx_pairs.py ORIGINAL SAVED [ORIGINAL SAVED ...]

Each argument is an .xlsx file; a missing one (LibreOffice could not store it) is reported as SKIP.
For each pair one line "P <original> OK", or "P <original> DIFF <what>" (one line per sheet and
kind), or "P <original> SKIP <why>". python3-openpyxl must read the same sheets, cells (a formula by
its text, any other cell by its value), comments (text and author) and merged ranges from both.
"""
import sys
import warnings

import openpyxl


def facts(path):
    book = openpyxl.load_workbook(path, data_only=False)
    out = {}
    for sheet in book.worksheets:
        cells, comments = {}, {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells[cell.coordinate] = cell.value
                if cell.comment is not None:
                    comments[cell.coordinate] = (cell.comment.text, cell.comment.author)
        merged = sorted(str(r) for r in sheet.merged_cells.ranges)
        out[sheet.title] = {"cells": cells, "comments": comments, "merged": merged}
    return [s.title for s in book.worksheets], out


def first_difference(a, b):
    if isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            if a.get(key) != b.get(key):
                return "%s: %r != %r" % (key, a.get(key), b.get(key))
    return "%r != %r" % (a, b)


def compare(original, saved):
    try:
        names_a, facts_a = facts(original)
    except Exception as error:  # noqa: BLE001 - an unreadable original is reported, not compared
        return ["SKIP openpyxl refuses the original's copy: %s" % type(error).__name__]
    try:
        names_b, facts_b = facts(saved)
    except Exception as error:  # noqa: BLE001
        return ["DIFF openpyxl refuses the saved copy's: %s %s" % (type(error).__name__, error)]
    if names_a != names_b:
        return ["DIFF sheets %r != %r" % (names_a, names_b)]
    diffs = []
    for name in names_a:
        for part in ("cells", "comments", "merged"):
            a, b = facts_a[name][part], facts_b[name][part]
            if a != b:
                diffs.append("DIFF %s %s %s" % (name, part, first_difference(a, b)))
    return diffs


def main(args):
    warnings.simplefilter("ignore")
    for k in range(0, len(args) - 1, 2):
        original, saved = args[k], args[k + 1]
        try:
            lines = compare(original, saved)
        except FileNotFoundError as error:
            lines = ["SKIP LibreOffice did not store %s" % error.filename]
        except Exception as error:  # noqa: BLE001 - every failure is a result to report
            lines = ["DIFF oracle failed: %s %s" % (type(error).__name__, error)]
        if not lines:
            print("P %s OK" % original)
        for line in lines:
            print("P %s %s" % (original, line))
    sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
