#!/usr/bin/python3
"""The sections of word documents as python3-olefile and struct read them: sections_oracle.py FILE...
prints per file "F <path>", then one line per section "S <first cp> <end cp> <fcSepx> <grpprl hex>"
("-" for no SEPX, "!" for one whose size word or bytes lie outside the main stream or pass 704 bytes),
and "H <ranges>" for the header plex (its number of ranges; 0 when absent). "R failed" when olefile
cannot read the file."""
import struct
import sys

import olefile


def stream(ole, name):
    for entry in ole.listdir():
        if len(entry) == 1 and entry[0].lower() == name.lower():
            return ole.openstream(entry).read()
    return None


def pair(word, kind):
    if kind >= struct.unpack_from("<H", word, 152)[0] or 154 + 8 * kind + 8 > len(word):
        return 0, 0
    return struct.unpack_from("<II", word, 154 + 8 * kind)


def sepx(word, fc):
    if fc == 0xFFFFFFFF:
        return "-"
    if fc + 2 > len(word):
        return "!"
    cb = struct.unpack_from("<H", word, fc)[0]
    if cb > 704 or fc + 2 + cb > len(word):
        return "!"
    return word[fc + 2:fc + 2 + cb].hex() or "="


def open_document(path):
    """The compound file, its "WordDocument" stream and its table stream; None when olefile cannot read them."""
    try:
        ole = olefile.OleFileIO(path)
        word = stream(ole, "WordDocument")
        flags = struct.unpack_from("<H", word, 10)[0]
        return ole, word, stream(ole, "1Table" if flags & 0x0200 else "0Table") or b""
    except Exception:
        return None


def main():
    for path in sys.argv[1:]:
        print("F\t%s" % path)
        opened = open_document(path)
        if opened is None:
            print("R\tfailed")
            continue
        _, word, table = opened
        fc, lcb = pair(word, 6)
        if lcb >= 4 and fc + lcb <= len(table):
            n = (lcb - 4) // 16
            cps = struct.unpack_from("<%dI" % (n + 1), table, fc)
            for i in range(n):
                fc_sepx = struct.unpack_from("<I", table, fc + 4 * (n + 1) + 12 * i + 2)[0]
                print("S\t%d\t%d\t%d\t%s" % (cps[i], cps[i + 1], fc_sepx, sepx(word, fc_sepx)))
        fc, lcb = pair(word, 11)
        ranges = (lcb - 4) // 4 if lcb >= 4 and fc + lcb <= len(table) else 0
        print("H\t%d" % ranges)


if __name__ == "__main__":
    main()
