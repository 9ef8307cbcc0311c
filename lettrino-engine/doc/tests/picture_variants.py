#!/usr/bin/python3
"""Damaged and edge-case copies of a picture document, for the binary model's picture tests.

    picture_variants.py OUT_DIR DOCUMENT

DOCUMENT is fixtures/pictures.doc (its first inline picture a PNG, its fourth a WMF). Each copy
changes a few bytes of one stream in place (python3-olefile writes a stream of the same size) and is
written as OUT_DIR/<name>.doc:
  scaled             the first picture's header says goal width 2880 at 500 per mille
  past_data          the first picture's location (sprmCPicLocation) lies past the Data stream
  tiff               the first picture's blip record is a TIFF one
  tiff_uncompressed  the same, its header's block marked as an uncompressed picture (first word 6)
  short_header       the first picture's whole size (lcb) below its header's size
  short_blip         the first picture's blip record shorter than its identifier and tag
  long_blip          the first picture's blip record longer than the Data stream
  huge_metafile      the WMF's metafile header says it inflates to 64 MiB and one byte
  stored_metafile    the WMF's metafile header says its bytes are stored as they are (they stay zlib data)
"""
import os
import shutil
import struct
import sys

import olefile

PNG_BLIP = b"\x00\x6e\x1e\xf0"  # instance 0x6E0, type 0xF01E
WMF_BLIPS = (b"\x60\x21\x1b\xf0", b"\x70\x21\x1b\xf0")  # instance 0x216 (one identifier) or 0x217 (two)


def picture_locations(word):
    """The operands of the sprmCPicLocation entries of the character property pages, in file order."""
    found, at = [], 0
    while True:
        at = word.find(b"\x03\x6a", at)
        if at < 0:
            return found
        found.append((at + 2, struct.unpack_from("<I", word, at + 2)[0]))
        at += 2


def main(out, document):
    ole = olefile.OleFileIO(document)
    word = ole.openstream("WordDocument").read()
    data = ole.openstream("Data").read()
    ole.close()
    # The first inline picture lies at the start of Data; the WMF is the picture whose blip is one.
    first = 0
    png = data.find(PNG_BLIP, first)
    wmf = max(data.find(blip) for blip in WMF_BLIPS)
    # The metafile header follows the identifiers; its first field is the inflated size.
    wmf_size = wmf + 8 + (32 if data[wmf] & 0x10 else 16)
    assert png > 0 and wmf > 0, "not the pictures fixture"

    def variant(name, stream, change):
        path = os.path.join(out, name + ".doc")
        shutil.copyfile(document, path)
        bytes_ = bytearray(word if stream == "WordDocument" else data)
        change(bytes_)
        ole = olefile.OleFileIO(path, write_mode=True)
        ole.write_stream(stream, bytes(bytes_))
        ole.close()

    def scaled(b):
        struct.pack_into("<hh", b, first + 28, 2880, 1440)
        struct.pack_into("<HH", b, first + 32, 500, 1000)

    def past_data(b):
        for at, location in picture_locations(word):
            if location == first:
                struct.pack_into("<I", b, at, len(data) + 1000)

    def tiff(b):
        struct.pack_into("<HH", b, png, 0x6E40, 0xF029)

    def tiff_uncompressed(b):
        tiff(b)
        struct.pack_into("<H", b, first + 14, 6)

    variant("scaled", "Data", scaled)
    variant("past_data", "WordDocument", past_data)
    variant("tiff", "Data", tiff)
    variant("tiff_uncompressed", "Data", tiff_uncompressed)
    variant("short_header", "Data", lambda b: struct.pack_into("<i", b, first, 67))
    variant("short_blip", "Data", lambda b: struct.pack_into("<I", b, png + 4, 16))
    variant("long_blip", "Data", lambda b: struct.pack_into("<I", b, png + 4, 0x7FFFFFF0))
    variant("huge_metafile", "Data", lambda b: struct.pack_into("<I", b, wmf_size, (64 << 20) + 1))
    variant("stored_metafile", "Data", lambda b: struct.pack_into("<B", b, wmf_size + 32, 0xFE))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
