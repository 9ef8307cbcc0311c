#!/usr/bin/python3
"""What LibreOffice reads of word documents' bookmarks and notes: lo_references.py INPUT... prints
one line per input, the path, a tab, then "B" and each bookmark of the main text as
<name in UTF-16LE hex>/<its text in UTF-16LE hex>, then "F" and the footnote count and "E" and the
endnote count; or "failed" when the office could not read the document (it is then started again
and the next document goes on)."""
import sys

from lo_session import LibreOffice


def utf16(text):
    return text.encode("utf-16-le").hex()


def describe(doc):
    tokens = ["B"]
    marks = doc.getBookmarks()
    for name in marks.getElementNames():
        anchor = marks.getByName(name).getAnchor()
        if anchor.getText() != doc.getText():
            continue
        tokens.append("%s/%s" % (utf16(name), utf16(anchor.getString())))
    tokens += ["F", str(doc.getFootnotes().getCount()), "E", str(doc.getEndnotes().getCount())]
    return " ".join(tokens)


def read(inputs, start, answers):
    """Reads inputs from start on; returns the index to go on from after a failed office, or None."""
    with LibreOffice() as office:
        for n in range(start, len(inputs)):
            try:
                doc = office.open(inputs[n], read_only=True)
            except Exception:
                answers[n] = "failed"
                return n + 1
            if doc is None:
                answers[n] = "failed"
                continue
            try:
                answers[n] = describe(doc)
            except Exception:
                answers[n] = "failed"
            try:
                doc.close(True)
            except Exception:
                return n + 1
    return None


def main():
    files = sys.argv[1:]
    answers = ["failed"] * len(files)
    position = 0
    while position is not None and position < len(files):
        position = read(files, position, answers)
    for path, answer in zip(files, answers):
        print("%s\t%s" % (path, answer))


if __name__ == "__main__":
    main()
