#!/usr/bin/python3
"""Reads chart parts the engine wrote, as another program would:

    chart_parts_check.py PART [PART ...]

A PART ending in .xlsx stands for each chart part of that package, named "<package>:<part>". For each
part "F <part>", then "X <text>" when xmllint finds it not well-formed or openpyxl cannot
load it; otherwise "T <title>" (the title's text, or its cell reference), and per chart group
"G <element> <grouping> <barDir>" followed by "I <axis id> ..." (the axes it is plotted on), per series "S <name> <category reference> <value reference>" and
per axis "A <element> <id> <crossed axis> <title>". Texts are hex-encoded UTF-8, "-" when absent.
"""
import subprocess
import sys
import zipfile

import openpyxl_lean  # noqa: F401
from openpyxl.chart.chartspace import ChartSpace
from openpyxl.xml.functions import fromstring


def hexed(text):
    return text.encode("utf-8").hex() if text else "-"


def text_of(tx):
    if tx is None:
        return None
    if getattr(tx, "strRef", None) is not None:
        return tx.strRef.f
    if getattr(tx, "rich", None) is not None:
        lines = []
        for p in tx.rich.p:
            lines.append("".join(r.t for r in (p.r or [])))
        return "\n".join(lines)
    return getattr(tx, "v", None)


def ref_of(data):
    if data is None:
        return None
    for kind in ("numRef", "strRef"):
        ref = getattr(data, kind, None)
        if ref is not None:
            return ref.f
    return None


def check(path, data):
    print("F " + path)
    r = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
    if r.returncode != 0:
        print("X xmllint " + r.stderr.decode("utf-8", "replace")[:200].replace("\n", " "))
        return
    try:
        space = ChartSpace.from_tree(fromstring(data))
    except Exception as e:  # noqa: BLE001 - any failure is the fault to report
        print("X openpyxl %s" % e)
        return
    chart = space.chart
    print("T " + hexed(text_of(chart.title.tx) if chart.title is not None else None))
    plot = chart.plotArea
    for group in plot._charts:
        print("G %s %s %s" % (group.tagname, getattr(group, "grouping", None) or "-",
                              getattr(group, "barDir", None) or "-"))
        print("I " + " ".join(str(i) for i in (group.axId or [])))
        for s in group.ser:
            cat = ref_of(getattr(s, "cat", None)) or ref_of(getattr(s, "xVal", None))
            val = ref_of(getattr(s, "val", None)) or ref_of(getattr(s, "yVal", None))
            print("S %s %s %s" % (hexed(text_of(s.tx)), hexed(cat), hexed(val)))
    for axis in plot._axes:
        title = text_of(axis.title.tx) if axis.title is not None else None
        print("A %s %s %s %s" % (axis.tagname, axis.axId, axis.crossAx, hexed(title)))


for p in sys.argv[1:]:
    if p.endswith(".xlsx"):
        with zipfile.ZipFile(p) as z:
            for name in sorted(n for n in z.namelist() if n.startswith("xl/charts/chart") and n.endswith(".xml")):
                check(p + ":" + name, z.read(name))
    else:
        with open(p, "rb") as f:
            check(p, f.read())
