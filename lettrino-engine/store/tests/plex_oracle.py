#!/usr/bin/python3
"""The plexes of word documents as python3-olefile and struct read them: plex_oracle.py FILE...
prints one line per file and plex, the file, a tab, the data kind, its entry count, its CPs and its
entries' fields ("kind 6 n 2 cps 0,10,20 fields 1,2,3,4;5,6,7,8"), or "outside" for a plex whose
bytes do not lie inside the table stream, or "failed" for a file olefile cannot read. The kinds are
those a Word 97-2003 file keeps at the pair of their number (the engine's own kinds from 93 on and
its level cache are not Word's)."""
import struct
import sys

import olefile

# Field formats of each kind's stored entry, little-endian; kinds not listed hold CPs only.
FORMATS = {}
for kinds, fmt in (((2, 46, 55, 90), "h"), ((16, 17, 18, 19, 48, 57, 59), "BB"), ((4,), "20BhhHi"),
                   ((6,), "hihi"), ((22, 42), "hH"), ((40, 41), "iiiiihi"), ((56, 58), "iihiii"),
                   ((75, 76), "hhh"), ((89,), "i")):
    for kind in kinds:
        FORMATS[kind] = "<" + fmt
KINDS = [2, 3, 4, 5, 6, 11, 16, 17, 18, 19, 22, 23, 40, 41, 42, 43, 46, 47, 48, 55, 56, 57, 58, 59, 75, 76,
         89, 90]


def stream(ole, name):
    for entry in ole.listdir():
        if len(entry) == 1 and entry[0].lower() == name.lower():
            return ole.openstream(entry).read()
    return None


def main():
    for path in sys.argv[1:]:
        try:
            ole = olefile.OleFileIO(path)
            word = stream(ole, "WordDocument")
            flags = struct.unpack_from("<H", word, 10)[0]
            table = stream(ole, "1Table" if flags & 0x0200 else "0Table") or b""
            pairs = struct.unpack_from("<H", word, 152)[0]
        except Exception:
            print("%s\tfailed" % path)
            continue
        for kind in KINDS:
            if kind >= pairs or 154 + 8 * kind + 8 > len(word):
                continue
            fc, lcb = struct.unpack_from("<II", word, 154 + 8 * kind)
            if lcb == 0:
                continue
            if fc + lcb > len(table):
                print("%s\tkind %d outside" % (path, kind))
                continue
            fmt = FORMATS.get(kind, "<")
            size = struct.calcsize(fmt)
            n = (lcb - 4) // (size + 4) if lcb >= 4 else 0
            cps = struct.unpack_from("<%dI" % (n + 1), table, fc) if lcb >= 4 else ()
            fields = [struct.unpack_from(fmt, table, fc + 4 * (n + 1) + size * i) for i in range(n)] if size else []
            print("%s\tkind %d n %d cps %s fields %s" % (
                path, kind, n, ",".join(str(c) for c in cps),
                ";".join(",".join(str(v) for v in entry) for entry in fields)))


main()
