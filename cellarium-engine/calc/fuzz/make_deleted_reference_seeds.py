#!/usr/bin/python3
"""Writes the formula-token fuzz target's seeds of deleted references that name sheets (run from
anywhere; CI uses the committed files):

    make_deleted_reference_seeds.py

Each seed is the target's input: a context byte (0 a cell, 3 a name), the token length (16-bit),
then the tokens. The target's book has the EXTERNSHEET entries 0 Sheet1, 1 Sheet2, 2 Sheet1:Sheet2
and 5 a sheet beyond its sheets.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

CELL, NAME = 0, 3
SEEDS = {
    # ERROR.TYPE of a deleted cell of Sheet1, value class.
    "deleted_ref3d_value": (CELL, bytes([0x5C, 0, 0, 0, 0, 0, 0, 0x41, 0x05, 0x01])),
    # A deleted cell of Sheet2 plus 1, in a name: reference class.
    "deleted_ref3d_name": (NAME, bytes([0x3C, 1, 0, 1, 2, 3, 4, 0x1E, 1, 0, 0x03])),
    # SUM of a deleted area over Sheet1:Sheet2.
    "deleted_area3d_sum": (CELL, bytes([0x3D, 2, 0] + [0] * 8 + [0x42, 0x01, 0x04, 0x00])),
    # A deleted cell whose entry names no sheet here.
    "deleted_ref3d_lost": (CELL, bytes([0x3C, 5, 0, 0, 0, 0, 0])),
}


def main():
    folder = os.path.join(HERE, "seeds", "formula_tokens")
    for name, (context, tokens) in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(bytes([context]) + struct.pack("<H", len(tokens)) + tokens)


main()
