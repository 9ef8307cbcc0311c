#!/usr/bin/env python3
"""Reads the change files of presentation parts, independently of the engine, and prints them.

For every file named: its size, the current change offset, the part name, then every record found
walking from offset 260 record after record (reachable or not), and the chain of records linked from
the first one. A record line gives its offset, id, GUID, next and previous; each diff line its kind,
position, length and bytes in hexadecimal. A record that does not end where it should is printed as
"damaged" with the offset where reading stopped.

    file <path>
    size <bytes> current <offset> name <part name>
    record <offset> id <id> guid <guid> next <offset> prev <offset> end <offset>
    diff <kind> <position> <length> <hex>
    chain <offset> <offset> ...
"""
import struct
import sys

START = 0x42524D43
END = 0x454E4443
FIRST = 260


def u32(data, at):
    if at + 4 > len(data):
        raise ValueError(at)
    return struct.unpack_from("<I", data, at)[0]


def read_record(data, at, out):
    rid, guid, nxt, prev = (u32(data, at + k) for k in (4, 8, 12, 16))
    diffs = []
    pos = at + 20
    while True:
        if u32(data, pos) == END:
            pos += 4
            break
        if pos + 9 > len(data):
            raise ValueError(pos)
        kind = chr(data[pos])
        if kind not in "ID":
            raise ValueError(pos)
        where, length = struct.unpack_from("<II", data, pos + 1)
        if pos + 9 + length > len(data):
            raise ValueError(pos)
        diffs.append((kind, where, length, data[pos + 9:pos + 9 + length].hex()))
        pos += 9 + length
    out.append("record %d id %d guid %d next %d prev %d end %d" % (at, rid, guid, nxt, prev, pos))
    out.extend("diff %s %d %d %s" % d for d in diffs)
    return pos, nxt


def main(paths):
    for path in paths:
        with open(path, "rb") as handle:
            data = handle.read()
        print("file %s" % path)
        current = u32(data, 0) if len(data) >= 4 else 0
        name = data[4:min(len(data), FIRST)].split(b"\0", 1)[0].decode("utf-8", "replace")
        print("size %d current %d name %s" % (len(data), current, name))
        records = {}
        at = FIRST
        while at + 4 <= len(data) and u32(data, at) == START:
            out = []
            try:
                end, nxt = read_record(data, at, out)
            except ValueError as error:
                print("damaged %d at %s" % (at, error))
                break
            print("\n".join(out))
            records[at] = nxt
            at = end
        chain = []
        at = FIRST if FIRST in records else 0
        while at and at in records and at not in chain:
            chain.append(at)
            at = records[at]
        print("chain " + " ".join(str(c) for c in chain))


if __name__ == "__main__":
    main(sys.argv[1:])
