#!/usr/bin/python3
"""Walks PowerPoint 97-2003 files as the published binary format describes them, over olefile.

For each file given: "Current User" (CurrentUserAtom), the whole user-edit chain from the newest
UserEditAtom, the persist directories (a newer edit's entry hides an older one's), the top-level
MainMaster and the Document container with its slide, master and notes lists (SlidePersistAtoms sorted
by the type of the record their persist id points at), the DocumentAtom, the SSDocInfoAtom and the
FontEntityAtoms of the font collection.

Prints one block per file:
  file <path>
  status ok | refused <reason>
  directory <id> <offset> ... (in lookup order: newest edit first)
  slide|master|notes <atom offset> <persist id> <slide id> <flags> <texts>
  lists <slide list offset> <master list offset> <notes list offset> <document offset>
  documentatom <hex>
  ssdocinfo <hex>
  font <character set> <pitch> <family> <face name as UTF-16LE hex> (one per FontEntityAtom)
  slideinfo <slide id> <hex of its SlideShowSlideInfoAtom, or none> (one per slide)
  end
"""
import struct
import sys

import olefile

PLAIN_TOKEN = 0xE391C05F
ENCRYPTED_TOKEN = 0xF3D1C4DF
MOST_DEPTH = 64


class Refused(Exception):
    pass


def header(data, offset, end):
    if offset + 8 > end:
        raise Refused('corrupt record header at %d' % offset)
    ver_inst, rtype, length = struct.unpack_from('<HHI', data, offset)
    if offset + 8 + length > end:
        raise Refused('corrupt record length at %d' % offset)
    return ver_inst, rtype, length


def read_stream(ole, name):
    data = ole.openstream(name).read()
    if len(data) != ole.get_size(name):
        raise Refused('damaged compound file: %s shorter than its size' % name)
    return data


def read_current_user(ole):
    if not ole.exists('Current User'):
        raise Refused('no Current User stream')
    user = read_stream(ole, 'Current User')
    if len(user) < 8:
        raise Refused('short Current User')
    _, rtype, _ = struct.unpack_from('<HHI', user, 0)
    if rtype & 0x0FFF != 0x0FF6:
        raise Refused('not recognized: no CurrentUserAtom')
    if len(user) < 28:
        raise Refused('short CurrentUserAtom')
    token, edit = struct.unpack_from('<II', user, 12)
    if token == ENCRYPTED_TOKEN:
        raise Refused('encrypted')
    if token != PLAIN_TOKEN:
        raise Refused('corrupt header token')
    return edit


def read_directory(data, offset):
    ver_inst, rtype, length = header(data, offset, len(data))
    if rtype != 0x1772:
        raise Refused('corrupt persist directory')
    body = data[offset + 8:offset + 8 + length]
    at = 0
    entries = []
    while at < length:
        if at + 4 > length:
            raise Refused('corrupt persist run')
        word, = struct.unpack_from('<I', body, at)
        first, count = word & 0xFFFFF, word >> 20
        if at + 4 + 4 * count > length:
            raise Refused('corrupt persist run')
        for k in range(count):
            entries.append((first + k, struct.unpack_from('<I', body, at + 4 + 4 * k)[0]))
        at += 4 + 4 * count
    return entries


def follow_chain(data, edit):
    directory = []
    newest = None
    seen = set()
    most = len(data) // 36
    while edit != 0:
        if edit in seen or len(seen) >= most:
            raise Refused('corrupt user-edit chain')
        seen.add(edit)
        if edit + 8 > len(data):
            raise Refused('user edit past the stream')
        _, rtype, length = struct.unpack_from('<HHI', data, edit)
        if rtype != 0x0FF5 or length < 28 or edit + 36 > len(data):
            raise Refused('corrupt user edit')
        words = struct.unpack_from('<IIIIII', data, edit + 8)
        if newest is None:
            newest = words
        directory.extend(read_directory(data, words[3]))
        edit = words[2]
    return directory, newest


def lookup(directory, persist_id):
    if not directory:
        raise Refused('no persist directory')
    for pid, offset in directory:
        if pid == persist_id:
            return offset
    raise Refused('persist id %d not in the directory' % persist_id)


class Model:
    def __init__(self, data, directory):
        self.data = data
        self.directory = directory
        self.lists = {'slide': [], 'master': [], 'notes': []}
        self.positions = [0, 0, 0]
        self.document = 0
        self.document_atom = None
        self.ssdocinfo = None
        self.progtags = 0
        self.fonts = []
        self.slide_infos = {}

    def walk(self, start):
        """Walks one record and what it holds, as far as the types below say."""
        data = self.data
        ends = [len(data)]
        at = start
        first = True
        while True:
            while len(ends) > 1 and at >= ends[-1]:
                ends.pop()
            if len(ends) == 1 and not first:
                return
            ver_inst, rtype, length = header(data, at, ends[-1])
            first = False
            descend = self.visit(at, ver_inst, rtype, length)
            end = at + 8 + length
            if descend and ver_inst & 0xF == 0xF and length > 0:
                if len(ends) > MOST_DEPTH:
                    raise Refused('nesting too deep')
                ends.append(end)
                at += 8
            else:
                at = end

    def visit(self, at, ver_inst, rtype, length):
        instance = ver_inst >> 4
        if rtype in (0, 1, 4):
            raise Refused('corrupt record type %d' % rtype)
        if rtype == 0x03E8:
            self.document = at
            return True
        if rtype == 0x03E9:
            if length < 40:
                raise Refused('short DocumentAtom')
            self.document_atom = self.data[at + 8:at + 48]
        elif rtype == 0x0401:
            if length < 80:
                raise Refused('short SSDocInfoAtom')
            self.ssdocinfo = self.data[at + 8:at + 88]
        elif rtype == 0x03F3:
            if length < 20:
                raise Refused('short SlidePersistAtom')
            self.persist_atom(at)
        elif rtype in (0x03F2, 0x03F8, 0x07D5, 0x07D0):
            return True
        elif rtype == 0x0FF0:
            if instance < 3:
                self.positions[instance] = at
            return True
        elif rtype == 0x1388:
            self.progtags = at
            return True
        elif rtype in (0x0FAE, 0x138A, 0x138B):
            return self.progtags != 0
        elif rtype == 0x0FB7:
            self.font_entity(at, length)
        elif rtype == 0x0FAF and length < 4:
            raise Refused('short OutlineTextPropsHeader9Atom')
        return False

    def font_entity(self, at, length):
        """A FontEntityAtom: its face name (32 UTF-16 units, up to the first 0) and its character set,
        pitch and family bytes; a short body read as far as it goes, the rest as 0."""
        body = self.data[at + 8:at + 8 + min(length, 68)].ljust(68, b'\0')
        name = body[:64].decode('utf-16-le', 'replace').split('\0')[0]
        self.fonts.append((body[64], body[67] & 3, body[67] >> 4, name.encode('utf-16-le').hex()))

    def slide_info(self, container):
        """The SlideShowSlideInfoAtom among a slide container's records: its 16 bytes as hex, or "none"."""
        data = self.data
        _, _, length = struct.unpack_from('<HHI', data, container)
        at, end = container + 8, min(container + 8 + length, len(data))
        while at + 8 <= end:
            _, rtype, size = struct.unpack_from('<HHI', data, at)
            if rtype == 0x03F9 and size >= 16 and at + 24 <= end:
                return hexed(data[at + 8:at + 24])
            at += 8 + size
        return 'none'

    def persist_atom(self, at):
        pid, flags, texts, slide_id, _ = struct.unpack_from('<IIiII', self.data, at + 8)
        target = lookup(self.directory, pid)
        if target + 8 > len(self.data):
            raise Refused('persist target past the stream')
        _, ttype, _ = struct.unpack_from('<HHI', self.data, target)
        if ttype in (0x03EE, 0x03F8):
            kind = 'master' if slide_id & 0x80000000 else 'slide'
        elif ttype == 0x03F0:
            kind = 'notes'
        else:
            return
        if kind == 'slide':
            self.slide_infos[slide_id] = self.slide_info(target)
        entries = self.lists[kind]
        row = (at, pid, slide_id, flags, texts)
        for k, old in enumerate(entries):
            if old[0] == at:
                entries[k] = row
                return
        entries.append(row)


def find_main_master(data):
    at = 0
    while at < len(data):
        _, rtype, length = header(data, at, len(data))
        if rtype == 0x03F8:
            return at
        at += 8 + length
    raise Refused('no top-level MainMaster')


def walk_file(path):
    if not olefile.isOleFile(path):
        raise Refused('not a compound file')
    with olefile.OleFileIO(path) as ole:
        if ole.exists('EncryptedPackage'):
            raise Refused('encrypted package')
        if not ole.exists('PowerPoint Document'):
            raise Refused('no PowerPoint Document stream')
        data = read_stream(ole, 'PowerPoint Document')
        edit = read_current_user(ole)
    directory, newest = follow_chain(data, edit)
    model = Model(data, directory)
    model.walk(find_main_master(data))
    document_persist = newest[4] if newest else 0
    model.walk(lookup(directory, document_persist))
    if model.progtags:
        model.walk(model.progtags)
    return model


def hexed(block):
    if block is None:
        return 'none'
    return block.hex()


def main():
    for path in sys.argv[1:]:
        print('file', path)
        try:
            model = walk_file(path)
        except Refused as refusal:
            print('status refused', refusal)
            print('end')
            continue
        except (OSError, struct.error) as error:
            print('status refused unreadable', str(error).replace('\n', ' '))
            print('end')
            continue
        print('status ok')
        print('directory', ' '.join('%d %d' % entry for entry in model.directory))
        for kind in ('slide', 'master', 'notes'):
            for row in model.lists[kind]:
                print(kind, '%d %d %d %d %d' % row)
        print('lists %d %d %d %d' % (model.positions[0], model.positions[1], model.positions[2], model.document))
        print('documentatom', hexed(model.document_atom))
        print('ssdocinfo', hexed(model.ssdocinfo))
        for font in model.fonts:
            print('font %d %d %d %s' % font)
        for slide_id, info in sorted(model.slide_infos.items()):
            print('slideinfo %d %s' % (slide_id, info))
        print('end')


if __name__ == '__main__':
    main()
