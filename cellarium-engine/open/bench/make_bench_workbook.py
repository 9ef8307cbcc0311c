#!/usr/bin/python3
"""Makes the opening benchmark's workbook with LibreOffice (needs libreoffice-calc and python3-uno):

    make_bench_workbook.py OUTPUT.xls|OUTPUT.xlsx [ROWS] [--lookup]

ROWS (60,000 by default) rows of 20 columns: numbers and texts, and one formula column in four
(with its result computed here and stored beside the formula, so that LibreOffice only converts).
A sheet of the binary format holds at most 65,536 rows: larger counts go on further sheets of 60,000 rows.
An OUTPUT ending in .xlsx is stored as Office Open XML, with the same sheets.

With --lookup the formulas call functions: =IF(Ar>Cr,SUM(Ar:Cr),VLOOKUP(Cr,Lookup!$A$1:$B$1000,2,TRUE))
over a sheet "Lookup" of 1,000 sorted keys; without it they are arithmetic, =Ar*2+Cr.
"""
import os
import subprocess
import sys
import tempfile

# The shared folder lies beside the repository unless OFFICINA_SHARED names it; LO_STORE names the
# storing script itself.
REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SHARED = os.environ.get("OFFICINA_SHARED", os.path.join(REPO, "..", "shared"))
LO_STORE = os.environ.get("LO_STORE", os.path.join(SHARED, "tools", "lo_store.py"))
COLUMNS = 20

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
"""
TAIL = "</office:spreadsheet></office:body></office:document>\n"
SHEET_ROWS = 60000


def number(v):
    return '<table:table-cell office:value-type="float" office:value="%r"/>' % v


def text(t):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % t


LOOKUP_ROWS = 1000
LOOKUP_STEP = 100  # keys 0, 100, ... 99,900 with the values 0 to 999


def lookup_sheet():
    rows = "".join("<table:table-row>%s%s</table:table-row>\n" % (number(float(k * LOOKUP_STEP)), number(float(k)))
                   for k in range(LOOKUP_ROWS))
    return '<table:table table:name="Lookup">\n' + rows + "</table:table>\n"


def lookup_formula(r, values, column):
    first, last = chr(65 + column - 3), chr(65 + column - 1)
    if values[column - 3] > values[column - 1]:
        result = values[column - 3] + values[column - 1]
    else:
        result = float(int(values[column - 1] // LOOKUP_STEP))
    formula = ("of:=IF([.%s%d]&gt;[.%s%d];SUM([.%s%d:.%s%d]);VLOOKUP([.%s%d];[$Lookup.$A$1:.$B$%d];2;1))"
               % (first, r, last, r, first, r, last, r, last, r, LOOKUP_ROWS))
    return '<table:table-cell table:formula="%s" office:value-type="float" office:value="%r"/>' % (formula, result)


def row(r, lookup=False):
    cells = []
    values = {}
    for c in range(COLUMNS):
        kind = c % 4
        if kind == 0:
            values[c] = float(r * COLUMNS + c)
            cells.append(number(values[c]))
        elif kind == 1:
            cells.append(text("text %d-%d" % (r % 5000, c)))
        elif kind == 2:
            values[c] = ((r * 7 + c) % 100000) + 0.25
            cells.append(number(values[c]))
        elif lookup:
            cells.append(lookup_formula(r + 1, values, c))
        else:
            result = values[c - 3] * 2 + values[c - 1]
            cells.append('<table:table-cell table:formula="of:=[.%s%d]*2+[.%s%d]" office:value-type="float" '
                         'office:value="%r"/>' % (chr(65 + c - 3), r + 1, chr(65 + c - 1), r + 1, result))
    return "<table:table-row>" + "".join(cells) + "</table:table-row>\n"


def main():
    path = os.path.abspath(sys.argv[1])
    args = [a for a in sys.argv[2:] if a != "--lookup"]
    lookup = "--lookup" in sys.argv[2:]
    rows = int(args[0]) if args else 60000
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "bench.fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEAD)
            for first in range(0, rows, SHEET_ROWS):
                name = "Data" if first == 0 else "Data%d" % (first // SHEET_ROWS + 1)
                f.write('<table:table table:name="%s">\n' % name)
                for r in range(min(SHEET_ROWS, rows - first)):
                    f.write(row(r, lookup))
                f.write("</table:table>\n")
            if lookup:
                f.write(lookup_sheet())
            f.write(TAIL)
        store_filter = "Calc MS Excel 2007 XML" if path.lower().endswith(".xlsx") else "MS Excel 97"
        subprocess.run(["/usr/bin/python3", LO_STORE, source, path, store_filter], check=True)


if __name__ == "__main__":
    main()
