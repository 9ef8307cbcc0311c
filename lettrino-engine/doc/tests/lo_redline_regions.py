"""The tracked insertions and deletions of word documents as LibreOffice converts them to OpenDocument
text, for the revision tests of documents an office session over the bridge cannot walk.

  lo_redline_regions.py FILE...

One headless office converts all files (lo_word_digest.convert); each result's content.xml is read
with the standard library. For each FILE prints "F <path>" (or "R not converted"), then one line per
insertion or deletion of the main text, in document order, as lo_redlines.py prints them:
  V main <kind> <author> <YYYY-MM-DD HH:MM> <text>
The text is what lies between the change's start and end marks (a deletion marked at one point:
the text its region keeps): paragraph ends inside it count as
a carriage return, line breaks as U+000B, tabs as U+0009, <text:s/> as its spaces; notes, comments
and frames are not main text and are passed over.
"""
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
from urllib.parse import quote

from lo_word_digest import NS, convert, q

KINDS = {q("text", "insertion"): "insertion", q("text", "deletion"): "deletion"}
SKIPPED = {q("text", "note"), q("office", "annotation"), q("draw", "frame"), q("text", "tracked-changes"),
           q("text", "sequence-decls"), q("draw", "custom-shape")}
PARAGRAPHS = {q("text", "p"), q("text", "h")}


def deleted_text(deletion):
    """The text a deletion region keeps (its paragraphs, joined by carriage returns)."""
    walk = Walk({})
    walk.open = [None]
    walk.texts[None] = ""
    paragraphs = [p for p in deletion if p.tag in PARAGRAPHS]
    for n, paragraph in enumerate(paragraphs):
        walk.element(paragraph)
        if n + 1 == len(paragraphs):
            walk.texts[None] = walk.texts[None][:-1]
    return walk.texts[None]


def regions(root):
    """id -> (kind, author, date, deleted text) of every insertion and deletion."""
    found = {}
    for region in root.iter(q("text", "changed-region")):
        rid = region.get(q("text", "id"))
        for child in region:
            kind = KINDS.get(child.tag)
            if kind is None:
                continue
            info = child.find(q("office", "change-info"))
            author = info.findtext(q("dc", "creator"), default="")
            date = info.findtext(q("dc", "date"), default="")
            found[rid] = (kind, author, date[:10] + " " + date[11:16], deleted_text(child))
    return found


class Walk:
    def __init__(self, known):
        self.known = known
        self.open = []      # ids open now
        self.order = []     # ids in the order they start
        self.texts = {}

    def add(self, text):
        for rid in self.open:
            self.texts[rid] += text

    def element(self, element):
        tag = element.tag
        if tag in SKIPPED:
            self.tail(element)
            return
        rid = element.get(q("text", "change-id"))
        if tag == q("text", "change-start") and rid in self.known:
            self.open.append(rid)
            self.order.append(rid)
            self.texts[rid] = ""
        elif tag == q("text", "change-end") and rid in self.open:
            self.open.remove(rid)
        elif tag == q("text", "change") and rid in self.known:
            self.order.append(rid)
            self.texts[rid] = self.known[rid][3]
        elif tag == q("text", "s"):
            self.add(" " * int(element.get(q("text", "c"), "1")))
        elif tag == q("text", "tab"):
            self.add("\t")
        elif tag == q("text", "line-break"):
            self.add("\x0b")
        else:
            if element.text:
                self.add(element.text)
            for child in element:
                self.element(child)
            if tag in PARAGRAPHS:
                self.add("\r")
        self.tail(element)

    def tail(self, element):
        if element.tail:
            self.add(element.tail)


def main(inputs):
    folder = tempfile.mkdtemp(prefix="lo-redline-regions-")
    try:
        os.chmod(folder, 0o700)
        out = convert(inputs, folder)
        for i, path in enumerate(inputs):
            print("F " + path)
            odt = os.path.join(out, "%d.odt" % i)
            try:
                with zipfile.ZipFile(odt) as z:
                    root = ET.fromstring(z.read("content.xml"))
            except (OSError, zipfile.BadZipFile, KeyError, ET.ParseError):
                print("R not converted")
                continue
            known = regions(root)
            walk = Walk(known)
            body = root.find(q("office", "body")).find(q("office", "text"))
            for child in body:
                walk.element(child)
            for rid in walk.order:
                kind, author, date, _ = known[rid]
                print("V main %s %s %s %s" % (kind, quote(author), date, quote(walk.texts[rid])))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
