#!/usr/bin/python3
"""The character and paragraph formats of word documents as LibreOffice reads them: one headless
office (a profile of its own in a scratch folder) converts every input to .docx in one call, and
python3-docx reads the body's paragraphs (tables left out) of each conversion.

    docx_formats.py INPUT...

For each input, in the order given, prints
  F <input file name>                 or "F - <reason>" when LibreOffice gave no document
then for each body paragraph
  P <alignment> <text> <numbered>     alignment 0 left, 1 centre, 2 right, 3 justified, - unknown;
                                      the text URL-quoted (UTF-8); numbered 1 when the paragraph
                                      itself refers to a list (not list 0), else 0
  B <name>                            a bookmark starting in the paragraph
  L <target> <text>                   a hyperlink of the paragraph, both URL-quoted
  R <start> <bold> <italic> <underline> <half points> <colour> <font>
                                      one line per run of text, start counted in UTF-16 units from
                                      the paragraph's start; each value as the run, its character
                                      style or the paragraph's style chain sets it, "-" where none
                                      of them does (bold, italic, underline 0/1; colour RRGGBB)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml.ns import qn

ALIGNMENTS = {WD_ALIGN_PARAGRAPH.LEFT: "0", WD_ALIGN_PARAGRAPH.CENTER: "1", WD_ALIGN_PARAGRAPH.RIGHT: "2",
              WD_ALIGN_PARAGRAPH.JUSTIFY: "3"}


def units(text):
    return len(text.encode("utf-16-le")) // 2


def first_set(getters):
    for get in getters:
        value = get()
        if value is not None:
            return value
    return None


def style_chain(style):
    while style is not None:
        yield style
        style = style.base_style


def run_value(run, paragraph, read):
    chain = [lambda: read(run.font)]
    if run.style is not None:
        chain += [lambda s=s: read(s.font) for s in style_chain(run.style)]
    chain += [lambda s=s: read(s.font) for s in style_chain(paragraph.style)]
    return first_set(chain)


def flag(value):
    return "-" if value is None else ("1" if value else "0")


def alignment(paragraph):
    value = first_set([lambda: paragraph.alignment] +
                      [lambda s=s: s.paragraph_format.alignment for s in style_chain(paragraph.style)])
    return ALIGNMENTS.get(value, "-") if value is not None else "0"


def colour(font):
    try:
        return str(font.color.rgb) if font.color is not None and font.color.rgb is not None else None
    except (AttributeError, ValueError):
        return None


def describe(path):
    document = docx.Document(path)
    for paragraph in document.paragraphs:
        text = "".join(run.text for run in paragraph.runs)
        element = paragraph._p
        # A numbering reference to list 0 says "no list".
        numbered = (element.pPr is not None and element.pPr.numPr is not None and
                    element.pPr.numPr.numId is not None and element.pPr.numPr.numId.val != 0)
        print("P %s %s %d" % (alignment(paragraph), urllib.parse.quote(text, safe=""), 1 if numbered else 0))
        for mark in element.iter(qn("w:bookmarkStart")):
            if mark.get(qn("w:name"), "") != "_GoBack":
                print("B %s" % urllib.parse.quote(mark.get(qn("w:name"), ""), safe=""))
        for link in element.iter(qn("w:hyperlink")):
            relation = link.get(qn("r:id"))
            target = document.part.rels[relation].target_ref if relation in document.part.rels else "-"
            shown = "".join(t.text or "" for t in link.iter(qn("w:t")))
            print("L %s %s" % (urllib.parse.quote(target, safe=""), urllib.parse.quote(shown, safe="")))
        at = 0
        for run in paragraph.runs:
            if run.text:
                size = run_value(run, paragraph, lambda f: f.size)
                underline = run_value(run, paragraph, lambda f: f.underline)
                print("R %d %s %s %s %s %s %s" % (
                    at, flag(run_value(run, paragraph, lambda f: f.bold)),
                    flag(run_value(run, paragraph, lambda f: f.italic)),
                    flag(None if underline is None else bool(underline)),
                    "-" if size is None else str(int(size.pt * 2)),
                    run_value(run, paragraph, colour) or "-",
                    urllib.parse.quote(run_value(run, paragraph, lambda f: f.name) or "-", safe="")))
            at += units(run.text)


def main():
    inputs = sys.argv[1:]
    work = tempfile.mkdtemp()
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--convert-to", "docx:MS Word 2007 XML", "--outdir", work] + inputs,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=False)
        for path in inputs:
            name = os.path.basename(path)
            converted = os.path.join(work, os.path.splitext(name)[0] + ".docx")
            if not os.path.exists(converted):
                print("F - %s" % name)
                continue
            print("F %s" % name)
            describe(converted)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
