#!/usr/bin/python3
"""Writes the seeds of the store's fuzz targets: file information blocks of a Word 97 document and
of a later one with further pairs, followed by twelve bytes of notices; save-state files; and list
change files behind the byte that gives the change number and counters."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def fib(pair_count, stories):
    pairs = max(pair_count, 93)
    data = bytearray(154 + 8 * pairs)
    struct.pack_into("<HH", data, 0, 0xA5EC, 193)
    struct.pack_into("<H", data, 10, 0x0200)
    for i, length in enumerate(stories):
        struct.pack_into("<i", data, 76 + 4 * i, length)
    struct.pack_into("<H", data, 152, pair_count)
    for i in range(pairs):
        struct.pack_into("<II", data, 154 + 8 * i, 1000 + 100 * i, 50)
    return bytes(data) + struct.pack("<iii", 1500, 30, 4)


def state(kind, current, count, ranges):
    data = struct.pack("<IHIII", 1, kind, current, count, len(ranges))
    for start, end in ranges:
        data += struct.pack("<II", start, end)
    return data + struct.pack("<IIII", 10, 20, 30, 40)


def change_record(number, entries):
    body = b"".join(struct.pack("<bHI", t, len(d) + 4, off) + d + struct.pack("<Hb", len(d) + 4, t)
                    for t, off, d in entries)
    return struct.pack("<II", number, len(entries)) + body + struct.pack("<II", len(entries), number)


def write(target, name, data):
    folder = os.path.join(HERE, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


write("fib_reader", "word97", fib(93, [100, 20, 30, 0, 0, 10, 5, 0]))
write("fib_reader", "later", fib(120, [100]))
write("saved_state", "suspended", state(7, 3, 5, [(0, 4), (10, 2)]))
write("saved_state", "recovering", state(4, 7, 9, []))
write("list_change_file", "two_changes",
      bytes([0x12]) + change_record(0, [(0, 0, b"abc"), (1, 3, b"")]) + change_record(1, [(1, 0, b"abc")]))


def clx(pieces, modifiers=b""):
    """pieces: (character count, 16-bit, byte position, prm)."""
    cps, cp = [0], 0
    for count, _, _, _ in pieces:
        cp += count
        cps.append(cp)
    body = b"".join(struct.pack("<I", c) for c in cps)
    for _, wide, position, prm in pieces:
        body += struct.pack("<HIH", 0x60, position if wide else (position << 1) | 0x40000000, prm)
    return modifiers + struct.pack("<BI", 2, len(body)) + body


def piece_table(stream_size, table, change, records):
    return struct.pack("<III", stream_size, len(table), change) + table + records


write("piece_table", "split_insert",
      piece_table(4096, clx([(100, False, 512, 0), (60, True, 1024, 7)]), 0,
                  bytes([0xC0]) + struct.pack("<IHI", 40, 0x60, 2048) + bytes([0xC0]) + bytes([0xC4])))
write("piece_table", "removal",
      piece_table(4096, clx([(100, False, 512, 0)], b"\x01\x02\x00\x08\x09"), 1,
                  bytes([0xC2]) + struct.pack("<I", 50) + bytes([0xC2]) +
                  bytes([0x83]) + struct.pack("<IHI", 10, 0x60, 1044) + bytes([0x83]) +
                  bytes([0x43]) + struct.pack("<IHI", 0, 0x60, 1024) + bytes([0x43])))


def sttbf(names, extended=True, extra=b""):
    """A string table of the names, each followed by the extra bytes."""
    out = struct.pack("<HHH", 0xFFFF, len(names), len(extra)) if extended else struct.pack("<HH", len(names), len(extra))
    for name in names:
        text = name.encode("utf-16-le") if extended else name.encode("cp1252")
        out += (struct.pack("<H", len(name)) if extended else bytes([len(text)])) + text + extra
    return out


def ffn(name, family):
    text = name.encode("utf-16-le") + b"\0\0"
    return bytes([39 + len(text), family << 4]) + bytes(38) + text


fonts = [ffn("Times New Roman", 1), ffn("Symbol", 5), ffn("Arial", 2)]
write("string_table", "fonts", bytes([0]) + struct.pack("<HH", len(fonts), 0) + b"".join(fonts))
write("string_table", "bookmarks", bytes([1]) + sttbf(["Start", "_Toc1", "end"]))
write("string_table", "bookmarks_8bit", bytes([1]) + sttbf(["caf\xe9", "x"], extended=False))
write("string_table", "comment_ranges", bytes([2]) + sttbf(["", ""], extra=struct.pack("<HIHH", 1, 7, 255, 0)))
write("string_table", "authors", bytes([3]) + sttbf(["Anna", "Bj\xf6rn"]))
write("string_table", "list_names", bytes([4]) + sttbf(["list", ""], extra=b"\x01\x02"))
