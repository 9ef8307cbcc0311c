#!/usr/bin/python3
"""The fill colour and first run's formats of each shape of a presentation's first slide, as LibreOffice
Impress reads them, with one office:

  lo_shape_formats.py FILE...

For each FILE prints "F <path>", then one line per shape: "H <FillColor> <ParaAdjust> <ParaLeftMargin>
<CharHeight> <CharWeight> <CharPosture> <CharUnderline> <CharColor>" of its first paragraph's first run
(colours RRGGBB in hexadecimal, the alignment 0 left, 1 centred, 2 right, the posture by its enum name),
or "R not opened" when LibreOffice can not open it.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "testsupport"))
import lo_session  # noqa: E402 - the shared office session

# com.sun.star.style.ParagraphAdjust: LEFT 0, RIGHT 1, BLOCK 2, CENTER 3.
ADJUST = {3: 1, 1: 2}


def shape_formats(doc):
    page = doc.getDrawPages().getByIndex(0)
    lines = []
    for k in range(page.getCount()):
        shape = page.getByIndex(k)
        paragraph = shape.getText().createEnumeration().nextElement()
        run = paragraph.createEnumeration().nextElement()
        lines.append("H %06X %d %d %g %g %s %d %06X" % (
            shape.FillColor & 0xFFFFFF, ADJUST.get(paragraph.ParaAdjust, 0), paragraph.ParaLeftMargin,
            run.CharHeight, run.CharWeight, run.CharPosture.value, run.CharUnderline, run.CharColor & 0xFFFFFF))
    return "\n".join(lines)


def main():
    paths = sys.argv[1:]
    for path, answer in zip(paths, lo_session.answers_with_restarts(paths, shape_formats)):
        print("F %s" % path)
        print("R not opened" if answer == "failed" else answer)


if __name__ == "__main__":
    main()
