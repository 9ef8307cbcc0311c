#!/usr/bin/python3
"""Writes the seeds of the ppt_master_styles fuzz target: a text-type byte, then a master text style
body (levels of paragraph and character exceptions, with tab stops, level numbers for the derived
text types, more levels than five) or an extended one.

  make_master_style_seeds.py SEED_FOLDER
"""
import os
import struct
import sys


def para(mask, *fields):
    return struct.pack('<I', mask) + b''.join(struct.pack('<H', f) for f in fields)


def char(mask, *fields):
    return struct.pack('<I', mask) + b''.join(struct.pack('<H', f) for f in fields)


def body(text_type, levels):
    out = struct.pack('<H', len(levels))
    for number, (p, c) in enumerate(levels):
        if text_type >= 5:
            out += struct.pack('<H', number)
        out += p + c
    return bytes([text_type]) + out


def tabs(count):
    return struct.pack('<IHH', 0x100100, 360, count) + b''.join(struct.pack('<I', 100 * k) for k in range(count))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    seeds = {
        'title': body(0, [(para(0x0800, 1), char(0x30000, 3, 44))]),
        'body_two_levels': body(1, [(para(0x00F1, 1, 0x2022, 0, 100), char(0x20000, 32)),
                                    (para(0x0500, 360, 720), char(0x20000, 28))]),
        'centred_body': body(5, [(para(0x0081, 1, 0x2013), char(0))]),
        'seven_levels': body(1, [(para(0x0100, 10 * k), char(0x20000, 20 + k)) for k in range(7)]),
        'forty_tabs': body(1, [(tabs(40), char(0x0001, 1))]),
        'extended': bytes([1]) + struct.pack('<H', 2) + struct.pack('<IHIH', 0x3800000, 3, 0x30001, 1) +
        struct.pack('<I', 0) + struct.pack('<IH', 0x2000000, 0) + struct.pack('<I', 0),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name + '.bin'), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
