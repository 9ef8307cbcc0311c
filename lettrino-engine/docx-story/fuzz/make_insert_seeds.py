#!/usr/bin/python3
"""Writes the seeds of the docx_insert fuzz target: a small main document part, a NUL byte and an edit
script (kind, two-byte position, then for text a count and the characters). Run from this folder.
unnamed-end-tag.bin beside them is an input the fuzzer found (a "</>" the nesting check took for an
empty element), kept as it was found."""
import os
import struct

DOCUMENT = '<?xml version="1.0" encoding="UTF-8"?>\n<w:document xmlns:w="u"><w:body>%s</w:body></w:document>'


def step(kind, cp, payload=b""):
    return struct.pack("<H", cp) + bytes([kind]) + payload


def letters(text):
    return bytes([len(text) - 1]) + text.encode("ascii")


def units(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return bytes([len(data) // 2 - 1]) + data


SEEDS = {
    "plain": ('<w:p><w:r><w:t>abcd</w:t></w:r></w:p><w:p/>',
              step(0, 2, letters("X y")) + step(1, 1) + step(4, 3) + step(2, 0) + step(3, 5)),
    "props": ('<w:p><w:pPr><w:jc w:val="center"/><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:i/></w:rPr>'
              '<w:t xml:space="preserve">Hi  </w:t></w:r></w:p>',
              step(5, 4, units("\u00e9\U0001F600")) + step(4, 0) + step(0, 9, letters("z"))),
    "markup": ('<w:p><w:hyperlink w:anchor="a"><w:r><w:t>link</w:t></w:r></w:hyperlink>'
               '<w:ins w:id="1" w:author="A"><w:r><w:t>ins</w:t></w:r></w:ins><w:bookmarkStart w:id="0" w:name="b"/>'
               '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>'
               '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
               '<w:r><w:fldChar w:fldCharType="end"/></w:r><w:bookmarkEnd w:id="0"/></w:p>',
               step(4, 3) + step(0, 6, letters("<&>")) + step(1, 9) + step(5, 2, units("\ud800")) + step(0, 8, letters("q"))),
    "table": ('<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>'
              '<w:p><w:r><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent>'
              '</v:textbox></w:pict></w:r></w:p>',
              step(0, 2, letters("ab")) + step(4, 1) + step(0, 5, letters("c")) + step(1, 8) + step(0, 10, letters("e"))),
}

os.makedirs("seeds/docx_insert", exist_ok=True)
for name, (body, script) in SEEDS.items():
    with open(os.path.join("seeds/docx_insert", name + ".bin"), "wb") as out:
        out.write((DOCUMENT % body).encode("utf-8") + b"\0" + script)
