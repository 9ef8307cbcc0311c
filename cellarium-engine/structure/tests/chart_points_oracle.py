#!/usr/bin/python3
"""Reads the charts of saved workbooks with python3-olefile and their cells with python3-xlrd, and
checks that every chart's SERIES counts and cached values agree with its series links:

    chart_points_oracle.py CONVERTED_DIR WORKBOOK.xls...

For each series of each chart (in stream order), one line
    SERIES <file> <chart> <series> <values> <count>
where values is the value link as "sheet!first_row,first_column:last_row,last_column" (0-based),
"#REF!" for a literal or deleted link, and count the SERIES record's value count. A series whose
count, category count or cached values disagree with its cells gets a line
    BAD <file> <chart> <series> <what>
The cached values of a link must lie inside its cells and equal them (numbers); a deleted link has
one point whose cached value, if any, is 1. Where CONVERTED_DIR holds LibreOffice's .xlsx
conversion of a workbook (same name), each series of each converted chart gives a line
    LO <file> <chart> <series> <c:f of the values> <ptCount of their cache>
"""
import os
import posixpath
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET

import olefile
import xlrd

SERIES, AI, SIINDEX, EXTERNSHEET, BOF, EOF = 0x1003, 0x1051, 0x1065, 0x0017, 0x0809, 0x000A
NUMBER, LABEL, BLANK, BOOLERR = 0x0203, 0x0204, 0x0201, 0x0205


def records(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream("Workbook").read()
    at = 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        yield kind, data[at + 4:at + 4 + length]
        at += 4 + length


def link_cells(body, sheets):
    """The cells of an AI record's formula: (sheet, r1, c1, r2, c2), "#REF!", or None without cells."""
    if len(body) < 8 or body[1] == 1:
        return "#REF!" if body[0] in (1, 2) and len(body) >= 8 and body[1] == 1 else None
    if body[1] != 2:
        return None
    tokens = body[8:8 + struct.unpack_from("<H", body, 6)[0]]
    if not tokens:
        return None
    ptg = tokens[0] & 0x1F | 0x20
    if ptg == 0x3A and len(tokens) >= 7:
        ixti, row, col = struct.unpack_from("<HHH", tokens, 1)
        return (sheets[ixti], row, col & 0xFF, row, col & 0xFF)
    if ptg == 0x3B and len(tokens) >= 11:
        ixti, r1, r2, c1, c2 = struct.unpack_from("<HHHHH", tokens, 1)
        return (sheets[ixti], r1, c1 & 0xFF, r2, c2 & 0xFF)
    if ptg in (0x3C, 0x3D):
        return "#REF!"
    return None


def cell_list(cells):
    sheet, r1, c1, r2, c2 = cells
    return [(sheet, r, c) for r in range(r1, r2 + 1) for c in range(c1, c2 + 1)]


def text(cells):
    if not isinstance(cells, tuple):
        return str(cells)
    return "%d!%d,%d:%d,%d" % cells


class Chart:
    def __init__(self):
        self.series = []  # [counts (x, y), {link: cells}]
        self.cache = {}  # (group, series) -> [(point, kind, value)]


def charts_of(path):
    sheets, charts, chart, group = [], [], None, 0
    depth = 0
    for kind, body in records(path):
        if kind == EXTERNSHEET and depth == 1 and not sheets:
            count = struct.unpack_from("<H", body, 0)[0]
            sheets = [struct.unpack_from("<HHH", body, 2 + 6 * k)[1] for k in range(count)]
        elif kind == BOF:
            depth += 1
            if struct.unpack_from("<H", body, 2)[0] == 0x0020:
                chart, group = Chart(), 0
                charts.append(chart)
        elif kind == EOF:
            depth -= 1
            chart = None
        elif chart is None:
            continue
        elif kind == SERIES:
            chart.series.append([struct.unpack_from("<HH", body, 4), {}])
        elif kind == AI and chart.series and body[0] in (1, 2) and body[0] not in chart.series[-1][1]:
            chart.series[-1][1][body[0]] = link_cells(body, sheets)
        elif kind == SIINDEX:
            group = struct.unpack_from("<H", body, 0)[0]
        elif kind in (NUMBER, LABEL, BLANK, BOOLERR) and group in (1, 2):
            point, series = struct.unpack_from("<HH", body, 0)
            value = struct.unpack_from("<d", body, 6)[0] if kind == NUMBER else None
            chart.cache.setdefault((group, series), []).append((point, kind, value))
    return charts


def check_link(book, cells, count, cached):
    """The first disagreement between a link's cells, its count and its cached values, or None."""
    if cells == "#REF!":
        if count != 1:
            return "deleted link counts %d points" % count
        if len(cached) > 1 or any(p != 0 or (k == NUMBER and v != 1.0) for p, k, v in cached):
            return "deleted link caches %r" % cached
        return None
    points = cell_list(cells)
    if count != len(points):
        return "count %d for %d cells %s" % (count, len(points), text(cells))
    for point, kind, value in cached:
        if point >= len(points):
            return "cached point %d beyond %d cells" % (point, len(points))
        sheet, row, col = points[point]
        sh = book.sheet_by_index(sheet)
        if kind == NUMBER:
            cell = sh.cell(row, col) if row < sh.nrows and col < sh.ncols else None
            if cell is None or cell.ctype not in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE) or cell.value != value:
                return "cached point %d is %r, cell %r" % (point, value, cell and cell.value)
    return None


def check(path, name):
    book = xlrd.open_workbook(path)
    for n, chart in enumerate(charts_of(path)):
        for s, ((x_count, y_count), links) in enumerate(chart.series):
            values = links.get(1)
            print("SERIES %s %d %d %s %d" % (name, n, s, text(values), y_count))
            bad = None
            if values is not None:
                bad = check_link(book, values, y_count, chart.cache.get((1, s), []))
            categories = links.get(2)
            if not bad and (isinstance(categories, tuple) or categories == "#REF!"):
                bad = check_link(book, categories, x_count, chart.cache.get((2, s), []))
            elif not bad and values is not None and x_count != y_count:
                bad = "category count %d, value count %d" % (x_count, y_count)
            if bad:
                print("BAD %s %d %d %s" % (name, n, s, bad))


NS = {"c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
      "rel": "http://schemas.openxmlformats.org/package/2006/relationships"}


def chart_parts(z):
    """Chart parts in sheet order, through each sheet's drawing."""
    out = []
    sheets = sorted((n for n in z.namelist() if n.startswith("xl/worksheets/sheet") or
                     n.startswith("xl/chartsheets/sheet")), key=lambda n: (len(n), n))
    for sheet in sheets:
        folder, base = posixpath.split(sheet)
        rels = posixpath.join(folder, "_rels", base + ".rels")
        if rels not in z.namelist():
            continue
        for rel in ET.fromstring(z.read(rels)).findall("rel:Relationship", NS):
            drawing = posixpath.normpath(posixpath.join(folder, rel.get("Target")))
            drels = posixpath.join(posixpath.dirname(drawing), "_rels", posixpath.basename(drawing) + ".rels")
            if "drawings/" not in drawing or drels not in z.namelist():
                continue
            for r in ET.fromstring(z.read(drels)).findall("rel:Relationship", NS):
                if "charts/" in r.get("Target"):
                    out.append(posixpath.normpath(posixpath.join(posixpath.dirname(drawing), r.get("Target"))))
    return out


def libreoffice(converted, paths):
    for path in paths:
        name = os.path.basename(path)
        xlsx = os.path.join(converted, name[:-4] + ".xlsx")
        if not os.path.exists(xlsx):
            continue
        with zipfile.ZipFile(xlsx) as z:
            for n, part in enumerate(chart_parts(z)):
                root = ET.fromstring(z.read(part))
                for s, ser in enumerate(root.iter("{%s}ser" % NS["c"])):
                    val = ser.find("c:val", NS)
                    val = val if val is not None else ser.find("c:yVal", NS)
                    f = val.find(".//c:f", NS) if val is not None else None
                    pt = val.find(".//c:ptCount", NS) if val is not None else None
                    print("LO %s %d %d %s %s" % (name, n, s, f.text if f is not None else "-",
                                                 pt.get("val") if pt is not None else "-"))


def main():
    converted, paths = sys.argv[1], sys.argv[2:]
    for path in paths:
        check(path, os.path.basename(path))
    libreoffice(converted, paths)


main()
