#!/usr/bin/python3
"""The floating pictures of word documents as python3-olefile and struct read them:
drawing_oracle.py FILE... prints per file "F <path>", then "D <records>" (the number of drawing
records of the drawing data in the table stream: the drawing group, then each drawing behind a
one-byte label; 0 when there is none; "D bad" when a record runs past its container), then for each shape anchor of the main (40) and header (41) story
"A <kind> <index> <spid> <blip index> <foDelay> <record type>": the blip index of the picture the
shape shows ("-" when none, then "-" for the rest), the picture's offset in the main stream and the
record type found there (hex; "-" when the offset lies outside the main stream). "R failed" when
olefile cannot read the file."""
import os
import struct
import sys

import olefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from sections_oracle import pair, stream  # noqa: E402  the store's streams and file information pairs

CONTAINERS = {0xF000, 0xF001, 0xF002, 0xF003, 0xF004}


class Record:
    def __init__(self, kind, instance, data, children):
        self.kind, self.instance, self.data, self.children = kind, instance, data, children


def records(data, start, end, counter):
    """The records between start and end: well-formed ones only (a record past its end is an error)."""
    out = []
    at = start
    while at + 8 <= end:
        word, length = struct.unpack_from("<II", data, at)
        kind = word >> 16
        if at + 8 + length > end:
            raise ValueError("record past its container")
        counter[0] += 1
        body = data[at + 8:at + 8 + length]
        children = records(data, at + 8, at + 8 + length, counter) if kind in CONTAINERS else []
        out.append(Record(kind, (word >> 4) & 0xFFF, body, children))
        at += 8 + length
    return out


def drawing_data(data, start, end, counter):
    """The drawing group, then each drawing behind its one-byte label (0 main story, 1 headers)."""
    out = records(data, start, min(end, start + 8 + struct.unpack_from("<I", data, start + 4)[0]), counter)
    at = start + 8 + struct.unpack_from("<I", data, start + 4)[0]
    while at + 9 <= end:
        length = struct.unpack_from("<I", data, at + 5)[0]
        out += records(data, at + 1, at + 9 + length, counter)
        at += 9 + length
    return out


def spid_of(shape):
    for child in shape.children:
        if child.kind == 0xF00A and len(child.data) >= 4:
            return struct.unpack_from("<I", child.data, 0)[0]
    return None


def pib_of(shape):
    for child in shape.children:
        if child.kind != 0xF00B:
            continue
        count = min(child.instance, len(child.data) // 6)
        for i in range(count):
            pid, value = struct.unpack_from("<HI", child.data, 6 * i)
            if pid & 0x3FFF == 0x0104:
                return value
    return None


def find_pib(children, spid):
    """(found, picture index, first) for the shape with that id among these records and below: the
    shape's own picture index, except that a group's own shape (its first member) answers with the
    group's first member showing a picture, and a drawing's first shape with none."""
    for i, child in enumerate(children):
        if child.kind == 0xF004 and spid_of(child) == spid:
            return True, pib_of(child), i == 0
        if child.kind in (0xF002, 0xF003, 0xF004):
            found, pib, first = find_pib(child.children, spid)
            if not found:
                continue
            if first and child.kind == 0xF003:
                pictures = [pib_of(s) for s in child.children if s.kind == 0xF004 and pib_of(s) is not None]
                return True, (pictures[0] if pictures else None), False
            if first and child.kind == 0xF002:
                return True, None, False
            return True, pib, False
    return False, None, False


def main():
    for path in sys.argv[1:]:
        print("F\t%s" % path)
        try:
            ole = olefile.OleFileIO(path)
            word = stream(ole, "WordDocument")
            flags = struct.unpack_from("<H", word, 10)[0]
            table = stream(ole, "1Table" if flags & 0x0200 else "0Table") or b""
        except Exception:
            print("R\tfailed")
            continue
        fc, lcb = pair(word, 50)
        tree = []
        if lcb == 0 or fc + lcb > len(table):
            print("D\t0")
        else:
            counter = [0]
            try:
                tree = drawing_data(table, fc, fc + lcb, counter)
                print("D\t%d" % counter[0])
            except (ValueError, struct.error):
                print("D\tbad")
                tree = []
        store = []
        for top in tree:
            if top.kind == 0xF000:
                for child in top.children:
                    if child.kind == 0xF001:
                        store = [e for e in child.children if e.kind == 0xF007]
                        break
                break
        drawings = [top for top in tree if top.kind == 0xF002]
        for kind in (40, 41):
            fc, lcb = pair(word, kind)
            if lcb < 4 or fc + lcb > len(table):
                continue
            n = (lcb - 4) // 30
            for i in range(n):
                spid = struct.unpack_from("<i", table, fc + 4 * (n + 1) + 26 * i)[0] & 0xFFFFFFFF
                pib = None
                for drawing in drawings:
                    pib = find_pib(drawing.children, spid)[1]
                    if pib is not None:
                        break
                if pib is None:
                    print("A\t%d\t%d\t%d\t-\t-\t-" % (kind, i, spid))
                    continue
                if pib < 1 or pib > len(store) or len(store[pib - 1].data) < 36:
                    print("A\t%d\t%d\t%d\t%d\t-\t-" % (kind, i, spid, pib))
                    continue
                delay = struct.unpack_from("<I", store[pib - 1].data, 28)[0]
                kind_there = "-"
                if delay + 8 <= len(word):
                    kind_there = "%04X" % (struct.unpack_from("<I", word, delay)[0] >> 16)
                print("A\t%d\t%d\t%d\t%d\t%d\t%s" % (kind, i, spid, pib, delay, kind_there))


if __name__ == "__main__":
    main()
