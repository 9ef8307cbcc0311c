"""How the paragraph runs of Word 97-2003 documents cover their text, read with python3-olefile.

  paragraph_runs_oracle.py FILE [FILE ...]

Walks the piece table and the paragraph bin table with its property pages, and prints for each FILE
(numbered from 0 in the order given):
  <n> runs <count> <sha1>    the paragraph runs (start, end and stored properties of each, in order)
  <n> uncovered <count>      characters of the pieces whose file position lies in no paragraph run
  <n> falseends <count>      characters other than a paragraph, cell or section mark at whose end a
                             run ends (a reader takes them for paragraph ends)
  <n> error <what>           when the file cannot be read this way
"""
import bisect
import hashlib
import struct
import sys

import olefile

MARKS = (13, 7, 12)


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def pieces(table, fc_clx, lcb_clx):
    """(cp start, cp end, file position, bytes per character) of each piece."""
    at, end = fc_clx, fc_clx + lcb_clx
    while at < end and table[at] == 1:
        at += 3 + u16(table, at + 1)
    if at >= end or table[at] != 2:
        raise ValueError("clx")
    size = u32(table, at + 1)
    plc = table[at + 5:at + 5 + size]
    n = (size - 4) // 12
    out = []
    for i in range(n):
        cp, cp_end = u32(plc, 4 * i), u32(plc, 4 * i + 4)
        fc = u32(plc, 4 * (n + 1) + 8 * i + 2)
        if fc & 0x40000000:
            out.append((cp, cp_end, (fc & ~0x40000000) // 2, 1))
        else:
            out.append((cp, cp_end, fc, 2))
    return out


def paragraph_runs(main, table, fc_bte, lcb_bte):
    """(start, end, stored bytes) of every run of the paragraph property pages, in bin-table order."""
    n = (lcb_bte - 4) // 8
    runs = []
    for i in range(n):
        page = u32(table, fc_bte + 4 * (n + 1) + 4 * i) & 0x3FFFFF
        fkp = main[512 * page:512 * page + 512]
        if len(fkp) != 512:
            raise ValueError("page")
        crun = fkp[511]
        for r in range(crun):
            offset = 2 * fkp[4 * (crun + 1) + 13 * r]
            stored = b""
            if offset:
                words = fkp[offset]
                stored = fkp[offset + 1:offset + 2 * words] if words else fkp[offset + 2:offset + 2 + 2 * fkp[offset + 1]]
            runs.append((u32(fkp, 4 * r), u32(fkp, 4 * r + 4), stored))
    return runs


def one(n, path):
    try:
        ole = olefile.OleFileIO(path)
        main = ole.openstream("WordDocument").read()
        table = ole.openstream("1Table" if u16(main, 10) & 0x0200 else "0Table").read()
        runs = paragraph_runs(main, table, u32(main, 154 + 13 * 8), u32(main, 154 + 13 * 8 + 4))
        text_pieces = pieces(table, u32(main, 154 + 33 * 8), u32(main, 154 + 33 * 8 + 4))
    except Exception as e:
        print("%d error %s" % (n, type(e).__name__))
        return
    listing = "".join("%d %d %s\n" % (s, e, b.hex()) for s, e, b in runs)
    print("%d runs %d %s" % (n, len(runs), hashlib.sha1(listing.encode()).hexdigest()))
    ordered = sorted(runs)
    starts = [s for s, _, _ in ordered]
    uncovered = falseends = 0
    for cp, cp_end, fc, width in text_pieces:
        for k in range(cp_end - cp):
            at = fc + width * k
            i = bisect.bisect_right(starts, at) - 1
            if i < 0 or ordered[i][1] <= at:
                uncovered += 1
                continue
            char = main[at] if width == 1 else u16(main, at)
            if ordered[i][1] == at + width and char not in MARKS:
                falseends += 1
    print("%d uncovered %d" % (n, uncovered))
    print("%d falseends %d" % (n, falseends))


def main():
    for n, path in enumerate(sys.argv[1:]):
        one(n, path)


if __name__ == "__main__":
    main()
