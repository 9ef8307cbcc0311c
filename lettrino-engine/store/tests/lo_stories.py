#!/usr/bin/python3
"""LibreOffice's reading of the stories of word documents, one office for all files (started again
when a document brings it down): lo_stories.py FILE... prints per file the file, a tab and "main "
with the ASCII letters and digits of its Text conversion, then the same for "footnotes " and
"endnotes " (every note's text in order, from the UNO document), or "failed"."""
import os
import sys
import tempfile

from lo_session import each_with_restarts


def letters(text):
    return "".join(c for c in text if c.isascii() and c.isalnum())


def notes(collection):
    return "".join(letters(collection.getByIndex(i).getString()) for i in range(collection.getCount()))


def read(office, path, doc, scratch):
    """The three story lines of one opened document, all or none."""
    target = os.path.join(scratch, "text.txt")
    office.store(doc, target, "Text (encoded)")
    with open(target, encoding="utf-8", errors="replace") as f:
        main = letters(f.read())
    return "\n".join(["%s\tmain %s" % (path, main),
                      "%s\tfootnotes %s" % (path, notes(doc.getFootnotes())),
                      "%s\tendnotes %s" % (path, notes(doc.getEndnotes()))])


def main():
    files = sys.argv[1:]
    scratch = tempfile.mkdtemp(prefix="lo-stories-")
    answers = each_with_restarts(files, lambda office, path, doc: read(office, path, doc, scratch))
    for path, answer in zip(files, answers):
        print("%s\tfailed" % path if answer is None else answer)


main()
