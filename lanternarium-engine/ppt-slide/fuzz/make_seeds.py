#!/usr/bin/python3
"""Writes the seeds of the ppt_drawing and ppt_text_runs fuzz targets from presentations: the bodies of
their first Drawing records, and the run records of their first text blocks laid out as ppt_text_runs
reads its input (character count, text type, three body lengths, a mask of present records, two
unused bytes, then the StyleTextPropAtom, TextRulerAtom and StyleTextProp9Atom bodies).

  make_seeds.py SEED_FOLDER PRESENTATION...
"""
import os
import struct
import sys

import olefile


def records(data, start, end):
    at = start
    while at + 8 <= end:
        ver_inst, rtype, length = struct.unpack_from('<HHI', data, at)
        if at + 8 + length > end:
            return
        yield at, ver_inst, rtype, length
        if ver_inst & 0xF == 0xF:
            yield from records(data, at + 8, at + 8 + length)
        at += 8 + length


def main():
    folder = sys.argv[1]
    for name in ('ppt_drawing', 'ppt_text_runs'):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    for path in sys.argv[2:]:
        base = os.path.splitext(os.path.basename(path))[0]
        with olefile.OleFileIO(path) as ole:
            data = ole.openstream('PowerPoint Document').read()
        drawings = 0
        texts = 0
        length_of_text = 0
        for at, _, rtype, length in records(data, 0, len(data)):
            body = data[at + 8:at + 8 + length]
            if rtype == 0x040C and drawings < 2:
                with open(os.path.join(folder, 'ppt_drawing', '%s_%d.bin' % (base, drawings)), 'wb') as out:
                    out.write(body)
                drawings += 1
            if rtype in (0x0FA0, 0x0FA8):
                length_of_text = length // 2 if rtype == 0x0FA0 else length
            if rtype == 0x0FA1 and texts < 2 and length_of_text < 48 and len(body) < 1024 and len(body) % 4 == 0:
                head = bytes([length_of_text, 1, len(body) // 4, 0, 0, 1, 0, 0])
                with open(os.path.join(folder, 'ppt_text_runs', '%s_%d.bin' % (base, texts)), 'wb') as out:
                    out.write(head + body)
                texts += 1


if __name__ == '__main__':
    main()
