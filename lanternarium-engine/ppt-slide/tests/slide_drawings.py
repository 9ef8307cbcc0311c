#!/usr/bin/python3
"""Lists the shapes of every slide, master and notes drawing of PowerPoint 97-2003 files, over olefile.

  slide_drawings.py WALKER FILE...

WALKER is lanternarium-engine/ppt/tests/ppt_walker.py, which finds the slide, master and notes lists.
For each of them, in the walker's order, the container the persist id names is searched for its Drawing
record (0x040C); its OfficeArt records are walked as the published drawing format lays them out. Each
SpContainer after the DgContainer is one shape; the first SpContainer of an SpgrContainer is the
group's own shape, the parent of the group's other members.

Prints one block per file:
  file <path>
  status ok | refused <reason>
  drawing <kind> <container offset> <drawing offset or 0> [error]
  shape <call> <type> <id> <flags> <parent id or -> <anchor t l r b> <group t l r b> <placeholder pos type size>
        <outline index> <text type> <exobj> <content flags> <content flags 2> <hsp> <slot=value/flags ...>
  background <shape id>...
  end
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[1])))
import ppt_walker  # noqa: E402

SLOT_IDS = [0x0104, 0x0105, 0x0106, 0x0107, 0x0180, 0x0181, 0x0183, 0x0186, 0x018B, 0x018C, 0x018F,
            0x0190, 0x01BB, 0x01BF, 0x01C0, 0x01C2, 0x01CB, 0x01CE, 0x01D0, 0x01D1, 0x01D2, 0x01D3,
            0x01D4, 0x01D5, 0x01D6, 0x01D7, 0x01FC, 0x01FF, 0x0201, 0x0301, 0x033F, 0x0081, 0x0082,
            0x0083, 0x0084, 0x0087, 0x0085, 0x0100, 0x0101, 0x0102, 0x0103]
MOST_DEPTH = 64


class Corrupt(Exception):
    pass


def s16(value):
    value &= 0xFFFF
    return value - 0x10000 if value & 0x8000 else value


def u(data, at, fmt):
    size = struct.calcsize(fmt)
    if at + size > len(data):
        return None
    return struct.unpack_from(fmt, data, at)[0]


def children(data, start, end):
    """The records laid end to end in [start, end); one reaching past end raises Corrupt."""
    at = start
    while at + 8 <= end:
        ver_inst, rtype, length = struct.unpack_from('<HHI', data, at)
        if at + 8 + length > end:
            raise Corrupt('record past its container at %d' % at)
        yield at, ver_inst, rtype, length
        at += 8 + length


def sub_atoms(body):
    at = 0
    while at + 8 <= len(body):
        _, rtype, length = struct.unpack_from('<HHI', body, at)
        if at + 8 + length > len(body):
            return
        yield rtype, body[at + 8:at + 8 + length]
        at += 8 + length


class Shape:
    def __init__(self):
        self.type = 0
        self.id = 0
        self.flags = 0
        self.anchor = (0, 0, 0, 0)
        self.group = (0, 0, 0, 0)
        self.placeholder = (0xFFFFFFFF, 0, 0)
        self.outline = 0
        self.text_type = 0
        self.exobj = 0
        self.content = 0
        self.content2 = 0
        self.hsp = False
        self.slots = {}

    def call(self):
        if self.type == 1 and self.content & 0x60:
            return 'placeholder'
        return 'shape'


def decode(shape, data, at, ver_inst, rtype, length):
    body = data[at + 8:at + 8 + length]
    if rtype == 0xF00A:
        shape.type = ver_inst >> 4
        shape.id = u(body, 0, '<I') or 0
        shape.flags = u(body, 4, '<I') or 0
        shape.content |= 0x01
    elif rtype == 0xF009:
        rect = [u(body, k * 4, '<I') or 0 for k in range(4)]
        shape.group = (s16(rect[1]), s16(rect[0]), s16(rect[2]), s16(rect[3]))
        if any(rect):
            shape.content |= 0x10
    elif rtype == 0xF010:
        shape.anchor = tuple(s16(u(body, k * 2, '<H') or 0) for k in range(4))
        shape.content |= 0x02
    elif rtype == 0xF00F:
        rect = [u(body, k * 4, '<I') or 0 for k in range(4)]
        shape.anchor = (s16(rect[1]), s16(rect[0]), s16(rect[2]), s16(rect[3]))
        shape.content |= 0x02
    elif rtype == 0xF00D:
        for sub, atom in sub_atoms(body):
            if sub == 0x0F9E and len(atom) >= 4:
                shape.outline = u(atom, 0, '<I')
                shape.content |= 0x40
            elif sub == 0x0F9F and len(atom) >= 4:
                shape.text_type = u(atom, 0, '<I')
                shape.content |= 0x80
            elif sub in (0x0FA0, 0x0FA8):
                shape.content2 |= 0x02
            elif sub == 0x0FAA and len(atom) >= 4:
                shape.content2 |= 0x04
    elif rtype == 0xF011:
        for sub, atom in sub_atoms(body):
            if sub == 0x0BC1 and len(atom) >= 4:
                shape.exobj = u(atom, 0, '<I')
                shape.content2 |= 0x01
            elif sub == 0x0BC3 and len(atom) >= 4:
                shape.placeholder = (u(atom, 0, '<I'), atom[4] if len(atom) > 4 else 0, atom[5] if len(atom) > 5 else 0)
                if shape.placeholder[0] != 0xFFFFFFFF:
                    shape.content |= 0x20
    elif rtype == 0xF00B:
        shape.content2 |= 0x08
        for k in range(ver_inst >> 4):
            if 6 * k + 6 > len(body):
                break
            pid, value = struct.unpack_from('<HI', body, 6 * k)
            if pid & 0x3FFF >= 0x400:
                break
            if pid & 0x3FFF == 0x0301:
                shape.hsp = True
            if pid & 0x3F == 0x3F or (pid & 0x3FFF) not in SLOT_IDS:
                continue
            flags = 1 | (2 if pid & 0x8000 else 0) | (4 if pid & 0x4000 else 0)
            shape.slots[SLOT_IDS.index(pid & 0x3FFF)] = (value, flags)


class Drawing:
    def __init__(self, data):
        self.data = data
        self.shapes = []  # (shape, parent)
        self.backgrounds = []

    def sp(self, start, end, parent, depth):
        if depth > MOST_DEPTH:
            raise Corrupt('nesting too deep')
        shape = Shape()
        for at, ver_inst, rtype, length in children(self.data, start, end):
            if rtype == 0xF003:
                self.spgr(at + 8, at + 8 + length, parent, depth + 1)
            elif 0xF000 <= rtype <= 0xF005:
                continue
            else:
                decode(shape, self.data, at, ver_inst, rtype, length)
        self.shapes.append((shape, parent))
        if shape.flags & 0x400:
            self.backgrounds.append(shape.id)
        return shape

    def spgr(self, start, end, parent, depth):
        if depth > MOST_DEPTH:
            raise Corrupt('nesting too deep')
        group = None
        for at, _, rtype, length in children(self.data, start, end):
            if rtype == 0xF003:
                self.spgr(at + 8, at + 8 + length, group, depth + 1)
            elif rtype == 0xF004 and group is None:
                group = self.sp(at + 8, at + 8 + length, parent, depth + 1)
            elif rtype == 0xF004:
                self.sp(at + 8, at + 8 + length, group, depth + 1)

    def walk(self, start, end):
        """The drawing's records in file order, stepping into containers, until the DgContainer."""
        for at, _, rtype, length in children(self.data, start, end):
            if rtype == 0xF002:
                self.dg(at + 8, at + 8 + length)
                return
            if 0xF000 <= rtype <= 0xF005:
                self.walk(at + 8, at + 8 + length)
                if self.shapes:
                    return

    def dg(self, start, end):
        for at, _, rtype, length in children(self.data, start, end):
            if rtype == 0xF003:
                self.spgr(at + 8, at + 8 + length, None, 1)
            elif rtype == 0xF004:
                self.sp(at + 8, at + 8 + length, None, 1)
            elif 0xF000 <= rtype <= 0xF005:
                self.dg(at + 8, at + 8 + length)


def find_drawing(data, container):
    _, _, length = struct.unpack_from('<HHI', data, container)
    for at, _, rtype, _ in children(data, container + 8, min(len(data), container + 8 + length)):
        if rtype == 0x040C:
            return at
    return 0


def rect(values):
    return ' '.join(str(v) for v in values)


def print_shape(shape, parent):
    slots = ' '.join('%d=%d/%d' % (slot, value, flags) for slot, (value, flags) in sorted(shape.slots.items()))
    print('shape %s %d %d %d %s %s %s %d %d %d %d %d %d %d %d %d %s' % (
        shape.call(), shape.type, shape.id, shape.flags, '-' if parent is None else str(parent.id),
        rect(shape.anchor), rect(shape.group), shape.placeholder[0], shape.placeholder[1], shape.placeholder[2],
        shape.outline, shape.text_type, shape.exobj, shape.content, shape.content2, 1 if shape.hsp else 0,
        slots))


def main():
    for path in sys.argv[2:]:
        print('file', path)
        try:
            model = ppt_walker.walk_file(path)
        except (ppt_walker.Refused, OSError, struct.error) as refusal:
            print('status refused', str(refusal).replace('\n', ' '))
            print('end')
            continue
        print('status ok')
        data = model.data
        for kind in ('slide', 'master', 'notes'):
            for row in model.lists[kind]:
                container = ppt_walker.lookup(model.directory, row[1])
                try:
                    drawing = find_drawing(data, container)
                    shapes = Drawing(data)
                    if drawing:
                        _, _, length = struct.unpack_from('<HHI', data, drawing)
                        shapes.walk(drawing + 8, drawing + 8 + length)
                    error = ''
                except (Corrupt, struct.error) as fault:
                    error = ' error'
                print('drawing %s %d %d%s' % (kind, container, drawing, error))
                if error:
                    continue
                for shape, parent in shapes.shapes:
                    print_shape(shape, parent)
                print('background', ' '.join(str(i) for i in shapes.backgrounds))
        print('end')


if __name__ == '__main__':
    main()
