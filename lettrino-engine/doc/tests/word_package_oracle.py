#!/usr/bin/python3
# For each package named: whether python3-docx's package layer reads it with a word main part, the
# parts it reaches from the main part by relationship type, and the size and CRC-32 of each part the
# word engine unpacks, as Python's zipfile reads them.
#   W <i> main|footnotes|...|settings <name>     (a supporting part)
#   C <i> <entry> <size> <crc>                    (an unpacked entry; "-" for an absent one)
#   N <i> <reason>                                (not a word package for python3-docx)
import posixpath
import sys
import zipfile
import zlib

from docx.opc.package import OpcPackage

WORD_MAIN = ('application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml',
             'application/vnd.ms-word.document.macroEnabled.main+xml')
BASE = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
SLOTS = ['footnotes', 'endnotes', 'comments', 'styles', 'fontTable', 'numbering', 'theme', 'settings']


def rels_name(part):
    folder, base = posixpath.split(part)
    return posixpath.join(folder, '_rels', base + '.rels')


def report(i, path):
    try:
        package = OpcPackage.open(path)
        main = package.main_document_part
    except Exception as error:
        print('N\t%d\t%s' % (i, type(error).__name__))
        return
    if main.content_type not in WORD_MAIN:
        print('N\t%d\tcontent type %s' % (i, main.content_type))
        return
    names = {'main': main.partname[1:]}
    for rel in main.rels.values():
        if rel.is_external or not rel.reltype.startswith(BASE):
            continue
        kind = rel.reltype[len(BASE):]
        if kind in SLOTS:
            names[kind] = rel.target_part.partname[1:]
    for kind in ['main'] + SLOTS:
        if kind in names:
            print('W\t%d\t%s\t%s' % (i, kind, names[kind]))
    entries = [names['main'], rels_name(names['main'])]
    for kind in ['footnotes', 'endnotes', 'comments']:
        if kind in names:
            entries += [names[kind], rels_name(names[kind])]
    entries += [names[kind] for kind in ['styles', 'fontTable', 'numbering'] if kind in names]
    with zipfile.ZipFile(path) as z:
        present = set(z.namelist())
        for entry in entries:
            if entry in present:
                data = z.read(entry)
                print('C\t%d\t%s\t%d\t%d' % (i, entry, len(data), zlib.crc32(data)))
            else:
                print('C\t%d\t%s\t-\t-' % (i, entry))


for index, name in enumerate(sys.argv[1:]):
    report(index, name)
