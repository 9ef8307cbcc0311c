#!/usr/bin/python3
"""What LibreOffice reads of word documents' bookmarks and notes: lo_references.py INPUT... prints
one line per input, the path, a tab, then "B" and each bookmark of the main text as
<name in UTF-16LE hex>/<its text in UTF-16LE hex>, then "F" and the footnote count and "E" and the
endnote count; or "failed" when the office could not read the document (it is then started again
and the next document goes on)."""
import sys

from lo_session import answers_with_restarts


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


def main():
    files = sys.argv[1:]
    for path, answer in zip(files, answers_with_restarts(files, describe)):
        print("%s\t%s" % (path, answer))


if __name__ == "__main__":
    main()
