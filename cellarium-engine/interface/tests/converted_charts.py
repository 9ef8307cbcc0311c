#!/usr/bin/python3
"""Describes the charts of .xlsx workbooks that LibreOffice converted, series by series:

    converted_charts.py WORKBOOK.xlsx...

One line per chart, in sheet order: "<file> <n>|<chart element>|<barDir>|<grouping>|<series>|<title>",
n counting the workbook's charts from 0 and <series> holding "<name>~<categories>~<values>" per series
(formulas, empty where absent; a scatter series' X and Y values count as categories and values), joined
by ";". A workbook that cannot be read gives "<file> unreadable".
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


def main():
    for path in sys.argv[1:]:
        name = os.path.basename(path)
        try:
            with zipfile.ZipFile(path) as z:
                book = ET.fromstring(z.read("xl/workbook.xml"))
                targets = rels(z, "xl/workbook.xml")
                n = 0
                for sheet in book.findall("m:sheets/m:sheet", NS):
                    for chart in charts_of(z, targets[sheet.get(R_ID)]):
                        print("%s %d|%s" % (name, n, describe(z, chart, series_roles)))
                        n += 1
        except (OSError, KeyError, zipfile.BadZipFile, ET.ParseError):
            print("%s unreadable" % name)


main()
