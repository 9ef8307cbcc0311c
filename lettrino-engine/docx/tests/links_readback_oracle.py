#!/usr/bin/python3
"""The bookmarks and links python3-docx and lxml read from word packages.

Arguments: package files. For each file prints "F <index>", then for each body paragraph
  P <text python3-docx reads, URL-quoted>
then, in document order,
  B <name, URL-quoted> <"paired" when exactly one bookmarkEnd carries the start's w:id, else "unpaired">
  C <field code of a complex field, URL-quoted> <its result text, URL-quoted>
  H <target of a w:hyperlink through the part's relationships, URL-quoted> <its text, URL-quoted>
"""
import sys
from urllib.parse import quote

import docx
from docx.oxml.ns import qn


def q(text):
    return quote(text, safe="") if text else "-"


def fields(body):
    """The complex fields of the body: their code and result text."""
    out = []
    stack = []
    for element in body.iter(qn("w:fldChar"), qn("w:instrText"), qn("w:t")):
        if element.tag == qn("w:fldChar"):
            kind = element.get(qn("w:fldCharType"))
            if kind == "begin":
                stack.append([[], [], True])
            elif kind == "separate" and stack:
                stack[-1][2] = False
            elif kind == "end" and stack:
                code, result, _ = stack.pop()
                out.append("C %s %s" % (q("".join(code)), q("".join(result))))
        elif stack:
            part = stack[-1][0] if element.tag == qn("w:instrText") and stack[-1][2] else stack[-1][1]
            part.append(element.text or "")
    return out


def main():
    for index, path in enumerate(sys.argv[1:]):
        print("F %d" % index)
        document = docx.Document(path)
        for paragraph in document.paragraphs:
            print("P %s" % q(paragraph.text))
        body = document.element.body
        ends = [e.get(qn("w:id")) for e in body.iter(qn("w:bookmarkEnd"))]
        for start in body.iter(qn("w:bookmarkStart")):
            paired = ends.count(start.get(qn("w:id"))) == 1
            print("B %s %s" % (q(start.get(qn("w:name"))), "paired" if paired else "unpaired"))
        for line in fields(body):
            print(line)
        rels = document.part.rels
        for link in body.iter(qn("w:hyperlink")):
            rid = link.get(qn("r:id"))
            target = rels[rid].target_ref if rid in rels else "(missing " + str(rid) + ")"
            text = "".join(t.text or "" for t in link.iter(qn("w:t")))
            print("H %s %s" % (q(target), q(text)))


if __name__ == "__main__":
    main()
