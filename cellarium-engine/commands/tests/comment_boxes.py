#!/usr/bin/python3
"""Prints, for every comment of a workbook, the cell its NOTE record names and the rows its box is
anchored to, read from the drawing records with python3-olefile:

    comment_boxes.py WORKBOOK.xls

One line per comment, in stream order: "note <sheet> <row>,<column> box <top row>-<bottom row>".
A comment's box is the last client anchor in the drawing record before its OBJ record.
"""
import struct
import sys

import olefile

BOF, EOF, MSODRAWING, CONTINUE, OBJ, NOTE = 0x0809, 0x000A, 0x00EC, 0x003C, 0x005D, 0x001C


def last_anchor(data, depth=0):
    found, at = None, 0
    while depth <= 16 and len(data) - at >= 8:
        ver_inst, kind, length = struct.unpack_from("<HHI", data, at)
        body = data[at + 8:at + 8 + length]
        if ver_inst & 0x0F == 0x0F:
            found = last_anchor(body, depth + 1) or found
        elif kind == 0xF010 and len(body) >= 18:
            found = struct.unpack_from("<HH", body, 6)[0], struct.unpack_from("<H", body, 14)[0]
        at += 8 + length
    return found


def main():
    data = olefile.OleFileIO(sys.argv[1]).openstream("Workbook").read()
    sheet, depth, boxes, drawing, at = -1, 0, {}, b"", 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        body = data[at + 4:at + 4 + length]
        at += 4 + length
        if kind == BOF:
            depth += 1
            if depth == 1 and struct.unpack_from("<H", body, 2)[0] == 0x0010:
                sheet += 1
                boxes = {}
        elif kind == EOF:
            depth -= 1
        elif depth != 1:
            continue
        elif kind in (MSODRAWING, CONTINUE):
            drawing = body
        elif kind == OBJ and len(body) >= 8 and struct.unpack_from("<H", body, 4)[0] == 0x19:
            boxes[struct.unpack_from("<H", body, 6)[0]] = last_anchor(drawing)
        elif kind == NOTE and len(body) >= 8:
            row, column, _, object_id = struct.unpack_from("<HHHH", body)
            box = boxes.get(object_id)
            print("note %d %d,%d box %s" % (sheet, row, column, "%d-%d" % box if box else "none"))


main()
