#!/usr/bin/python3
"""Writes the seeds of the two document-properties fuzz targets beside this script.

Each seed's first byte picks how many bytes the target's source hands out per read; the rest is a
summary-information stream or a core-properties part. The core parts of corpus packages whose dates
carry fractions of a second or whose core element has no prefix are taken from ../shared/corpus when
it is there."""
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
EPOCH_GAP = 11644473600  # seconds from 1601 to 1970


def ansi(text):
    data = text.encode("latin-1") + b"\0"
    return struct.pack("<I", len(data)) + data


def filetime(seconds):
    return struct.pack("<Q", (seconds + EPOCH_GAP) * 10000000)


def property_set(properties, count=None):
    """A little-endian property set with one section holding (id, type, value bytes)."""
    header = struct.pack("<HH", 0xFFFE, 0) + bytes(20) + struct.pack("<I", 1) + bytes(16) + struct.pack("<I", 48)
    at = 8 + 8 * len(properties)
    table = b""
    values = b""
    for pid, ptype, value in properties:
        table += struct.pack("<II", pid, at + len(values))
        values += struct.pack("<I", ptype) + value
    section = struct.pack("<II", 8 + len(table) + len(values),
                          len(properties) if count is None else count) + table + values
    return header + section


BINARY = {
    "five_values": property_set([(2, 30, ansi("Budget")), (4, 30, ansi("Ann")), (6, 30, ansi("Notes")),
                                 (12, 64, filetime(1236846600)), (13, 64, filetime(1300000000))]),
    "wide_title_and_early_time": property_set([(2, 31, ansi("wide")), (12, 64, bytes(8)),
                                               (13, 64, filetime(1 << 33))]),
    "count_past_the_end": property_set([(2, 30, ansi("T"))], count=0x00FFFFFF),
    "length_past_the_end": property_set([(2, 30, b"\xff\xff\xff\x7fab")]),
}

CORE = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        b'<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"'
        b' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
        b' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">')
XML = {
    "five_values": CORE + b"<dc:title>Budget &amp; plan</dc:title><dc:creator>Ann</dc:creator>"
    b"<dc:description>Notes</dc:description>"
    b'<dcterms:created xsi:type="dcterms:W3CDTF">2009-03-12T08:30:00Z</dcterms:created>'
    b'<dcterms:modified xsi:type="dcterms:W3CDTF">2009-03-13T08:30:00</dcterms:modified>'
    b"</cp:coreProperties>",
    "empty_and_bad_dates": CORE + b"<dc:title/><dc:creator></dc:creator>"
    b"<dcterms:created>2009/03/12T08:30:00Z</dcterms:created>"
    b"<dcterms:modified>2009-03-12T08:30:00.5Z</dcterms:modified></cp:coreProperties>",
    "cut_inside": CORE + b"<dc:title>A",
}


CORPUS = os.path.join(HERE, "..", "..", "..", "shared", "corpus")
CORPUS_PACKAGES = ["openxml4j/51444.xlsx", "spreadsheet/InlineStrings.xlsx", "spreadsheet/ShrinkToFit.xlsx",
                   "spreadsheet/clone_sheet.xlsx", "spreadsheet/style-alternate-content.xlsx",
                   "spreadsheet/1_NoIden.xlsx", "spreadsheet/49273.xlsx"]


def corpus_core_parts():
    parts = {}
    for name in CORPUS_PACKAGES:
        path = os.path.join(CORPUS, name)
        if os.path.exists(path):
            with zipfile.ZipFile(path) as package:
                parts["corpus_" + os.path.basename(name).replace(".", "_").replace("-", "_")] = package.read("docProps/core.xml")
    return parts


def write(folder, seeds, chunks):
    os.makedirs(folder, exist_ok=True)
    for name, body in seeds.items():
        for chunk in chunks:
            with open(os.path.join(folder, "%s_%d" % (name, chunk)), "wb") as out:
                out.write(bytes([chunk]) + body)


def main():
    write(os.path.join(HERE, "seeds", "doc_prop_binary"), BINARY, (0, 254))
    write(os.path.join(HERE, "seeds", "doc_prop_xml"), XML, (0, 255))
    write(os.path.join(HERE, "seeds", "doc_prop_xml"), corpus_core_parts(), (0,))


if __name__ == "__main__":
    main()
