#!/usr/bin/python3
"""Makes long_list.doc: one numbered list of 10,000 items (one level, "1." to "10000."), written
as flat ODF text here and stored as "MS Word 97" by LibreOffice through lo_session.

    make_long_list.py OUT_DIR
"""
import os
import sys
import tempfile

import lo_session

ITEMS = 10000

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <text:list-style style:name="L1">
   <text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/>
  </text:list-style>
 </office:automatic-styles>
 <office:body><office:text><text:list text:style-name="L1">
"""
TAIL = """</text:list></office:text></office:body></office:document>
"""


def main():
    out_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "long_list.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEAD)
            for n in range(ITEMS):
                f.write("<text:list-item><text:p>Item %d of the long list</text:p></text:list-item>\n" % (n + 1))
            f.write(TAIL)
        with lo_session.LibreOffice(start_timeout=240) as office:
            doc = office.open(source, read_only=True)
            office.store(doc, os.path.join(out_dir, "long_list.doc"), "MS Word 97")
            doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
