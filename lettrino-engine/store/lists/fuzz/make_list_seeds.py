"""Writes the seeds of the list_tables fuzz target into seeds/list_tables/.

    make_list_seeds.py

Each seed: u16 length of the definitions, u16 position of the overrides, then a table stream holding
the definitions at 0, the levels, the overrides and their data.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def lstf(lsid, flags=0, istd=0x0FFF):
    return struct.pack("<iI9HBB", lsid, 0, *([istd] * 9), flags, 0)


def lvl(start, nfc, text, papx=b"", chpx=b"", flags=0):
    positions = [i + 1 for i, c in enumerate(text) if ord(c) < 9][:9]
    positions += [0] * (9 - len(positions))
    head = struct.pack("<iBB9BBiiBBBB", start, nfc, flags, *positions, 0, 0, 0, len(chpx), len(papx), 0, 0)
    return head + papx + chpx + struct.pack("<H", len(text)) + text.encode("utf-16-le")


def lfo(lsid, overrides):
    return struct.pack("<i8xB3x", lsid, overrides)


def seed(lstfs, levels, lfos, data):
    definitions = struct.pack("<H", len(lstfs)) + b"".join(lstfs)
    overrides = struct.pack("<I", len(lfos)) + b"".join(lfos) + data
    table = definitions + b"".join(levels) + overrides
    return struct.pack("<HH", len(definitions), len(definitions) + len(b"".join(levels))) + table


def nine(start, nfc):
    return [lvl(start + k, nfc, chr(k) + ".", struct.pack("<Hh", 0x840F, 720 * (k + 1))) for k in range(9)]


def main():
    out = os.path.join(HERE, "seeds", "list_tables")
    os.makedirs(out, exist_ok=True)
    marker = struct.pack("<I", 0xFFFFFFFF)
    seeds = {
        "two_lists": seed([lstf(7), lstf(3)], nine(1, 0) + nine(4, 2), [lfo(3, 0), lfo(7, 2)],
                          marker + marker + struct.pack("<iB3x", 9, 0x12) + struct.pack("<iB3x", 0, 0x21)
                          + lvl(5, 4, "(\x01)")),
        "simple": seed([lstf(5, 1), lstf(6)], [lvl(1, 3, "\x00:")] + nine(1, 1), [lfo(5, 0), lfo(6, 0)],
                       marker + marker),
        "damaged": seed([lstf(1), lstf(2)], nine(1, 0)[:5], [lfo(1, 0), lfo(2, 0)], marker + marker),
        "bullets": seed([lstf(1)], [lvl(1, 23, "\uf0b7", b"", struct.pack("<HH", 0x4A4F, 1)) for _ in range(9)],
                        [lfo(1, 0)], marker),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
