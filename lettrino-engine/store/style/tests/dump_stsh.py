"""Prints the style sheets of Word 97-2003 documents, read with olefile and struct only.

    dump_stsh.py DOC...

For each document: "F <path>", then "H <cstd> <fixed-part size>" and one tab-separated line per
style slot:
    E  <istd>                                              an empty slot
    S  <istd> <sti> <stk> <base> <next> <link> <hidden> <semi-hidden> <name hex> <UPX hex,...>
The name is the stored UTF-16 name (low byte of its count), as UTF-16LE hex; the UPXs in stored
order, each written "x" and its hex, "!" for one reaching past the definition. "R <reason>" when the file or its style sheet cannot be read.
"""
import struct
import sys

import olefile

FC_LCB = 154


def dump(path):
    ole = olefile.OleFileIO(path)
    word = ole.openstream("WordDocument").read()
    flags = struct.unpack_from("<H", word, 0x0A)[0]
    table_name = "1Table" if flags & 0x0200 else "0Table"
    if not ole.exists(table_name):
        raise ValueError("no table stream")
    table = ole.openstream(table_name).read()
    fc, lcb = struct.unpack_from("<II", word, FC_LCB + 8)
    stsh = table[fc:fc + lcb]
    if lcb == 0 or len(stsh) != lcb:
        raise ValueError("no style sheet")
    cb_stshi = struct.unpack_from("<H", stsh, 0)[0]
    cstd, base = struct.unpack_from("<HH", stsh, 2)
    area = stsh[2 + cb_stshi:]
    print("H\t%d\t%d" % (cstd, base))
    at = 0
    for istd in range(cstd):
        if at + 2 > len(area):
            raise ValueError("definition past the end")
        cb = struct.unpack_from("<H", area, at)[0]
        std = area[at:at + 2 + cb]
        if len(std) != 2 + cb:
            if istd + 1 == cstd:
                break  # the final definition cut short: the sheet ends before it
            raise ValueError("definition past the end")
        if cb == 0:
            print("E\t%d" % istd)
            at += 2
            continue
        sti = struct.unpack_from("<H", std, 2)[0] & 0xFFF
        w = struct.unpack_from("<H", std, 4)[0]
        stk, istd_base = w & 0xF, w >> 4
        w = struct.unpack_from("<H", std, 6)[0]
        cupx, istd_next = w & 0xF, w >> 4
        grf = struct.unpack_from("<H", std, 10)[0]
        hidden = 1 if grf & 2 else 0
        semi = 1 if base > 10 and grf & 0x100 else 0
        link = struct.unpack_from("<H", std, 12)[0] & 0xFFF if base > 10 else 0
        name_at = 2 + base
        count_word = struct.unpack_from("<H", std, name_at)[0]
        chars = count_word & 0xFF
        name = std[name_at + 2:name_at + 2 + 2 * chars]
        if len(name) != 2 * chars:
            name = b""
        if cb - base < count_word:
            pos = name_at + 1 + std[name_at] + 1
        else:
            pos = name_at + 2 + 2 * (count_word + 1)
        if (at + pos) % 2:
            pos += 1
        order = {1: 2, 2: 1, 3: 3, 4: 1}.get(stk, 0)
        upxs = []
        for _ in range(min(order, cupx)):
            if pos + 2 > len(std):
                upxs.append("!")
                break
            size = struct.unpack_from("<H", std, pos)[0]
            if pos + 2 + size > len(std):
                upxs.append("!")  # past the definition's end
                break
            upxs.append("x" + std[pos + 2:pos + 2 + size].hex())
            pos += 2 + size + (size % 2)
        print("S\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\t%s" % (istd, sti, stk, istd_base, istd_next, link, hidden,
                                                         semi, name.hex(), ",".join(upxs)))
        at += 2 + cb


def main():
    for path in sys.argv[1:]:
        print("F\t%s" % path)
        try:
            dump(path)
        except Exception as error:  # a damaged file is reported, not fatal
            print("R\t%s" % str(error).replace("\n", " ")[:80])


main()
