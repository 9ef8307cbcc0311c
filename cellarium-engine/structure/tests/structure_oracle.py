#!/usr/bin/python3
"""Checks edited workbooks against their originals, as python3-xlrd (formatting_info=True) reads both,
or, with --office, as python3-openpyxl reads the .xlsx copies LibreOffice stored of both:

    structure_oracle.py [--office] CASE...
    structure_oracle.py --listing WORKBOOK.xlsx...

Each CASE is "original|saved|sheet|op|first|count" with op one of insert-rows, insert-columns,
delete-rows, delete-columns, delete-sheet (first and count unused), write-cells or insert-sheet. The
edited sheet's cells, merged ranges, comments (author and text), row heights and column widths must be
the original's moved as the edit moves them; every other sheet must read exactly as before, and so
must the sheet names, in order. For write-cells, first lists the written cells as
"row.column.N<number>" or "row.column.T<UTF-8 text in hex>", joined by ";": each reads back as written
and every other cell, number format, comment, merged range, defined name, row height and column width
of the workbook reads as before. For insert-sheet, sheet is the new sheet's index and first its written
cells, which must be all it holds; the other sheets and the defined names read as before. In the saved
file, read with python3-olefile, the column span of every ROW record must cover the cells xlrd reads in
its row. Prints one line per case: "CASE <n> ok" or "CASE <n> <first difference>". Cells are compared
by value and number format, formula cells by their cached results and, with --office after a cell
write or a sheet insertion, by formula text. A CASE ending in "|places" is an edit that deletes cells
formulas read: its formula cells (FORMULA records) are compared by place and format only.
--listing prints per workbook "F <name>", then "D <defined name> <sheet index or -> <content>" and
"N <sheet> <row> <column> <comment text>" (line ends as "\\n").
"""
import os
import struct
import sys

import olefile
import openpyxl_lean  # noqa: F401
import xlrd

ROWS = 65536
COLUMNS = 256


def comparable(value):
    """The value, with a NaN (which equals nothing, itself included) as the text "NaN"."""
    return "NaN" if isinstance(value, float) and value != value else value


class XlrdReading:
    """A workbook as python3-xlrd reads it."""

    single_cell_merges = True

    def __init__(self, path, results):
        self.book = xlrd.open_workbook(path, formatting_info=True)
        self.formula_cells = None if results else [formulas for _, formulas in worksheet_records(path)]

    def sheet_names(self):
        return self.book.sheet_names()

    def sheet(self, k):
        return self.book.sheet_by_index(k)

    def format_of(self, cell):
        xf = self.book.xf_list[cell.xf_index]
        form = self.book.format_map.get(xf.format_key)
        return form.format_str if form else xf.format_key

    def cells(self, k):
        sheet, out = self.sheet(k), {}
        for r in range(sheet.nrows):
            for c, cell in enumerate(sheet.row(r)):
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                kind, value = cell.ctype, cell.value
                if self.formula_cells is not None and k < len(self.formula_cells) and (r, c) in self.formula_cells[k]:
                    kind = value = "formula"
                out[(r, c)] = (kind, comparable(value), self.format_of(cell))
        return out

    def written(self, k, key):
        """The value of a cell as a written cell is given: ("N", number) or ("T", text)."""
        cell = self.cells(k).get(key)
        if cell is None:
            return None
        return ("N", cell[1]) if cell[0] == xlrd.XL_CELL_NUMBER else ("T", cell[1])

    def notes(self, k):
        return {key: (note.author, note.text) for key, note in self.sheet(k).cell_note_map.items()}

    def merged(self, k):
        return sorted((rlo, rhi - 1, clo, chi - 1) for rlo, rhi, clo, chi in self.sheet(k).merged_cells)

    def heights(self, k):
        return {r: (info.height, info.hidden) for r, info in self.sheet(k).rowinfo_map.items()}

    def widths(self, k):
        return {c: (info.width, info.hidden) for c, info in self.sheet(k).colinfo_map.items()}

    def names(self):
        return sorted((n.name, n.scope, n.result.text if n.result is not None else n.raw_formula.hex())
                      for n in self.book.name_obj_list)


def held_cells(sheet):
    """The cells an openpyxl worksheet holds, row by row: iter_rows would make and walk every empty cell of
    the rectangle up to the farthest one (a million on some corpus sheets), which read as absent anyway."""
    return [cell for _, cell in sorted(sheet._cells.items())]  # noqa: SLF001 - no public way to list them


class OfficeReading:
    """The .xlsx copy LibreOffice stored of a workbook, as python3-openpyxl reads it: formulas and
    the results stored beside them. Row heights and column widths are LibreOffice's own, not read;
    LibreOffice drops a merged range of a single cell."""

    single_cell_merges = False

    def __init__(self, path, texts, results=True):
        import openpyxl
        self.book = openpyxl.load_workbook(path)
        self.results = openpyxl.load_workbook(path, data_only=True)
        self.texts = texts
        self.with_results = results

    def sheet_names(self):
        return self.book.sheetnames

    def cells(self, k):
        sheet, results, out = self.book.worksheets[k], self.results.worksheets[k], {}
        for cell in held_cells(sheet):
            if cell.value is None:
                continue
            formula = cell.value if cell.data_type == "f" else None
            attributes = getattr(sheet, "formula_attributes", {}).get(cell.coordinate, {})
            if formula is not None and attributes.get("t") == "array":
                formula = "{%s} over %s" % (formula, attributes.get("ref"))
            value = results.cell(row=cell.row, column=cell.column).value
            if formula is not None and not self.texts:
                formula = "formula"
            if formula is not None and not self.with_results:
                value = "formula"
            out[(cell.row - 1, cell.column - 1)] = (comparable(value), cell.number_format, formula)
        return out

    def written(self, k, key):
        cell = self.cells(k).get(key)
        if cell is None:
            return None
        return ("T", cell[0]) if isinstance(cell[0], str) else ("N", cell[0])

    def notes(self, k):
        out = {}
        for cell in held_cells(self.book.worksheets[k]):
            if cell.comment is not None:
                out[(cell.row - 1, cell.column - 1)] = (cell.comment.author, cell.comment.text)
        return out

    def merged(self, k):
        return sorted((m.min_row - 1, m.max_row - 1, m.min_col - 1, m.max_col - 1)
                      for m in self.book.worksheets[k].merged_cells.ranges)

    def heights(self, k):
        return {}

    def widths(self, k):
        return {}

    def names(self):
        return sorted((n.name, "-" if n.localSheetId is None else str(n.localSheetId), n.attr_text)
                      for n in self.book.defined_names.definedName)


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
        """Merged ranges move, shrink or go as MERGEDCELLS records do; a range a deletion shrinks to
        one cell goes."""
        first_row, last_row, first_col, last_col = r
        f, l = (first_row, last_row) if self.rows else (first_col, last_col)
        other_first, other_last = (first_col, last_col) if self.rows else (first_row, last_row)
        span = l - f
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
            if f == l < f + span and other_first == other_last:
                return None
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


def check_sheet(edit, before, after, k):
    expected_cells = {}
    for key, value in before.cells(k).items():
        moved = edit.move_key(key)
        if moved is not None:
            expected_cells[moved] = value
    expected_notes = {}
    for key, value in before.notes(k).items():
        moved = edit.move_key(key)
        if moved is not None:
            expected_notes[moved] = value
    expected_merged = sorted(m for m in (edit.merged_range(r) for r in before.merged(k))
                             if m is not None and (before.single_cell_merges or m[0] != m[1] or m[2] != m[3]))
    checks = [
        ("cells", expected_cells, after.cells(k)),
        ("notes", expected_notes, after.notes(k)),
        ("merged", expected_merged, after.merged(k)),
    ]
    if edit.rows:
        moved = moved_map(edit, before.heights(k), lambda r: r, lambda r, to: to)
        now = {r: v for r, v in after.heights(k).items() if not edit.new(r)}
        checks.append(("heights", moved, now))
    else:
        moved = moved_map(edit, before.widths(k), lambda c: c, lambda c, to: to)
        keep = COLUMNS - (0 if edit.insert else edit.count)
        moved = {c: v for c, v in moved.items() if c < keep}
        now = {c: v for c, v in after.widths(k).items() if not edit.new(c) and c < keep}
        checks.append(("widths", moved, now))
    for name, expected, actual in checks:
        difference = compare(name, expected, actual)
        if difference:
            return difference
    return None


def same_sheet(a, b, k, now):
    return (compare("cells", a.cells(k), b.cells(now)) or compare("notes", a.notes(k), b.notes(now)) or
            compare("merged", a.merged(k), b.merged(now)))


def check_deleted_sheet(before, after, sheet_index):
    names = before.sheet_names()
    del names[sheet_index]
    if names != after.sheet_names():
        return "sheet names %r, expected %r" % (after.sheet_names(), names)
    kept = [k for k in range(len(before.sheet_names())) if k != sheet_index]
    for now, k in enumerate(kept):
        difference = same_sheet(before, after, k, now)
        if difference:
            return "sheet %d %s" % (k, difference)
    return None


def written_cells(cells_text):
    """The cells a write-cells case wrote: {(row, column): ("N", number) or ("T", text)}."""
    out = {}
    for item in cells_text.split(";"):
        row, column, value = item.split(".", 2)
        kind, content = value[0], value[1:]
        out[(int(row), int(column))] = ("N", float(content)) if kind == "N" else ("T", bytes.fromhex(content).decode())
    return out


def check_written(before, after, sheet_index, cells_text):
    """Written cells read back as written; every other cell and every other thing of the workbook as before."""
    written = written_cells(cells_text)
    for key, value in written.items():
        if after.written(sheet_index, key) != value:
            return "written cell %r: expected %r, read %r" % (key, value, after.written(sheet_index, key))
    rows = {r for r, _ in written}
    columns = {c for _, c in written}
    for k in range(len(before.sheet_names())):
        others = (lambda d: {key: v for key, v in d.items() if key not in written}) if k == sheet_index else dict
        checks = [
            ("cells", others(before.cells(k)), others(after.cells(k))),
            ("notes", before.notes(k), after.notes(k)),
            ("merged", before.merged(k), after.merged(k)),
            # A written cell in a row or column the sheet did not have may give it a default record.
            ("heights", before.heights(k), {r: v for r, v in after.heights(k).items()
                                            if k != sheet_index or r not in rows or r in before.heights(k)}),
            ("widths", before.widths(k), {c: v for c, v in after.widths(k).items()
                                          if k != sheet_index or c not in columns or c in before.widths(k)}),
        ]
        for name, expected, actual in checks:
            difference = compare(name, expected, actual)
            if difference:
                return "sheet %d %s" % (k, difference)
    return compare("names", before.names(), after.names())


def worksheet_records(path):
    """Per worksheet substream, in order: the ROW records' spans {row: (first, after last)} and the
    cells of its FORMULA records {(row, column)}."""
    ole = olefile.OleFileIO(path)
    name = next(n for n in ("Workbook", "WORKBOOK", "Book") if ole.exists(n))
    data = ole.openstream(name).read()
    sheets, current, at = [], None, 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        body = data[at + 4:at + 4 + length]
        if kind == 0x0809 and len(body) >= 4:
            current = ({}, set()) if struct.unpack_from("<H", body, 2)[0] == 0x0010 else None
            if current is not None:
                sheets.append(current)
        elif kind == 0x0208 and current is not None and len(body) >= 6:
            row, first, after = struct.unpack_from("<HHH", body)
            current[0][row] = (first, after)
        elif kind == 0x0006 and current is not None and len(body) >= 4:
            current[1].add(struct.unpack_from("<HH", body))
        at += 4 + length
    return sheets


def check_row_spans(book, path):
    spans = [spans for spans, _ in worksheet_records(path)]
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


def check(original, saved, sheet_index, op, first, count, office, results):
    # A cell write or a new sheet keeps every formula's text; a structure edit moves formulas' references.
    texts = op in ("write-cells", "insert-sheet")
    if office:
        return check_cells(OfficeReading(original, texts, results), OfficeReading(saved, texts, results), sheet_index,
                           op, first, count)
    after = XlrdReading(saved, results)
    difference = check_cells(XlrdReading(original, results), after, sheet_index, op, first, count)
    return difference or check_row_spans(after.book, saved)


def check_inserted_sheet(before, after, sheet_index, cells_text):
    """A sheet inserted at the index holds the written cells alone; every other sheet, and the
    defined names, read as before."""
    names = after.sheet_names()
    if len(names) != len(before.sheet_names()) + 1 or names[:sheet_index] + names[sheet_index + 1:] != \
            before.sheet_names():
        return "sheet names %r after inserting at %d into %r" % (names, sheet_index, before.sheet_names())
    written = written_cells(cells_text)
    read = {key: after.written(sheet_index, key) for key in after.cells(sheet_index)}
    difference = compare("inserted sheet", written, read)
    if difference:
        return difference
    for k in range(len(before.sheet_names())):
        difference = same_sheet(before, after, k, k if k < sheet_index else k + 1)
        if difference:
            return "sheet %d %s" % (k, difference)
    return compare("names", before.names(), after.names())


def check_cells(before, after, sheet_index, op, first, count):
    if op == "delete-sheet":
        return check_deleted_sheet(before, after, sheet_index)
    if op == "insert-sheet":
        return check_inserted_sheet(before, after, sheet_index, first)
    if before.sheet_names() != after.sheet_names():
        return "sheet names %r became %r" % (before.sheet_names(), after.sheet_names())
    if op == "write-cells":
        return check_written(before, after, sheet_index, first)
    edit = Edit(op, int(first), int(count))
    for k in range(len(before.sheet_names())):
        if k == sheet_index:
            difference = check_sheet(edit, before, after, k)
        else:
            difference = same_sheet(before, after, k, k)
        if difference:
            return "sheet %d %s" % (k, difference)
    return None


def print_listing(paths):
    for path in paths:
        print("F %s" % os.path.basename(path))
        reading = OfficeReading(path, True)
        for name, scope, content in reading.names():
            print("D %s %s %s" % (name, scope, content))
        for k in range(len(reading.sheet_names())):
            for (row, column), (_, text) in sorted(reading.notes(k).items()):
                print("N %d %d %d %s" % (k, row, column, text.replace("\n", "\\n")))


def main(arguments):
    if arguments[:1] == ["--listing"]:
        print_listing(arguments[1:])
        return
    office = arguments[:1] == ["--office"]
    for n, case in enumerate(arguments[1:] if office else arguments):
        original, saved, sheet, op, first, count, *places = case.split("|")
        try:
            difference = check(original, saved, int(sheet), op, first, count, office, places != ["places"])
        except Exception as error:  # noqa: BLE001 - a file the reader cannot read is a difference too
            difference = "%s: %s" % (type(error).__name__, error)
        print("CASE %d %s" % (n, difference or "ok"))


if __name__ == "__main__":
    main(sys.argv[1:])
