#!/usr/bin/python3
"""Writes the seeds of the docx_format fuzz target: a main document part (its length in two
little-endian bytes first) followed by a script of four-byte steps (operation, range start, range
length, value). Operations: 0 character format, 1 paragraph format, 2 add a bookmark, 3 rename one,
4 delete one, 5 set a hyperlink, 6 remove it. Run from this folder."""
import os
import struct

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
DOCUMENT = '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%%s<w:sectPr/></w:body></w:document>' % W

SEEDS = {
    "plain": ('<w:p><w:r><w:t xml:space="preserve">Alpha beta gamma</w:t></w:r></w:p>'
              '<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Second</w:t></w:r></w:p>',
              [(0, 10, 20, 7), (2, 0, 40, 0), (5, 100, 30, 1), (1, 0, 255, 3), (3, 0, 0, 2), (6, 100, 1, 0),
               (4, 0, 0, 0)]),
    "marks": ('<w:p><w:bookmarkStart w:id="3" w:name="beta"/><w:r><w:t>One</w:t></w:r>'
              '<w:bookmarkEnd w:id="3"/><w:hyperlink r:id="rId9"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>'
              '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>',
              [(2, 0, 3, 0), (6, 100, 2, 0), (0, 0, 255, 12), (5, 200, 3, 0), (4, 0, 0, 1), (3, 0, 0, 3)]),
    "fields": ('<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> HYPERLINK "http://a/" '
               '</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>a</w:t></w:r>'
               '<w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> tail</w:t></w:r></w:p>',
               [(6, 10, 1, 0), (0, 0, 40, 1), (5, 0, 255, 0), (2, 30, 4, 1)]),
}

os.makedirs("seeds/docx_format", exist_ok=True)
for name, (body, steps) in SEEDS.items():
    part = (DOCUMENT % body).encode("utf-8")
    script = b"".join(bytes(step) for step in steps)
    with open(os.path.join("seeds/docx_format", name), "wb") as out:
        out.write(struct.pack("<H", len(part)) + part + script)
