#!/usr/bin/python3
"""Run and paragraph properties as python3-docx reads them.

For each package argument prints "F <main part entry>" (or "F - <reason>"), then, in document order,
one line per w:r element of the main part:
  R <bold> <italic> <underline> <size> <colour> | <raw u> <raw colour> <raw sz> <raw b> <raw i>
and one line per w:p element:
  P <alignment> <left> <right> <first line> <before> <after> <line> <rule> | <raw jc> <raw lineRule>
Values: "-" none, "E" python-docx refused the value; booleans 1/0; underline as its XML name; size in
half-points; colour as python-docx prints it or "auto"; lengths in twips; line either twips (rule
"exact"/"atLeast") or 240ths of a line (rule "auto"). Raw fields are the attribute texts ("-" absent).
"""
import sys
import zipfile

from docx import Document
from docx.enum.text import WD_UNDERLINE, WD_LINE_SPACING
from docx.oxml.ns import qn
from docx.text.paragraph import Paragraph
from docx.text.run import Run


def value(read):
    try:
        return read()
    except Exception:  # python-docx refuses the XML value
        return "E"


def text(v):
    if v is None:
        return "-"
    if v is True:
        return "1"
    if v is False:
        return "0"
    return str(v)


def raw(element, child, attribute="w:val"):
    if element is None:
        return "-"
    found = element.find(qn(child))
    if found is None:
        return "-"
    got = found.get(qn(attribute))
    return "-" if got is None else (got.replace(" ", "%20") or "%")


def underline(run):
    u = run.underline
    if u is None or u is True or u is False:
        return {None: None, True: "single", False: "none"}[u]
    return WD_UNDERLINE.to_xml(u)


def size(run):
    s = run.font.size
    if s is None:
        return None
    half = int(s) / 6350
    return int(half) if half == int(half) else "X"


def colour(run):
    c = run.font.color
    if c.type is None:
        return None
    return "auto" if c.rgb is None else str(c.rgb)


def twips(length):
    return None if length is None else int(round(int(length) / 635))


def line(fmt):
    spacing = fmt.line_spacing
    if spacing is None:
        return None
    if isinstance(spacing, float):
        return int(round(spacing * 240))
    return twips(spacing)


def rule(fmt):
    r = fmt.line_spacing_rule
    if r is None:
        return None
    if r == WD_LINE_SPACING.EXACTLY:
        return "exact"
    if r == WD_LINE_SPACING.AT_LEAST:
        return "atLeast"
    return "auto"


def alignment(fmt):
    a = fmt.alignment
    return None if a is None else {0: 0, 1: 1, 2: 2, 3: 3, 4: 4}.get(int(a), "O%d" % int(a))


def run_line(r):
    run = Run(r, None)
    rpr = r.rPr
    fields = [value(lambda: run.bold), value(lambda: run.italic), value(lambda: underline(run)),
              value(lambda: size(run)), value(lambda: colour(run))]
    raws = [raw(rpr, "w:u"), raw(rpr, "w:color"), raw(rpr, "w:sz"), raw(rpr, "w:b"), raw(rpr, "w:i")]
    return "R " + " ".join(text(f) for f in fields) + " | " + " ".join(raws)


def paragraph_line(p):
    fmt = Paragraph(p, None).paragraph_format
    ppr = p.pPr
    fields = [value(lambda: alignment(fmt)), value(lambda: twips(fmt.left_indent)),
              value(lambda: twips(fmt.right_indent)), value(lambda: twips(fmt.first_line_indent)),
              value(lambda: twips(fmt.space_before)), value(lambda: twips(fmt.space_after)),
              value(lambda: line(fmt)), value(lambda: rule(fmt))]
    raws = [raw(ppr, "w:jc"), raw(ppr, "w:spacing", "w:lineRule")]
    return "P " + " ".join(text(f) for f in fields) + " | " + " ".join(raws)


def main():
    out = []
    for path in sys.argv[1:]:
        try:
            document = Document(path)
            part = document.part
            entry = str(part.partname).lstrip("/")
            with zipfile.ZipFile(path) as z:
                z.getinfo(entry)
        except Exception as e:  # not a package python-docx opens
            out.append("F - %s" % type(e).__name__)
            continue
        out.append("F " + entry)
        root = part.element
        for element in root.iter(qn("w:r"), qn("w:p")):
            out.append(run_line(element) if element.tag == qn("w:r") else paragraph_line(element))
    sys.stdout.write("\n".join(out) + "\n")


main()
