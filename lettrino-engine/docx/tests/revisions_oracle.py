#!/usr/bin/python3
"""The tracked changes of word packages as lxml reads them, for the revision tests.

  revisions_oracle.py PACKAGE...

python3-docx's OpcPackage finds the main part and its footnotes part; lxml reads their XML. For each
package prints "F <path>", then one line per w:ins or w:del element around runs (in a paragraph or
deeper, not the run-property marks of paragraph marks) whose runs hold text, the main part first,
then the footnotes part, each in document order:
  V <story> <kind> <author> <YYYY-MM-DD HH:MM | -> <text>
story is "main" or "footnote"; kind "insertion" or "deletion"; the author is URL-quoted; the date is
w:date's (seconds and zone not read), "-" without one; the text is that of the element's w:t and
w:delText, URL-quoted. An element without w:id or w:author is no revision.
"""
import re
import sys
from urllib.parse import quote

from docx.opc.constants import RELATIONSHIP_TYPE as RT
from docx.opc.package import OpcPackage
from lxml import etree

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
KINDS = {W + "ins": "insertion", W + "del": "deletion"}
DATE = re.compile(r"^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})")


def main_part(package):
    for rel in package.rels.values():
        if rel.reltype == RT.OFFICE_DOCUMENT and not rel.is_external:
            return rel.target_part
    return None


def date_of(element):
    found = DATE.match(element.get(W + "date") or "")
    return "%s-%s-%s %s:%s" % found.groups() if found else "-"


def changes(story, part):
    root = etree.fromstring(part.blob, etree.XMLParser(resolve_entities=False, huge_tree=True))
    for element in root.iter(W + "ins", W + "del"):
        if element.getparent().tag == W + "rPr" or element.get(W + "id") is None or element.get(W + "author") is None:
            continue
        text = "".join(t.text or "" for t in element.iter(W + "t", W + "delText"))
        if not text:
            continue
        print("V %s %s %s %s %s" % (story, KINDS[element.tag], quote(element.get(W + "author")),
                                    date_of(element), quote(text)))


def main():
    for path in sys.argv[1:]:
        print("F %s" % path)
        main = main_part(OpcPackage.open(path))
        changes("main", main)
        for rel in main.rels.values():
            if rel.reltype == RT.FOOTNOTES and not rel.is_external:
                changes("footnote", rel.target_part)


if __name__ == "__main__":
    main()
