#!/usr/bin/python3
"""Reads new word-processing packages with python-docx.

For each package given (in order, numbered from 0) it prints tab-separated lines, texts escaped with
backslashes (\\t, \\n, \\r, \\\\):
  P  n  paragraphs                           the count of body paragraphs
  T  n  text                                 one per paragraph, in order (a tab reads as \\t)
  S  n  width height top right bottom left header footer gutter      one per section, in twips
or, for a package python-docx cannot open:
  E  n  message
"""
import sys

import docx


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def out(*fields):
    sys.stdout.buffer.write(("\t".join(str(f) for f in fields) + "\n").encode("utf-8", "surrogateescape"))


def twips(length):
    return "-" if length is None else str(int(round(length / 635)))


for n, path in enumerate(sys.argv[1:]):
    try:
        document = docx.Document(path)
    except Exception as error:  # noqa: BLE001 - any refusal is the answer
        out("E", n, esc(str(error)))
        continue
    out("P", n, len(document.paragraphs))
    for paragraph in document.paragraphs:
        out("T", n, esc(paragraph.text))
    for section in document.sections:
        out("S", n, *(twips(v) for v in (section.page_width, section.page_height, section.top_margin,
                                          section.right_margin, section.bottom_margin, section.left_margin,
                                          section.header_distance, section.footer_distance, section.gutter)))
