#!/usr/bin/python3
"""Writes the seeds of the drawing_records fuzz target: the drawing data (the table stream's bytes at
the file information block's pair 50) of a few small corpus documents, when the shared corpus is
there, and two blocks built here: a drawing with a group, a picture and a text box, and the records
of an inline picture (a shape container and the blip store entry holding the picture)."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "..", "shared", "corpus", "document")
CORPUS_FILES = ["pictures_escher.doc", "Bug47958.doc", "WithArtShapes.doc"]


def record(kind, data, instance=0, version=0):
    return struct.pack("<II", version | instance << 4 | kind << 16, len(data)) + data


def container(kind, *children):
    return record(kind, b"".join(children), version=0xF)


def fsp(spid):
    return record(0xF00A, struct.pack("<II", spid, 0xA00), 75, 2)


def fopt(*properties):
    return record(0xF00B, b"".join(struct.pack("<HI", p, v) for p, v in properties), len(properties), 3)


def fbse(delay, blip=b""):
    entry = bytearray(36)
    entry[0] = entry[1] = 6
    struct.pack_into("<II", entry, 24, 1, delay)
    return record(0xF007, bytes(entry) + blip, 6, 2)


def built_drawing():
    store = container(0xF000, container(0xF001, fbse(1000), fbse(2000)))
    group = container(0xF003, container(0xF004, fsp(1024)),
                      container(0xF004, fsp(1025), fopt((0x4104, 2)),
                                record(0xF00F, struct.pack("<iiii", 0, 0, 100, 200))),
                      container(0xF004, fsp(1026), record(0xF00D, struct.pack("<I", 0x10000))))
    return store + b"\x00" + container(0xF002, record(0xF008, struct.pack("<II", 3, 1026)), group)


def built_inline():
    blip = record(0xF01E, b"\x00" * 17 + b"\x89PNG\r\n\x1a\n", 0x6E0)
    return container(0xF004, fsp(1), fopt((0x4104, 1))) + fbse(0, blip)


def table_bytes(path):
    import olefile
    ole = olefile.OleFileIO(path)
    word = ole.openstream("WordDocument").read()
    flags = struct.unpack_from("<H", word, 10)[0]
    table = ole.openstream("1Table" if flags & 0x0200 else "0Table").read()
    fc, lcb = struct.unpack_from("<II", word, 154 + 8 * 50)
    return table[fc:fc + lcb]


def write(name, data):
    folder = os.path.join(HERE, "seeds", "drawing_records")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    write("built_drawing", built_drawing())
    write("built_inline", built_inline())
    for name in CORPUS_FILES:
        path = os.path.join(CORPUS, name)
        if os.path.exists(path):
            write(os.path.splitext(name)[0], table_bytes(path))
        else:
            print("no corpus file %s: its seed is not written" % path, file=sys.stderr)


if __name__ == "__main__":
    main()
