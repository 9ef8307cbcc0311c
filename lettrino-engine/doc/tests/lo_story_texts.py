"""LibreOffice's reading of the stories of word documents besides the main text, for the story edit
tests.

  lo_story_texts.py [--tables | --geometry | --stories | --links | --all] FILE...

One office converts every FILE to a flat ODF text (a command-line conversion: an office driven over
its bridge stops when it opens a word document holding a comment); prints "F <path>", then
"H <text>" for each header and footer, "C <text>" for each comment and "T <text>" for each text box
(paragraphs joined by "|"), or "R not opened" when LibreOffice could not convert it.

With --tables it prints instead, for each table of the body in document order (an enclosing table
before the tables nested in its cells), "W <depth> <cells of each row, joined by ","> <texts>": the
texts of the cells' own paragraphs (nested tables left out), cells joined by ";", rows by "/".
--geometry prints the same lines, each followed by "G <alignment> <widths> <heights>": the table's
alignment, the width of every cell in thousandths of the table's width (the columns it spans; cells
joined by ",", rows by "/") and every row's height in twips ("-" for a row without one), joined by ",".
With --stories it prints the main text as well: "P <text>" for each paragraph of the body (notes, comments
and shapes left out of it), "N <text>" for each footnote or endnote, then the "C" lines, and "T" lines for
text boxes and for shapes holding text.
With --links it prints, for the body, "L <address> <text>" for each hyperlink, "B <name> <text>" for each
bookmark (the body's text between its start and end, paragraphs joined by "|") and "R <name> <text>"
for each reference to a bookmark, in document order.
--all prints every reading of one file from the one conversion: the "H" lines, then the --stories
lines, then the --tables lines, then the --links lines.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
}


def text_of(element, left_out=lambda child: False):
    """The characters of element: its text, its children's (text:s stands for c spaces, text:tab for a
    tab), and the text after each child; the children left_out picks give only the text after them."""
    out = element.text or ""
    for child in element:
        if child.tag == "{%s}s" % NS["text"]:
            out += " " * int(child.get("{%s}c" % NS["text"], "1"))
        elif child.tag == "{%s}tab" % NS["text"]:
            out += "\t"
        elif not left_out(child):
            out += text_of(child, left_out)
        out += child.tail or ""
    return out


def anchored(child):
    """A note, comment or shape anchored in a body paragraph."""
    return child.tag in ("{%s}note" % NS["text"], "{%s}annotation" % NS["office"]) or \
        child.tag.startswith("{%s}" % NS["draw"])


def print_stories(root):
    """The "P", "N", "C" and "T" lines of --stories."""
    inside = set()
    for kind in ("{%s}note" % NS["text"], "{%s}annotation" % NS["office"], "{%s}text-box" % NS["draw"],
                 "{%s}custom-shape" % NS["draw"]):
        for element in root.iter(kind):
            inside.update(id(p) for p in element.iter("{%s}p" % NS["text"]))
    for body in root.iter("{%s}text" % NS["office"]):
        for element in body.iter():
            if element.tag in ("{%s}p" % NS["text"], "{%s}h" % NS["text"]) and id(element) not in inside:
                print("P %s" % text_of(element, anchored))
    for note in root.iter("{%s}note-body" % NS["text"]):
        print("N %s" % paragraphs(note))
    for element in root.iter("{%s}annotation" % NS["office"]):
        print("C %s" % paragraphs(element))
    for kind in ("text-box", "custom-shape"):
        for element in root.iter("{%s}%s" % (NS["draw"], kind)):
            print("T %s" % paragraphs(element))


def print_links(root):
    """The "L", "B" and "R" lines of --links."""
    t = "{%s}" % NS["text"]
    flat, starts, lines = [], {}, []

    def walk(element):
        if element.tag == t + "s":
            flat.append(" " * int(element.get(t + "c", "1")))
        elif element.tag == t + "tab":
            flat.append("\t")
        elif element.tag in (t + "bookmark", t + "bookmark-start"):
            starts[element.get(t + "name")] = (len("".join(flat)), len(lines))
            lines.append(None)
        elif element.tag == t + "bookmark-end":
            name = element.get(t + "name")
            if name in starts:
                at, slot = starts.pop(name)
                lines[slot] = "B %s %s" % (name, "".join(flat)[at:])
        elif not anchored(element):
            if element.tag == t + "a":
                lines.append("L %s %s" % (element.get("{http://www.w3.org/1999/xlink}href"), text_of(element)))
            elif element.tag == t + "bookmark-ref":
                lines.append("R %s %s" % (element.get(t + "ref-name"), text_of(element)))
            flat.append(element.text or "")
            for child in element:
                walk(child)
                flat.append(child.tail or "")
            if element.tag in (t + "p", t + "h"):
                flat.append("|")

    for body in root.iter("{%s}text" % NS["office"]):
        walk(body)
    for name, (at, slot) in starts.items():
        lines[slot] = "B %s " % name
    for line in lines:
        print(line)


def paragraphs(element):
    return "|".join(text_of(p) for p in element.findall("text:p", NS))


def table_rows(table):
    """The rows of a table, those of its header and row groups included, in order."""
    rows = []
    for child in table:
        if child.tag == "{%s}table-row" % NS["table"]:
            rows.append(child)
        elif child.tag in ("{%s}table-header-rows" % NS["table"], "{%s}table-rows" % NS["table"]):
            rows.extend(table_rows(child))
    return rows


UNITS = {"in": 1440.0, "cm": 1440.0 / 2.54, "mm": 144.0 / 2.54, "pt": 20.0, "pc": 240.0, "twip": 1.0}


def twips(length):
    """A length of ODF ("1.5in", "2.54cm") in whole twips, None for none."""
    if not length:
        return None
    for unit in sorted(UNITS, key=len, reverse=True):
        if length.endswith(unit):
            return int(round(float(length[: -len(unit)]) * UNITS[unit]))
    return None


def style_properties(root):
    """Every automatic style's properties, by name: one dict of the attributes of its children."""
    styles = {}
    for style in root.iter("{%s}style" % NS["style"]):
        properties = {}
        for child in style:
            properties.update(child.attrib)
        styles[style.get("{%s}name" % NS["style"])] = properties
    return styles


def attribute(styles, element, namespace, name):
    properties = styles.get(element.get("{%s}style-name" % NS["table"]), {})
    return properties.get("{%s}%s" % (NS[namespace], name))


def geometry(table, styles):
    """The "G" line of a table."""
    columns = []
    for column in table.iter("{%s}table-column" % NS["table"]):
        width = twips(attribute(styles, column, "style", "column-width"))
        if width is None:
            width = float((attribute(styles, column, "style", "rel-column-width") or "0*").rstrip("*"))
        columns.extend([width] * int(column.get("{%s}number-columns-repeated" % NS["table"], "1")))
    total = sum(columns) or 1
    widths, heights = [], []
    for row in table_rows(table):
        at, cells = 0, []
        # Covered cells stand in the columns their spanning cell already counts.
        for cell in row:
            if cell.tag != "{%s}table-cell" % NS["table"]:
                continue
            span = int(cell.get("{%s}number-columns-spanned" % NS["table"], "1"))
            cells.append(str(int(round(1000.0 * sum(columns[at:at + span]) / total))))
            at += span
        widths.append(",".join(cells))
        height = attribute(styles, row, "style", "row-height") or attribute(styles, row, "style", "min-row-height")
        heights.append(str(twips(height)) if height else "-")
    align = attribute(styles, table, "table", "align") or "-"
    return "G %s %s %s" % (align, "/".join(widths), ",".join(heights))


def print_tables(element, depth, styles=None):
    """A "W" line for every table below element, tables nested in cells after their own; with styles
    a "G" line after each."""
    for child in element:
        if child.tag != "{%s}table" % NS["table"]:
            print_tables(child, depth, styles)
            continue
        counts, texts, nested = [], [], []
        for row in table_rows(child):
            cells = [c for c in row if c.tag == "{%s}table-cell" % NS["table"]]
            counts.append(str(len(cells)))
            texts.append(";".join(paragraphs(c) for c in cells))
            nested.extend(cells)
        print("W %d %s %s" % (depth + 1, ",".join(counts), "/".join(texts)))
        if styles is not None:
            print(geometry(child, styles))
        for cell in nested:
            print_tables(cell, depth + 1, styles)


def print_headers(root):
    """An "H" line for each header and footer."""
    for kind in ("header", "footer"):
        for element in root.iter("{%s}%s" % (NS["style"], kind)):
            print("H %s" % paragraphs(element))


def main():
    paths = sys.argv[1:]
    tables = bool(paths) and paths[0] in ("--tables", "--geometry")
    shapes = tables and paths[0] == "--geometry"
    stories = bool(paths) and paths[0] == "--stories"
    links = bool(paths) and paths[0] == "--links"
    every = bool(paths) and paths[0] == "--all"
    if tables or stories or links or every:
        paths = paths[1:]
    with tempfile.TemporaryDirectory() as work:
        inputs = []
        for n, path in enumerate(paths):
            link = os.path.join(work, "in%d.doc" % n)
            os.symlink(os.path.abspath(path), link)
            inputs.append(link)
        out = os.path.join(work, "out")
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + work + "/profile",
                        "--convert-to", "fodt", "--outdir", out] + inputs,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
        for n, path in enumerate(paths):
            print("F %s" % path)
            converted = os.path.join(out, "in%d.fodt" % n)
            if not os.path.exists(converted):
                print("R not opened")
                continue
            root = ET.parse(converted).getroot()
            if every:
                print_headers(root)
                print_stories(root)
                for body in root.iter("{%s}text" % NS["office"]):
                    print_tables(body, 0, None)
                print_links(root)
                continue
            if tables:
                styles = style_properties(root) if shapes else None
                for body in root.iter("{%s}text" % NS["office"]):
                    print_tables(body, 0, styles)
                continue
            if stories:
                print_stories(root)
                continue
            if links:
                print_links(root)
                continue
            print_headers(root)
            for element in root.iter("{%s}annotation" % NS["office"]):
                print("C %s" % paragraphs(element))
            for element in root.iter("{%s}text-box" % NS["draw"]):
                print("T %s" % paragraphs(element))


if __name__ == "__main__":
    sys.exit(main())
