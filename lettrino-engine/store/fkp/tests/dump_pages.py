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
import struct
import sys

import olefile

FC_LCB = 154
DESCRIPTOR = {12: 1, 13: 13}


def locate(kind, page, offset):
    """(start, length) of the stored grpprl at offset, or None when it is not inside the page."""
    if offset + 1 > 511:
        return None
    if kind == 12:
        start, length = offset + 1, page[offset]
    elif page[offset]:
        start, length = offset + 1, 2 * page[offset] - 1
    else:
        if offset + 2 > 511:
            return None
        start, length = offset + 2, 2 * page[offset + 1]
    return (start, length) if start + length <= 511 else None


def dump_kind(word, table, kind):
    fc, lcb = struct.unpack_from("<II", word, FC_LCB + 8 * kind)
    plc = table[fc:fc + lcb]
    if lcb < 12 or (lcb - 4) % 8 or len(plc) != lcb:
        print("X\t%d\tbin" % kind)
        return
    n = (lcb - 4) // 8
    fcs = struct.unpack_from("<%dI" % (n + 1), plc, 0)
    pns = [p & 0x3FFFFF for p in struct.unpack_from("<%dI" % n, plc, 4 * (n + 1))]
    d = DESCRIPTOR[kind]
    for i in range(n):
        print("B\t%d\t%d\t%d\t%d\t%d" % (kind, i, fcs[i], fcs[i + 1], pns[i]))
        page = word[512 * pns[i]:512 * pns[i] + 512]
        if len(page) < 512:
            print("X\t%d\t%d" % (kind, i))
            continue
        crun = page[511]
        if 4 * (crun + 1) + d * crun > 511:
            print("X\t%d\t%d" % (kind, i))
            continue
        bounds = struct.unpack_from("<%dI" % (crun + 1), page, 0)
        runs = []
        for r in range(crun):
            offset = 2 * page[4 * (crun + 1) + d * r]
            grpprl = b""
            if offset:
                where = locate(kind, page, offset)
                if where is None:
                    runs = None
                    break
                grpprl = page[where[0]:where[0] + where[1]]
            runs.append((r, bounds[r], bounds[r + 1], offset, grpprl.hex()))
        if runs is None:
            print("X\t%d\t%d" % (kind, i))
            continue
        for run in runs:
            print("R\t%d\t%d\t%d\t%d\t%d\t%d\t%s" % ((kind, i) + run))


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
