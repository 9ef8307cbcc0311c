#!/usr/bin/python3
"""Makes the .xlsx saving benchmark's package, part by part:

    make_save_bench_package.py OUTPUT.xlsx [ROWS] [SHEETS]

ROWS (60,000 by default) rows of 20 columns spread over SHEETS worksheets (4 by default): numbers,
texts from the shared strings and one formula column in four (=Ar*2+Cr, its result stored), as the
opening benchmark's workbook holds them; and three pictures of 1 MiB each (random bytes, as a
photograph deflates) that the workbook's parts do not need, carried over by every save.
"""
import os
import random
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml."
COLUMNS = 20
PICTURES = 3


def column(n):
    return chr(65 + n) if n < 26 else "A" + chr(65 + n - 26)


def sheet(first, count):
    out = [DECL, '<worksheet xmlns="%s" xmlns:r="%s"><sheetData>' % (MAIN, REL)]
    for r in range(1, count + 1):
        n = first + r
        cells = []
        for c in range(COLUMNS):
            at = "%s%d" % (column(c), r)
            if c % 4 == 3:
                cells.append('<c r="%s"><f>A%d*2+C%d</f><v>%d</v></c>' % (at, r, r, 2 * n + (n + 2)))
            elif c % 4 == 1:
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (at, n % 1000))
            else:
                cells.append('<c r="%s"><v>%d</v></c>' % (at, n + c))
        out.append('<row r="%d">%s</row>' % (r, "".join(cells)))
    out.append("</sheetData></worksheet>")
    return "".join(out)


def rels(entries):
    body = "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % e for e in entries)
    return DECL + '<Relationships xmlns="%s">%s</Relationships>' % (PKG_REL, body)


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
    sheets = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    per_sheet = (rows + sheets - 1) // sheets
    overrides = ['<Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/>' % CT,
                 '<Override PartName="/xl/styles.xml" ContentType="%sstyles+xml"/>' % CT,
                 '<Override PartName="/xl/sharedStrings.xml" ContentType="%ssharedStrings+xml"/>' % CT]
    overrides += ['<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="%sworksheet+xml"/>' % (k, CT)
                  for k in range(1, sheets + 1)]
    types = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" '
             'ContentType="image/png"/>%s</Types>' % "".join(overrides))
    names = "".join('<sheet name="Data%d" sheetId="%d" r:id="rId%d"/>' % (k, k, k) for k in range(1, sheets + 1))
    targets = [("rId%d" % k, REL + "/worksheet", "worksheets/sheet%d.xml" % k) for k in range(1, sheets + 1)]
    targets += [("rId%d" % (sheets + 1), REL + "/styles", "styles.xml"),
                ("rId%d" % (sheets + 2), REL + "/sharedStrings", "sharedStrings.xml")]
    strings = "".join("<si><t>text %d</t></si>" % k for k in range(1000))
    random.seed(7)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels([("rId1", REL + "/officeDocument", "xl/workbook.xml")]))
        z.writestr("xl/workbook.xml", DECL + '<workbook xmlns="%s" xmlns:r="%s"><sheets>%s</sheets></workbook>'
                   % (MAIN, REL, names))
        z.writestr("xl/_rels/workbook.xml.rels", rels(targets))
        z.writestr("xl/styles.xml", DECL + '<styleSheet xmlns="%s"><fonts count="1"><font><sz val="11"/><name '
                   'val="Calibri"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill>'
                   '</fills><borders count="1"><border/></borders><cellXfs count="1"><xf numFmtId="0" fontId="0" '
                   'fillId="0" borderId="0"/></cellXfs></styleSheet>' % MAIN)
        z.writestr("xl/sharedStrings.xml", DECL + '<sst xmlns="%s" count="1000" uniqueCount="1000">%s</sst>'
                   % (MAIN, strings))
        for k in range(sheets):
            first = k * per_sheet
            z.writestr("xl/worksheets/sheet%d.xml" % (k + 1), sheet(first, max(0, min(per_sheet, rows - first))))
        for k in range(1, PICTURES + 1):
            z.writestr("xl/media/image%d.png" % k, random.randbytes(1 << 20))


if __name__ == "__main__":
    main()
