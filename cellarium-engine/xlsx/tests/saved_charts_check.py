#!/usr/bin/python3
"""Lists the charts of saved workbooks as python3-openpyxl reads them:

    saved_charts_check.py WORKBOOK [WORKBOOK ...]

For each workbook "F <path>", then per chart, sheet by sheet: "C <sheet> <kind> <element> <grouping>
<barDir> <title>" (kind "chartsheet" or "worksheet") and per series "S <value reference> <category
reference>". References lose the quotes around sheet names; texts are hex-encoded UTF-8, "-" when
absent. A workbook openpyxl cannot load gives "X <reason>".
"""
import sys
import warnings

import openpyxl


def hexed(text):
    return text.encode("utf-8").hex() if text else "-"


def title_of(chart):
    title = chart.title
    if title is None or title.tx is None:
        return None
    if title.tx.rich is not None:
        return "\n".join("".join(r.t for r in (p.r or [])) for p in title.tx.rich.p)
    if title.tx.strRef is not None:
        return title.tx.strRef.f
    return None


def ref(data):
    if data is None:
        return "-"
    for kind in ("numRef", "strRef"):
        r = getattr(data, kind, None)
        if r is not None and r.f:
            return r.f.replace("'", "")
    return "-"


def check(path):
    print("F " + path)
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            book = openpyxl.load_workbook(path)
    except Exception as e:  # noqa: BLE001 - any failure is the fault to report
        print("X %s" % e)
        return
    for sheet in book.worksheets + book.chartsheets:
        kind = "chartsheet" if sheet in book.chartsheets else "worksheet"
        for chart in getattr(sheet, "_charts", []):
            print("C %s %s %s %s %s %s" % (hexed(sheet.title), kind, chart.tagname, getattr(chart, "grouping", None) or "-",
                                           getattr(chart, "type", None) or "-", hexed(title_of(chart))))
            for s in chart.series:
                values = ref(getattr(s, "val", None)) if getattr(s, "val", None) is not None else ref(getattr(s, "yVal", None))
                categories = ref(getattr(s, "cat", None)) if getattr(s, "cat", None) is not None else ref(getattr(s, "xVal", None))
                print("S %s %s" % (values, categories))


for p in sys.argv[1:]:
    check(p)
