#!/usr/bin/python3
"""Makes long_text.doc: 5,000 paragraphs of plain prose (about 400,000 characters, each paragraph
holding "the" five times), written as flat ODF text here and stored as "MS Word 97" by LibreOffice
through lo_session.

    make_long_text.py OUT_DIR [PARAGRAPHS]

A count of 17,500 paragraphs makes about 500 pages.
"""
import os
import sys
import tempfile

import lo_session

PARAGRAPHS = 5000

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
"""
TAIL = """</office:text></office:body></office:document>
"""


def main():
    out_dir = sys.argv[1]
    paragraphs = int(sys.argv[2]) if len(sys.argv) > 2 else PARAGRAPHS
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "long_text.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEAD)
            for n in range(paragraphs):
                f.write("<text:p>Paragraph %d: the cat sat on the mat while the other cats watched the "
                        "theatre of the street.</text:p>\n" % (n + 1))
            f.write(TAIL)
        with lo_session.LibreOffice(start_timeout=240) as office:
            doc = office.open(source, read_only=True)
            office.store(doc, os.path.join(out_dir, "long_text.doc"), "MS Word 97")
            doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
