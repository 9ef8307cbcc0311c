#!/usr/bin/python3
"""Describes the charts of .xlsx workbooks that LibreOffice converted, series by series:

    converted_charts.py WORKBOOK.xlsx...

One line per chart, in sheet order: "<file> <n>|<chart element>|<barDir>|<grouping>|<series>|<title>",
n counting the workbook's charts from 0 and <series> holding "<name>~<categories>~<values>" per series
(formulas, empty where absent; a scatter series' X and Y values count as categories and values), joined
by ";". A workbook that cannot be read gives "<file> unreadable".

    converted_charts.py --layout WORKBOOK.xlsx...

lists instead "<file> <n>|<chart elements>|<axes>|<lines>|<title>": the plot area's chart elements
and axis elements in order, and the high-low lines, drop lines and series lines of its chart elements
that show (LibreOffice writes hidden high-low lines into every line chart, and up-down bars into every
stock chart), each joined by spaces.

    converted_charts.py --axes WORKBOOK.xlsx...

lists "<file> <n>|<axis>=<title>;...": each axis element of the plot area in order with its title's
text (empty without one).

    converted_charts.py --styles WORKBOOK.xlsx...

lists "<file> <n>|<element>|<line>/<marker>;...": the first chart element and each of its series'
line ("none" when its outline has no fill, else "line") and marker symbol (empty without one).

    converted_charts.py --error-bars WORKBOOK.xlsx...

lists "<file> <n>|<values>=<error bar types>;...": each series' values formula with the types of its
error bars (both, plus, minus), joined by spaces.
"""
import os
import sys
import zipfile
import xml.etree.ElementTree as ET

from chart_oracle import NS, R_ID, charts_of, describe, rels


def formula(ser, *tags):
    for tag in tags:
        f = ser.find("c:%s//c:f" % tag, NS)
        if f is not None:
            return f.text or ""
    return ""


def series_roles(ser):
    return "~".join((formula(ser, "tx"), formula(ser, "cat", "xVal"), formula(ser, "val", "yVal")))


def layout(z, chart):
    root = ET.fromstring(z.read(chart))
    plot = root.find("c:chart/c:plotArea", NS)
    tags = [child.tag.split("}")[1] for child in plot]
    extras = []
    for child in plot:
        for tag in ("hiLowLines", "dropLines", "serLines"):
            lines = child.find("c:" + tag, NS)
            if lines is not None and lines.find("c:spPr/a:ln/a:noFill", NS) is None:
                extras.append(tag)
    title = "".join(t.text or "" for t in root.findall("c:chart/c:title//a:t", NS))
    return "%s|%s|%s|%s" % (" ".join(t for t in tags if t.endswith("Chart")),
                            " ".join(t for t in tags if t.endswith("Ax")), " ".join(extras), title)


def axes(z, chart):
    plot = ET.fromstring(z.read(chart)).find("c:chart/c:plotArea", NS)
    listed = []
    for child in plot:
        tag = child.tag.split("}")[1]
        if tag.endswith("Ax"):
            listed.append("%s=%s" % (tag, "".join(t.text or "" for t in child.findall("c:title//a:t", NS))))
    return ";".join(listed)


def styles(z, chart):
    plot = ET.fromstring(z.read(chart)).find("c:chart/c:plotArea", NS)
    group = next(child for child in plot if child.tag.endswith("Chart"))
    listed = []
    for ser in group.findall("c:ser", NS):
        line = "none" if ser.find("c:spPr/a:ln/a:noFill", NS) is not None else "line"
        symbol = ser.find("c:marker/c:symbol", NS)
        listed.append("%s/%s" % (line, symbol.get("val") if symbol is not None else ""))
    return "%s|%s" % (group.tag.split("}")[1], ";".join(listed))


def error_bars(z, chart):
    plot = ET.fromstring(z.read(chart)).find("c:chart/c:plotArea", NS)
    listed = []
    for group in (child for child in plot if child.tag.endswith("Chart")):
        for ser in group.findall("c:ser", NS):
            bars = [b.find("c:errBarType", NS) for b in ser.findall("c:errBars", NS)]
            listed.append("%s=%s" % (formula(ser, "val", "yVal"),
                                     " ".join(b.get("val") if b is not None else "?" for b in bars)))
    return ";".join(listed)


MODES = {"--layout": layout, "--axes": axes, "--styles": styles, "--error-bars": error_bars}


def main():
    describe_chart = lambda z, chart: describe(z, chart, series_roles)
    paths = sys.argv[1:]
    if paths and paths[0] in MODES:
        describe_chart, paths = MODES[paths[0]], paths[1:]
    for path in paths:
        name = os.path.basename(path)
        try:
            with zipfile.ZipFile(path) as z:
                book = ET.fromstring(z.read("xl/workbook.xml"))
                targets = rels(z, "xl/workbook.xml")
                n = 0
                for sheet in book.findall("m:sheets/m:sheet", NS):
                    for chart in charts_of(z, targets[sheet.get(R_ID)]):
                        print("%s %d|%s" % (name, n, describe_chart(z, chart)))
                        n += 1
        except (OSError, KeyError, zipfile.BadZipFile, ET.ParseError):
            print("%s unreadable" % name)


main()
