#!/usr/bin/python3
"""What other readers see of shared formulas, for the saving tests:

    shared_formulas_oracle.py WORKBOOK...

Per workbook a line "F <path>", then from its workbook stream (python3-olefile) "S <count>" of SHRFMLA
records, and for every FORMULA record that only names a shared formula (its tokens one reference to
a cell) "E <sheet> <row> <column> <named row> <named column> <carried>": carried is 1 when the named
cell's FORMULA is followed by a SHRFMLA whose range covers the cell. Then per formula cell python3-xlrd
reads "V <sheet> <row> <column> <value>" (the value as repr). Sheets are numbered by their substreams
after the globals (worksheets only, as xlrd numbers them, in the workbooks this is run on).
"""
import struct
import sys

import olefile
import xlrd

FORMULAS = (0x0006, 0x0206, 0x0406)
SHRFMLA = 0x04BC
BOF, EOF = 0x0809, 0x000A


def stream_of(path):
    ole = olefile.OleFileIO(path)
    for name in ("Workbook", "WORKBOOK", "workbook"):
        if ole.exists(name):
            return ole.openstream(name).read()
    return b""


def records(stream):
    at = 0
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        yield kind, stream[at + 4:at + 4 + length]
        at += 4 + length


def main():
    for path in sys.argv[1:]:
        print("F %s" % path)
        stream = stream_of(path)
        sheet, depth, last, shared, carried, named = -2, 0, None, 0, {}, []
        for kind, body in records(stream):
            if kind == BOF:
                depth += 1
                if depth == 1:
                    sheet += 1
            elif kind == EOF:
                depth -= 1
            elif kind in FORMULAS and len(body) >= 27:
                row, column = struct.unpack_from("<HH", body, 0)
                last = (sheet, row, column)
                cce = struct.unpack_from("<H", body, 20)[0]
                if cce == 5 and body[22] == 0x01:
                    named.append((sheet, row, column) + struct.unpack_from("<HH", body, 23))
            elif kind == SHRFMLA and len(body) >= 6 and last is not None:
                shared += 1
                carried[last] = struct.unpack_from("<HHBB", body, 0)
            if kind not in FORMULAS and kind != SHRFMLA:
                last = None if kind != 0x0207 else last
        print("S %d" % shared)
        for s, row, column, host_row, host_column in named:
            r = carried.get((s, host_row, host_column))
            inside = r is not None and r[0] <= row <= r[1] and r[2] <= column <= r[3]
            print("E %d %d %d %d %d %d" % (s, row, column, host_row, host_column, 1 if inside else 0))
        book = xlrd.open_workbook(path)
        cells = {}
        for s, row, column, _, _ in named:
            cells.setdefault(s, set()).add((row, column))
        for s, found in sorted(cells.items()):
            if s >= book.nsheets:
                continue
            grid = book.sheet_by_index(s)
            for row, column in sorted(found):
                value = grid.cell_value(row, column) if row < grid.nrows and column < grid.ncols else None
                print("V %d %d %d %r" % (s, row, column, value))
        sys.stdout.flush()


main()
