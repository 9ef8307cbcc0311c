#!/usr/bin/python3
"""Lists the charts of saved workbooks as python3-openpyxl reads them:

    saved_charts_check.py [--cached] WORKBOOK [WORKBOOK ...]

For each workbook "F <path>", then per chart, sheet by sheet: "C <sheet> <kind> <element> <grouping>
<barDir> <title>" (kind "chartsheet" or "worksheet") and per series "S <value reference> <category
reference>", with --cached followed by the series' cached values "<v>,<v>,..." (an empty field for
a point the cache lacks, "-" without a numeric cache). References lose the quotes around sheet names; texts are hex-encoded UTF-8, "-" when
absent. A workbook openpyxl cannot load gives "X <reason>".
"""
import sys
import warnings

import openpyxl_lean  # noqa: F401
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


def cached(data):
    r = getattr(data, "numRef", None) if data is not None else None
    if r is None or r.numCache is None:
        return "-"
    points = {p.idx: p.v for p in r.numCache.pt}
    return ",".join("%g" % points[i] if i in points else "" for i in range(r.numCache.ptCount or 0))


def check(path, with_cache):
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
                value_data = s.val if getattr(s, "val", None) is not None else getattr(s, "yVal", None)
                category_data = s.cat if getattr(s, "cat", None) is not None else getattr(s, "xVal", None)
                line = "S %s %s" % (ref(value_data), ref(category_data))
                print(line + (" " + cached(value_data) if with_cache else ""))


paths = sys.argv[1:]
with_cache = bool(paths) and paths[0] == "--cached"
for p in paths[1:] if with_cache else paths:
    check(p, with_cache)
