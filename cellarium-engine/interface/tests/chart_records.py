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

    chart_records.py --series WORKBOOK.xls...

lists instead "<file> <n>|<series>|<caches>|<shape>": each SERIES block as "<categories>/<values>
n=<name> v=<values link> c=<categories link>" joined by ";", counts as the SERIES record gives them,
a link as "<sheet>!<first row>,<first column>:<last row>,<last column>" (0-based, the sheet named
through EXTERNSHEET), "-" for a link without cells, a name given as text as "T<characters>"; each
SIINDEX with its cached values as "<index>=<value>,..." joined by spaces (numbers in %g, "'text'" for
LABEL, "_" for anything else); and "axes=<AXIS records> vary=<CHARTFORMAT bit 0 of the last group>
3d=<CHART3D options in hex, or -> frame=<1 when PLOTAREA is followed by FRAME>".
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


def externsheet(stream):
    """The sheet index of each EXTERNSHEET entry of the workbook globals."""
    for op, body in records(stream):
        if op == 0x0017 and len(body) >= 2:
            count = struct.unpack_from("<H", body)[0]
            return [struct.unpack_from("<H", body, 2 + 6 * k + 2)[0] for k in range(count) if 8 + 6 * k <= len(body)]
        if op == EOF:
            return []
    return []


def link(body, sheets):
    """An AI record's cells as text: "-" without a reference."""
    if len(body) < 8 or body[1] != 2:
        return "-"
    tokens = body[8:8 + struct.unpack_from("<H", body, 6)[0]]
    if not tokens:
        return "-"
    ptg = tokens[0] & 0x1F | 0x20
    if ptg == 0x3B and len(tokens) >= 11:
        ixti, r1, r2, c1, c2 = struct.unpack_from("<HHHHH", tokens, 1)
    elif ptg == 0x3A and len(tokens) >= 7:
        ixti, r1, c1 = struct.unpack_from("<HHH", tokens, 1)
        r2, c2 = r1, c1
    else:
        return "?%02X" % tokens[0]
    sheet = sheets[ixti] if ixti < len(sheets) else "x%d" % ixti
    return "%s!%d,%d:%d,%d" % (sheet, r1, c1 & 0xFF, r2, c2 & 0xFF)


def one_series(recs, at, sheets):
    counts = struct.unpack_from("<HHHH", recs[at][1])
    links, name = {}, "-"
    for k in range(at + 2, block_end(recs, at) - 1):
        op, body = recs[k]
        if op == 0x1051 and len(body) >= 2 and body[0] not in links:
            links[body[0]] = link(body, sheets)
            if body[0] == 0 and body[1] == 2:
                name = links[0]
            elif body[0] == 0 and k + 1 < len(recs) and recs[k + 1][0] == 0x100D and len(recs[k + 1][1]) >= 3:
                name = "T%d" % recs[k + 1][1][2]
    return "%d/%d n=%s v=%s c=%s" % (counts[2], counts[3], name, links.get(1, "-"), links.get(2, "-"))


def cached(recs):
    out, current = [], None
    for op, body in recs:
        if op == 0x1065 and len(body) >= 2:
            current = [str(struct.unpack_from("<H", body)[0]) + "="]
            out.append(current)
        elif current is not None and op == 0x0203 and len(body) >= 14:
            current.append("%g" % struct.unpack_from("<d", body, 6)[0])
        elif current is not None and op == 0x0204 and len(body) >= 9:
            chars, high = struct.unpack_from("<HB", body, 6)
            raw = body[9:9 + chars * (2 if high else 1)]
            current.append("'%s'" % raw.decode("utf-16-le" if high else "latin-1"))
        elif current is not None and op in (0x0201, 0x0205):
            current.append("_")
        elif op not in (0x0203, 0x0204, 0x0201, 0x0205):
            current = None
    return " ".join(c[0] + ",".join(c[1:]) for c in out)


def shape(recs):
    axes = sum(1 for op, _ in recs if op == 0x101D)
    formats = [b for op, b in recs if op == 0x1014 and len(b) >= 18]
    vary = struct.unpack_from("<H", formats[-1], 16)[0] & 1 if formats else "-"
    three_d = [b for op, b in recs if op == 0x103A and len(b) >= 14]
    options = "%04X" % struct.unpack_from("<H", three_d[0], 12)[0] if three_d else "-"
    frame = any(op == 0x1035 and k + 1 < len(recs) and recs[k + 1][0] == 0x1032 for k, (op, _) in enumerate(recs))
    return "axes=%d vary=%s 3d=%s frame=%d" % (axes, vary, options, frame)


def series_listing(recs, sheets):
    listed = ";".join(one_series(recs, k, sheets) for k, (op, b) in enumerate(recs) if op == 0x1003 and len(b) >= 8)
    return "%s|%s|%s" % (listed, cached(recs), shape(recs))


def main():
    if sys.argv[1:2] == ["--series"]:
        for path in sys.argv[2:]:
            with olefile.OleFileIO(path) as ole:
                stream = ole.openstream("Workbook").read()
            sheets = externsheet(stream)
            for n, recs in enumerate(charts(stream)):
                print("%s %d|%s" % (os.path.basename(path), n, series_listing(recs, sheets)))
        return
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
