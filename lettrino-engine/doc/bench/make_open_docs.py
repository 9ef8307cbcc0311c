#!/usr/bin/python3
"""Makes open_1mb.doc and open_10mb.doc: about 1 MB and 10 MB of text in paragraphs of prose with bold
and italic words, a heading every 50 paragraphs, written as flat ODF text here and stored as
"MS Word 97" by LibreOffice through lo_session (one office for both).

    make_open_docs.py OUT_DIR
"""
import os
import sys
import tempfile

import lo_session

SIZES = (("open_1mb", 1), ("open_10mb", 10))

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
"""
TAIL = """</office:text></office:body></office:document>
"""
PARAGRAPH = ("<text:p>Paragraph %d holds <text:span text:style-name=\"B\">bold words</text:span> and "
             "<text:span text:style-name=\"I\">italic words</text:span> among plain ones, so that its "
             "runs change a few times before the paragraph mark ends it.</text:p>\n")
HEADING = "<text:h text:outline-level=\"1\">Heading %d</text:h>\n"


def write_source(path, megabytes):
    written = n = 0
    with open(path, "w", encoding="utf-8") as f:
        f.write(HEAD)
        while written < megabytes * 1024 * 1024:
            n += 1
            if n % 50 == 1:
                f.write(HEADING % n)
            f.write(PARAGRAPH % n)
            written += 170
        f.write(TAIL)


def main():
    out_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        with lo_session.LibreOffice(start_timeout=240) as office:
            for name, megabytes in SIZES:
                source = os.path.join(work, name + ".fodt")
                write_source(source, megabytes)
                doc = office.open(source, read_only=True)
                office.store(doc, os.path.join(out_dir, name + ".doc"), "MS Word 97")
                doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
