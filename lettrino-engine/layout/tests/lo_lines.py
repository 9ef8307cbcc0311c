#!/usr/bin/python3
"""Oracle of the line-breaking test: how LibreOffice lays out each document.

    lo_lines.py OUT_DIR DOC...

With one office, each document is opened, pair kerning is turned off over its whole text (the word
engine does not kern) and it is exported as PDF; pdftotext -bbox-layout gives its lines and pdfinfo
its page count. OUT_DIR/<name>.lines gets "pages N", then one line per text line:
"line PAGE YMAX WORD...", in reading order (YMAX in points from the top of the page).
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import lo_session


def lines_of(pdf):
    html = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], check=True, capture_output=True).stdout
    body = html.decode("utf-8")
    body = body[body.index("<doc"):body.index("</doc>") + len("</doc>")]
    root = ET.fromstring(re.sub(r'xmlns="[^"]*"', "", body))
    out = []
    for number, page in enumerate(root.iter("page"), start=1):
        for line in page.iter("line"):
            words = [w.text or "" for w in line.iter("word")]
            ymax = max(float(w.get("yMax")) for w in line.iter("word"))
            out.append("line %d %.2f %s" % (number, ymax, " ".join(words)))
    return out


def pages_of(pdf):
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def main():
    out_dir, docs = sys.argv[1], sys.argv[2:]
    with lo_session.LibreOffice() as office:
        for path in docs:
            name = os.path.splitext(os.path.basename(path))[0]
            doc = office.open(path, read_only=True)
            if doc is None:
                print("failed", name)
                continue
            try:
                cursor = doc.Text.createTextCursor()
                cursor.gotoStart(False)
                cursor.gotoEnd(True)
                cursor.CharAutoKerning = False
                pdf = os.path.join(out_dir, name + ".pdf")
                office.store(doc, pdf, "writer_pdf_Export")
            finally:
                doc.close(True)
            with open(os.path.join(out_dir, name + ".lines"), "w", encoding="utf-8") as f:
                f.write("pages %d\n" % pages_of(pdf))
                f.write("\n".join(lines_of(pdf)) + "\n")
            print("ok", name)


if __name__ == "__main__":
    main()
