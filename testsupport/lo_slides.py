"""The slides LibreOffice Impress reads in presentations: the one LibreOffice reader of presentations
for the presentation engine's tests.

  lo_slides.py FILE...

With one office, for each FILE prints "F <path>", then "S <slide count>" or "R not opened" when
LibreOffice can not open it. An office that dies on a file is started again for the next one.
"""
import sys

import lo_session


def slide_count(doc):
    return "S %d" % doc.getDrawPages().getCount()


def main():
    paths = sys.argv[1:]
    answers = lo_session.answers_with_restarts(paths, slide_count)
    for path, answer in zip(paths, answers):
        print("F %s" % path)
        print("R not opened" if answer == "failed" else answer)


if __name__ == "__main__":
    main()
