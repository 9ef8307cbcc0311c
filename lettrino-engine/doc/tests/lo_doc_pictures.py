#!/usr/bin/python3
"""The pictures of word-processing documents as LibreOffice reads them.

    lo_doc_pictures.py INPUT...

One headless office converts every input to OpenDocument text (lo_word_digest's conversion); the
pictures of each result's body are then read from its content.xml in document order. For each input
prints
  F <input file name>                 or "F - <reason>" when LibreOffice gave no document
  G inline|floating <format> <width> <height> <pixel width> <pixel height>
                                      one line per picture frame of the body: the format is the
                                      picture file's extension (png, jpg, bmp, wmf, emf, ...), the
                                      size in twips (rounded), the pixel size read from a bitmap's
                                      own header ("- -" for a metafile)
Frames inside headers, notes and text boxes are not the body's.
"""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

from lo_word_digest import converted, q

SVG = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
XLINK = "http://www.w3.org/1999/xlink"
TWIPS = {"in": 1440.0, "cm": 1440 / 2.54, "mm": 144 / 2.54, "pt": 20.0, "pc": 240.0}


def twips(length):
    match = re.fullmatch(r"(-?[0-9.]+)([a-z]+)", length or "")
    if not match or match.group(2) not in TWIPS:
        return None
    return int(round(float(match.group(1)) * TWIPS[match.group(2)]))


def pixels(data):
    if data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) >= 24:
        return struct.unpack(">II", data[16:24])
    if data[:6] in (b"GIF87a", b"GIF89a") and len(data) >= 10:
        return struct.unpack("<HH", data[6:10])
    if data[:2] == b"BM" and len(data) >= 26:
        width, height = struct.unpack("<ii", data[18:26])
        return width, abs(height)
    if data[:2] == b"\xff\xd8":
        at = 2
        while at + 9 <= len(data) and data[at] == 0xFF:
            marker = data[at + 1]
            length = struct.unpack(">H", data[at + 2:at + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                height, width = struct.unpack(">HH", data[at + 5:at + 9])
                return width, height
            at += 2 + length
    return None


def notes_and_boxes(body):
    """The elements whose frames are not the body's own."""
    inner = set()
    for tag in (q("text", "note"), q("draw", "text-box"), q("office", "annotation")):
        for element in body.iter(tag):
            inner.update(e for e in element.iter() if e is not element)
    return inner


def pictures(odt):
    with zipfile.ZipFile(odt) as package:
        content = ET.fromstring(package.read("content.xml"))
        text = content.find(q("office", "body")).find(q("office", "text"))
        inner = notes_and_boxes(text)
        lines = []
        for frame in text.iter(q("draw", "frame")):
            image = frame.find(q("draw", "image"))
            if frame in inner or image is None:
                continue
            href = image.get("{%s}href" % XLINK, "")
            kind = os.path.splitext(href)[1].lstrip(".").lower() or "-"
            size = pixels(package.read(href)) if href in package.namelist() else None
            anchor = "inline" if frame.get(q("text", "anchor-type")) == "as-char" else "floating"
            width = twips(frame.get("{%s}width" % SVG))
            height = twips(frame.get("{%s}height" % SVG))
            lines.append("G %s %s %s %s %s %s" % (anchor, kind, width, height, size[0] if size else "-",
                                                  size[1] if size else "-"))
        return lines


def main(inputs):
    lines = []
    for name, odt in converted(inputs):
        try:
            found = pictures(odt) if odt is not None else None
        except (OSError, zipfile.BadZipFile, ET.ParseError, AttributeError, KeyError) as error:
            lines.append("F - %s: %s" % (name, error))
            continue
        if found is None:
            lines.append("F - %s: LibreOffice gave no document" % name)
            continue
        lines.append("F " + name)
        lines.extend(found)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
