#!/usr/bin/python3
"""Lists the chart groups of the charts in .xls workbooks, record by record, read with olefile:

    chart_records.py WORKBOOK.xls...

One line per chart substream, in stream order: "<file> <n>|<axis group>|<chart group>|<axis>", where
<axis group> names the records directly inside the first AXISPARENT block, <chart group> those directly
inside its first CHARTFORMAT block and <axis> those directly inside its first AXIS block, each joined by
spaces (BEGIN-END blocks inside them left out, other records by their opcode in hex). Another program's view of the records: it shares no code with the
engine's reader.
"""
import os
import struct
import sys

import olefile

NAMES = {
    0x1007: "LINEFORMAT", 0x100A: "AREAFORMAT", 0x1006: "DATAFORMAT", 0x1014: "CHARTFORMAT", 0x1015: "LEGEND",
    0x1017: "BAR", 0x1018: "LINE", 0x1019: "PIE", 0x101A: "AREA", 0x101B: "SCATTER", 0x101C: "CHARTLINE",
    0x101D: "AXIS", 0x1021: "AXISLINEFORMAT", 0x1022: "CHARTFORMATLINK", 0x1025: "TEXT", 0x1032: "FRAME",
    0x1035: "PLOTAREA", 0x103A: "CHART3D", 0x103D: "DROPBAR", 0x1041: "AXISPARENT", 0x104F: "POS",
    0x101E: "TICK", 0x101F: "VALUERANGE", 0x1020: "CATSERRANGE", 0x1026: "FONTX", 0x1062: "AXCEXT",
}
BOF, EOF, BEGIN, END = 0x0809, 0x000A, 0x1033, 0x1034


def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        op, length = struct.unpack_from("<HH", stream, pos)
        yield op, stream[pos + 4:pos + 4 + length]
        pos += 4 + length


def children(recs, at):
    """Names of the records directly inside the block opened after recs[at]."""
    out, depth = [], 0
    for op, _ in recs[at + 1:]:
        if op == BEGIN:
            depth += 1
        elif op == END:
            depth -= 1
            if depth == 0:
                break
        elif depth == 1:
            out.append(NAMES.get(op, "%04X" % op))
    return " ".join(out)


def charts(stream):
    """The records of each chart substream."""
    found, current = [], None
    for op, body in records(stream):
        if op == BOF and len(body) >= 4 and struct.unpack_from("<H", body, 2)[0] == 0x20:
            current = []
        elif current is not None and op == EOF:
            found.append(current)
            current = None
        elif current is not None:
            current.append((op, body))
    return found


def first(recs, opcode):
    return next((k for k, (op, _) in enumerate(recs) if op == opcode), None)


def main():
    for path in sys.argv[1:]:
        with olefile.OleFileIO(path) as ole:
            stream = ole.openstream("Workbook").read()
        for n, recs in enumerate(charts(stream)):
            blocks = [first(recs, opcode) for opcode in (0x1041, 0x1014, 0x101D)]
            print("%s %d|%s" % (os.path.basename(path), n,
                                "|".join(children(recs, at) if at is not None else "" for at in blocks)))


main()
