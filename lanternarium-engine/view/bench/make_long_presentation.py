#!/usr/bin/python3
"""Makes long_presentation.ppt and long_presentation.pptx: 200 slides, each with a title and six
bullets, and a 64 x 48 picture on every tenth slide; written as flat ODF presentation here and stored
by LibreOffice through lo_session as "MS PowerPoint 97" and "Impress MS PowerPoint 2007 XML".

    make_long_presentation.py OUT_DIR [SLIDES]
"""
import base64
import os
import struct
import sys
import tempfile
import zlib

import lo_session

SLIDES = 200
BULLETS = 6

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1">
   <style:page-layout-properties fo:page-width="25.4cm" fo:page-height="19.05cm" style:print-orientation="landscape"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body><office:presentation>
"""
TAIL = """ </office:presentation></office:body></office:document>
"""


def png(width, height):
    """A small RGB PNG: a gradient, so that each picture has real pixels to decode."""
    rows = b"".join(b"\0" + b"".join(bytes((x * 4 % 256, y * 5 % 256, 128)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def slide(number, picture):
    bullets = "".join("<text:list-item><text:p>Point %d of slide %d: the figures rose again this quarter"
                      "</text:p></text:list-item>" % (b + 1, number) for b in range(BULLETS))
    image = ""
    if number % 10 == 0:
        image = ('<draw:frame svg:x="19cm" svg:y="13cm" svg:width="4cm" svg:height="3cm"><draw:image>'
                 '<office:binary-data>%s</office:binary-data></draw:image></draw:frame>' % picture)
    return ('<draw:page draw:name="page%d" draw:master-page-name="Default">'
            '<draw:frame presentation:class="title" svg:x="1.5cm" svg:y="1cm" svg:width="22cm" svg:height="3cm">'
            '<draw:text-box><text:p>Slide %d: quarterly review</text:p></draw:text-box></draw:frame>'
            '<draw:frame presentation:class="outline" svg:x="1.5cm" svg:y="4.5cm" svg:width="22cm" svg:height="12cm">'
            '<draw:text-box><text:list>%s</text:list></draw:text-box></draw:frame>%s</draw:page>\n'
            % (number, number, bullets, image))


def main():
    out_dir = sys.argv[1]
    slides = int(sys.argv[2]) if len(sys.argv) > 2 else SLIDES
    picture = base64.b64encode(png(64, 48)).decode("ascii")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "long_presentation.fodp")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEAD)
            for n in range(slides):
                f.write(slide(n + 1, picture))
            f.write(TAIL)
        with lo_session.LibreOffice(start_timeout=240) as office:
            doc = office.open(source, read_only=True)
            office.store(doc, os.path.join(out_dir, "long_presentation.ppt"), "MS PowerPoint 97")
            office.store(doc, os.path.join(out_dir, "long_presentation.pptx"), "Impress MS PowerPoint 2007 XML")
            doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
