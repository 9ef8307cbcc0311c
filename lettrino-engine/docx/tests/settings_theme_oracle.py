#!/usr/bin/python3
"""Reads, with lxml, the note settings, the revision and protection settings and the theme fonts of
word-processing packages.

For each package given (in order, numbered from 0) it prints tab-separated lines:
  P  n  ok | skip <reason>
  S  n  entry  absent | damaged | <track> <protection> <footnote format> <footnote start>
                                  <endnote format> <endnote start>
  H  n  entry  absent | damaged | <major typeface> <minor typeface>     ("-" for none)
The entry is the part's name in the package ("-" when the main part names none). Settings are the
w:settings element's children: w:trackRevisions (on unless its w:val is 0, off or false; the last one
counts), w:writeProtection, and the w:numFmt and w:numStart of w:footnotePr and w:endnotePr (formats
numbered decimal 0, upperRoman 1, lowerRoman 2, upperLetter 3, lowerLetter 4, ordinal 5, others keep
the default; starts as their leading decimal number within 0-32767); defaults: footnotes 0 from 1,
endnotes 2 from 1. Theme fonts: the non-empty typeface of the a:latin child of a:majorFont and
a:minorFont in a:theme/a:themeElements/a:fontScheme.
"""
import posixpath
import re
import sys
import zipfile

from lxml import etree

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
OFFICE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
FORMATS = {"decimal": 0, "upperRoman": 1, "lowerRoman": 2, "upperLetter": 3, "lowerLetter": 4, "ordinal": 5}


def out(*fields):
    sys.stdout.buffer.write(("\t".join(str(f) for f in fields) + "\n").encode("utf-8", "surrogateescape"))


def rels_name(part):
    folder, leaf = posixpath.split(part)
    return posixpath.join(folder, "_rels", leaf + ".rels")


def read_rels(z, name):
    try:
        data = z.read(name)
    except KeyError:
        return []
    return [(r.get("Target"), r.get("Type") or "") for r in etree.fromstring(data).iter(PR + "Relationship")]


def related(rels, kind, base):
    found = None
    for target, rtype in rels:
        if rtype == OFFICE + kind and target:
            found = posixpath.normpath(target[1:] if target.startswith("/") else posixpath.join(base, target))
    return found


def start_number(text):
    match = re.match(r"\s*([+-]?)(\d+)", text or "")
    if not match:
        return 0
    value = int(match.group(2)) * (-1 if match.group(1) == "-" else 1)
    return min(max(value, 0), 32767)


def note_settings(element, numbers):
    for child in element:
        value = child.get(W + "val")
        if child.tag == W + "numFmt" and value in FORMATS:
            numbers[0] = FORMATS[value]
        elif child.tag == W + "numStart" and value is not None:
            numbers[1] = start_number(value)


def report_settings(n, z, entry):
    try:
        root = etree.fromstring(z.read(entry)) if entry else None
    except KeyError:
        root = None
    except Exception:
        out("S", n, entry, "damaged")
        return
    if root is None:
        out("S", n, entry or "-", "absent")
        return
    track = 0
    protection = 0
    footnotes = [0, 1]
    endnotes = [2, 1]
    for child in root:
        if child.tag == W + "trackRevisions":
            track = 0 if child.get(W + "val") in ("0", "off", "false") else 1
        elif child.tag == W + "writeProtection":
            protection = 1
        elif child.tag == W + "footnotePr":
            note_settings(child, footnotes)
        elif child.tag == W + "endnotePr":
            note_settings(child, endnotes)
    out("S", n, entry, track, protection, footnotes[0], footnotes[1], endnotes[0], endnotes[1])


def typeface(scheme, name):
    face = None
    for font in scheme.findall(A + name):
        face = None
        for latin in font.findall(A + "latin"):
            face = latin.get("typeface") or None
    return face or "-"


def report_theme(n, z, entry):
    try:
        root = etree.fromstring(z.read(entry)) if entry else None
    except KeyError:
        root = None
    except Exception:
        out("H", n, entry, "damaged")
        return
    if root is None:
        out("H", n, entry or "-", "absent")
        return
    major = minor = "-"
    if root.tag == A + "theme":
        for scheme in root.findall(A + "themeElements/" + A + "fontScheme"):
            major = typeface(scheme, "majorFont")
            minor = typeface(scheme, "minorFont")
    out("H", n, entry, major, minor)


def main():
    for i, path in enumerate(sys.argv[1:]):
        try:
            z = zipfile.ZipFile(path)
            main_part = related(read_rels(z, "_rels/.rels"), "officeDocument", "")
            main_rels = read_rels(z, rels_name(main_part)) if main_part else []
        except Exception as error:
            out("P", i, "skip " + type(error).__name__)
            continue
        if main_part is None:
            out("P", i, "skip no main part")
            continue
        out("P", i, "ok")
        base = posixpath.dirname(main_part)
        report_settings(i, z, related(main_rels, "settings", base))
        report_theme(i, z, related(main_rels, "theme", base))


main()
