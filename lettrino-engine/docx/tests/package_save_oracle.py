#!/usr/bin/python3
"""What a saved word package holds, for comparing a package before and after the engine saves it.

Arguments: package files, each optionally preceded by "--password PW" (applies to every later file
that is a compound file: it is decrypted with python3-msoffcrypto-tool into a scratch folder first).
For each file prints
  F <index of the file among the arguments>
  I <sha1 of the EncryptionInfo stream>            (encrypted files only; "I -" when not encrypted)
  Z <testzip answer: ok or the first bad name> <count of names that repeat>
  E <name, URL-quoted> <method> <crc32> <sha1 of the raw compressed bytes>   (every entry, in order)
  L <ok | names, URL-quoted, of the .xml and .rels entries xmllint --noout refuses>
  D <paragraph texts of python3-docx's Document, each URL-quoted, space separated> (or "D - reason")
"""
import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
from urllib.parse import quote

import docx
import msoffcrypto
import olefile


def raw_entry_bytes(data, info):
    """The compressed bytes of an entry, read behind its local header."""
    offset = info.header_offset
    name_length, extra_length = struct.unpack("<HH", data[offset + 26:offset + 30])
    start = offset + 30 + name_length + extra_length
    return data[start:start + info.compress_size]


def xml_refusals(archive, scratch):
    names = [i.filename for i in archive.infolist() if i.filename.endswith((".xml", ".rels"))]
    paths = {}
    for n, name in enumerate(names):
        path = os.path.join(scratch, "%d.xml" % n)
        with open(path, "wb") as out:
            out.write(archive.read(name))
        paths[path] = name
    if not paths:
        return "ok"
    run = subprocess.run(["xmllint", "--noout"] + list(paths), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode == 0:
        return "ok"
    bad = sorted({paths[p] for p in paths if p.encode() + b":" in run.stderr})
    return " ".join(quote(b) for b in bad) if bad else "unknown"


def report(index, path, password, scratch):
    print("F %d" % index)
    data = open(path, "rb").read()
    info_hash = "-"
    if olefile.isOleFile(path):
        with olefile.OleFileIO(path) as ole:
            info_hash = hashlib.sha1(ole.openstream("EncryptionInfo").read()).hexdigest()
        office = msoffcrypto.OfficeFile(io.BytesIO(data))
        office.load_key(password=password)
        plain = io.BytesIO()
        office.decrypt(plain)
        data = plain.getvalue()
    print("I " + info_hash)
    archive = zipfile.ZipFile(io.BytesIO(data))
    names = archive.namelist()
    bad = archive.testzip()
    print("Z %s %d" % ("ok" if bad is None else quote(bad), len(names) - len(set(names))))
    for entry in archive.infolist():
        print("E %s %d %d %s" % (quote(entry.filename), entry.compress_type, entry.CRC,
                                 hashlib.sha1(raw_entry_bytes(data, entry)).hexdigest()))
    print("L " + xml_refusals(archive, scratch))
    try:
        document = docx.Document(io.BytesIO(data))
        print("D " + " ".join(quote(p.text) or "-" for p in document.paragraphs))
    except Exception as error:  # python3-docx refuses some packages (templates, macro documents)
        print("D - " + quote(type(error).__name__))


def main():
    password = None
    index = 0
    arguments = sys.argv[1:]
    with tempfile.TemporaryDirectory() as scratch:
        while arguments:
            argument = arguments.pop(0)
            if argument == "--password":
                password = arguments.pop(0)
                continue
            report(index, argument, password, scratch)
            index += 1


if __name__ == "__main__":
    main()
