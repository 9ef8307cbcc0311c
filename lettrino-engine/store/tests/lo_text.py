#!/usr/bin/python3
"""LibreOffice's plain text of word documents: lo_text.py OUTPUT INPUT... writes OUTPUT/<n>.txt for
the n-th input LibreOffice could read (counting from 0). Some documents make the office fail while
it closes them; the office is then started again and the next document goes on."""
import os
import sys

from lo_session import each_with_restarts


def main():
    out, files = sys.argv[1], sys.argv[2:]
    index = {path: n for n, path in enumerate(files)}
    each_with_restarts(files, lambda office, path, doc: office.store(
        doc, os.path.join(out, "%d.txt" % index[path]), "Text"))


main()
