#!/usr/bin/python3
"""Compares workbooks with their saved copies, for the saving tests:

    xls_roundtrip.py [--password PW] ORIGINAL SAVED [ORIGINAL SAVED ...]

For each pair one line "P <original> OK" or "P <original> DIFF <what>" (several DIFF lines may
follow for one pair). python3-xlrd (formatting_info=True) must read the same cells, cached results,
number formats, merged ranges, notes, row heights and column widths from both; python3-olefile must
find the same streams, every one but the workbook stream byte-identical; the records the saver copies
must appear in both workbook streams in the same order with the same bodies, but for the column span of
ROW records, which the saver widens to cover the row's cells and never narrows; the FORMULA, SHRFMLA
and ARRAY records must be as many, and the ARRAY records alike but for their reserved field. A formula
cell's result is not compared: the engine recalculates the workbook when it opens it, so the copy
holds its results, not the ones the original's writer stored.
Encrypted files are decrypted with python3-msoffcrypto-tool first.
"""
import io
import struct
import sys

import olefile
import xlrd

# Records the saver writes from its model, rebuilds or drops; every other record is copied.
REBUILT = {
    0x0809, 0x000A, 0x0086, 0x002F, 0x0022, 0x0031, 0x041E, 0x00E0, 0x0293, 0x0092, 0x0085, 0x008C,
    0x01AE, 0x0017, 0x0018, 0x00FC, 0x00FF, 0x020B, 0x0225, 0x0012, 0x0063, 0x00DD, 0x0055, 0x007D,
    0x00D7, 0x0200, 0x023E, 0x0041, 0x001D,
    # cell records, written anew from the cells
    0x0201, 0x00BE, 0x0203, 0x027E, 0x00BD, 0x0204, 0x00FD, 0x00D6, 0x0205, 0x0006, 0x0206, 0x0406,
    0x0221, 0x04BC, 0x0207, 0x0236,
}
CONTINUE = 0x003C
ROW = 0x0208
FORMULAS = {0x0006: "FORMULA", 0x0206: "FORMULA", 0x0406: "FORMULA", 0x04BC: "SHRFMLA", 0x0221: "ARRAY"}


def workbook_name(ole):
    for name in ("Workbook", "WORKBOOK", "workbook"):
        if ole.exists(name):
            return name
    return None


def has_filepass(data):
    ole = olefile.OleFileIO(data)
    stream = ole.openstream(workbook_name(ole)).read(1024)
    if len(stream) < 8:
        return False
    _, length = struct.unpack_from("<HH", stream, 0)
    return len(stream) >= 8 + length and struct.unpack_from("<H", stream, 4 + length)[0] == 0x002F


def decrypted(data, password):
    if password is None:
        return data
    try:
        import msoffcrypto
    except ImportError:
        return data
    if not has_filepass(data):
        return data
    for key in (password, "VelvetSweatshop"):
        try:
            office = msoffcrypto.OfficeFile(io.BytesIO(data))
            office.load_key(password=key)
            out = io.BytesIO()
            office.decrypt(out)
            return out.getvalue()
        except Exception:  # noqa: BLE001 - the next key, then the bytes as they are
            continue
    return data


def substreams_end(stream):
    """Where the last substream's EOF ends: some writers leave bytes after it."""
    at = 0
    depth = 0
    end = 0
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        if depth == 0 and kind != 0x0809:
            break
        at += 4 + length
        if kind == 0x0809:
            depth += 1
        elif kind == 0x000A:
            depth -= 1
            end = at
    return end


def records(stream):
    out = []
    at = 0
    dropped = False
    stream = stream[:substreams_end(stream)]
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        body = stream[at + 4:at + 4 + length]
        at += 4 + length
        if kind == CONTINUE:
            if not dropped:
                out.append((kind, body))
            continue
        dropped = kind in REBUILT
        if kind == ROW and len(body) >= 6:
            body = body[:2] + b"\0" * 4 + body[6:]  # the span is compared by narrowed_spans
        if not dropped:
            out.append((kind, body))
    return out


def row_spans(stream):
    """The column span of every ROW record, by substream and row."""
    spans, at, substream = {}, 0, -1
    stream = stream[:substreams_end(stream)]
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        if kind == 0x0809:
            substream += 1
        elif kind == ROW and length >= 6:
            row, first, after = struct.unpack_from("<HHH", stream, at + 4)
            spans[(substream, row)] = (first, after)
        at += 4 + length
    return spans


def narrowed_spans(stream_a, stream_b):
    """The first ROW record whose span the copy narrowed, or None."""
    spans_b = row_spans(stream_b)
    for key, (first, after) in sorted(row_spans(stream_a).items()):
        if key not in spans_b or first >= after:
            continue
        new_first, new_after = spans_b[key]
        if new_first > first or new_after < after:
            return "row %d of substream %d: span %d..%d became %d..%d" % (key[1], key[0], first, after, new_first,
                                                                          new_after)
    return None


def formula_counts(stream):
    """The formula records by kind, and the cells referring to a shared or array formula without the
    shared flag: readers take those for cells of an array, so a shared formula's cell must keep it."""
    counts = {"FORMULA": 0, "SHRFMLA": 0, "ARRAY": 0, "unflagged references": 0}
    at = 0
    stream = stream[:substreams_end(stream)]
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        if kind in FORMULAS:
            counts[FORMULAS[kind]] += 1
        if FORMULAS.get(kind) == "FORMULA" and length >= 23:
            flags, token = struct.unpack_from("<H", stream, at + 4 + 14)[0], stream[at + 4 + 22]
            counts["unflagged references"] += 1 if token == 0x01 and not flags & 0x0008 else 0
        at += 4 + length
    return counts


def array_records(stream):
    """The bodies of the ARRAY records in order, their reserved 32-bit field left out: range, options
    and formula must come back as read."""
    bodies = []
    at = 0
    stream = stream[:substreams_end(stream)]
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        if kind == 0x0221:
            body = stream[at + 4:at + 4 + length]
            bodies.append(body[:8] + body[12:])
        at += 4 + length
    return bodies


def formula_cells(stream):
    """The (row, column) of every FORMULA record, by the name of the sheet whose substream holds it."""
    names = {}
    at = 0
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        body = stream[at + 4:at + 4 + length]
        at += 4 + length
        if kind == 0x0085 and len(body) >= 8:
            count, flags = body[6], body[7]
            raw = body[8:8 + (count * 2 if flags & 1 else count)]
            names[struct.unpack_from("<I", body, 0)[0]] = raw.decode("utf-16-le" if flags & 1 else "latin-1", "replace")
    cells = {}
    for offset, name in names.items():
        at = offset
        found = cells.setdefault(name, set())
        while at + 4 <= len(stream):
            kind, length = struct.unpack_from("<HH", stream, at)
            if kind in (0x0006, 0x0206, 0x0406) and length >= 4:
                found.add(struct.unpack_from("<HH", stream, at + 4))
            at += 4 + length
            if kind == 0x000A:
                break
    return cells


def without_results(rows, formulas):
    """The rows with the type and value of each formula cell masked."""
    out = list(rows)
    for r, c in formulas:
        if r < len(out) and c < len(out[r][0]):
            types, values, xfs = list(out[r][0]), list(out[r][1]), out[r][2]
            types[c] = values[c] = None
            out[r] = (types, values, xfs)
    return out


def xf_formats(book):
    """The number-format string of every XF, by index."""
    out = []
    for xf in book.xf_list:
        fmt = book.format_map.get(xf.format_key)
        out.append(fmt.format_str if fmt is not None else None)
    return out


def book_facts(data):
    book = xlrd.open_workbook(file_contents=data, formatting_info=True)
    facts = {}
    for sheet in book.sheets():
        # Whole rows compare as lists: a sheet of many blank cells costs no loop in Python.
        rows = [(sheet._cell_types[r], sheet._cell_values[r], sheet._cell_xf_indexes[r]) for r in range(sheet.nrows)]
        notes = {k: (v.text, v.author) for k, v in sheet.cell_note_map.items()}
        heights = {r: (i.height, i.hidden) for r, i in sheet.rowinfo_map.items()}
        widths = {c: (i.width, i.hidden) for c, i in sheet.colinfo_map.items()}
        facts[sheet.name] = {
            "cells": rows,
            "merged": sorted(sheet.merged_cells),
            "notes": notes,
            "heights": heights,
            "widths": widths,
        }
    names = [s.name for s in book.sheets()]
    formats = xf_formats(book)
    book.release_resources()
    return names, facts, formats


def first_row_difference(a, b):
    """The first row that differs, None when all agree (a NaN result agrees with a NaN)."""
    for r in range(max(len(a), len(b))):
        ra = a[r] if r < len(a) else None
        rb = b[r] if r < len(b) else None
        if ra != rb and repr(ra) != repr(rb):
            return "row %d: %r != %r" % (r, ra, rb)
    return None


def first_difference(a, b):
    for key in sorted(set(a) | set(b), key=repr):
        if a.get(key) != b.get(key):
            return "%r: %r != %r" % (key, a.get(key), b.get(key))
    return None


def compare(original, saved, password):
    diffs = []
    with open(original, "rb") as f:
        original_bytes = f.read()
    with open(saved, "rb") as f:
        saved_bytes = f.read()
    ole_a = olefile.OleFileIO(original_bytes)
    ole_b = olefile.OleFileIO(saved_bytes)
    streams_a = {"/".join(p) for p in ole_a.listdir() if "/".join(p).lower() != "workbook"}
    streams_b = {"/".join(p) for p in ole_b.listdir() if "/".join(p).lower() != "workbook"}
    if streams_a != streams_b:
        diffs.append("streams %s != %s" % (sorted(streams_a), sorted(streams_b)))
    for name in sorted(streams_a & streams_b):
        if ole_a.openstream(name).read() != ole_b.openstream(name).read():
            diffs.append("stream %s differs" % name)
    plain_a = decrypted(original_bytes, password)
    plain_b = decrypted(saved_bytes, password)
    wa = olefile.OleFileIO(plain_a)
    wb = olefile.OleFileIO(plain_b)
    stream_a = wa.openstream(workbook_name(wa)).read()
    stream_b = wb.openstream(workbook_name(wb)).read()
    listed_a = records(stream_a)
    listed_b = records(stream_b)
    if listed_a != listed_b:
        for k, (ra, rb) in enumerate(zip(listed_a, listed_b)):
            if ra != rb:
                diffs.append("copied record %d: 0x%04x != 0x%04x" % (k, ra[0], rb[0]))
                break
        else:
            diffs.append("copied records %d != %d" % (len(listed_a), len(listed_b)))
    narrowed = narrowed_spans(stream_a, stream_b)
    if narrowed:
        diffs.append(narrowed)
    counts_a = formula_counts(stream_a)
    counts_b = formula_counts(stream_b)
    if counts_a != counts_b:
        diffs.append("formula records %s != %s" % (counts_a, counts_b))
    for k, (body_a, body_b) in enumerate(zip(array_records(stream_a), array_records(stream_b))):
        if body_a != body_b:
            diffs.append("ARRAY record %d: %s != %s" % (k, body_a.hex(), body_b.hex()))
            break
    try:
        names_a, facts_a, formats_a = book_facts(plain_a)
        formulas = formula_cells(stream_a)
    except Exception as error:  # noqa: BLE001 - an unreadable original is reported, not compared
        return ["SKIP xlrd refuses the original: %s" % type(error).__name__] + diffs
    try:
        names_b, facts_b, formats_b = book_facts(plain_b)
    except Exception as error:  # noqa: BLE001
        return diffs + ["xlrd refuses the copy: %s %s" % (type(error).__name__, error)]
    if names_a != names_b:
        diffs.append("sheets %r != %r" % (names_a, names_b))
    if formats_a != formats_b:
        diffs.append("number formats of the XFs differ")
    for name in names_a:
        if name not in facts_b:
            continue
        for part in ("cells", "merged", "notes", "heights", "widths"):
            a, b = facts_a[name][part], facts_b[name][part]
            if part == "cells" and formulas.get(name):
                a, b = without_results(a, formulas[name]), without_results(b, formulas[name])
            if a != b:
                if part == "cells":
                    row = first_row_difference(a, b)
                    if row is not None:
                        diffs.append("%s %s" % (name, row))
                elif isinstance(a, dict):
                    diffs.append("%s %s %s" % (name, part, first_difference(a, b)))
                else:
                    diffs.append("%s %s %r != %r" % (name, part, a, b))
    return diffs


def main(args):
    password = None
    if args[:1] == ["--password"]:
        password = args[1]
        args = args[2:]
    for k in range(0, len(args) - 1, 2):
        original, saved = args[k], args[k + 1]
        try:
            diffs = compare(original, saved, password)
        except Exception as error:  # noqa: BLE001 - every failure is a result to report
            diffs = ["oracle failed: %s %s" % (type(error).__name__, error)]
        if not diffs:
            print("P %s OK" % original)
        for diff in diffs:
            print("P %s %s %s" % (original, "SKIP" if diff.startswith("SKIP") else "DIFF", diff))
    sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
