#!/usr/bin/python3
"""Reads, with lxml, what the font table and the relationships parts of word-processing packages hold.

For each package given (in order, numbered from 0) it prints tab-separated lines, texts escaped with
backslashes (\\t, \\n, \\\\):
  P  n  ok | skip <reason>
  F  n  present | absent | damaged          the font table part
  N  n  name                                one per w:font in document order; a w:font without w:name
                                            carries the previous font's name; names cut to 255 bytes
                                            on a character boundary
  R  n  slot  state                         slot main/footnotes/endnotes/comments; present/absent/damaged
  T  n  slot  base  id  target              one per Relationship with an Id and a Target, in document order
"""
import posixpath
import sys
import zipfile

from lxml import etree

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
OFFICE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def out(*fields):
    sys.stdout.buffer.write(("\t".join(fields) + "\n").encode("utf-8", "surrogateescape"))


def rels_name(part):
    folder, leaf = posixpath.split(part)
    return posixpath.join(folder, "_rels", leaf + ".rels")


def read_rels(z, name):
    """[(id, target, type, external)] or None when the part is missing; raises on damaged XML."""
    try:
        data = z.read(name)
    except KeyError:
        return None
    root = etree.fromstring(data)
    rels = []
    for r in root.iter(PR + "Relationship"):
        rels.append((r.get("Id"), r.get("Target"), r.get("Type") or "", r.get("TargetMode") == "External"))
    return rels


def resolve(base, target):
    name = target[1:] if target.startswith("/") else posixpath.join(base, target)
    return posixpath.normpath(name)


def related(rels, kind, base):
    found = None
    for rid, target, rtype, external in rels or []:
        if rtype == OFFICE + kind and target and not external:
            found = resolve(base, target)
    return found


def cut(name):
    data = name.encode("utf-8", "surrogateescape")
    if len(data) <= 255:
        return name
    n = 255
    while n > 0 and (data[n] & 0xC0) == 0x80:
        n -= 1
    return data[:n].decode("utf-8", "surrogateescape")


def report_fonts(n, z, entry):
    if entry is None:
        out("F", n, "absent")
        return
    try:
        root = etree.fromstring(z.read(entry))
    except KeyError:
        out("F", n, "absent")
        return
    except Exception:
        out("F", n, "damaged")
        return
    out("F", n, "present")
    previous = ""
    for font in root.iter(W + "font"):
        name = font.get(W + "name")
        if name is not None:
            previous = cut(name)
        out("N", n, esc(previous))


def report_rels(n, z, slot, part):
    if part is None:
        out("R", n, slot, "absent")
        return
    name = rels_name(part)
    try:
        rels = read_rels(z, name)
    except Exception:
        out("R", n, slot, "damaged")
        return
    if rels is None:
        out("R", n, slot, "absent")
        return
    out("R", n, slot, "present")
    base = posixpath.dirname(part)
    base = base + "/" if base else ""
    for rid, target, _, _ in rels:
        if rid is not None and target is not None:
            out("T", n, slot, esc(base), esc(rid), esc(target))


def main():
    for i, path in enumerate(sys.argv[1:]):
        n = str(i)
        try:
            z = zipfile.ZipFile(path)
            top = read_rels(z, "_rels/.rels")
            main_part = related(top, "officeDocument", "")
            main_rels = read_rels(z, rels_name(main_part)) if main_part else None
        except Exception as error:
            out("P", n, esc("skip " + type(error).__name__))
            continue
        if main_part is None:
            out("P", n, "skip no main part")
            continue
        out("P", n, "ok")
        base = posixpath.dirname(main_part)
        report_fonts(n, z, related(main_rels, "fontTable", base))
        report_rels(n, z, "main", main_part)
        for slot in ("footnotes", "endnotes", "comments"):
            report_rels(n, z, slot, related(main_rels, slot, base))


main()
