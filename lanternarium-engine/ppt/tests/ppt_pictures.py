#!/usr/bin/python3
"""Lists the pictures of PowerPoint 97-2003 files as the published drawing format stores them, over olefile.

  ppt_pictures.py FILE...

ppt_walker.py (beside this script) finds the document container. Its Environment, ExObjList,
DrawingGroup, OfficeArt drawing group and blip store containers are walked for the blip store entries
(FBSE); each entry is one picture, in store order. Its blip record in the "Pictures" stream gives the
picture's bytes: JPEG, PNG and DIB as stored after the UIDs and the tag byte, WMF, EMF and PICT after the
UIDs and the 34-byte metafile header, inflated by zlib.

Prints one block per file:
  file <path>
  status ok | refused <reason>
  picture <index> <kind> <length> <sha1>   (kind 2 DIB, 3 JPEG, 4 PNG, 5 WMF, 6 EMF, 7 PICT)
  picture <index> none <instance>            (no blip, or a kind without a decoder)
  picture <index> damaged <reason>
  end
"""
import hashlib
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import olefile  # noqa: E402
import ppt_walker  # noqa: E402

KINDS = {0x46A: (3, 1), 0x6E0: (4, 1), 0x7A8: (2, 1), 0x216: (5, 34), 0x3D4: (6, 34), 0x542: (7, 34)}
WALKED = (0x03E8, 0x03F2, 0x0409, 0x040B, 0xF000, 0xF001)


def entries(data, start, end, found):
    at = start
    while at + 8 <= end:
        ver_inst, rtype, length = struct.unpack_from('<HHI', data, at)
        if at + 8 + length > end:
            raise ppt_walker.Refused('record past its container at %d' % at)
        if rtype in (0, 1, 4):
            raise ppt_walker.Refused('corrupt record type %d' % rtype)
        if rtype == 0xF001:
            found.clear()
        if rtype == 0xF007:
            if length < 24:
                raise ppt_walker.Refused('short FBSE at %d' % at)
            body = data[at + 8:at + 8 + min(length, 36)]
            size = struct.unpack_from('<I', body, 20)[0]
            offset = struct.unpack_from('<I', body, 28)[0] if len(body) >= 32 else 0
            found.append((size if len(body) >= 32 else 0, offset))
        elif rtype in WALKED and ver_inst & 0xF == 0xF:
            entries(data, at + 8, at + 8 + length, found)
        at += 8 + length


def picture(pictures, size, offset):
    if size == 0 or offset >= len(pictures) or offset + 8 > len(pictures):
        return 'none 0'
    ver_inst, _, length = struct.unpack_from('<HHI', pictures, offset)
    instance = ver_inst >> 4
    if instance & ~1 not in KINDS:
        return 'none %d' % instance
    kind, header = KINDS[instance & ~1]
    skip = (32 if instance & 1 else 16) + header
    if length <= skip or offset + 8 + length > len(pictures):
        return 'damaged blip outside its body or the stream'
    data = pictures[offset + 8 + skip:offset + 8 + length]
    if kind >= 5:
        try:
            data = zlib.decompressobj().decompress(data)
        except zlib.error as error:
            return 'damaged %s' % error
    return '%d %d %s' % (kind, len(data), hashlib.sha1(data).hexdigest())


def main():
    for path in sys.argv[1:]:
        print('file', path)
        try:
            model = ppt_walker.walk_file(path)
            with olefile.OleFileIO(path) as ole:
                pictures = ole.openstream('Pictures').read() if ole.exists('Pictures') else None
            found = []
            if pictures is not None:
                _, _, length = struct.unpack_from('<HHI', model.data, model.document)
                entries(model.data, model.document, model.document + 8 + length, found)
        except (ppt_walker.Refused, OSError, struct.error) as refusal:
            print('status refused', str(refusal).replace('\n', ' '))
            print('end')
            continue
        print('status ok')
        for index, (size, offset) in enumerate(found):
            print('picture %d %s' % (index, picture(pictures, size, offset)))
        print('end')


if __name__ == '__main__':
    main()
