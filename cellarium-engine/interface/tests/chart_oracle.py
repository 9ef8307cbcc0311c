#!/usr/bin/env python3
"""Converts a workbook to .xlsx with LibreOffice headless (one session, testsupport/lo_session.py) and
prints one line per chart of the converted file, in sheet order:
    sheet|chart element|barDir|grouping|series formulas joined by ;|title|axis titles
(the axis titles in the order of the plot area's axes, joined by ;) and a last line "xlrd sheets N" after xlrd has opened the original file.
Usage: chart_oracle.py WORKBOOK.xls WORKDIR
converted_charts.py describes converted packages with its helpers."""
import os
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "rel": "http://schemas.openxmlformats.org/package/2006/relationships",
}
R_ID = "{%s}id" % NS["r"]


def rels(z, part):
    folder, name = posixpath.split(part)
    path = posixpath.join(folder, "_rels", name + ".rels")
    if path not in z.namelist():
        return {}
    out = {}
    for rel in ET.fromstring(z.read(path)).findall("rel:Relationship", NS):
        # A target from the package's root (openpyxl writes such) names the part without its "/".
        out[rel.get("Id")] = posixpath.normpath(posixpath.join(folder, rel.get("Target"))).lstrip("/")
    return out


def charts_of(z, part):
    """Chart parts reached from a sheet part through its drawing."""
    found = []
    for target in rels(z, part).values():
        if "drawings/" in target:
            for chart in rels(z, target).values():
                if "charts/" in chart:
                    found.append(chart)
    return found


def all_formulas(ser):
    return ";".join(f.text or "" for f in ser.iter("{%s}f" % NS["c"]))


def describe(z, chart, series_text=all_formulas):
    """element|barDir|grouping|series|title, each series given by series_text and joined by ;."""
    root = ET.fromstring(z.read(chart))
    plot = root.find("c:chart/c:plotArea", NS)
    element, bar_dir, grouping, series = "", "", "", []
    for child in plot:
        tag = child.tag.split("}")[1]
        if not tag.endswith("Chart"):
            continue
        element = element or tag
        d = child.find("c:barDir", NS)
        g = child.find("c:grouping", NS)
        bar_dir = bar_dir or (d.get("val") if d is not None else "")
        grouping = grouping or (g.get("val") if g is not None else "")
        series.extend(series_text(ser) for ser in child.findall("c:ser", NS))
    title = "".join(t.text or "" for t in root.findall("c:chart/c:title//a:t", NS))
    return "%s|%s|%s|%s|%s" % (element, bar_dir, grouping, ";".join(series), title)


def axis_titles(z, chart):
    """Each axis's title text in the plot area's order, joined by ;."""
    plot = ET.fromstring(z.read(chart)).find("c:chart/c:plotArea", NS)
    titles = []
    for child in plot:
        if child.tag.split("}")[1].endswith("Ax"):
            titles.append("".join(t.text or "" for t in child.findall("c:title//a:t", NS)))
    return ";".join(titles)


def main():
    source, work = sys.argv[1], sys.argv[2]
    xlsx = os.path.join(work, re.sub(r"\.xls$", ".xlsx", os.path.basename(source)))
    import lo_session
    with lo_session.LibreOffice(start_timeout=240) as office:
        doc = office.open(source, read_only=True)
        if doc is None:
            sys.exit("LibreOffice did not open " + source)
        try:
            office.store(doc, xlsx, "Calc MS Excel 2007 XML")
        finally:
            doc.close(True)
    with zipfile.ZipFile(xlsx) as z:
        book = ET.fromstring(z.read("xl/workbook.xml"))
        targets = rels(z, "xl/workbook.xml")
        for sheet in book.findall("m:sheets/m:sheet", NS):
            for chart in charts_of(z, targets[sheet.get(R_ID)]):
                print("%s|%s|%s" % (sheet.get("name"), describe(z, chart), axis_titles(z, chart)))
    import xlrd
    print("xlrd sheets %d" % xlrd.open_workbook(source).nsheets)


if __name__ == "__main__":
    main()
