"""The slides LibreOffice Impress reads in presentations: the one LibreOffice reader of presentations
for the presentation engine's tests.

  lo_slides.py FILE...
  lo_slides.py --shapes FILE...

With one office, for each FILE prints "F <path>", then "S <slide count>" or "R not opened" when
LibreOffice can not open it. An office that dies on a file is started again for the next one.
With --shapes, instead of the count one line per shape of the first slide: "H <FillColor> <ParaAdjust>
<ParaLeftMargin> <CharHeight> <CharWeight> <CharPosture> <CharUnderline> <CharColor>" of its first
paragraph's first run (colours RRGGBB in hexadecimal, the alignment 0 left, 1 centred, 2 right, the
posture by its enum name).
"""
import sys

import lo_session


def slide_count(doc):
    return "S %d" % doc.getDrawPages().getCount()


def shape_formats(doc):
    page = doc.getDrawPages().getByIndex(0)
    lines = []
    for k in range(page.getCount()):
        shape = page.getByIndex(k)
        paragraph = shape.getText().createEnumeration().nextElement()
        run = paragraph.createEnumeration().nextElement()
        lines.append("H %06X %d %d %g %g %s %d %06X" % (
            shape.FillColor & 0xFFFFFF, {3: 1, 1: 2}.get(paragraph.ParaAdjust, 0),
            paragraph.ParaLeftMargin, run.CharHeight, run.CharWeight, run.CharPosture.value, run.CharUnderline,
            run.CharColor & 0xFFFFFF))
    return "\n".join(lines)


def main():
    paths = sys.argv[1:]
    describe = slide_count
    if paths and paths[0] == "--shapes":
        paths, describe = paths[1:], shape_formats
    answers = lo_session.answers_with_restarts(paths, describe)
    for path, answer in zip(paths, answers):
        print("F %s" % path)
        print("R not opened" if answer == "failed" else answer)


if __name__ == "__main__":
    main()
