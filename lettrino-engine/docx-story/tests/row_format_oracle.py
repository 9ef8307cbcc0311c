#!/usr/bin/python3
"""The row formats of the tables of a word package's main story, computed from the element tree.

python3-docx's OpcPackage finds the main part; lxml reads its XML. For each package argument prints
  F <main part name>            (or "F - <reason>" when python3-docx opens no package)
  W <row> <row> ...             every table row of the main story in the order the rows end (a nested
                                table's rows before the row holding them), each as
                                <justification>:<boundary 0>,<boundary 1>,...:<merge flags of cell 0>,...
Rules: the rows are those the story's text reaches (tables of the body and of its content controls,
not of text boxes inside paragraphs). A row's cells are the w:tc elements inside it outside paragraphs
and nested tables. The grid is the table's w:tblGrid (its first 64 w:gridCol widths; the columns are the
leading non-zero ones), the indent its w:tblPr/w:tblInd. Widths: w:w read as a decimal number; w:type
"auto" 0; a value ending in "%" a percentage of 8640 twips; w:type "pct" fiftieths of a percent of 8640;
else twips; stored in 16 bits (values beyond stop at the limits), a negative grid column is 0. Boundary 0
is the indent plus the widths of the w:gridBefore columns (at most the grid's columns); a cell is as wide
as the grid columns it spans (w:gridSpan, 1 when absent) from the running column on; when a cell passes
the grid (and the grid has a column), every cell of the row takes its own w:tcW width, 1440 when
absent or not positive. Merge flags: w:vMerge 0x20, with "restart" 0x60. Justification: "center" 1,
"right" and "end" 2, else 0. A row of more than 64 cells gives 63 cells and a last one spanning the
rest; boundaries are stored in 16 bits.
"""
import os
import re
import sys
import zipfile

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from story_text_oracle import W, main_part  # noqa: E402

MAX_CELLS = 64
FULL_WIDTH = 8640
NUMBER = re.compile(r"\s*([+-]?)(\d*)")


def clamp16(value):
    return max(-32768, min(32767, value))


def decimal(text):
    """The decimal number at the start of a value, 0 without digits; the magnitude stops at 2**31."""
    if text is None:
        return 0
    match = NUMBER.match(text)
    digits = match.group(2)
    if not digits:
        return 0
    magnitude = min(int(digits), 2 ** 31)
    value = -magnitude if match.group(1) == "-" else magnitude
    return max(-(2 ** 31), min(2 ** 31 - 1, value))


def truncated(numerator, denominator):
    quotient = abs(numerator) // denominator
    return -quotient if numerator < 0 else quotient


def width(element):
    value = element.get(W + "w")
    kind = element.get(W + "type")
    number = decimal(value)
    if kind == "auto":
        return 0
    if value is not None and value.endswith("%"):
        return clamp16(truncated(number * FULL_WIDTH, 100))
    if kind == "pct":
        return clamp16(truncated(number * FULL_WIDTH, 5000))
    return clamp16(number)


def table_grid(table):
    grid = []
    element = table.find(W + "tblGrid")
    if element is not None:
        for column in element.findall(W + "gridCol")[:MAX_CELLS]:
            grid.append(max(0, width(column)))
    columns = 0
    while columns < len(grid) and grid[columns] != 0:
        columns += 1
    indent = 0
    properties = table.find(W + "tblPr")
    if properties is not None and properties.find(W + "tblInd") is not None:
        indent = width(properties.find(W + "tblInd"))
    return grid[:columns], indent


def row_cells(element, out):
    for child in element:
        if not isinstance(child.tag, str) or child.tag in (W + "p", W + "tbl"):
            continue
        if child.tag == W + "tc":
            out.append(child)
        else:
            row_cells(child, out)
    return out


def cell_properties(cell):
    own, merge, span = 0, 0, 1
    properties = cell.find(W + "tcPr")
    if properties is not None:
        if properties.find(W + "tcW") is not None:
            own = width(properties.find(W + "tcW"))
        if properties.find(W + "vMerge") is not None:
            merge = 0x60 if properties.find(W + "vMerge").get(W + "val") == "restart" else 0x20
        if properties.find(W + "gridSpan") is not None:
            span = clamp16(max(0, decimal(properties.find(W + "gridSpan").get(W + "val"))))
    return (own if own > 0 else 1440), merge, span


def row_format(row, grid, indent):
    columns = len(grid)
    before, justification = 0, 0
    properties = row.find(W + "trPr")
    if properties is not None:
        if properties.find(W + "gridBefore") is not None:
            before = clamp16(max(0, decimal(properties.find(W + "gridBefore").get(W + "val"))))
        jc = properties.find(W + "jc")
        if jc is not None:
            justification = {"center": 1, "right": 2, "end": 2}.get(jc.get(W + "val"), 0)
    cells = [cell_properties(cell) for cell in row_cells(row, [])]

    def reading(own_widths):
        passed = min(before, columns)
        boundaries = [indent + sum(grid[:passed])]
        merges = []
        column, needs_own = passed, False
        for count, (own, merge, span) in enumerate(cells):
            if not own_widths and column + span <= columns:
                cell_width = sum(grid[column:column + span])
            else:
                cell_width = own
                needs_own = needs_own or (not own_widths and columns > 0)
            column += span
            if count < MAX_CELLS:
                boundaries.append(boundaries[-1] + cell_width)
                merges.append(merge)
            else:
                boundaries[-1] += cell_width
        return boundaries, merges, needs_own

    boundaries, merges, needs_own = reading(False)
    if needs_own:
        boundaries, merges, _ = reading(True)
    return "%d:%s:%s" % (justification, ",".join(str(clamp16(b)) for b in boundaries),
                         ",".join(str(m) for m in merges))


def rows(element, table, out):
    for child in element:
        if not isinstance(child.tag, str) or child.tag in (W + "p", W + "trPr", W + "sectPr"):
            continue
        if child.tag == W + "tbl":
            rows(child, child, out)
        elif child.tag == W + "tr":
            rows(child, table, out)
            if table is not None:
                grid, indent = table_grid(table)
                out.append(row_format(child, grid, indent))
            else:
                out.append("error")
        else:
            rows(child, table, out)
    return out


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
        data = archive.read(entry)
    try:
        root = etree.fromstring(data, etree.XMLParser(resolve_entities=False, huge_tree=True))
    except etree.XMLSyntaxError as error:
        print("F - %s" % type(error).__name__)
        return
    body = root.find(W + "body")
    print("F %s" % entry)
    print("W " + " ".join(rows(body, None, []) if body is not None else []))


def main():
    for path in sys.argv[1:]:
        report(path)


if __name__ == "__main__":
    main()
