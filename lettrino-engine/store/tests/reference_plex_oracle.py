#!/usr/bin/python3
"""For each .doc named: the field, note-reference, comment-reference, bookmark and comment-range
plexes as python3-olefile and struct read them, and each bookmark with its first and last CP. A
bookmark or comment-range plex whose final CP lies before its last point is printed with the final
CP the store gives it (all text, or the main text for comment ranges, + 2).

One line per file: the path, a tab, then for each kind "P<kind>" followed by "absent" or the entry
count, every CP (n + 1 of them) and every entry in hex; kinds 16-19, 48, 57, 59 (field marks of the
stories), 2 and 46 (footnote and endnote references), 4 (comment references), 22 and 23 (bookmark
first and last positions), 42 and 43 (comment-range first and last positions). Then "B" and each
bookmark as <name in UTF-16LE hex>/<first CP>/<last CP> ("-" for a last CP whose link lies
outside the last-position plex). Files the store refuses print "refused"."""
import struct
import sys

import olefile

SIZES = {16: 2, 17: 2, 18: 2, 19: 2, 48: 2, 57: 2, 59: 2, 2: 2, 46: 2, 4: 30, 22: 4, 23: 0, 42: 4, 43: 0}


def plex(data, size):
    if len(data) < 4 or (len(data) - 4) % (size + 4) != 0:
        return None
    n = (len(data) - 4) // (size + 4)
    cps = list(struct.unpack_from("<%dI" % (n + 1), data, 0))
    entries = [data[4 * (n + 1) + size * i:4 * (n + 1) + size * (i + 1)] for i in range(n)]
    return cps, entries


def names(data):
    if len(data) < 6 or struct.unpack_from("<H", data, 0)[0] != 0xFFFF:
        return []
    count, extra = struct.unpack_from("<HH", data, 2)
    pos, out = 6, []
    for _ in range(count):
        cch = struct.unpack_from("<H", data, pos)[0]
        out.append(data[pos + 2:pos + 2 + 2 * cch])
        pos += 2 + 2 * cch + extra
    return out


def describe(path):
    if not olefile.isOleFile(path):
        return "refused"
    ole = olefile.OleFileIO(path)
    try:
        if not ole.exists("WordDocument"):
            return "refused"
        word = ole.openstream("WordDocument").read()
        if len(word) < 898 or struct.unpack_from("<H", word, 0)[0] != 0xA5EC:
            return "refused"
        flags = struct.unpack_from("<H", word, 10)[0]
        if flags & 0x0100:
            return "refused"
        table_name = "1Table" if flags & 0x0200 else "0Table"
        table = ole.openstream(table_name).read() if ole.exists(table_name) else b""

        def raw(kind):
            fc, lcb = struct.unpack_from("<II", word, 154 + 8 * kind)
            return table[fc:fc + lcb] if lcb and fc + lcb <= len(table) else b""

        tokens, plexes = [], {}
        for kind, size in SIZES.items():
            found = plex(raw(kind), size)
            tokens.append("P%d" % kind)
            if found is None:
                tokens.append("absent")
                continue
            cps, entries = found
            if kind in (22, 23, 42, 43) and entries and cps[-1] < cps[-2]:
                # The store reads a final CP before the last point as CheckData sets it.
                stories = struct.unpack_from("<8i", word, 64 + 4 * 3)
                final = (sum(stories) if kind in (22, 23) else stories[0]) + 2
                cps[-1] = max(final, cps[-2])
            plexes[kind] = cps, entries
            tokens.append(str(len(entries)))
            tokens += [str(cp) for cp in cps]
            tokens += [e.hex() for e in entries]
        tokens.append("B")
        if 22 in plexes:
            first_cps, bkfs = plexes[22]
            last_cps = plexes[23][0] if 23 in plexes else [0]
            bookmark_names = names(raw(21))
            for i, bkf in enumerate(bkfs):
                ibkl = struct.unpack_from("<h", bkf, 0)[0]
                last = str(last_cps[ibkl]) if 0 <= ibkl < len(last_cps) - 1 else "-"
                name = bookmark_names[i].hex() if i < len(bookmark_names) else "?"
                tokens.append("%s/%d/%s" % (name, first_cps[i], last))
        return " ".join(tokens)
    finally:
        ole.close()


def main():
    for path in sys.argv[1:]:
        try:
            answer = describe(path)
        except Exception as error:  # a file olefile cannot read
            answer = "refused %s" % type(error).__name__
        print("%s\t%s" % (path, answer))


if __name__ == "__main__":
    main()
