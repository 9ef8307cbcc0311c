#!/usr/bin/python3
"""The paragraphs of a word-processing document's stories as LibreOffice reads them.

    lo_word_digest.py INPUT...

One headless office converts every input to OpenDocument text (one `soffice --convert-to odt` call for
all inputs, in a profile of its own in a scratch folder: no office session over the UNO bridge, which
some documents with comments bring down); the content.xml of each result is then read with the
standard library. The inputs may be any word-processing format LibreOffice imports (.docx, .doc, ...).

For each input, in the order given, prints
  F <input file name>                 or "F - <reason>" when LibreOffice gave no document
then for each story that has paragraphs, in this order:
  S main|footnotes|endnotes|comments|textboxes <paragraph count>
  P <paragraph text>                  one line per paragraph, URL-quoted (UTF-8, nothing kept safe)
  W <kind> ...                        when a story holds field results LibreOffice computes itself
                                      (page numbers, dates, ...): the kinds, once each
With --formats before the inputs, each main-story paragraph's "P" line is followed by
  Q <align> <left> <right> <first> <before> <after> <listed>
                                      alignment l, c, r or j; indents and spacing in twips (one
                                      decimal, from LibreOffice's 1/100 mm or other units); listed 1
                                      when the paragraph is a list item or a heading of an
                                      outline level (its indents come from the list)
  R <words> <bold> <italic> <underline> <strike> <caps> <position> <size> <colour> <font>
                                      the next <words> words of the paragraph (its normalised text
                                      split at spaces) whose first characters share these attributes:
                                      0/1 each, caps 0, 1 small or 2 all, position 0, 1 raised
                                      (superscript) or 2 lowered, size in half points, colour RRGGBB
                                      or "-" for automatic, font family URL-quoted
                                      (none for a paragraph holding a recomputed field result)
then, for each comment of the main story in anchor order:
  A <author> <initials>               each URL-quoted and normalised as paragraphs are ("-" when empty)
and, with --formats, the main story's structure:
  G <width> <height> <left> <right> <top> <bottom>
                                      the page style each section of the body starts, in order (the
                                      first one even when the body names none): page size and margins
                                      in twips, one decimal; top and bottom are where the body text
                                      begins and ends: a header's or footer's height is added (and
                                      its spacing, unless the spacing is dynamic, inside the height)
  T <depth> <rows>                    a table, depth 1 for a table of the body, 2 for one inside it
  Y <depth> <cells> <text>...         one of its rows, right after the table's line or the rows and
                                      tables before it: the cells (a cell covered by one spanning
                                      rows above counts, one covered by a cell spanning columns does
                                      not) and each cell's text, its own paragraphs (not those of
                                      tables inside it) joined by spaces, normalised and URL-quoted,
                                      "-" when empty; tables inside a row follow its line
  H <target>                          the target of each link portion in document order, URL-quoted:
                                      an address, or "#" and a bookmark name
  K <bookmark>                        each page-number reference to a bookmark in document order (the
                                      page numbers inside a table of contents are plain text)

The main story is the body's paragraphs and headings in document order, table cells, lists, sections
and indexes included; notes, comments, frames, shapes and tracked deletions are left out of it.
Footnotes and endnotes are the text:note bodies of their class in the order of their citations;
comments are the office:annotation bodies in anchor order; text boxes are the draw:text-box contents
(and text of custom shapes) in anchor order. Nested notes or boxes inside those stories are not taken.

Normalisations (the comparing side applies the same to its own text):
  - tabs, line breaks, carriage returns, non-breaking spaces and runs of spaces become one space; the
    ends are trimmed;
  - a character beyond the 16-bit range becomes "_", as the engine's text model stores it;
  - soft hyphens are dropped, non-breaking hyphens (U+2011) become "-";
  - text in spans whose style hides it (text:display="none") is left out;
  - a field result LibreOffice recomputes on loading (page number and count, date, time, file name,
    author, statistics, ...) becomes one "*" (a literal "*" is quoted as %2A, so a bare "*" stands for
    any text).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ET
import zipfile

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "dc": "http://purl.org/dc/elements/1.1/",
    "meta": "urn:oasis:names:tc:opendocument:xmlns:meta:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}


def q(ns, name):
    return "{%s}%s" % (NS[ns], name)


PARAGRAPHS = {q("text", "p"), q("text", "h")}
# Field results LibreOffice computes again when it loads a document.
RECOMPUTED = {q("text", k) for k in (
    "page-number", "page-count", "date", "time", "file-name", "author-name", "author-initials",
    "creator", "creation-date", "creation-time", "modification-date", "modification-time",
    "print-date", "print-time", "printed-by", "editing-duration", "editing-cycles", "word-count",
    "character-count", "paragraph-count", "table-count", "image-count", "object-count",
    "page-continuation", "template-name", "sender-firstname", "sender-lastname", "chapter",
    "sequence", "bookmark-ref", "reference-ref", "sequence-ref", "note-ref", "page-variable-get",
    "title", "subject", "description", "keywords", "initial-creator", "user-defined")}
# Content that is a story of its own, or no text at all.
LEFT_OUT = {q("text", "note"), q("office", "annotation"), q("office", "annotation-end"),
            q("draw", "frame"), q("draw", "custom-shape"), q("draw", "rect"), q("draw", "g"),
            q("draw", "ellipse"), q("draw", "line"), q("draw", "path"), q("draw", "polygon"),
            q("draw", "polyline"), q("draw", "connector"), q("draw", "a"),
            q("text", "tracked-changes"), q("text", "ruby-text"), q("text", "soft-page-break"),
            q("text", "bookmark"), q("text", "bookmark-start"), q("text", "bookmark-end"),
            q("text", "change"), q("text", "change-start"), q("text", "change-end"),
            q("text", "reference-mark"), q("text", "reference-mark-start"), q("text", "reference-mark-end"),
            q("text", "alphabetical-index-mark"), q("text", "toc-mark"), q("text", "user-index-mark"),
            q("text", "alphabetical-index-mark-start"), q("text", "alphabetical-index-mark-end"),
            q("text", "toc-mark-start"), q("text", "toc-mark-end"), q("text", "hidden-text"),
            q("text", "hidden-paragraph")}
SPACES = {q("text", "tab"), q("text", "line-break")}


def hidden_styles(*roots):
    """Names of text styles whose text properties hide their text."""
    names = set()
    for root in roots:
        if root is None:
            continue
        for style in root.iter(q("style", "style")):
            props = style.find(q("style", "text-properties"))
            if props is not None and props.get(q("text", "display")) == "none":
                names.add(style.get(q("style", "name")))
    return names


class Styles:
    """The documents' styles: text and paragraph properties of a style through its parents."""

    def __init__(self, *roots):
        self.named = {}  # (family, name) -> style element; the content's automatic styles last
        self.default = {}  # family -> default style element
        self.fonts = {}  # font face name -> its first family
        self.layouts = {}  # page layout name -> its element
        self.masters = {}  # master page name -> its page layout's name
        for root in roots:
            if root is None:
                continue
            for face in root.iter(q("style", "font-face")):
                family = face.get(q("svg", "font-family"), face.get(q("style", "name"), ""))
                self.fonts[face.get(q("style", "name"))] = family.split(",")[0].strip().strip("'\"")
            for container in (root.find(q("office", "styles")), root.find(q("office", "automatic-styles"))):
                if container is None:
                    continue
                for style in container.findall(q("style", "style")):
                    self.named[(style.get(q("style", "family")), style.get(q("style", "name")))] = style
                for style in container.findall(q("style", "default-style")):
                    self.default[style.get(q("style", "family"))] = style
                for layout in container.findall(q("style", "page-layout")):
                    self.layouts[layout.get(q("style", "name"))] = layout
            masters = root.find(q("office", "master-styles"))
            for master in masters.findall(q("style", "master-page")) if masters is not None else ():
                self.masters[master.get(q("style", "name"))] = master.get(q("style", "page-layout-name"))

    def properties(self, family, name, kind, with_default=True):
        """The attributes of the style's <kind> element, its parents' under its own."""
        chain, seen = [], set()
        while name and (family, name) in self.named and name not in seen:
            seen.add(name)
            chain.append(self.named[(family, name)])
            name = chain[-1].get(q("style", "parent-style-name"))
        if with_default:
            chain.append(self.default.get(family))
        merged = {}
        for style in reversed(chain):
            element = style.find(q("style", kind)) if style is not None else None
            if element is not None:
                overlay(merged, element.attrib)
        return merged


def overlay(merged, attributes):
    """Puts attributes over merged; a colour and the automatic colour each undo the other's setting."""
    colour, automatic = q("fo", "color"), q("style", "use-window-font-color")
    if colour in attributes and automatic not in attributes:
        merged.pop(automatic, None)
    if automatic in attributes and colour not in attributes:
        merged.pop(colour, None)
    merged.update(attributes)


def twips(length):
    """A length of the office's (cm, mm, in, pt, pc) in twips, one decimal; "?" when not a length."""
    units = {"cm": 1440 / 2.54, "mm": 1440 / 25.4, "in": 1440.0, "pt": 20.0, "pc": 240.0}
    for unit, factor in units.items():
        if length.endswith(unit):
            try:
                return "%.1f" % (float(length[:-len(unit)]) * factor)
            except ValueError:
                return "?"
    return "?"


def character_attributes(props, fonts):
    """The R line's attributes of resolved text properties."""
    weight = props.get(q("fo", "font-weight"), "normal")
    bold = 1 if weight in ("bold", "600", "700", "800", "900") else 0
    italic = 1 if props.get(q("fo", "font-style"), "normal") in ("italic", "oblique") else 0
    underline = 0 if props.get(q("style", "text-underline-style"), "none") == "none" else 1
    strike = 0 if props.get(q("style", "text-line-through-style"), "none") == "none" else 1
    caps = 2 if props.get(q("fo", "text-transform")) == "uppercase" else \
        1 if props.get(q("fo", "font-variant")) == "small-caps" else 0
    position = (props.get(q("style", "text-position"), "0% 100%") + " 100%").split()
    if position[0] in ("super", "sub"):
        raised = 1 if position[0] == "super" else 2
    elif position[1] != "100%" and position[0].rstrip("%").lstrip("-").replace(".", "", 1).isdigit():
        value = float(position[0].rstrip("%"))
        raised = 1 if value > 0 else 2 if value < 0 else 0
    else:
        raised = 0
    size = props.get(q("fo", "font-size"), "")
    size = str(int(round(float(size[:-2]) * 2))) if size.endswith("pt") else "?"
    colour = props.get(q("fo", "color"), "")
    if props.get(q("style", "use-window-font-color")) == "true" or not colour.startswith("#"):
        colour = "-"
    else:
        colour = colour[1:].upper()
    font = fonts.get(props.get(q("style", "font-name")), "")
    return (bold, italic, underline, strike, caps, raised, size, colour,
            urllib.parse.quote(font, safe="") or "-")


ALIGN = {"start": "l", "left": "l", "center": "c", "end": "r", "right": "r", "justify": "j"}


class Story:
    def __init__(self):
        self.paragraphs = []
        self.formats = []  # per paragraph: (pieces of (text, text properties), paragraph properties, listed)
        self.recomputed = []


class Digest:
    def __init__(self, hidden, styles):
        self.hidden = hidden
        self.styles = styles
        self.stories = {k: Story() for k in ("main", "footnotes", "endnotes", "comments", "textboxes")}
        self.boxes = []  # text box contents met in anchor order, read after the main story
        self.authors = []  # (author, initials) of each comment in anchor order
        self.pages = []  # the master page each section of the body starts, in order
        self.tables = []  # the T and Y lines of the main story's tables, in document order
        self.depth = 0  # how deep in tables the main story's reading is
        self.cells_of = {}  # id of a row of the main story's tables -> its cells
        self.links = []  # the target of each link portion of the main story
        self.page_refs = []  # the bookmark of each page-number reference of the main story

    def text(self, element, story, pieces, props):
        """Appends the displayed text of an element's content to pieces as (text, text properties);
        other stories met are kept."""
        if element.text:
            pieces.append((element.text, props))
        for child in element:
            self.inline(child, story, pieces, props)
            if child.tail:
                pieces.append((child.tail, props))

    def inline(self, child, story, pieces, props):
        tag = child.tag
        if tag == q("text", "s"):
            pieces.append((" " * int(child.get(q("text", "c"), "1")), props))
        elif tag in SPACES:
            pieces.append((" ", props))
        elif tag in RECOMPUTED:
            if tag == q("text", "bookmark-ref") and child.get(q("text", "reference-format")) == "page" and \
                    story is self.stories["main"]:
                self.page_refs.append(child.get(q("text", "ref-name"), ""))
            pieces.append(("\0", props))
            kind = tag.split("}")[1]
            if kind not in story.recomputed:
                story.recomputed.append(kind)
        elif tag == q("text", "note") and story is self.stories["main"]:
            cls = child.get(q("text", "note-class"), "footnote")
            body = child.find(q("text", "note-body"))
            if body is not None:
                self.block(body, self.stories["endnotes" if cls == "endnote" else "footnotes"])
        elif tag == q("office", "annotation") and story is self.stories["main"]:
            self.authors.append((child.findtext(q("dc", "creator"), ""),
                                 child.findtext(q("meta", "creator-initials"), "")))
            self.block(child, self.stories["comments"],
                       skip={q("dc", "creator"), q("dc", "date"), q("meta", "creator-initials")})
        elif tag in LEFT_OUT:
            if story is self.stories["main"]:
                self.boxes.extend(child.iter(q("draw", "text-box")))
                if tag == q("draw", "custom-shape"):
                    self.boxes.append(child)
        elif tag == q("text", "span") and child.get(q("text", "style-name")) in self.hidden:
            return
        elif tag == q("text", "span"):
            merged = dict(props)
            overlay(merged, self.styles.properties("text", child.get(q("text", "style-name")), "text-properties",
                                                 with_default=False))
            self.text(child, story, pieces, merged)
        else:
            if tag == q("text", "a") and story is self.stories["main"]:
                self.links.append(child.get("{http://www.w3.org/1999/xlink}href", ""))
            self.text(child, story, pieces, props)

    def block(self, element, story, skip=(), listed=False):
        """The paragraphs under element, in document order, into story."""
        for child in element:
            if child.tag in skip or child.tag in LEFT_OUT:
                continue
            if story is self.stories["main"]:
                self.structure(child)
            if child.tag == q("table", "table") and story is self.stories["main"]:
                self.depth += 1
                self.block(child, story, skip, listed)
                self.depth -= 1
            elif child.tag in PARAGRAPHS:
                pieces = []
                name = child.get(q("text", "style-name"))
                self.text(child, story, pieces, self.styles.properties("paragraph", name, "text-properties"))
                story.paragraphs.append("".join(text for text, _ in pieces))
                # A heading of an outline level is numbered through the outline's list.
                outline = child.tag == q("text", "h") and child.get(q("text", "outline-level")) is not None
                story.formats.append((pieces, self.styles.properties("paragraph", name, "paragraph-properties"),
                                      listed or outline))
            elif child.tag == q("draw", "custom-shape"):
                continue
            else:
                self.block(child, story, skip, listed or child.tag == q("text", "list-item"))

    def structure(self, child):
        """Notes the page style a body paragraph or table starts, and a table's and a row's lines."""
        if self.depth == 0 and child.tag in PARAGRAPHS | {q("table", "table")}:
            family = "table" if child.tag == q("table", "table") else "paragraph"
            key = (family, child.get(q(family if family == "table" else "text", "style-name")))
            master = self.styles.named[key].get(q("style", "master-page-name")) if key in self.styles.named else None
            if master is None and not self.pages:
                master = "Standard"
            if master:
                self.pages.append(master)
        if child.tag == q("table", "table"):
            rows = list(table_rows(child))
            self.tables.append("T %d %d" % (self.depth + 1, len(rows)))
            spans = {}
            for row in rows:
                self.cells_of[id(row)] = row_cells(row, spans)
        elif child.tag == q("table", "table-row"):
            texts = [self.cell_text(cell) for cell in self.cells_of.get(id(child), [])]
            self.tables.append(("Y %d %d %s" % (self.depth, len(texts), " ".join(t or "-" for t in texts))).rstrip())

    def cell_text(self, cell):
        """A cell's own paragraphs (not those of tables inside it), joined by spaces and normalised."""
        side = Story()
        self.block(cell, side, skip={q("table", "table")})
        return normalise(" ".join(side.paragraphs))

    def read_boxes(self):
        story = self.stories["textboxes"]
        for box in self.boxes:
            self.block(box, story)


def table_rows(table):
    """A table's rows in order, those of header rows and row groups included (not those of tables
    inside its cells)."""
    for child in table:
        if child.tag == q("table", "table-row"):
            yield child
        elif child.tag in (q("table", "table-header-rows"), q("table", "table-rows"), q("table", "table-row-group")):
            yield from table_rows(child)


def count(element, name):
    """A table count attribute's value (1 when absent or not a positive number), at most 64."""
    try:
        return max(1, min(int(element.get(q("table", name), "1")), 64))
    except ValueError:
        return 1


def row_cells(row, spans):
    """The row's cells as a word processor counts them: a cell covered by a cell spanning columns is
    left out, one covered by a cell spanning rows (a continued vertical merge) is taken. spans holds,
    per column, the rows a cell above still covers and how many columns it spans."""
    elements = []
    for cell in row:
        if cell.tag in (q("table", "table-cell"), q("table", "covered-table-cell")):
            elements.extend([cell] * count(cell, "number-columns-repeated"))
    cells, column, i = [], 0, 0
    while i < len(elements):
        cell = elements[i]
        if cell.tag == q("table", "covered-table-cell") and spans.get(column, [0])[0] > 0:
            spans[column][0] -= 1
            width = spans[column][1]
        else:
            width = count(cell, "number-columns-spanned")
            rows = count(cell, "number-rows-spanned")
            if rows > 1:
                spans[column] = [rows - 1, width]
        cells.append(cell)
        i += width
        column += width
    return cells


def paragraph_line(props, listed):
    values = [ALIGN.get(props.get(q("fo", "text-align"), "start"), "l")]
    for name in ("margin-left", "margin-right", "text-indent", "margin-top", "margin-bottom"):
        values.append(twips(props.get(q("fo", name), "0cm")))
    return "Q %s %d" % (" ".join(values), 1 if listed else 0)


def page_lines(result):
    """The G lines: each section's page style's size and margins; the body's top and bottom take in
    a header's or footer's height and spacing."""
    lines = []
    for master in result.pages:
        layout = result.styles.layouts.get(result.styles.masters.get(master))
        props = layout.find(q("style", "page-layout-properties")) if layout is not None else None
        if props is None:
            lines.append("G ? ? ? ? ? ?")
            continue
        values = [twips(props.get(q("fo", name), "0cm")) for name in
                  ("page-width", "page-height", "margin-left", "margin-right", "margin-top", "margin-bottom")]
        for index, kind, spacing in ((4, "header-style", "margin-bottom"), (5, "footer-style", "margin-top")):
            extra = layout.find(q("style", kind) + "/" + q("style", "header-footer-properties"))
            if extra is None or values[index] == "?":
                continue
            height = extra.get(q("fo", "min-height"), extra.get(q("svg", "height"), "0cm"))
            # Dynamic spacing (a word processor's reading) takes the spacing out of the height.
            dynamic = extra.get(q("style", "dynamic-spacing")) == "true"
            added = [twips(height), "0.0" if dynamic else twips(extra.get(q("fo", spacing), "0cm"))]
            if "?" not in added:
                values[index] = "%.1f" % (float(values[index]) + float(added[0]) + float(added[1]))
        lines.append("G " + " ".join(values))
    return lines


def word_lines(pieces, fonts):
    """The R lines of a paragraph: its normalised words grouped by their first characters' attributes."""
    groups, in_word = [], False
    for text, props in pieces:
        if "\0" in text:
            return []
        for c in text:
            if c == "\u00ad":
                continue
            if c in " \t\n\r\u00a0\u2007\u202f":
                in_word = False
                continue
            if not in_word:
                attributes = character_attributes(props, fonts)
                if groups and groups[-1][1] == attributes:
                    groups[-1][0] += 1
                else:
                    groups.append([1, attributes])
            in_word = True
    return ["R %d %s" % (count, " ".join(str(a) for a in attributes)) for count, attributes in groups]


def normalise(text):
    text = text.replace("\u00ad", "").replace("\u2011", "-")
    words = "".join(" " if c in "\t\n\r\u00a0\u2007\u202f" else "_" if ord(c) > 0xffff else c
                    for c in text).split(" ")
    joined = " ".join(w for w in words if w)
    return "*".join(urllib.parse.quote(part, safe="") for part in joined.split("\0"))


def digest(odt):
    with zipfile.ZipFile(odt) as package:
        content = ET.fromstring(package.read("content.xml"))
        styles = ET.fromstring(package.read("styles.xml")) if "styles.xml" in package.namelist() else None
    body = content.find(q("office", "body"))
    text = body.find(q("office", "text")) if body is not None else None
    if text is None:
        return None
    result = Digest(hidden_styles(content, styles), Styles(styles, content))
    result.block(text, result.stories["main"])
    result.read_boxes()
    return result


def convert(inputs, folder):
    """Converts every input in one office; input i's result is <out>/<i>.odt (inputs may share a name)."""
    links = os.path.join(folder, "in")
    os.mkdir(links)
    staged = []
    for i, path in enumerate(inputs):
        staged.append(os.path.join(links, "%d%s" % (i, os.path.splitext(path)[1])))
        os.symlink(os.path.abspath(path), staged[-1])
    profile = "file://" + os.path.join(folder, "profile")
    command = ["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
               "--convert-to", "odt", "--outdir", os.path.join(folder, "out")] + staged
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900, check=False)
    return os.path.join(folder, "out")


def converted(inputs):
    """Yields (input file name, its OpenDocument conversion or None) for every input, in order, from one
    office run in a private scratch folder that goes once the walk ends."""
    folder = tempfile.mkdtemp(prefix="lo-word-digest-")
    try:
        os.chmod(folder, 0o700)
        out = convert(inputs, folder)
        for i, path in enumerate(inputs):
            odt = os.path.join(out, "%d.odt" % i)
            yield os.path.basename(path), odt if os.path.exists(odt) else None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main(inputs):
    formats = bool(inputs) and inputs[0] == "--formats"
    if formats:
        inputs = inputs[1:]
    lines = []
    for name, odt in converted(inputs):
        if odt is None:
            lines.append("F - %s: LibreOffice gave no document" % name)
            continue
        try:
            result = digest(odt)
        except (zipfile.BadZipFile, ET.ParseError, KeyError) as error:
            lines.append("F - %s: %s" % (name, error))
            continue
        if result is None:
            lines.append("F - %s: not a text document" % name)
            continue
        lines.append("F " + name)
        for kind, story in result.stories.items():
            if not story.paragraphs:
                continue
            lines.append("S %s %d" % (kind, len(story.paragraphs)))
            for paragraph, (pieces, props, listed) in zip(story.paragraphs, story.formats):
                lines.append("P " + normalise(paragraph))
                if formats and kind == "main":
                    lines.append(paragraph_line(props, listed))
                    lines.extend(word_lines(pieces, result.styles.fonts))
            if story.recomputed:
                lines.append("W " + " ".join(story.recomputed))
        for author, initials in result.authors:
            lines.append("A %s %s" % (normalise(author) or "-", normalise(initials) or "-"))
        if formats:
            lines.extend(page_lines(result))
            lines.extend(result.tables)
            lines.extend("H " + (urllib.parse.quote(target, safe="") or "-") for target in result.links)
            lines.extend("K " + (urllib.parse.quote(name, safe="") or "-") for name in result.page_refs)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
