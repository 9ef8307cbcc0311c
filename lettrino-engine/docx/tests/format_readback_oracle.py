#!/usr/bin/python3
"""The formats python3-docx reads from word packages, for comparing with the formats the engine wrote.

Arguments: package files. For each file prints "F <index>", then for each paragraph of the body
  P <style name, URL-quoted> <alignment> <left> <right> <first line> <space before> <space after>
    <line spacing> <line rule>
and for each of its runs
  R <text, URL-quoted> <bold> <italic> <underline> <size in half points> <colour> <font name, URL-quoted>
Lengths are twips; a value python3-docx leaves unset is "-".
"""
import sys
from urllib.parse import quote

import docx

TWIPS_PER_EMU = 1.0 / 635


def twips(length):
    return "-" if length is None else str(round(length * TWIPS_PER_EMU))


def value(v):
    if v is None:
        return "-"
    if isinstance(v, bool):
        return "1" if v else "0"
    return str(v)


def main():
    for index, path in enumerate(sys.argv[1:]):
        print("F %d" % index)
        document = docx.Document(path)
        for paragraph in document.paragraphs:
            f = paragraph.paragraph_format
            alignment = "-" if f.alignment is None else str(int(f.alignment))
            spacing = f.line_spacing
            if spacing is None:
                line = "-"
            elif isinstance(spacing, float):
                line = str(round(spacing * 240))
            else:
                line = twips(spacing)
            rule = "-" if f.line_spacing_rule is None else str(int(f.line_spacing_rule))
            style = paragraph.style.name if paragraph.style is not None else "-"
            print("P %s %s %s %s %s %s %s %s %s" % (quote(style), alignment, twips(f.left_indent),
                                                 twips(f.right_indent), twips(f.first_line_indent),
                                                 twips(f.space_before), twips(f.space_after), line, rule))
            for run in paragraph.runs:
                font = run.font
                size = "-" if font.size is None else str(round(font.size.pt * 2))
                colour = "-" if font.color is None or font.color.rgb is None else str(font.color.rgb)
                underline = font.underline
                if underline is not None and not isinstance(underline, bool):
                    underline = int(underline)
                print("R %s %s %s %s %s %s %s" % (quote(run.text) or "-", value(font.bold), value(font.italic),
                                                   value(underline), size, colour,
                                                   quote(font.name) if font.name else "-"))


if __name__ == "__main__":
    main()
