#!/usr/bin/python3
"""Oracle of the line-breaking test: how LibreOffice lays out each document.

    lo_lines.py OUT_DIR DOC...

With one office, each document is opened, pair kerning is turned off over its whole text (the word
engine does not kern) and it is exported as PDF; pdftotext -bbox-layout gives its lines and pdfinfo
its page count. OUT_DIR/<name>.lines gets "pages N", then "area LEFT TOP WIDTH HEIGHT" (the text area
of the page style the text starts in, in points, without header and footer), then one line per text
line: "line PAGE YMAX WORD...", in reading order (YMAX in points from the top of the page; pieces of a
line pdftotext cuts at a wide gap are joined). Prints "ok NAME" or "failed NAME" per document. An
office that dies on a document is started again for the next one; a document that fails gets no
output.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import lo_session

POINTS = 72.0 / 2540  # a hundredth of a millimetre
SAME_BASELINE = 2.0  # points: word boxes of other sizes on one baseline end lower or higher


def lines_of(pdf):
    html = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], check=True, capture_output=True).stdout
    body = html.decode("utf-8")
    body = body[body.index("<doc"):body.index("</doc>") + len("</doc>")]
    root = ET.fromstring(re.sub(r'xmlns="[^"]*"', "", body))
    rows = []  # [page, ymax, words]
    for number, page in enumerate(root.iter("page"), start=1):
        for line in page.iter("line"):
            words = [w.text or "" for w in line.iter("word")]
            ymax = max(float(w.get("yMax")) for w in line.iter("word"))
            # pdftotext cuts a line at a wide gap (a tab, the next table cell): such pieces, one after
            # the other on the same baseline, are one line of the layout.
            if rows and rows[-1][0] == number and abs(rows[-1][1] - ymax) < SAME_BASELINE:
                rows[-1][2] += words
            else:
                rows.append([number, ymax, words])
    return ["line %d %.2f %s" % (number, ymax, " ".join(words)) for number, ymax, words in rows]


def pages_of(pdf):
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def area_of(doc):
    cursor = doc.Text.createTextCursor()
    cursor.gotoStart(False)
    style = doc.StyleFamilies.getByName("PageStyles").getByName(cursor.PageStyleName)
    top = style.TopMargin + (style.HeaderHeight if style.HeaderIsOn else 0)
    height = style.Height - top - style.BottomMargin - (style.FooterHeight if style.FooterIsOn else 0)
    width = style.Width - style.LeftMargin - style.RightMargin
    return "area %.2f %.2f %.2f %.2f" % (style.LeftMargin * POINTS, top * POINTS, width * POINTS, height * POINTS)


def export(office, path, doc, out_dir):
    """Writes OUT_DIR/<name>.pdf and .lines of one opened document; True when both are written."""
    if not hasattr(doc, "Text"):
        return None
    name = os.path.splitext(os.path.basename(path))[0]
    cursor = doc.Text.createTextCursor()
    cursor.gotoStart(False)
    cursor.gotoEnd(True)
    cursor.CharAutoKerning = False
    pdf = os.path.join(out_dir, name + ".pdf")
    try:
        office.store(doc, pdf, "writer_pdf_Export")
        described = ["pages %d" % pages_of(pdf), area_of(doc)] + lines_of(pdf)
    except Exception:  # no PDF without its lines
        if os.path.exists(pdf):
            os.remove(pdf)
        raise
    with open(os.path.join(out_dir, name + ".lines"), "w", encoding="utf-8") as f:
        f.write("\n".join(described) + "\n")
    return True


def main():
    out_dir, docs = sys.argv[1], sys.argv[2:]
    done = lo_session.each_with_restarts(docs, lambda office, path, doc: export(office, path, doc, out_dir))
    for path, ok in zip(docs, done):
        print("ok" if ok else "failed", os.path.splitext(os.path.basename(path))[0])


if __name__ == "__main__":
    main()
