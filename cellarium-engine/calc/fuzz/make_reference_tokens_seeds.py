#!/usr/bin/python3
"""Writes the reference-token fuzz target's seeds (run from anywhere; CI uses the committed files):

    make_reference_tokens_seeds.py

Each seed is the target's input: the extra-data length of the tokens as read (one byte), the lengths
of the tokens as read and of the first writing (16-bit each), then the tokens as read, the first
writing and the second. The tokens as read give their operands the array class and a one-argument SUM
as an attribute, as other writers do; the writings are this engine's, before and after a move.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def ref(ptg, row):
    return bytes([ptg, row, 0, 0x00, 0xC0])


def area(ptg, first, last):
    return bytes([ptg, first, 0, last, 0, 0x00, 0xC0, 0x00, 0xC0])


TIMES_TEN = bytes([0x1E, 10, 0, 0x05])
ATTR_SUM = bytes([0x19, 0x10, 0, 0])
FUNCVAR_SUM = bytes([0x42, 1, 4, 0])
TEXT = bytes([0x17, 2, 0, ord("a"), ord("b")])
CONSTANT = bytes([0x60] + [0] * 7)
CONSTANT_EXTRA = bytes([0, 0, 1, 0])

SEEDS = {
    "moved_cell": (0, ref(0x64, 0) + TIMES_TEN, ref(0x44, 0) + TIMES_TEN, ref(0x44, 2) + TIMES_TEN),
    "moved_area_attribute_sum": (0, area(0x65, 0, 2) + ATTR_SUM, area(0x45, 0, 2) + FUNCVAR_SUM,
                                 area(0x45, 1, 3) + FUNCVAR_SUM),
    "deleted_cell_with_text": (0, ref(0x64, 4) + TEXT + ref(0x24, 5), ref(0x44, 4) + TEXT + ref(0x44, 5),
                               ref(0x4A, 4) + TEXT + ref(0x44, 4)),
    "array_constant": (len(CONSTANT_EXTRA), ref(0x64, 0) + CONSTANT + bytes([0x05]) + CONSTANT_EXTRA,
                       ref(0x44, 0) + CONSTANT.replace(b"\x60", b"\x40", 1) + bytes([0x05]),
                       ref(0x44, 1) + CONSTANT.replace(b"\x60", b"\x40", 1) + bytes([0x05])),
}


def main():
    folder = os.path.join(HERE, "seeds", "reference_tokens")
    os.makedirs(folder, exist_ok=True)
    for name, (extra, read, before, after) in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(bytes([extra]) + struct.pack("<HH", len(read), len(before)) + read + before + after)


main()
