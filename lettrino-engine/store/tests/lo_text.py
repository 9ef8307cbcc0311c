#!/usr/bin/python3
"""LibreOffice's plain text of word documents: lo_text.py OUTPUT INPUT... writes OUTPUT/<n>.txt for
the n-th input LibreOffice could read (counting from 0). Some documents make the office fail while
it closes them; the office is then started again and the next document goes on."""
import os
import sys

from lo_session import LibreOffice


def convert(out_dir, inputs, start):
    """Converts inputs from start on; returns the index to go on from after a failed office, or None."""
    with LibreOffice() as office:
        for n in range(start, len(inputs)):
            try:
                doc = office.open(inputs[n], read_only=True)
            except Exception:
                return n + 1
            if doc is None:
                continue
            try:
                office.store(doc, os.path.join(out_dir, "%d.txt" % n), "Text")
            except Exception:
                pass
            try:
                doc.close(True)
            except Exception:
                return n + 1
    return None


out, files = sys.argv[1], sys.argv[2:]
position = 0
while position is not None and position < len(files):
    position = convert(out, files, position)
