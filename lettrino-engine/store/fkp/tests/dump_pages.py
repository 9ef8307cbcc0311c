"""Prints the character and paragraph property pages of Word 97-2003 documents, read with olefile
and struct only.

    dump_pages.py DOC...

For each document: "F <path>", "W <size of WordDocument>", then for the bin tables of kind 12
(character) and 13 (paragraph), tab-separated:
    B  <kind> <entry> <start> <end> <page>
    R  <kind> <entry> <run> <start> <end> <offset in bytes> <grpprl hex>
or, for a page that is damaged or outside the stream, "X <kind> <entry>". "R <reason>" (alone on
its line after F) when the file cannot be read.
"""
import os
import struct
import sys

import olefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from word97_read import bin_table, page_runs  # noqa: E402


def dump_kind(word, table, kind):
    found = bin_table(word, table, kind)
    if found is None:
        print("X\t%d\tbin" % kind)
        return
    fcs, pns = found
    for i, pn in enumerate(pns):
        print("B\t%d\t%d\t%d\t%d\t%d" % (kind, i, fcs[i], fcs[i + 1], pn))
        runs = page_runs(kind, word[512 * pn:512 * pn + 512])
        if runs is None:
            print("X\t%d\t%d" % (kind, i))
            continue
        for r, (start, end, offset, grpprl) in enumerate(runs):
            print("R\t%d\t%d\t%d\t%d\t%d\t%d\t%s" % (kind, i, r, start, end, offset, grpprl.hex()))


def dump(path):
    ole = olefile.OleFileIO(path)
    word = ole.openstream("WordDocument").read()
    flags = struct.unpack_from("<H", word, 0x0A)[0]
    table = ole.openstream("1Table" if flags & 0x0200 else "0Table").read()
    print("W\t%d" % len(word))
    for kind in (12, 13):
        dump_kind(word, table, kind)


def main():
    for path in sys.argv[1:]:
        print("F\t%s" % path)
        try:
            dump(path)
        except Exception as error:  # a damaged file is reported, not fatal
            print("R\t%s" % type(error).__name__)


main()
