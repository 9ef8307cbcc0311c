#!/usr/bin/python3
"""The characters of a word package's stories as the engine's text model maps WordprocessingML.

python3-docx's OpcPackage finds the main part (and the notes and comments parts through its
relationships); lxml reads each part's XML. For each package argument prints
  F <main part name>            (or "F - <reason>" when python3-docx opens no package)
then for the main story:
  T <code units, hex, space separated>
  P <paragraph end CP>:<table depth>:<flags> ...   flags: 1 row end mark, 8 last paragraph of a cell
  N <footnote reference ids>  E <endnote reference ids>  C <comment reference ids>
  R <first CP>:<end CP>:<bold>:<italic>:<size>:<font> ...   (each run with characters whose paragraph and
        character styles the styles part names, resolved from the document defaults through the
        paragraph style's and the run style's w:basedOn chains and the run's own w:rPr, by the
        styles oracle's rules; "R -" without a styles part). The font is the name (URL-quoted) the
        last w:rFonts of that cascade gives its ASCII characters: w:asciiTheme through the theme
        part's a:majorFont / a:minorFont a:latin typeface, else w:ascii; "-" when no layer names it,
        or a layer names only w:hAnsi, or the theme font is not in the theme part)
  B <start CP>:<end CP>:<name> ...   (starts with an id and a name; a w:bookmarkEnd closes the latest
                                      start of its id; an unclosed bookmark ends at its start)
  D <first CP>:<end CP> ...   (the content of each content control, w:sdt, in the order they close)
then for the footnote, comment and endnote stories, in that order, when the main part has the part:
  S <story> <part entry> <ok | missing>   (missing: fewer note texts than reference marks)
and last, when the main text anchors text boxes (a w:pict, w:object or w:drawing of a run holding
one v:textbox and no picture), "S textboxes - ok" with the content of each anchor's w:txbxContent
(none: nothing) in anchor order.
  T ... and P ... as above, CPs counted from the story's start.
With the first argument "--accessors", each package's lines end with what the model's read accessors
must answer (CPs of the main story unless said otherwise; texts URL-quoted, "-" for none):
  X <story> <reference CP>:<first>:<end>:<reference text> ...   for each footnote, comment and endnote
        reference in order: its note's range in the note story, and the reference mark's text (the
        note number in the settings' number format and start, or the comment's initials, at most
        nine, in square brackets; "?" for a format this script does not write)
  Y <anchor CP>:<first>:<end> ...   each text box anchor's range in the text boxes story
  H <field begin CP>:<kind>:<target> ...   each w:hyperlink: kind 1 and its w:anchor, else kind 0 and
        the target python3-docx's package layer gives its r:id, else kind 4
  G <CP>:<size>:<crc32>:<width>:<height> ...   each picture character (1): the size and CRC-32 of the
        part its first a:blip r:embed or v:imagedata r:id names ("-" for an external or missing one),
        and its size in twips from the last a:ext or the v:shape style ("-" without one)
  V ins <first CP>:<end CP>:<author> ...   the main story's tracked insertions: each w:ins around runs
        (one inside another belongs to the outer one), each paragraph mark whose w:pPr's w:rPr holds a
        w:ins and each row end mark whose w:trPr does (not those of run properties; the last such
        element of the properties counts); only elements with both w:id and w:author are
        revisions; those of one author that follow each other joined; the author URL-quoted
  V del ...   likewise the tracked deletions (w:del)
Notes are taken in the order of their references: the part's notes (separators and notes without an
id left in place) are reordered so that, walking the reference ids, each id's note takes the place of
the first note out of order; footnotes and endnotes whose id no reference names are not read; notes
are read until there are as many texts as reference marks.
Rules: every paragraph gives its characters and a mark 13; a table row's end is a one-character entry
(7) at depth max(depth, 1); text of w:t, w:instrText and w:delText keeps its white space when
xml:space is "preserve", else white space before the first other character of the element is dropped
and white space at the end of each text piece is dropped, tabs and line feeds become spaces, carriage
returns go; characters beyond U+FFFF and references to undefined entities become "_", U+F000-U+F0FF keep their low byte; w:hyperlink and
w:fldSimple give 19 20 ... 21; w:fldChar begin/separate/end 19/20/21; special empty elements their
values; w:pict/w:object/w:drawing 1 for one picture (a:blip or empty v:imagedata), 8 for one text box
(v:textbox or wps:txbx, not looked into), else 15; an mc:AlternateContent of a run is one such
character, of the first w:pict/w:object/w:drawing child of the alternative taken (the first mc:Choice
whose Requires names only wps and wp14, else the mc:Fallback; a non-empty one), 15 without one; in a
paragraph or the body an mc:AlternateContent is read through its alternative taken alone; any other
element inside a paragraph is read through, inside a run skipped.
"""
import math
import os
import re
import sys
import zipfile
import zlib
from urllib.parse import quote

from lxml import etree
from docx.opc.constants import RELATIONSHIP_TYPE as RT
from docx.opc.package import OpcPackage

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docx-parts", "tests"))
from styles_numbering_oracle import lay_properties  # noqa: E402

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
XML_SPACE = "{http://www.w3.org/XML/1998/namespace}space"
VML_IMAGEDATA = "{urn:schemas-microsoft-com:vml}imagedata"
VML_TEXTBOX = "{urn:schemas-microsoft-com:vml}textbox"
VML_SHAPE = "{urn:schemas-microsoft-com:vml}shape"
A_BLIP = "{http://schemas.openxmlformats.org/drawingml/2006/main}blip"
A_EXT = "{http://schemas.openxmlformats.org/drawingml/2006/main}ext"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
MC = "{http://schemas.openxmlformats.org/markup-compatibility/2006}"
WPS_TXBX = "{http://schemas.microsoft.com/office/word/2010/wordprocessingShape}txbx"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"

SPECIALS = {
    "tab": 9, "cr": 11, "continuationSeparator": 15, "separator": 15, "dayLong": 15, "dayShort": 15,
    "monthLong": 15, "monthShort": 15, "yearLong": 15, "yearShort": 15, "pgNum": 15,
    "footnoteRef": 16, "footnoteReference": 16, "endnoteRef": 17, "endnoteReference": 17,
    "annotationRef": 18, "commentReference": 18, "sym": 24, "ptab": 25, "noBreakHyphen": 30,
    "softHyphen": 31,
}


def local(element):
    tag = element.tag
    if not isinstance(tag, str) or not tag.startswith(W):
        return None
    return tag[len(W):]


def is_empty(element):
    return len(element) == 0 and not element.text


def is_alternative(element):
    return element.tag in (MC + "Choice", MC + "Fallback")


def taken_alternative(content):
    # The first non-empty mc:Choice whose Requires names only wps and wp14, else the mc:Fallback.
    for branch in content:
        if not is_alternative(branch) or is_empty(branch):
            continue
        requires = (branch.get("Requires") or "").split(" ")
        readable = any(requires) and all(p in ("", "wps", "wp14") for p in requires)
        if branch.tag == MC + "Fallback" or readable:
            return branch
    return None


def alternative_graphic(content):
    # The first w:pict, w:object or w:drawing child of the alternative taken; None without one.
    branch = taken_alternative(content)
    for child in branch if branch is not None else []:
        if local(child) in ("pict", "object", "drawing") and not is_empty(child):
            return child
    return None


def read_alternatives(content):
    # What a paragraph or the body reads of an mc:AlternateContent: the alternative taken and anything
    # not an alternative, in order.
    taken = taken_alternative(content)
    return [child for child in content if not is_alternative(child) or child is taken]


class Story:
    def __init__(self, main=False):
        self.main = main
        self.anchors = []
        self.units = []
        self.paragraphs = []  # [end, depth, flags]
        self.notes = {"footnoteReference": [], "endnoteReference": [], "commentReference": []}
        self.counts = {name: 0 for name in self.notes}
        self.bookmarks = []
        self.controls = []  # [first, end) of each content control (w:sdt)
        self.last_field = 0
        self.runs = []  # [first, end, paragraph style id, run style id, run]
        self.paragraph_style = None
        self.reference_cps = {name: [] for name in self.notes}
        self.anchor_cps = []
        self.hyperlinks = []  # [begin CP, element]
        self.pictures = []  # [CP, element]
        self.ranges = []  # [first, end, element] of each note read into the story
        self.revisions = {"ins": [], "del": []}  # [first, end, author] of each outermost w:ins / w:del
        self.revision_depth = {"ins": 0, "del": 0}

    def text(self, element):
        preserve = element.get(XML_SPACE) == "preserve"
        only_white = True
        # One piece per run of character data; a reference to an entity the XML does not define stays
        # in its piece as "_".
        pieces = [element.text or ""]
        for child in element:
            if isinstance(child, etree._Entity):
                pieces[-1] += "_" + (child.tail or "")
            else:
                pieces.append(child.tail or "")
        for piece in pieces:
            if not piece:
                continue
            trailing = 0
            for ch in piece:
                if ch == "\r":
                    continue
                if ch in " \t\n":
                    if not preserve and only_white:
                        continue
                    self.units.append(9 if ch == "\t" and preserve else 32)
                    trailing += 1
                    continue
                code = ord(ch)
                if code > 0xFFFF:
                    code = 95
                elif 0xF000 <= code <= 0xF0FF:
                    code &= 0xFF
                self.units.append(code)
                only_white = False
                trailing = 0
            if not preserve and trailing:
                del self.units[-trailing:]

    def picture(self, element):
        # One v:imagedata or a:blip is a picture, one v:textbox (not looked into) a text box; the first
        # counted decides, and anything but exactly one is 15.
        found = []

        def walk(parent):
            for child in parent:
                if child.tag in (VML_TEXTBOX, WPS_TXBX) and not is_empty(child):
                    found.append(8)
                    continue
                if (child.tag == VML_IMAGEDATA and is_empty(child)) or child.tag == A_BLIP:
                    found.append(1)
                walk(child)
        walk(element)
        return found[0] if len(found) == 1 else 15

    def run(self, run):
        first = len(self.units)
        self.run_content(run)
        if self.main and len(self.units) > first:
            rpr = run.find(W + "rPr")
            style = rpr.find(W + "rStyle") if rpr is not None else None
            self.runs.append([first, len(self.units), self.paragraph_style,
                              style.get(W + "val") if style is not None else None, run])

    def run_content(self, run):
        for child in run:
            name = local(child)
            if child.tag == MC + "AlternateContent":
                graphic = alternative_graphic(child)
                if graphic is None:
                    self.units.append(15)
                    continue
                child, name = graphic, local(graphic)
            if name in ("t", "instrText", "delText"):
                self.text(child)
            elif name in ("pict", "object", "drawing") and not is_empty(child):
                value = self.picture(child)
                if value == 8 and self.main:
                    self.anchors.append(child)
                    self.anchor_cps.append(len(self.units))
                if value == 1 and self.main:
                    self.pictures.append([len(self.units), child])
                self.units.append(value)
            elif name == "fldChar":
                kind = child.get(W + "fldCharType")
                self.last_field = {"begin": 19, "separate": 20, "end": 21}.get(kind, self.last_field)
                self.units.append(self.last_field)
            elif name == "br" and is_empty(child):
                self.units.append(12 if child.get(W + "type") in ("page", "column") else 11)
            elif name in SPECIALS and is_empty(child):
                if name in self.notes:
                    self.counts[name] += 1
                    self.reference_cps[name].append(len(self.units))
                    ident = child.get(W + "id")
                    if ident is not None:
                        self.notes[name].append(ident)
                self.units.append(SPECIALS[name])

    def content(self, element):
        for child in element:
            name = local(child)
            if name == "pPr":
                continue
            if name == "r":
                self.run(child)
            elif name in ("hyperlink", "fldSimple"):
                if name == "hyperlink" and self.main:
                    self.hyperlinks.append([len(self.units), child])
                self.units += [19, 20]
                self.content(child)
                self.units.append(21)
            elif name in ("bookmarkStart", "bookmarkEnd"):
                self.bookmark(child, name)
            elif name == "sdt":
                first = len(self.units)
                self.content(child)
                self.controls.append((first, len(self.units)))
            elif child.tag == MC + "AlternateContent":
                self.content(read_alternatives(child))
            elif name in ("ins", "del"):
                self.revision(child, name)
            elif isinstance(child.tag, str):
                self.content(child)

    def revision(self, element, name):
        first = len(self.units)
        self.revision_depth[name] += 1
        self.content(element)
        self.revision_depth[name] -= 1
        if self.revision_depth[name] == 0 and len(self.units) > first:
            self.add_revision(name, element, first, len(self.units))

    def mark_revisions(self, properties):
        # The last w:ins and w:del of a mark's properties mark the character just appended.
        for name in ("ins", "del"):
            elements = properties.findall(W + name) if properties is not None else []
            if elements:
                self.add_revision(name, elements[-1], len(self.units) - 1, len(self.units))

    def add_revision(self, name, element, first, end):
        if element.get(W + "id") is not None and element.get(W + "author") is not None:
            self.revisions[name].append([first, end, element.get(W + "author")])

    def bookmark(self, element, name):
        ident = element.get(W + "id")
        if ident is None:
            return
        if name == "bookmarkStart":
            if element.get(W + "name") is not None:
                self.bookmarks.append([ident, len(self.units), len(self.units), element.get(W + "name")])
            return
        for mark in reversed(self.bookmarks):
            if mark[0] == ident:
                mark[2] = len(self.units)
                return

    def paragraph(self, p, depth):
        self.last_field = 0
        ppr = p.find(W + "pPr")
        style = ppr.find(W + "pStyle") if ppr is not None else None
        self.paragraph_style = style.get(W + "val") if style is not None else None
        self.content(p)
        self.units.append(13)
        self.mark_revisions(ppr.find(W + "rPr") if ppr is not None else None)
        self.paragraphs.append([len(self.units), depth, 0])

    def blocks(self, element, depth):
        for child in element:
            name = local(child)
            if name == "p":
                self.paragraph(child, depth)
            elif name == "tbl":
                self.blocks(child, min(depth + 1, 255))
            elif name == "tr":
                self.blocks(child, depth)
                self.units.append(7)
                self.mark_revisions(child.find(W + "trPr"))
                self.paragraphs.append([len(self.units), max(depth, 1), 1])
            elif name == "tc":
                self.blocks(child, depth)
                if self.paragraphs:
                    self.paragraphs[-1][2] |= 8
            elif name in ("trPr", "sectPr"):
                continue
            elif name in ("bookmarkStart", "bookmarkEnd"):
                self.bookmark(child, name)
            elif name == "sdt":
                first = len(self.units)
                self.blocks(child, depth)
                self.controls.append((first, len(self.units)))
            elif child.tag == MC + "AlternateContent":
                self.blocks(read_alternatives(child), depth)
            elif isinstance(child.tag, str):
                self.blocks(child, depth)


NOTE_STORIES = (("footnotes", RT.FOOTNOTES, "footnote", "footnoteReference"),
                ("comments", RT.COMMENTS, "comment", "commentReference"),
                ("endnotes", RT.ENDNOTES, "endnote", "endnoteReference"))


def main_part(path):
    package = OpcPackage.open(path)
    for rel in package.rels.values():
        if rel.reltype == RT.OFFICE_DOCUMENT and not rel.is_external:
            return rel.target_part
    return None


def note_parts(part):
    found = {}
    for rel in part.rels.values():
        if not rel.is_external:
            found[rel.reltype] = str(rel.target_part.partname).lstrip("/")
    return found


def parse(data):
    return etree.fromstring(data, etree.XMLParser(resolve_entities=False, huge_tree=True))


def is_note(element, name):
    return (local(element) == name and element.get(W + "id") is not None
            and element.get(W + "type") not in ("separator", "continuationSeparator"))


def sorted_notes(elements, name, ids):
    chunks = list(elements)
    p = 0
    for ident in ids:
        other = None
        for k in range(p, len(chunks)):
            if not is_note(chunks[k], name):
                continue
            if chunks[k].get(W + "id") != ident:
                if other is None:
                    other = k
                continue
            if other is not None:
                chunks[other], chunks[k] = chunks[k], chunks[other]
                p = other + 1
            else:
                p = k + 1
            break
    return chunks


def note_story(root, name, ids, references, comments):
    story = Story()
    ranges = 0
    for element in sorted_notes(root, name, ids):
        if ranges >= references:
            break
        if local(element) != name:
            continue
        if not comments and (element.get(W + "type") in ("separator", "continuationSeparator")
                             or element.get(W + "id") not in ids):
            continue
        before = len(story.units)
        story.blocks(element, 0)
        if len(story.units) > before:
            ranges += 1
            story.ranges.append([before, len(story.units), element])
    return story, ranges == references


def theme_fonts(part):
    # The theme's latin typefaces: {"major": name, "minor": name}, each only when the theme names it.
    fonts = {}
    for rel in part.rels.values():
        if rel.reltype != RT.THEME or rel.is_external:
            continue
        root = parse(rel.target_part.blob)
        scheme = root.find(A + "themeElements/" + A + "fontScheme")
        for kind in ("major", "minor"):
            latin = scheme.find(A + kind + "Font/" + A + "latin") if scheme is not None else None
            if latin is not None and latin.get("typeface"):
                fonts[kind] = latin.get("typeface")
        break
    return fonts


def lay_fonts(container, props, theme):
    # The ASCII font the w:rFonts of a w:rPr child of container names over props["font"]; None when
    # it cannot be told soundly.
    rpr = container.find(W + "rPr")
    fonts = rpr.find(W + "rFonts") if rpr is not None else None
    if fonts is None:
        return
    named = fonts.get(W + "asciiTheme")
    if named is not None:
        props["font"] = theme.get("minor" if named.startswith("minor") else "major")
    elif fonts.get(W + "ascii") is not None:
        props["font"] = fonts.get(W + "ascii")
    elif fonts.get(W + "hAnsi") is not None or fonts.get(W + "hAnsiTheme") is not None:
        props["font"] = None


def styles_root(part):
    for rel in part.rels.values():
        if rel.reltype == RT.STYLES and not rel.is_external:
            return parse(rel.target_part.blob)
    return None


def resolved_runs(styles, runs, theme):
    if styles is None:
        return "-"
    props = {"bold": 0, "italic": 0, "size": 22, "font": None}
    doc_defaults = styles.find(W + "docDefaults")
    rpr_default = doc_defaults.find(W + "rPrDefault") if doc_defaults is not None else None
    if rpr_default is not None:
        props["size"] = 20
        lay_properties(rpr_default, props)
        lay_fonts(rpr_default, props, theme)
    by_id = {}
    default_paragraph = None
    for style in styles.findall(W + "style"):
        ident = style.get(W + "styleId")
        if ident is None or ident in by_id:
            continue
        by_id[ident] = style
        if (default_paragraph is None and style.get(W + "type") == "paragraph"
                and style.get(W + "default") in ("1", "on", "true")):
            default_paragraph = ident

    def lay_chain(ident, into):
        chain = []
        while ident in by_id and ident not in chain and len(chain) < 64:
            chain.append(ident)
            based = by_id[ident].find(W + "basedOn")
            ident = based.get(W + "val") if based is not None else None
        for k in reversed(chain):
            lay_properties(by_id[k], into)
            lay_fonts(by_id[k], into, theme)

    out = []
    for first, end, paragraph_style, run_style, run in runs:
        paragraph_style = paragraph_style or default_paragraph
        if (paragraph_style is not None and paragraph_style not in by_id) or \
                (run_style is not None and run_style not in by_id):
            continue
        final = dict(props)
        if paragraph_style is not None:
            lay_chain(paragraph_style, final)
        if run_style is not None:
            lay_chain(run_style, final)
        lay_properties(run, final)
        lay_fonts(run, final, theme)
        font = "-" if not final["font"] else quote(final["font"], safe="")
        out.append("%d:%d:%d:%d:%d:%s" % (first, end, final["bold"], final["italic"], final["size"], font))
    return " ".join(out)


NUMBER_FORMATS = {"decimal": 0, "upperRoman": 1, "lowerRoman": 2, "upperLetter": 3, "lowerLetter": 4, "ordinal": 5}


def note_settings(part):
    """Number format and start of the footnotes and the endnotes, from the settings part."""
    found = {"footnotePr": [0, 1], "endnotePr": [2, 1]}
    for rel in part.rels.values():
        if rel.reltype != RT.SETTINGS or rel.is_external:
            continue
        root = parse(rel.target_part.blob)
        for name, values in found.items():
            settings = root.find(W + name)
            if settings is None:
                continue
            fmt = settings.find(W + "numFmt")
            if fmt is not None and fmt.get(W + "val") in NUMBER_FORMATS:
                values[0] = NUMBER_FORMATS[fmt.get(W + "val")]
            start = settings.find(W + "numStart")
            if start is not None and (start.get(W + "val") or "").isdigit():
                values[1] = int(start.get(W + "val"))
    return found


def roman(n, upper):
    numerals = ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"), (50, "l"),
                (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i"))
    out = ""
    for value, letters in numerals:
        while n >= value:
            out += letters
            n -= value
    return out.upper() if upper else out


def number_text(n, fmt):
    if fmt == 0:
        return str(n)
    if fmt in (1, 2):
        return roman(n, fmt == 1)
    if fmt in (3, 4):
        letter = chr((0x41 if fmt == 3 else 0x61) + (max(n, 1) - 1) % 26)
        return letter * ((max(n, 1) - 1) // 26 + 1)
    return "?"


def text_field(text):
    return "-" if text is None else quote(text, safe="")


def reference_line(story, note, kind, part):
    settings = note_settings(part)
    out = []
    for i, cp in enumerate(story.reference_cps[kind]):
        if i >= len(note.ranges):
            break
        first, end, element = note.ranges[i]
        if kind == "commentReference":
            text = "[" + (element.get(W + "initials") or "")[:9] + "]"
        else:
            fmt, start = settings["footnotePr" if kind == "footnoteReference" else "endnotePr"]
            text = number_text(i + start, fmt)
        out.append("%d:%d:%d:%s" % (cp, first, end, text_field(text)))
    return " ".join(out)


def hyperlink_line(story, part):
    out = []
    for cp, element in story.hyperlinks:
        anchor = element.get(W + "anchor")
        rid = element.get(R + "id")
        if anchor is not None:
            out.append("%d:1:%s" % (cp, text_field(anchor)))
        elif rid is not None and rid in part.rels:
            out.append("%d:0:%s" % (cp, text_field(part.rels[rid].target_ref)))
        else:
            out.append("%d:4:-" % cp)
    return " ".join(out)


def twips(length):
    """A CSS length in pt or in as twips, rounded half up; 0 for other units and numbers."""
    for unit, factor in (("pt", 20), ("in", 1440)):
        if length.endswith(unit) and len(length) >= 3:
            number = length[:-len(unit)]
            if not re.fullmatch(r"[-+]?(\d+\.?\d*|\.\d+)", number):
                return 0
            value = int(math.floor(abs(float(number)) * factor + 0.5))
            return -value if number.startswith("-") else value
    return 0


def picture_size(element):
    size = None
    style = None
    for e in element.iter():
        if e.tag == VML_SHAPE:
            style = e.get("style")
        elif e.tag == VML_IMAGEDATA and size is None and style is not None:
            pairs = {}
            for declaration in style.split(";"):
                if ":" in declaration:
                    name, value = declaration.split(":", 1)
                    pairs[name.strip()] = value.strip()
            size = (twips(pairs.get("width", "")), twips(pairs.get("height", "")))
        elif e.tag == A_EXT and e.get("cx") is not None and e.get("cy") is not None:
            size = (int(e.get("cx")) // 635, int(e.get("cy")) // 635)
    return size


def picture_line(story, part):
    out = []
    for cp, element in story.pictures:
        rid = None
        for e in element.iter():
            if e.tag == A_BLIP:
                rid = e.get(R + "embed")
                break
            if e.tag == VML_IMAGEDATA:
                rid = e.get(R + "id")
                break
        rel = part.rels.get(rid) if rid is not None else None
        if rel is None or rel.is_external:
            data = "-:-"
        else:
            blob = rel.target_part.blob
            data = "%d:%d" % (len(blob), zlib.crc32(blob))
        size = picture_size(element)
        out.append("%d:%s:%s" % (cp, data, "-:-" if size is None else "%d:%d" % size))
    return " ".join(out)


def revision_line(ranges):
    joined = []
    for first, end, author in ranges:
        if joined and joined[-1][1] == first and joined[-1][2] == author:
            joined[-1][1] = end
        else:
            joined.append([first, end, author])
    return " ".join("%d:%d:%s" % (first, end, quote(author)) for first, end, author in joined)


def report(path, accessors):
    try:
        part = main_part(path)
    except Exception as error:  # python3-docx opens no package
        print("F - %s" % type(error).__name__)
        return
    if part is None:
        print("F - no main part")
        return
    name = str(part.partname)
    entry = name.lstrip("/")
    with zipfile.ZipFile(path) as archive:
        data = archive.read(entry)
    parser = etree.XMLParser(resolve_entities=False, huge_tree=True)
    try:
        root = etree.fromstring(data, parser)
    except etree.XMLSyntaxError as error:
        print("F - %s" % type(error).__name__)
        return
    body = root.find(W + "body")
    story = Story(main=True)
    if body is not None:
        story.blocks(body, 0)
    print("F %s" % entry)
    print("T " + " ".join("%x" % u for u in story.units))
    print("P " + " ".join("%d:%d:%d" % tuple(p) for p in story.paragraphs))
    print("N " + " ".join(story.notes["footnoteReference"]))
    print("E " + " ".join(story.notes["endnoteReference"]))
    print("C " + " ".join(story.notes["commentReference"]))
    print("B " + " ".join("%d:%d:%s" % (start, end, name.replace(" ", "%20"))
                          for _, start, end, name in story.bookmarks))
    print("R " + resolved_runs(styles_root(part), story.runs, theme_fonts(part)))
    print("D " + " ".join("%d:%d" % control for control in story.controls))
    targets = note_parts(part)
    extra = []
    for list_name, reltype, entry_name, reference in NOTE_STORIES:
        if reltype not in targets:
            continue
        with zipfile.ZipFile(path) as archive:
            notes = parse(archive.read(targets[reltype]))
        references = story.counts[reference]
        note, complete = note_story(notes, entry_name, story.notes[reference], references,
                                    entry_name == "comment")
        print("S %s %s %s" % (list_name, targets[reltype], "ok" if complete else "missing"))
        print("T " + " ".join("%x" % u for u in note.units))
        print("P " + " ".join("%d:%d:%d" % tuple(p) for p in note.paragraphs))
        extra.append("X %s %s" % (list_name, reference_line(story, note, reference, part)))
    if story.anchors:
        boxes = Story()
        anchors = []
        for anchor in story.anchors:
            before = len(boxes.units)
            content = next(anchor.iter(W + "txbxContent"), None)
            if content is not None:
                boxes.blocks(content, 0)
            anchors.append("%d:%d:%d" % (story.anchor_cps[len(anchors)], before, len(boxes.units)))
        print("S textboxes - ok")
        print("T " + " ".join("%x" % u for u in boxes.units))
        print("P " + " ".join("%d:%d:%d" % tuple(p) for p in boxes.paragraphs))
        extra.append("Y " + " ".join(anchors))
    extra.append("H " + hyperlink_line(story, part))
    extra.append("G " + picture_line(story, part))
    extra.append("V ins " + revision_line(story.revisions["ins"]))
    extra.append("V del " + revision_line(story.revisions["del"]))
    if accessors:
        for line in extra:
            print(line)


def main():
    args = sys.argv[1:]
    accessors = bool(args) and args[0] == "--accessors"
    for path in args[1:] if accessors else args:
        report(path, accessors)


if __name__ == "__main__":
    main()
