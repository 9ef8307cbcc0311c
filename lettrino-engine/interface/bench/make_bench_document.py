#!/usr/bin/python3
"""Makes bench_document.doc, the document of the open-and-lay-out benchmark: about 500 Letter pages
of generated prose (8,000 paragraphs of 30 to 50 words drawn from a seeded word list, Liberation
Serif 12 pt), written as flat ODF text here and stored as "MS Word 97" by LibreOffice through
lo_session.

    make_bench_document.py OUT_DIR
"""
import os
import random
import sys
import tempfile

import lo_session

PARAGRAPHS = 8000
WORDS = ("the", "layout", "of", "a", "long", "document", "breaks", "its", "lines", "where", "words",
         "end", "and", "pages", "follow", "one", "another", "while", "paragraphs", "wrap", "around",
         "margins", "columns", "quietly", "measured", "characters", "within", "text", "area", "every")

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls><style:font-face style:name="Liberation Serif"
  style:font-family-generic="roman"/></office:font-face-decls>
 <office:styles><style:default-style style:family="paragraph"><style:text-properties
  style:font-name="Liberation Serif" fo:font-size="12pt"/></style:default-style></office:styles>
 <office:automatic-styles><style:page-layout style:name="Letter"><style:page-layout-properties
  fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in" fo:margin-bottom="1in"
  fo:margin-left="1in" fo:margin-right="1in"/></style:page-layout></office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Letter"/>
 </office:master-styles>
 <office:body><office:text>
"""
TAIL = """</office:text></office:body></office:document>
"""


def main():
    out_dir = sys.argv[1]
    generator = random.Random(20261217)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "bench_document.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEAD)
            for _ in range(PARAGRAPHS):
                words = [generator.choice(WORDS) for _ in range(generator.randint(30, 50))]
                f.write("<text:p>%s.</text:p>\n" % " ".join(words).capitalize())
            f.write(TAIL)
        with lo_session.LibreOffice(start_timeout=240) as office:
            doc = office.open(source, read_only=True)
            office.store(doc, os.path.join(out_dir, "bench_document.doc"), "MS Word 97")
            doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
