#!/usr/bin/python3
"""Checks workbooks whose rows or columns were inserted or deleted against their originals, as
python3-xlrd (formatting_info=True) reads both:

    structure_oracle.py CASE...

Each CASE is "original|saved|sheet|op|first|count" with op one of insert-rows, insert-columns,
delete-rows, delete-columns, delete-sheet (first and count unused). The edited sheet's cells, merged ranges, comments (author and text), row
heights and column widths must be the original's moved as the edit moves them; every other sheet must
read exactly as before. In the saved file, read with python3-olefile, the column span of every ROW
record must cover the cells xlrd reads in its row. Prints one line per case: "CASE <n> ok" or "CASE <n> <first difference>".
Formula cells are compared by their cached results: the edits keep every formula's result.
"""
import struct
import sys

import olefile
import xlrd

ROWS = 65536
COLUMNS = 256


def cells(sheet):
    out = {}
    for r in range(sheet.nrows):
        for c, cell in enumerate(sheet.row(r)):
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            out[(r, c)] = (cell.ctype, cell.value)
    return out


def notes(sheet):
    return {key: (note.author, note.text) for key, note in sheet.cell_note_map.items()}


def merged(sheet):
    return sorted((rlo, rhi - 1, clo, chi - 1) for rlo, rhi, clo, chi in sheet.merged_cells)


def heights(sheet):
    return {r: (info.height, info.hidden) for r, info in sheet.rowinfo_map.items()}


def widths(sheet):
    return {c: (info.width, info.hidden) for c, info in sheet.colinfo_map.items()}


class Edit:
    def __init__(self, op, first, count):
        self.rows = op.endswith("rows")
        self.insert = op.startswith("insert")
        self.first = first
        self.count = count
        self.limit = ROWS if self.rows else COLUMNS

    def at(self, key):
        return key[0] if self.rows else key[1]

    def moved(self, position):
        """The new place of a row (column), or None when it leaves the sheet."""
        f, n = self.first, self.count
        if self.insert:
            if position < f:
                return position
            return position + n if position + n < self.limit else None
        if position < f:
            return position
        return None if position < f + n else position - n

    def new(self, position):
        """Whether a position of the edited sheet is one the edit creates."""
        return self.insert and self.first <= position < self.first + self.count

    def move_key(self, key):
        to = self.moved(self.at(key))
        if to is None:
            return None
        return (to, key[1]) if self.rows else (key[0], to)

    def merged_range(self, r):
        """Merged ranges move, shrink or go as MERGEDCELLS records do."""
        first_row, last_row, first_col, last_col = r
        f, l = (first_row, last_row) if self.rows else (first_col, last_col)
        a, n = self.first, self.count if self.insert else -self.count
        if l < a:
            return r
        if n > 0:
            f, l = (f + n if f >= a else f), l + n
        else:
            e = a - n
            if f >= e:
                f, l = f + n, l + n
            elif f >= a:
                if l < e:
                    return None
                f, l = a, l + n
            else:
                l = max(l + n, a - 1)
        return (f, l, first_col, last_col) if self.rows else (first_row, last_row, f, l)


def moved_map(edit, values, key_of, make):
    out = {}
    for key, value in values.items():
        moved = edit.moved(key_of(key))
        if moved is not None:
            out[make(key, moved)] = value
    return out


def compare(name, expected, actual):
    if expected == actual:
        return None
    if isinstance(expected, dict):
        for key in sorted(set(expected) | set(actual)):
            if expected.get(key) != actual.get(key):
                return "%s %r: expected %r, read %r" % (name, key, expected.get(key), actual.get(key))
    return "%s: expected %r, read %r" % (name, expected, actual)


def check_sheet(edit, before, after):
    expected_cells = {}
    for key, value in cells(before).items():
        moved = edit.move_key(key)
        if moved is not None:
            expected_cells[moved] = value
    expected_notes = {}
    for key, value in notes(before).items():
        moved = edit.move_key(key)
        if moved is not None:
            expected_notes[moved] = value
    expected_merged = sorted(m for m in (edit.merged_range(r) for r in merged(before)) if m is not None)
    checks = [
        ("cells", expected_cells, cells(after)),
        ("notes", expected_notes, notes(after)),
        ("merged", expected_merged, merged(after)),
    ]
    if edit.rows:
        moved = moved_map(edit, heights(before), lambda r: r, lambda r, to: to)
        now = {r: v for r, v in heights(after).items() if not edit.new(r)}
        checks.append(("heights", moved, now))
    else:
        moved = moved_map(edit, widths(before), lambda c: c, lambda c, to: to)
        keep = COLUMNS - (0 if edit.insert else edit.count)
        moved = {c: v for c, v in moved.items() if c < keep}
        now = {c: v for c, v in widths(after).items() if not edit.new(c) and c < keep}
        checks.append(("widths", moved, now))
    for name, expected, actual in checks:
        difference = compare(name, expected, actual)
        if difference:
            return difference
    return None


def same_sheet(a, b):
    return (compare("cells", cells(a), cells(b)) or compare("notes", notes(a), notes(b)) or
            compare("merged", merged(a), merged(b)))


def check_deleted_sheet(before, after, sheet_index):
    names = before.sheet_names()
    del names[sheet_index]
    if names != after.sheet_names():
        return "sheet names %r, expected %r" % (after.sheet_names(), names)
    kept = [k for k in range(before.nsheets) if k != sheet_index]
    for now, k in enumerate(kept):
        difference = same_sheet(before.sheet_by_index(k), after.sheet_by_index(now))
        if difference:
            return "sheet %d %s" % (k, difference)
    return None


def row_spans(path):
    """The ROW records' spans of every worksheet substream, in order: {row: (first, after last)}."""
    ole = olefile.OleFileIO(path)
    name = next(n for n in ("Workbook", "WORKBOOK", "Book") if ole.exists(n))
    data = ole.openstream(name).read()
    sheets, current, at = [], None, 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        body = data[at + 4:at + 4 + length]
        if kind == 0x0809 and len(body) >= 4:
            current = {} if struct.unpack_from("<H", body, 2)[0] == 0x0010 else None
            if current is not None:
                sheets.append(current)
        elif kind == 0x0208 and current is not None and len(body) >= 6:
            row, first, after = struct.unpack_from("<HHH", body)
            current[row] = (first, after)
        at += 4 + length
    return sheets


def check_row_spans(book, path):
    spans = row_spans(path)
    for k in range(min(book.nsheets, len(spans))):
        sheet = book.sheet_by_index(k)
        for r in range(sheet.nrows):
            columns = [c for c, cell in enumerate(sheet.row(r)) if cell.ctype != xlrd.XL_CELL_EMPTY]
            if not columns or r not in spans[k]:
                continue
            first, after = spans[k][r]
            if first > columns[0] or after <= columns[-1] or after > COLUMNS:
                return "sheet %d row %d span %d..%d does not cover columns %d..%d" % (
                    k, r, first, after, columns[0], columns[-1])
    return None


def check(original, saved, sheet_index, op, first, count):
    difference = check_cells(original, saved, sheet_index, op, first, count)
    return difference or check_row_spans(xlrd.open_workbook(saved, formatting_info=True), saved)


def check_cells(original, saved, sheet_index, op, first, count):
    before = xlrd.open_workbook(original, formatting_info=True)
    after = xlrd.open_workbook(saved, formatting_info=True)
    if op == "delete-sheet":
        return check_deleted_sheet(before, after, sheet_index)
    if before.sheet_names() != after.sheet_names():
        return "sheet names %r became %r" % (before.sheet_names(), after.sheet_names())
    edit = Edit(op, first, count)
    for k in range(before.nsheets):
        a, b = before.sheet_by_index(k), after.sheet_by_index(k)
        if k == sheet_index:
            difference = check_sheet(edit, a, b)
        else:
            difference = same_sheet(a, b)
        if difference:
            return "sheet %d %s" % (k, difference)
    return None


def main(cases):
    for n, case in enumerate(cases):
        original, saved, sheet, op, first, count = case.split("|")
        try:
            difference = check(original, saved, int(sheet), op, int(first), int(count))
        except Exception as error:  # noqa: BLE001 - a file xlrd cannot read is a difference too
            difference = "%s: %s" % (type(error).__name__, error)
        print("CASE %d %s" % (n, difference or "ok"))


if __name__ == "__main__":
    main(sys.argv[1:])
