#!/usr/bin/python3
"""Writes the seeds of the docx_edit fuzz target: a small main document part, a NUL byte and an edit
script of four bytes a step (kind: 0 typing, 1 deleting, 2 replacing, 3 joining; position; length;
text). Run from this folder. damaged-redo.bin and damaged-join.bin, beside them, are inputs the
fuzzer found (a part that typing leaves unreadable; a join of paragraphs whose byte positions a
damaged part gives out of order), kept as they are."""
import os

DOCUMENT = ('<?xml version="1.0" encoding="UTF-8"?>\n<w:document xmlns:w="http://schemas.openxmlformats.org/'
            'wordprocessingml/2006/main"><w:body>%s<w:sectPr/></w:body></w:document>')
SEEDS = {
    "paragraphs": ('<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>First line</w:t></w:r></w:p>'
                   '<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Second </w:t></w:r></w:p>'
                   '<w:p><w:r><w:t>Third</w:t></w:r></w:p>',
                   [(1, 3, 12, 0), (0, 2, 0, 2), (3, 0, 0, 0), (2, 1, 3, 4), (1, 0, 5, 0)]),
    "lists": ('<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>'
              '<w:r><w:t>One</w:t></w:r></w:p><w:p><w:pPr><w:numPr><w:ilvl w:val="1"/><w:numId w:val="2"/>'
              '</w:numPr></w:pPr><w:r><w:t>Two</w:t></w:r></w:p><w:p><w:pPr><w:sectPr><w:pgSz w:w="9000"/>'
              '</w:sectPr></w:pPr><w:r><w:t>Three</w:t></w:r></w:p><w:p/>',
              [(3, 1, 0, 0), (3, 5, 0, 0), (0, 1, 0, 5), (1, 0, 9, 0)]),
    "markers": ('<w:p><w:bookmarkStart w:id="0" w:name="b"/><w:r><w:t>ab</w:t></w:r><w:bookmarkEnd w:id="0"/>'
                '<w:commentRangeStart w:id="1"/><w:hyperlink w:anchor="b"><w:r><w:t>go</w:t></w:r></w:hyperlink>'
                '<w:commentRangeEnd w:id="1"/></w:p><w:p><w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r>'
                '</w:fldSimple><w:r><w:t>cd</w:t></w:r></w:p>',
                [(1, 1, 2, 0), (2, 3, 4, 1), (3, 0, 0, 0), (0, 6, 0, 3)]),
    "table": ('<w:p><w:r><w:t>x</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>'
              '<w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r>'
              '</w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p><w:r><w:t>yz</w:t></w:r></w:p>',
              [(1, 1, 4, 0), (0, 2, 0, 0), (1, 6, 4, 0), (3, 0, 0, 0)]),
}

os.makedirs("seeds/docx_edit", exist_ok=True)
for name, (body, steps) in SEEDS.items():
    script = bytes(b for step in steps for b in step)
    with open("seeds/docx_edit/%s.bin" % name, "wb") as out:
        out.write((DOCUMENT % body).encode("utf-8") + b"\0" + script)
