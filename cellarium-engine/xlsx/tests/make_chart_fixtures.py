#!/usr/bin/python3
"""Chart fixtures: one workbook per chart family, written by python3-openpyxl, and LibreOffice's
conversion of each as a second dialect.

    make_chart_fixtures.py [OUTDIR]

OUTDIR (default: charts/ beside this script) receives NAME.xlsx (openpyxl), NAME.lo.xlsx (the same
workbook stored again by one headless LibreOffice) and expected.txt, which describes every chart as
the reader should find it, one line per chart:

    FILE <TAB> SHEET <TAB> INDEX <TAB> key=value <TAB> key=value ...

Keys: unsupported, family, flags (hex: 1 stacked, 2 percent, 4 3-D, 8 horizontal, 0x10 high-low
lines, 0x20 vary colours), gap, overlap, blanks, title, axes (kinds in order), series (count), and
per series idx.K (its c:idx), sK=values formula|categories formula|name formula, name.K (cached
name), cached.K (Y points), point.K.P
(the fill of point P: RRGGBB), marker.K (symbol:size in twips), errors.K (value roles present).
A key listed under "openpyxl only" or "LibreOffice only" in the test holds for that dialect only.
Needs python3-openpyxl, and libreoffice-calc-nogui with python3-uno for the second dialect; run with
/usr/bin/python3.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.chart import (AreaChart, AreaChart3D, BarChart, BarChart3D, BubbleChart, DoughnutChart,
                            LineChart, LineChart3D, PieChart, PieChart3D, ProjectedPieChart, RadarChart,
                            Reference, ScatterChart, Series, StockChart, SurfaceChart)
from openpyxl.chart.axis import ChartLines
from openpyxl.chart.data_source import NumData, NumDataSource, NumRef, NumVal, StrRef
from openpyxl.chart.error_bar import ErrorBars
from openpyxl.chart.marker import DataPoint
from openpyxl.chart.series import SeriesLabel
from openpyxl.chart.text import Text
from openpyxl.chart.title import Title
from openpyxl.chart.updown_bars import UpDownBars

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS = [("Month", "North", "South", "East", "Open", "High", "Low", "Close"),
        ("Jan", 10, 20, 30, 10, 15, 8, 12),
        ("Feb", 12, 18, 28, 12, 16, 10, 14),
        ("Mar", 15, 16, 26, 14, 19, 13, 13),
        ("Apr", 11, 22, 24, 13, 17, 11, 16)]
FAMILY = {"pie": 0, "bar": 1, "scatter": 2, "line": 3, "area": 4, "none": 5}


def data_sheet(wb):
    ws = wb.active
    ws.title = "Data"
    for row in ROWS:
        ws.append(row)
    return ws


def col(letter, first=2, last=5):
    return f"Data!${letter}${first}:${letter}${last}"


class Expect:
    """What the reader should find for one chart."""

    def __init__(self, family, flags=0, gap=150, overlap=0, blanks=0, unsupported=0):
        self.keys = {"unsupported": unsupported, "family": FAMILY[family], "flags": f"0x{flags:02x}",
                     "gap": gap, "overlap": overlap, "blanks": blanks}
        self.series = []

    def set(self, **kw):
        for k, v in kw.items():
            self.keys[k.replace("_", ".")] = v
        return self

    def add_series(self, values, categories="", name=""):
        self.series.append((values, categories, name))
        return self

    def line(self, file, sheet, index):
        keys = dict(self.keys)
        if not keys["unsupported"]:
            keys["series"] = len(self.series)
            for k, (values, categories, name) in enumerate(self.series):
                keys[f"idx.{k}"] = k
                keys[f"s{k}"] = f"{values}|{categories}|{name}"
        else:
            keys = {"unsupported": 1}
        return "\t".join([file, sheet, str(index)] + [f"{k}={v}" for k, v in keys.items()])


def add_columns(chart, ws, letters, rows=len(ROWS)):
    """A series per column letter of the sheet's first rows, named by its header cell, over the
    categories of column A below the header."""
    for letter in letters:
        column = ord(letter) - ord("A") + 1
        chart.add_data(Reference(ws, min_col=column, min_row=1, max_row=rows), titles_from_data=True)
    chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=rows))


def bars(chart, expect, letters=("B", "C", "D")):
    add_columns(chart, chart.ws, letters)
    for letter in letters:
        expect.add_series(col(letter), col("A"), f"Data!{letter}1")


def make(chart_class, ws, **attrs):
    chart = chart_class()
    chart.ws = ws
    for k, v in attrs.items():
        setattr(chart, k, v)
    return chart


def coloured_point(series, idx, rgb):
    point = DataPoint(idx=idx)
    point.graphicalProperties.solidFill = rgb
    series.dPt.append(point)


def case_bar(wb, ws):
    chart = make(BarChart, ws, type="col", grouping="clustered", title="Sales", style=10, gapWidth=80, overlap=-20,
                 display_blanks="zero")
    chart.x_axis.title = "Month"
    chart.y_axis.title = "Units"
    e = Expect("bar", gap=80, overlap=-20, blanks=2).set(title="Sales", axes="0,1", axis_title="Month|Units",
                                                          style=10, point_0_1="FF0000")
    bars(chart, e)
    coloured_point(chart.series[0], 1, "FF0000")
    ws.add_chart(chart, "J2")
    stacked = make(BarChart, ws, type="bar", grouping="stacked", overlap=100)
    e2 = Expect("bar", flags=0x09, overlap=100).set(axes="0,1")
    bars(stacked, e2)
    ws.add_chart(stacked, "J20")
    percent = make(BarChart, ws, type="col", grouping="percentStacked", overlap=100)
    e3 = Expect("bar", flags=0x03, overlap=100).set(axes="0,1")
    bars(percent, e3)
    ws.add_chart(percent, "J38")
    return [e, e2, e3]


def case_bar3d(wb, ws):
    chart = make(BarChart3D, ws, type="col", grouping="clustered")
    e = Expect("bar", flags=0x04).set(axes="0,1")
    bars(chart, e)
    ws.add_chart(chart, "J2")
    return [e]


def case_line(wb, ws):
    chart = make(LineChart, ws, display_blanks="span")
    chart.title = Title(tx=Text(strRef=StrRef("'Data'!$B$1")))
    e = Expect("line", blanks=1).set(axes="0,1", title_formula="Data!$B$1", marker_0="3:140")
    bars(chart, e)
    chart.series[0].marker.symbol = "triangle"
    chart.series[0].marker.size = 7
    ws.add_chart(chart, "J2")
    return [e]


def case_line3d(wb, ws):
    chart = make(LineChart3D, ws)
    e = Expect("line", flags=0x04).set(axes="0,1")
    bars(chart, e)
    ws.add_chart(chart, "J2")
    return [e]


def case_area(wb, ws):
    chart = make(AreaChart, ws, grouping="stacked")
    e = Expect("area", flags=0x01).set(axes="0,1")
    bars(chart, e)
    ws.add_chart(chart, "J2")
    return [e]


def case_area3d(wb, ws):
    chart = make(AreaChart3D, ws)
    e = Expect("area", flags=0x04).set(axes="0,1")
    bars(chart, e)
    ws.add_chart(chart, "J2")
    return [e]


def case_pie(wb, ws):
    chart = make(PieChart, ws, title="Share")
    e = Expect("pie", flags=0x20).set(title="Share", axes="", point_0_2="00B050")
    bars(chart, e, letters=("B",))
    coloured_point(chart.series[0], 2, "00B050")
    ws.add_chart(chart, "J2")
    return [e]


def case_pie3d(wb, ws):
    chart = make(PieChart3D, ws)
    e = Expect("pie", flags=0x24).set(axes="")
    bars(chart, e, letters=("B",))
    ws.add_chart(chart, "J2")
    return [e]


def case_doughnut(wb, ws):
    chart = make(DoughnutChart, ws)
    e = Expect("pie", flags=0x20).set(axes="")
    bars(chart, e, letters=("B", "C"))
    ws.add_chart(chart, "J2")
    return [e]


def case_scatter(wb, ws):
    chart = make(ScatterChart, ws, title="Spread")
    e = Expect("scatter").set(title="Spread", axes="0,1", errors_0="4,6", errors_1="5,7")
    xs = Reference(ws, min_col=2, min_row=2, max_row=5)
    for letter, column, direction in (("C", 3, "y"), ("D", 4, None)):
        series = Series(Reference(ws, min_col=column, min_row=1, max_row=5), xs, title_from_data=True)
        bars_ref = NumDataSource(numRef=NumRef(f=f"'Data'!$E$2:$E$5"))
        series.errBars = ErrorBars(errDir=direction, errBarType="both", errValType="cust", plus=bars_ref,
                                   minus=NumDataSource(numRef=NumRef(f="'Data'!$G$2:$G$5")))
        chart.series.append(series)
        e.add_series(col(letter), col("B"), f"Data!{letter}1")
    ws.add_chart(chart, "J2")
    return [e]


def case_stock(wb, ws):
    chart = make(StockChart, ws)
    data = Reference(ws, min_col=5, min_row=1, max_col=8, max_row=5)
    chart.add_data(data, titles_from_data=True)
    chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=5))
    chart.hiLowLines = ChartLines()
    chart.upDownBars = UpDownBars(gapWidth=150)
    e = Expect("line", flags=0x10).set(axes="0,1", updown=1)
    for letter in "EFGH":
        e.add_series(col(letter), col("A"), f"Data!{letter}1")
    ws.add_chart(chart, "J2")
    return [e]


def case_combination(wb, ws):
    bar = make(BarChart, ws)
    e = Expect("line").set(axes="0,1")
    bars(bar, e, letters=("B", "C"))
    line = make(LineChart, ws)
    add_columns(line, ws, "D")
    e.add_series(col("D"), col("A"), "Data!D1")
    bar += line
    ws.add_chart(bar, "J2")
    return [e]


def case_cached(wb, ws):
    """Cached points: a count of four with points 0, 1 and 3 only (the third stays empty)."""
    chart = make(BarChart, ws)
    e = Expect("bar").set(axes="0,1", cached_0="10,12,,11", name_0="North")
    bars(chart, e, letters=("B",))
    s = chart.series[0]
    s.val.numRef.numCache = NumData(ptCount=4, pt=[NumVal(idx=0, v=10), NumVal(idx=1, v=12), NumVal(idx=3, v=11)])
    s.tx = SeriesLabel(strRef=StrRef(f="'Data'!B1"))
    from openpyxl.chart.data_source import StrData, StrVal
    s.tx.strRef.strCache = StrData(ptCount=1, pt=[StrVal(idx=0, v="North")])
    ws.add_chart(chart, "J2")
    return [e]


def unsupported(chart_class, **attrs):
    def case(wb, ws):
        chart = make(chart_class, ws, **attrs)
        e = Expect("none", unsupported=1)
        if chart_class is BubbleChart:
            chart.series.append(Series(Reference(ws, min_col=3, min_row=2, max_row=5),
                                       Reference(ws, min_col=2, min_row=2, max_row=5),
                                       zvalues=Reference(ws, min_col=4, min_row=2, max_row=5)))
        else:
            bars(chart, Expect("none"), letters=("B", "C"))
        ws.add_chart(chart, "J2")
        return [e]
    return case


def case_chart_sheet(wb, ws):
    chart = make(BarChart, ws, title="On its own sheet")
    e = Expect("bar").set(title="On its own sheet", axes="0,1")
    bars(chart, e)
    sheet = wb.create_chartsheet("Chart1")
    sheet.add_chart(chart)
    embedded = make(LineChart, ws)
    e2 = Expect("line").set(axes="0,1")
    bars(embedded, e2, letters=("C",))
    ws.add_chart(embedded, "J2")
    return [("Chart1", e), ("Data", e2)]


CASES = {
    "bar": case_bar, "bar3d": case_bar3d, "line": case_line, "line3d": case_line3d, "area": case_area,
    "area3d": case_area3d, "pie": case_pie, "pie3d": case_pie3d, "doughnut": case_doughnut,
    "scatter": case_scatter, "stock": case_stock, "combination": case_combination, "cached": case_cached,
    "bubble": unsupported(BubbleChart), "radar": unsupported(RadarChart), "surface": unsupported(SurfaceChart),
    "ofpie": unsupported(ProjectedPieChart), "chartsheet": case_chart_sheet,
}


def main(argv):
    outdir = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(HERE, "charts"))
    os.makedirs(outdir, exist_ok=True)
    lines = []
    written = []
    for name, case in CASES.items():
        wb = Workbook()
        ws = data_sheet(wb)
        found = case(wb, ws)
        index = {}
        for item in found:
            sheet, expect = item if isinstance(item, tuple) else ("Data", item)
            k = index.get(sheet, 0)
            index[sheet] = k + 1
            for file in (f"{name}.xlsx", f"{name}.lo.xlsx"):
                lines.append(expect.line(file, sheet, k))
        path = os.path.join(outdir, f"{name}.xlsx")
        wb.save(path)
        written.append(path)
    with open(os.path.join(outdir, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    store_with_libreoffice(written, [("Calc MS Excel 2007 XML", "xlsx", ".lo.xlsx")])


def store_with_libreoffice(written, stores):
    """Stores every written workbook again through one headless LibreOffice per format: stores holds
    (export filter, extension, suffix), and the copy of NAME.xlsx lands beside it as NAME<suffix>."""
    session = os.path.join(HERE, "..", "..", "..", "testsupport", "lo_session.py")
    with tempfile.TemporaryDirectory() as tmp:
        staged = []
        for path in written:
            copy = os.path.join(tmp, os.path.basename(path)[:-5] + ".in.xlsx")
            shutil.copy(path, copy)
            staged.append(copy)
        for export_filter, extension, suffix in stores:
            out = os.path.join(tmp, extension)
            os.makedirs(out)
            subprocess.run(["/usr/bin/python3", session, "store", out, export_filter, extension] + staged, check=True)
            for path in written:
                stored = os.path.join(out, os.path.basename(path)[:-5] + ".in." + extension)
                if not os.path.exists(stored):
                    sys.exit(f"LibreOffice did not store {path} as {extension}")
                shutil.copy(stored, path[:-5] + suffix)

if __name__ == "__main__":
    main(sys.argv)
