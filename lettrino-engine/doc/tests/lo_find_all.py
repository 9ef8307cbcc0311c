"""LibreOffice's case-sensitive findAll in word documents, for the find tests.

  lo_find_all.py WORD[,WORD...] FILE...

With one office, each FILE is opened read-only and searched for each WORD (case-sensitive); every match
is counted by the kind of text holding it. Prints "F <path>", then "C <word> <kind> <count>" per word
and kind found, where
kind is "body" (the main text and its table cells), "note" (footnotes and endnotes), "headfoot"
(headers and footers) or "other" (frames and the rest); "R not opened" when LibreOffice cannot open it.
"""
import sys

import lo_session

KINDS = {"SwXBodyText": "body", "SwXCell": "body", "SwXFootnote": "note", "SwXHeadFootText": "headfoot"}


def main():
    words, paths = sys.argv[1].split(","), sys.argv[2:]
    for doc in lo_session.each_document(paths):
        for word in words:
            descriptor = doc.createSearchDescriptor()
            descriptor.SearchString = word
            descriptor.SearchCaseSensitive = True
            found = doc.findAll(descriptor)
            counts = {}
            for i in range(found.getCount() if found is not None else 0):
                kind = KINDS.get(found.getByIndex(i).getText().getImplementationName(), "other")
                counts[kind] = counts.get(kind, 0) + 1
            for kind in sorted(counts):
                print("C %s %s %d" % (word, kind, counts[kind]))


if __name__ == "__main__":
    main()
