"""Writes the style-sheet fuzz target's seeds: the style sheets of a few corpus documents.

    make_style_seeds.py CORPUS_DIR OUT_DIR
"""
import os
import struct
import sys

import olefile

DOCS = ["document/Bug47958.doc", "document/HeaderFooterUnicode.doc", "document/53379.doc"]


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in DOCS:
        ole = olefile.OleFileIO(os.path.join(corpus, name))
        word = ole.openstream("WordDocument").read()
        table = ole.openstream("1Table" if struct.unpack_from("<H", word, 10)[0] & 0x200 else "0Table").read()
        fc, lcb = struct.unpack_from("<II", word, 154 + 8)
        with open(os.path.join(out, os.path.basename(name) + ".stsh"), "wb") as f:
            f.write(table[fc:fc + lcb])


main()
