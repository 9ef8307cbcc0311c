#!/usr/bin/python3
"""Prints what python3-openpyxl reads beyond cell values, for the save tests:

    openpyxl_extras.py [--comments | --comments-part] FILE...

For each file "F <path>", then per worksheet "S <name>" followed by "M <cell> <comment text as
UTF-8 hex>" and "W <cell> <author as UTF-8 hex>" for each comment, "B <cell>" for each cell whose font is bold, "G <cell> <formula without
its leading =>" for each formula cell (members of a shared formula translated to their cells, as
openpyxl does), "L <cell>" for each cell with a hyperlink, "A <cell> <range>" for the first cell of
each array formula, "H <state>" for a sheet
that is not visible and "P <sheet 0|1> <password hash>" for a sheet with protection; "R <reason>"
when openpyxl refuses the file. With --comments only the "S", "M" and "W" lines are printed, for
worksheets only, and files without a comments part print only their "F" line. With --comments-part
each file is a comments part on its own, whose "M" and "W" lines follow its "F" line in the part's
order.
"""
import re
import sys
import warnings
import zipfile

import openpyxl_values


def has_comments(path):
    try:
        with zipfile.ZipFile(path) as z:
            return any(re.search(r"comments[^/]*\.xml$", name) for name in z.namelist())
    except Exception:  # noqa: BLE001 - openpyxl reports what is wrong with the file
        return True


def print_part(paths):
    from openpyxl.comments.comment_sheet import CommentSheet
    from openpyxl.xml.functions import fromstring

    for path in paths:
        print("F %s" % path)
        with open(path, "rb") as f:
            part = CommentSheet.from_tree(fromstring(f.read()))
        for cell, comment in part.comments:
            print("M %s %s" % (cell, comment.text.encode("utf-8").hex()))
            print("W %s %s" % (cell, (comment.author or "").encode("utf-8").hex()))


def main(paths):
    warnings.simplefilter("ignore")
    if paths[:1] == ["--comments-part"]:
        print_part(paths[1:])
        return
    only_comments = bool(paths) and paths[0] == "--comments"
    if only_comments:
        paths = paths[1:]
    for path in paths:
        print("F %s" % path)
        if only_comments and not has_comments(path):
            continue
        try:
            book = openpyxl_values.load_workbook(path)
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s" % type(error).__name__)
            continue
        for sheet in book.worksheets:
            if only_comments and not hasattr(sheet, "_cells"):
                continue
            print("S %s" % sheet.title)
            if only_comments:
                for _, cell in sorted(sheet._cells.items()):  # noqa: SLF001 - no public way to list them
                    if cell.comment is not None:
                        print("M %s %s" % (cell.coordinate, cell.comment.text.encode("utf-8").hex()))
                        print("W %s %s" % (cell.coordinate, (cell.comment.author or "").encode("utf-8").hex()))
                continue
            if sheet.sheet_state != "visible":
                print("H %s" % sheet.sheet_state)
            if sheet.protection.sheet or sheet.protection.hashValue:
                print("P %d %s" % (1 if sheet.protection.sheet else 0, sheet.protection.hashValue))
            # The cells the sheet holds, row by row: a comment far down or far right would make
            # iter_rows walk every empty cell before it.
            for _, cell in sorted(sheet._cells.items()):  # noqa: SLF001 - no public way to list them
                if cell.comment is not None:
                    print("M %s %s" % (cell.coordinate, cell.comment.text.encode("utf-8").hex()))
                    print("W %s %s" % (cell.coordinate, (cell.comment.author or "").encode("utf-8").hex()))
                if cell.hyperlink is not None:
                    print("L %s" % cell.coordinate)
                if cell.value is not None and cell.font is not None and cell.font.b:
                    print("B %s" % cell.coordinate)
                if cell.data_type == "f" and isinstance(cell.value, str):
                    print("G %s %s" % (cell.coordinate, cell.value[1:]))
            for coordinate, attributes in sorted(sheet.formula_attributes.items()):
                if attributes.get("t") == "array":
                    print("A %s %s" % (coordinate, attributes.get("ref")))


if __name__ == "__main__":
    main(sys.argv[1:])
