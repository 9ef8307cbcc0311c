#!/usr/bin/python3
"""Makes the opening benchmark's workbook with LibreOffice (needs libreoffice-calc and python3-uno):

    make_bench_workbook.py OUTPUT.xls [ROWS]

ROWS (60,000 by default) rows of 20 columns: numbers and texts, and one formula column in four
(with its result computed here and stored beside the formula, so that LibreOffice only converts).
A sheet of the format holds at most 65,536 rows: larger counts go on further sheets of 60,000 rows.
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


def row(r):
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
        else:
            result = values[c - 3] * 2 + values[c - 1]
            cells.append('<table:table-cell table:formula="of:=[.%s%d]*2+[.%s%d]" office:value-type="float" '
                         'office:value="%r"/>' % (chr(65 + c - 3), r + 1, chr(65 + c - 1), r + 1, result))
    return "<table:table-row>" + "".join(cells) + "</table:table-row>\n"


def main():
    path = os.path.abspath(sys.argv[1])
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "bench.fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEAD)
            for first in range(0, rows, SHEET_ROWS):
                name = "Data" if first == 0 else "Data%d" % (first // SHEET_ROWS + 1)
                f.write('<table:table table:name="%s">\n' % name)
                for r in range(min(SHEET_ROWS, rows - first)):
                    f.write(row(r))
                f.write("</table:table>\n")
            f.write(TAIL)
        subprocess.run(["/usr/bin/python3", LO_STORE, source, path, "MS Excel 97"], check=True)


if __name__ == "__main__":
    main()
