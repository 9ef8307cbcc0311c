#!/usr/bin/python3
"""Pictures and hyperlinks of the main story of word packages, for the story part's lookups.

For each package given: "F <main part entry>" (or "F - <reason>" when python3-docx opens no package),
then, walking the main story as story_text_oracle.py does (the same character positions):
  G <CP> <value> <part entry | -> <crc32 | -> <bytes | -> <width> <height>
for each w:pict, w:object or w:drawing character whose value is 1 (one a:blip or empty v:imagedata):
the picture part python3-docx's package layer resolves for the blip's r:embed (the v:imagedata's
r:id), "-" for an external or unknown relationship; the CRC-32 and length of that zip entry read by
zipfile; the size in twips from the last empty a:ext with cx and cy (EMU / 635) and the v:shape style
("width"/"height" in pt or in, rounded to whole twips, other units 0) read in document order, 0 0
without either;
  H <CP> <kind> <text>
for each w:hyperlink: kind 1 with its w:anchor, else kind 0 with the target_ref of the relationship
its r:id names (4 and "-" when there is none); spaces of texts as %20.
"""
import os
import sys
import zipfile
import zlib
from decimal import Decimal, InvalidOperation, ROUND_HALF_UP

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from story_text_oracle import A_BLIP, VML_IMAGEDATA, VML_TEXTBOX, W, Story, is_empty, main_part  # noqa: E402
from lxml import etree  # noqa: E402

R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
VML_SHAPE = "{urn:schemas-microsoft-com:vml}shape"
A_EXT = "{http://schemas.openxmlformats.org/drawingml/2006/main}ext"
INT32_MAX = 2 ** 31 - 1


def css_twips(text):
    text = text.strip(" ")
    if len(text) < 3:
        return 0
    scale = {"pt": 20, "in": 1440}.get(text[-2:])
    number = text[:-2]
    if scale is None or not number or number in "+-." or number.lstrip("+-").count(".") > 1:
        return 0
    digits = number.lstrip("+-")
    if len(number) - len(digits) > 1 or not digits.replace(".", "").isdigit():
        return 0
    try:
        value = (abs(Decimal(number)) * scale).quantize(Decimal(1), rounding=ROUND_HALF_UP)
    except InvalidOperation:
        return 0
    if value > INT32_MAX or int(Decimal(digits.split(".")[0] or "0")) > INT32_MAX:
        return 0
    return -int(value) if number.startswith("-") else int(value)


def emu_twips(text):
    if text is None or not text or len(text) >= 20 or not text.isdigit():
        return None
    return min(int(text) // 635, INT32_MAX)


class PictureStory(Story):
    def __init__(self, part):
        Story.__init__(self, main=True)
        self.part = part
        self.links = []

    def content(self, element):
        for child in element:
            if isinstance(child.tag, str) and child.tag == W + "hyperlink":
                self.links.append((len(self.units), child))
            Story.content(self, [child])

    def size(self, element):
        width = height = 0
        style = None

        def walk(parent):
            nonlocal width, height, style
            for child in parent:
                if child.tag == VML_TEXTBOX and not is_empty(child):
                    continue
                if child.tag == VML_SHAPE:
                    style = child.get("style")
                elif child.tag == VML_IMAGEDATA and is_empty(child) and style is not None:
                    for declaration in style.split(";"):
                        if ":" not in declaration:
                            continue
                        name, value = declaration.split(":", 1)
                        if name.strip(" ") == "width":
                            width = css_twips(value)
                        elif name.strip(" ") == "height":
                            height = css_twips(value)
                elif child.tag == A_EXT and is_empty(child):
                    cx, cy = emu_twips(child.get("cx")), emu_twips(child.get("cy"))
                    if cx is not None and cy is not None:
                        width, height = cx, cy
                walk(child)
        walk(element)
        return width, height

    def picture_part(self, element):
        for child in element.iter(A_BLIP, VML_IMAGEDATA):
            ident = child.get(R + ("embed" if child.tag == A_BLIP else "id"))
            rel = self.part.rels.get(ident) if ident is not None else None
            if rel is None or rel.is_external:
                return None
            return str(rel.target_part.partname).lstrip("/")
        return None


def quoted(text):
    return text.replace("%", "%25").replace(" ", "%20") if text else "-"


def report(path):
    try:
        part = main_part(path)
    except Exception as error:  # python3-docx opens no package
        print("F - %s" % type(error).__name__)
        return
    if part is None:
        print("F - no main part")
        return
    entry = str(part.partname).lstrip("/")
    with zipfile.ZipFile(path) as archive:
        try:
            root = etree.fromstring(archive.read(entry), etree.XMLParser(resolve_entities=False, huge_tree=True))
        except etree.XMLSyntaxError as error:
            print("F - %s" % type(error).__name__)
            return
        story = PictureStory(part)
        body = root.find(W + "body")
        if body is not None:
            story.blocks(body, 0)
        print("F %s" % entry)
        for cp, element in story.pictures:
            name = story.picture_part(element)
            width, height = story.size(element)
            if name is None:
                print("G %d 1 - - - %d %d" % (cp, width, height))
                continue
            data = archive.read(name)
            print("G %d 1 %s %d %d %d %d" % (cp, quoted(name), zlib.crc32(data), len(data), width, height))
    for cp, link in story.links:
        anchor = link.get(W + "anchor")
        ident = link.get(R + "id")
        rel = part.rels.get(ident) if ident is not None else None
        if anchor is not None:
            print("H %d 1 %s" % (cp, quoted(anchor)))
        elif rel is not None:
            print("H %d 0 %s" % (cp, quoted(rel.target_ref)))
        else:
            print("H %d 4 -" % cp)


def main():
    for path in sys.argv[1:]:
        report(path)


if __name__ == "__main__":
    main()
