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
then, for each comment of the main story in anchor order:
  A <author> <initials>               each URL-quoted and normalised as paragraphs are ("-" when empty)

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


class Story:
    def __init__(self):
        self.paragraphs = []
        self.recomputed = []


class Digest:
    def __init__(self, hidden):
        self.hidden = hidden
        self.stories = {k: Story() for k in ("main", "footnotes", "endnotes", "comments", "textboxes")}
        self.boxes = []  # text box contents met in anchor order, read after the main story
        self.authors = []  # (author, initials) of each comment in anchor order

    def text(self, element, story, pieces):
        """Appends the displayed text of an element's content to pieces; other stories met are kept."""
        if element.text:
            pieces.append(element.text)
        for child in element:
            self.inline(child, story, pieces)
            if child.tail:
                pieces.append(child.tail)

    def inline(self, child, story, pieces):
        tag = child.tag
        if tag == q("text", "s"):
            pieces.append(" " * int(child.get(q("text", "c"), "1")))
        elif tag in SPACES:
            pieces.append(" ")
        elif tag in RECOMPUTED:
            pieces.append("\0")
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
        else:
            self.text(child, story, pieces)

    def block(self, element, story, skip=()):
        """The paragraphs under element, in document order, into story."""
        for child in element:
            if child.tag in skip or child.tag in LEFT_OUT:
                continue
            if child.tag in PARAGRAPHS:
                pieces = []
                self.text(child, story, pieces)
                story.paragraphs.append("".join(pieces))
            elif child.tag == q("draw", "custom-shape"):
                continue
            else:
                self.block(child, story, skip)

    def read_boxes(self):
        story = self.stories["textboxes"]
        for box in self.boxes:
            self.block(box, story)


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
    result = Digest(hidden_styles(content, styles))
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
            lines.extend("P " + normalise(p) for p in story.paragraphs)
            if story.recomputed:
                lines.append("W " + " ".join(story.recomputed))
        for author, initials in result.authors:
            lines.append("A %s %s" % (normalise(author) or "-", normalise(initials) or "-"))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
