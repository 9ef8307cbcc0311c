#!/usr/bin/python3
"""LibreOffice's reading of the stories of word documents, one office for all files (started again
when a document brings it down): lo_stories.py FILE... prints per file the file, a tab and "main "
with the ASCII letters and digits of its Text conversion, then the same for "footnotes " and
"endnotes " (every note's text in order, from the UNO document), or "failed"."""
import os
import sys
import tempfile

from lo_session import LibreOffice


def letters(text):
    return "".join(c for c in text if c.isascii() and c.isalnum())


def notes(collection):
    return "".join(letters(collection.getByIndex(i).getString()) for i in range(collection.getCount()))


def read(office, path, scratch):
    doc = office.open(path, read_only=True)
    if doc is None:
        print("%s\tfailed" % path)
        return doc
    target = os.path.join(scratch, "text.txt")
    office.store(doc, target, "Text (encoded)")
    with open(target, encoding="utf-8", errors="replace") as f:
        main = letters(f.read())
    # All three stories or none: an office going down between them leaves the file "failed".
    lines = ["%s\tmain %s" % (path, main),
             "%s\tfootnotes %s" % (path, notes(doc.getFootnotes())),
             "%s\tendnotes %s" % (path, notes(doc.getEndnotes()))]
    print("\n".join(lines))
    sys.stdout.flush()
    return doc


def run(files, start, scratch):
    """Reads files from start on; returns where to go on after a failed office, or None."""
    with LibreOffice() as office:
        for n in range(start, len(files)):
            try:
                doc = read(office, files[n], scratch)
            except Exception:
                print("%s\tfailed" % files[n])
                return n + 1
            try:
                if doc is not None:
                    doc.close(True)
            except Exception:
                return n + 1
    return None


def main():
    files = sys.argv[1:]
    scratch = tempfile.mkdtemp(prefix="lo-stories-")
    position = 0
    while position is not None and position < len(files):
        position = run(files, position, scratch)


main()
