"""The slides LibreOffice Impress reads in presentations: the one LibreOffice reader of presentations
for the presentation engine's tests.

  lo_slides.py FILE...

With one office, for each FILE prints "F <path>", then "S <slide count>" or "R not opened" when
LibreOffice can not open it; for an opened file also "Z <width> <height>", the page size in 1/100 mm,
and "T <title>", "A <author>", "D <description>" (line breaks as "\n", backslashes doubled). An office
that dies on a file is started again for the next one.
"""
import sys

import lo_session


def escaped(text):
    return text.replace("\\", "\\\\").replace("\r\n", "\n").replace("\n", "\\n")


def describe(doc):
    pages = doc.getDrawPages()
    lines = ["S %d" % pages.getCount()]
    if pages.getCount() > 0:
        page = pages.getByIndex(0)
        lines.append("Z %d %d" % (page.Width, page.Height))
    props = doc.getDocumentProperties()
    lines += ["T " + escaped(props.Title), "A " + escaped(props.Author), "D " + escaped(props.Description)]
    return "\n".join(lines)


def main():
    paths = sys.argv[1:]
    answers = lo_session.answers_with_restarts(paths, describe)
    for path, answer in zip(paths, answers):
        print("F %s" % path)
        print("R not opened" if answer == "failed" else answer)


if __name__ == "__main__":
    main()
