"""Writes the property-page fuzz target's seeds from corpus documents: a u16 bin-table length, the
bin table with its page numbers renumbered from 2, and the pages one after another.

    make_page_seeds.py CORPUS_DIR OUT_DIR
"""
import os
import struct
import sys

import olefile

SEEDS = (("Bug47958.doc", 12), ("Bug47958.doc", 13), ("HeaderFooterUnicode.doc", 13))


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name, kind in SEEDS:
        ole = olefile.OleFileIO(os.path.join(corpus, "document", name))
        word = ole.openstream("WordDocument").read()
        table = ole.openstream("1Table" if struct.unpack_from("<H", word, 10)[0] & 0x200 else "0Table").read()
        fc, lcb = struct.unpack_from("<II", word, 154 + 8 * kind)
        plc = bytearray(table[fc:fc + lcb])
        n = (lcb - 4) // 8
        pages = b""
        for i in range(n):
            pn = struct.unpack_from("<I", plc, 4 * (n + 1) + 4 * i)[0]
            pages += word[512 * pn:512 * pn + 512]
            struct.pack_into("<I", plc, 4 * (n + 1) + 4 * i, 2 + i)
        with open(os.path.join(out, "%s.%d" % (name, kind)), "wb") as f:
            f.write(struct.pack("<H", len(plc)) + bytes(plc) + pages)


main()
