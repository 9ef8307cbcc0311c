#!/usr/bin/python3
"""Checks packages the engine saved against the packages they came from:

    saved_package_check.py [--rewritten REGEX] ORIGINAL SAVED [ORIGINAL SAVED ...]

ORIGINAL may be "-" for a new workbook. For each pair one line "P <saved>", then one line per fault,
"X <text>", and one line per entry of the original that can not be read, "D <text>" (the original is
damaged there, so that entry is not compared; not a fault).

Faults: the zip does not test clean; an entry whose bytes differ from the original's (a written part)
is not well-formed for xmllint or uses an undeclared prefix; a part without a content type (Override
or Default), unless the original carried it without one. Of the entries the writer does not own (carried over):
- one that is missing, unless only sheets the save no longer holds reached it (a deleted sheet's
  parts) or its name matches the --rewritten pattern;
- one whose bytes differ from the original's;
- one whose content type differs from the original's;
- a relationship of the original that points at one of them from a part the save still holds, and
  that the save no longer has with the same type and target.
Entries whose names match the --rewritten pattern are expected to be written anew (comments and their
drawings after comment edits) and are checked like written parts.

An original entry that zipfile refuses (a bad CRC, a damaged local header) is read again here from its
raw deflated bytes without the CRC check, up to the size its directory entry gives; only when that
fails too is it reported with "D".
"""
import posixpath
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

OWNED = re.compile(r"^(\[Content_Types\]\.xml|_rels/\.rels|xl/_rels/workbook\.xml\.rels|xl/workbook\.xml|"
                   r"xl/styles\.xml|xl/sharedStrings\.xml|xl/calcChain\.xml|xl/worksheets/[^/]*\.xml|"
                   r"xl/worksheets/_rels/[^/]*\.rels|xl/charts/chart[^/]*\.xml)$")
SHEET_TYPES = ("/worksheet", "/chartsheet", "/dialogsheet")


class Package:
    """One zip package, read leniently: entries zipfile refuses are inflated from their raw bytes."""

    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = [n for n in self.zip.namelist() if not n.endswith("/")]
        self.by_lower = {n.lower(): n for n in self.names}
        self.damaged = {}

    def read(self, name):
        """The entry's bytes, or None when it can not be read at all (the reason in self.damaged)."""
        try:
            return self.zip.read(name)
        except (zipfile.BadZipFile, zlib.error, NotImplementedError, EOFError, OSError) as error:
            data = self.raw(name)
            if data is None:
                self.damaged[name] = str(error)
            return data

    def raw(self, name):
        info = self.zip.getinfo(name)
        fp = self.zip.fp
        try:
            fp.seek(info.header_offset)
            header = fp.read(30)
            if len(header) != 30 or header[:4] != b"PK\x03\x04":
                return None
            name_length, extra_length = struct.unpack("<HH", header[26:30])
            fp.seek(info.header_offset + 30 + name_length + extra_length)
            body = fp.read(info.compress_size)
            # The directory's size is what a reader takes, whatever the stream holds beyond it.
            if info.compress_type == zipfile.ZIP_STORED:
                return body[:info.file_size]
            if info.compress_type == zipfile.ZIP_DEFLATED:
                return zlib.decompressobj(-15).decompress(body, info.file_size)
        except (OSError, zlib.error, struct.error):
            return None
        return None

    def find(self, part):
        """The entry name of a part name (part names are case-insensitive), or None."""
        return self.by_lower.get(part.lower())

    def text(self, name):
        data = self.read(name) if name is not None else None
        return data.decode("utf-8", "replace") if data is not None else ""

    def content_type(self, name):
        data = self.text(self.find("[Content_Types].xml"))
        for tag in re.findall(r"<(?:\w+:)?Override\b[^>]*>", data):
            part = re.search(r'PartName="/?([^"]*)"', tag)
            kind = re.search(r'ContentType="([^"]*)"', tag)
            if part and kind and part.group(1).lower() == name.lower():
                return kind.group(1)
        ext = name.rsplit(".", 1)[-1].lower() if "." in name.rsplit("/", 1)[-1] else ""
        for tag in re.findall(r"<(?:\w+:)?Default\b[^>]*>", data):
            extension = re.search(r'Extension="([^"]*)"', tag)
            kind = re.search(r'ContentType="([^"]*)"', tag)
            if extension and kind and extension.group(1).lower() == ext:
                return kind.group(1)
        return None

    def relationships(self, source):
        """(type, target part) of every internal relationship of a part ("" for the package)."""
        folder, base = posixpath.split(source)
        rels = posixpath.join(folder, "_rels", base + ".rels")
        found = []
        for tag in re.findall(r"<(?:\w+:)?Relationship\b[^>]*>", self.text(self.find(rels))):
            if re.search(r'TargetMode="External"', tag):
                continue
            kind = re.search(r'Type="([^"]*)"', tag)
            target = re.search(r'Target="([^"]*)"', tag)
            if not kind or not target:
                continue
            path = target.group(1)
            path = path[1:] if path.startswith("/") else posixpath.join(folder, path)
            found.append((kind.group(1), posixpath.normpath(path).lower()))
        return found


def well_formed(name, data, faults):
    with tempfile.NamedTemporaryFile(suffix=".xml") as f:
        f.write(data)
        f.flush()
        r = subprocess.run(["xmllint", "--noout", f.name], capture_output=True)
        # An undeclared prefix is a namespace error, which xmllint reports without failing.
        if r.returncode != 0 or b"namespace error" in r.stderr:
            faults.append("%s not well-formed: %s" % (name, r.stderr.decode("utf-8", "replace")[:200]))


def reached(package, roots, passing):
    """Parts reached through relationships from roots, going on only through parts passing allows."""
    seen = set()
    todo = list(roots)
    while todo:
        part = todo.pop()
        for _, target in package.relationships(part):
            if target not in seen and passing(target):
                seen.add(target)
                todo.append(target)
    return seen


def deleted_sheets_parts(old, saved):
    """Parts of the original that only sheets the save no longer holds reached."""
    workbook = [t for k, t in old.relationships("") if k.endswith("/officeDocument")]
    sheets = set()
    for part in workbook:
        sheets |= {t for k, t in old.relationships(part) if k.endswith(SHEET_TYPES)}
    gone = {s for s in sheets if saved.find(s) is None}
    if not gone:
        return set()
    from_gone = reached(old, gone, lambda part: True)
    from_kept = reached(old, [""], lambda part: part not in gone)
    return {p for p in from_gone - from_kept} | gone


def check_carried_over(old, z, rewritten, faults):
    dropped = deleted_sheets_parts(old, z)
    carried = set()
    for name in old.names:
        if OWNED.match(name) or (rewritten and rewritten.match(name)):
            continue
        part = name.lower()
        folder, base = posixpath.split(part)
        # A relationship part goes with its source part.
        source = posixpath.join(posixpath.dirname(folder), base[:-5]) if folder.endswith("_rels") else None
        if z.find(name) is None:
            if part not in dropped and (source is None or source not in dropped):
                faults.append("%s missing" % name)
            continue
        data = old.read(name)
        if data is None:
            continue
        carried.add(part)
        if z.read(z.find(name)) != data:
            faults.append("%s changed" % name)
        was, now = old.content_type(name), z.content_type(z.find(name))
        if was is not None and was != now:
            faults.append("%s content type %s became %s" % (name, was, now))
    sources = [""] + [n for n in old.names if z.find(n) is not None and "/_rels/" not in "/" + n]
    for source in sources:
        kept = set(z.relationships(source))
        for kind, target in old.relationships(source):
            if target in carried and (kind, target) not in kept:
                faults.append("relationship %s of %s to %s lost" % (kind.rsplit("/", 1)[-1], source or "the package",
                                                                      target))


def check(original, saved, rewritten=None):
    faults = []
    notes = []
    try:
        z = Package(saved)
        bad = z.zip.testzip()
        if bad is not None:
            faults.append("zip entry %s fails its CRC" % bad)
    except Exception as e:  # noqa: BLE001 - any failure is the fault to report
        return ["not a zip: %s" % e], notes
    old = None
    if original != "-":
        try:
            old = Package(original)
        except (zipfile.BadZipFile, OSError) as e:
            notes.append("original damaged, not compared: %s" % e)
    names = z.zip.namelist()
    if len(names) != len(set(names)):
        faults.append("duplicate entry names")
    for name in z.names:
        data = z.read(name)
        written = old is None or old.find(name) is None or old.read(old.find(name)) != data
        # An entry the original carried without a content type travels as it was.
        typed_before = written or old.content_type(name) is not None
        if name != "[Content_Types].xml" and typed_before and z.content_type(name) is None:
            faults.append("%s has no content type" % name)
        if written and (name.endswith(".xml") or name.endswith(".rels") or name.endswith(".vml")):
            well_formed(name, data, faults)
    if old:
        check_carried_over(old, z, rewritten, faults)
        notes += ["original damaged at %s: %s" % item for item in sorted(old.damaged.items())]
    return faults, notes


def main():
    args = sys.argv[1:]
    rewritten = None
    if len(args) >= 2 and args[0] == "--rewritten":
        rewritten = re.compile(args[1])
        args = args[2:]
    for i in range(0, len(args) - 1, 2):
        print("P %s" % args[i + 1])
        faults, notes = check(args[i], args[i + 1], rewritten)
        for f in faults:
            print("X %s" % f)
        for n in notes:
            print("D %s" % n)


if __name__ == "__main__":
    main()
