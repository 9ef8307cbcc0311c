"""Prints the property grpprls of Word 97-2003 documents, read with olefile and struct only.

    dump_grpprls.py DOC...

For each document: "F <path>", then tab-separated lines
    N  <font index>  <font name>             one per font-table entry
    C  <hex grpprl>  <text of the run>       one per character run of the bin table's pages
    P  <hex grpprl>  <text of the paragraph> one per paragraph run (the grpprl starts with its istd)
    S  <hex grpprl>                          one per section
    D  <hex bytes>                           the "Data" stream's first 64 KiB, when a paragraph refers
                                             into it
or "R <reason>" when the file cannot be read. Texts keep letters, digits and spaces; cell and row
marks show as "|", paragraph marks are dropped.
"""
import os
import struct
import sys

import olefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests"))
from word97_read import fc_lcb, pieces  # noqa: E402

def text_between(word, piece_list, fc_a, fc_b):
    out = []
    for start, count, compressed in piece_list:
        width = 1 if compressed else 2
        end = start + count * width
        a, b = max(fc_a, start), min(fc_b, end)
        if a >= b:
            continue
        raw = word[a:b]
        out.append(raw.decode("cp1252", "replace") if compressed else raw.decode("utf-16-le", "replace"))
    text = "".join(out)
    return "".join(c if c.isalnum() or c == " " else ("|" if c == "\x07" else "") for c in text)


def bin_table(word, table, index):
    fc, lcb = fc_lcb(word, index)
    plc = table[fc:fc + lcb]
    n = (len(plc) - 4) // 8
    return [struct.unpack_from("<I", plc, 4 * (n + 1) + 4 * i)[0] & 0x3FFFFF for i in range(n)]


def chpx_runs(word, piece_list, table):
    for pn in bin_table(word, table, 12):
        page = word[pn * 512:pn * 512 + 512]
        if len(page) < 512:
            continue
        crun = page[511]
        fcs = struct.unpack_from("<%dI" % (crun + 1), page, 0)
        for i in range(crun):
            offset = page[4 * (crun + 1) + i] * 2
            grpprl = page[offset + 1:offset + 1 + page[offset]] if offset else b""
            print("C\t%s\t%s" % (grpprl.hex(), text_between(word, piece_list, fcs[i], fcs[i + 1])))


def papx_runs(word, piece_list, table):
    """Prints the paragraph runs; true when one refers into the data stream."""
    huge = False
    for pn in bin_table(word, table, 13):
        page = word[pn * 512:pn * 512 + 512]
        if len(page) < 512:
            continue
        cpara = page[511]
        fcs = struct.unpack_from("<%dI" % (cpara + 1), page, 0)
        for i in range(cpara):
            offset = page[4 * (cpara + 1) + 13 * i] * 2
            cb = page[offset]
            if cb:
                grpprl = page[offset + 1:offset + 2 * cb]
            else:
                grpprl = page[offset + 2:offset + 2 + 2 * page[offset + 1]]
            huge = huge or grpprl[2:4] == b"\x46\x66"
            print("P\t%s\t%s" % (grpprl.hex(), text_between(word, piece_list, fcs[i], fcs[i + 1])))
    return huge


def sections(word, table):
    fc, lcb = fc_lcb(word, 6)
    plc = table[fc:fc + lcb]
    n = (len(plc) - 4) // 16
    for i in range(n):
        fc_sepx = struct.unpack_from("<I", plc, 4 * (n + 1) + 12 * i + 2)[0]
        if fc_sepx == 0xFFFFFFFF or fc_sepx + 2 > len(word):
            continue
        size = struct.unpack_from("<H", word, fc_sepx)[0]
        print("S\t%s" % word[fc_sepx + 2:fc_sepx + 2 + size].hex())


def fonts(word, table):
    fc, lcb = fc_lcb(word, 15)
    sttb = table[fc:fc + lcb]
    if len(sttb) < 4:
        return
    count = struct.unpack_from("<H", sttb, 0)[0]
    at = 4
    for i in range(count):
        if at >= len(sttb):
            break
        size = sttb[at] + 1
        name = sttb[at + 40:at + size].decode("utf-16-le", "replace").split("\x00")[0]
        print("N\t%d\t%s" % (i, name))
        at += size


def dump(path):
    print("F %s" % path)
    try:
        ole = olefile.OleFileIO(path)
        word = ole.openstream("WordDocument").read()
        flags = struct.unpack_from("<H", word, 0x0A)[0]
        if flags & 0x0100:
            print("R encrypted")
            return
        table = ole.openstream("1Table" if flags & 0x0200 else "0Table").read()
        piece_list = pieces(word, table)
        fonts(word, table)
        chpx_runs(word, piece_list, table)
        huge = papx_runs(word, piece_list, table)
        sections(word, table)
        if huge and ole.exists("Data"):
            print("D\t%s" % ole.openstream("Data").read()[:65536].hex())
    except Exception as e:  # a damaged file is reported, not fatal for the rest
        print("R %s" % type(e).__name__)


def main():
    for path in sys.argv[1:]:
        dump(path)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
