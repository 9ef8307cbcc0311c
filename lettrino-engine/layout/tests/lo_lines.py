#!/usr/bin/python3
"""Oracle of the line-breaking test: how LibreOffice lays out each document.

    lo_lines.py OUT_DIR DOC...

With one office, each document is opened, pair kerning is turned off over its whole text (the word
engine does not kern) and it is exported as PDF; pdftotext -bbox-layout gives its lines and pdfinfo
its page count. OUT_DIR/<name>.lines gets "pages N", then "area LEFT TOP WIDTH HEIGHT COLUMNS FRAMES
SHAPES" (the text area of the page style the text starts in, in points, without header and footer;
the most columns of it or a section; the document's text frames and drawn shapes), "missing FACE" for each face the
first paragraphs ask for that fontconfig has no metric match of, then one line per text line:
"line PAGE YMAX WORD...", in reading order (YMAX in points from the top of the page; pieces of a line
pdftotext cuts at a wide gap are joined). An office that
dies on a document is started again for the next one; that document gets no output.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import lo_session

POINTS = 72.0 / 2540  # a hundredth of a millimetre
# Faces fontconfig serves under another family name with the same advances.
METRIC_MATCHES = {"times new roman": "liberation serif", "arial": "liberation sans",
                  "courier new": "liberation mono", "helvetica": "liberation sans", "times": "liberation serif",
                  "courier": "liberation mono"}
FACE_PARAGRAPHS = 200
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
    sections = doc.TextSections
    columns = max([style.TextColumns.ColumnCount] +
                  [sections.getByIndex(i).TextColumns.ColumnCount for i in range(sections.Count)])
    return "area %.2f %.2f %.2f %.2f %d %d %d" % (style.LeftMargin * POINTS, top * POINTS, width * POINTS,
                                                  height * POINTS, columns,
                                                  doc.TextFrames.Count, doc.DrawPage.Count)


def has_metric_match(face):
    face = face.split(";")[0]  # the first of a list of alternatives is the face asked for
    family = subprocess.run(["fc-match", "-f", "%{family}", face], capture_output=True, text=True).stdout
    wanted = face.lower()
    return wanted in family.lower() or METRIC_MATCHES.get(wanted, "-") in family.lower()


def missing_faces(doc):
    faces = set()
    paragraphs = doc.Text.createEnumeration()
    for _ in range(FACE_PARAGRAPHS):
        if not paragraphs.hasMoreElements():
            break
        paragraph = paragraphs.nextElement()
        if not paragraph.supportsService("com.sun.star.text.Paragraph"):
            continue
        portions = paragraph.createEnumeration()
        while portions.hasMoreElements():
            portion = portions.nextElement()
            if portion.getString().strip():
                faces.add(portion.CharFontName)
    return ["missing %s" % face.replace(" ", "_") for face in sorted(faces) if face and not has_metric_match(face)]


def export(office, path, out_dir):
    """Writes OUT_DIR/<name>.pdf and .lines of one document; False when LibreOffice cannot open it."""
    name = os.path.splitext(os.path.basename(path))[0]
    doc = office.open(path, read_only=True)
    if doc is None or not hasattr(doc, "Text"):
        return False
    try:
        cursor = doc.Text.createTextCursor()
        cursor.gotoStart(False)
        cursor.gotoEnd(True)
        cursor.CharAutoKerning = False
        pdf = os.path.join(out_dir, name + ".pdf")
        office.store(doc, pdf, "writer_pdf_Export")
        described = [area_of(doc)] + missing_faces(doc)
    finally:
        doc.close(True)
    with open(os.path.join(out_dir, name + ".lines"), "w", encoding="utf-8") as f:
        f.write("pages %d\n" % pages_of(pdf))
        f.write("\n".join(described + lines_of(pdf)) + "\n")
    return True


def main():
    out_dir, docs = sys.argv[1], sys.argv[2:]
    position = 0
    while position < len(docs):
        with lo_session.LibreOffice() as office:
            for n in range(position, len(docs)):
                position = n + 1
                name = os.path.splitext(os.path.basename(docs[n]))[0]
                try:
                    print("ok" if export(office, docs[n], out_dir) else "failed", name, flush=True)
                except Exception:  # the office died on it: the next document gets a new one
                    print("failed", name, flush=True)
                    break


if __name__ == "__main__":
    main()
