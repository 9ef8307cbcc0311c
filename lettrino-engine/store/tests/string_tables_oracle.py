#!/usr/bin/python3
"""For each .doc named: its string tables as python3-olefile and struct read them.

One line per file: the path, a tab, then for the font table (15), bookmark names (21), comment
ranges (37), revision authors (51) and list names (91) in turn "T<kind>" followed by "absent", or
"damaged", or the form ("x" extended, "n" 8-bit), the count, the extra size and each entry as
<characters in hex>/<extra data in hex>. The font table adds "F" and each font as <family>/<name as
UTF-16LE in hex> (or "short" for an FFN shorter than 40 bytes). Last, "A" and the comment authors
(the counted UTF-16 strings at pair 36) each as UTF-16LE in hex ("-" when empty), or "A damaged"
for a string past the group or a group past the table stream. Files the store refuses (not Word
97-2003, encrypted) print "refused"."""
import struct
import sys

import olefile

KINDS = (15, 21, 37, 51, 91)


def table_tokens(kind, data):
    out = ["T%d" % kind]
    if kind == 91 and len(data) <= 6:
        data = b""
    if not data:
        return out + ["absent"], []
    if len(data) < 4:
        return out + ["damaged"], []
    extended = struct.unpack_from("<H", data, 0)[0] == 0xFFFF
    if extended and len(data) < 6:
        return out + ["damaged"], []
    at = 2 if extended else 0
    count, extra = struct.unpack_from("<HH", data, at)
    pos = at + 4
    entries = []
    for _ in range(count):
        if extended:
            if pos + 2 > len(data):
                return out + ["damaged"], []
            cch = struct.unpack_from("<H", data, pos)[0]
            lead, size = 2, 2 * cch
        else:
            if pos + 1 > len(data):
                return out + ["damaged"], []
            lead, size = 1, data[pos]
        end = pos + lead + size + extra
        if end > len(data):
            return out + ["damaged"], []
        entries.append((data[pos + lead:pos + lead + size], data[pos + lead + size:end]))
        pos = end
    out += ["x" if extended else "n", str(count), str(extra)]
    out += ["%s/%s" % (c.hex(), e.hex()) for c, e in entries]
    return out, entries


def font_tokens(entries):
    out = ["F"]
    for characters, _ in entries:
        ffn = bytes([len(characters)]) + characters
        if len(ffn) < 40:
            out.append("short")
            continue
        name = b""
        at = 40
        while at + 2 <= len(ffn) and ffn[at:at + 2] != b"\0\0":
            name += ffn[at:at + 2]
            at += 2
        out.append("%d/%s" % ((ffn[1] >> 4) & 7, name.hex()))
    return out


def author_tokens(data):
    if data is None:
        return ["A", "damaged"]
    out = ["A"]
    at = 0
    while at < len(data):
        if at + 2 > len(data):
            return ["A", "damaged"]
        cch = struct.unpack_from("<H", data, at)[0]
        if at + 2 + 2 * cch > len(data):
            return ["A", "damaged"]
        out.append(data[at + 2:at + 2 + 2 * cch].hex() or "-")
        at += 2 + 2 * cch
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
        tokens = []
        for kind in KINDS:
            fc, lcb = struct.unpack_from("<II", word, 154 + 8 * kind)
            data = table[fc:fc + lcb] if lcb and fc + lcb <= len(table) else (b"" if not lcb else None)
            if data is None:
                tokens += ["T%d" % kind, "outside"]
                continue
            found, entries = table_tokens(kind, data)
            tokens += found
            if kind == 15 and found[1] not in ("absent", "damaged"):
                tokens += font_tokens(entries)
        fc, lcb = struct.unpack_from("<II", word, 154 + 8 * 36)
        tokens += author_tokens(table[fc:fc + lcb] if fc + lcb <= len(table) else None)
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
