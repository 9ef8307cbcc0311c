#!/usr/bin/python3
"""Lists the chart groups of the charts in .xls workbooks, record by record, read with olefile:

    chart_records.py WORKBOOK.xls...

One line per chart substream, in stream order: "<file> <n>|<axis group>|<chart group>|<axis>", where
<axis group> names the records directly inside the first AXISPARENT block, <chart group> those directly
inside its first CHARTFORMAT block and <axis> those directly inside its first AXIS block, each joined by
spaces (BEGIN-END blocks inside them left out, other records by their opcode in hex). Another program's view of the records: it shares no code with the
engine's reader.

    chart_records.py --groups WORKBOOK.xls...

lists instead "<file> <n>|<groups>|<drawn by>": each chart group (CHARTFORMAT block) of every axis group
in stream order as its type record and that record's option word in hex ("BAR 0002"; the word is the
last of the body, LINE's only one), joined by ";", a "3D" added when the group holds a CHART3D; then
the chart group each series names in its SERTOCRT, in series order, joined by spaces.

    chart_records.py --markers WORKBOOK.xls...

lists instead "<file> <n>|<markers>": for each series, in order, the marker of its whole-series format
(DATAFORMAT 0xFFFF): the symbol number, "auto" for an automatic marker, "-" without a marker; joined
by spaces.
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


TYPES = {0x1017: "BAR", 0x1018: "LINE", 0x1019: "PIE", 0x101A: "AREA", 0x101B: "SCATTER"}


def block_end(recs, at):
    """The index after the BEGIN-END block that follows recs[at] (at + 1 without one)."""
    if at + 1 >= len(recs) or recs[at + 1][0] != BEGIN:
        return at + 1
    depth = 0
    for k in range(at + 1, len(recs)):
        depth += {BEGIN: 1, END: -1}.get(recs[k][0], 0)
        if depth == 0:
            return k + 1
    return len(recs)


def groups(recs):
    out = []
    for k, (op, _) in enumerate(recs):
        if op != 0x1014:
            continue
        inside = recs[k + 2:block_end(recs, k) - 1]
        kinds = ["%s %04X" % (TYPES[o], struct.unpack_from("<H", b, len(b) - 2)[0])
                 for o, b in inside if o in TYPES and len(b) >= 2]
        if any(o == 0x103A for o, _ in inside):
            kinds.append("3D")
        out.append(" ".join(kinds))
    drawn = [str(struct.unpack_from("<H", b)[0]) for op, b in recs if op == 0x1045 and len(b) >= 2]
    return ";".join(out) + "|" + " ".join(drawn)


def series_marker(recs, at):
    """The marker of the whole-series format of the series at recs[at]."""
    end = block_end(recs, at)
    k = at + 2
    while k < end:
        op, body = recs[k]
        if op == 0x1006 and len(body) >= 2 and struct.unpack_from("<H", body)[0] == 0xFFFF:
            for mop, mbody in recs[k + 2:block_end(recs, k) - 1]:
                if mop == 0x1009 and len(mbody) >= 12:
                    symbol, options = struct.unpack_from("<HH", mbody, 8)
                    return "auto" if options & 1 else str(symbol)
            return "-"
        k = block_end(recs, k)
    return "-"


def markers(recs):
    return " ".join(series_marker(recs, k) for k, (op, _) in enumerate(recs) if op == 0x1003)


def main():
    for flag, describe in (("--groups", groups), ("--markers", markers)):
        if sys.argv[1:2] != [flag]:
            continue
        for path in sys.argv[2:]:
            with olefile.OleFileIO(path) as ole:
                stream = ole.openstream("Workbook").read()
            for n, recs in enumerate(charts(stream)):
                print("%s %d|%s" % (os.path.basename(path), n, describe(recs)))
        return
    for path in sys.argv[1:]:
        with olefile.OleFileIO(path) as ole:
            stream = ole.openstream("Workbook").read()
        for n, recs in enumerate(charts(stream)):
            blocks = [first(recs, opcode) for opcode in (0x1041, 0x1014, 0x101D)]
            print("%s %d|%s" % (os.path.basename(path), n,
                                "|".join(children(recs, at) if at is not None else "" for at in blocks)))


main()
