"""LibreOffice's case-sensitive findAll and replaceAll in word documents, for the find tests.

  lo_find_all.py OUT_DIR WORD[,WORD...] FILE...

With one office, each FILE (numbered from 0 in the order given) is opened and searched for each WORD
(case-sensitive); every match is counted by the kind of text holding it. OUT_DIR/counts.txt gets
"F <path>", then "C <word> <kind> <count>" per word and kind found, where kind is "body" (the main
text and its table cells), "note" (footnotes and endnotes), "headfoot" (headers and footers) or
"other" (frames and the rest); "R not opened" when LibreOffice cannot open it. The document is then
stored as OUT_DIR/<n>.original.doc, each WORD is replaced by itself followed by "X" (replaceAll, in
the order given), and it is stored again as OUT_DIR/<n>.replaced.doc ("MS Word 97").
"""
import os
import sys

import lo_session

KINDS = {"SwXBodyText": "body", "SwXCell": "body", "SwXFootnote": "note", "SwXHeadFootText": "headfoot"}


def descriptor_for(doc, word, replace=None):
    descriptor = doc.createReplaceDescriptor()
    descriptor.SearchString = word
    descriptor.SearchCaseSensitive = True
    if replace is not None:
        descriptor.ReplaceString = replace
    return descriptor


def main():
    out_dir, words, paths = sys.argv[1], sys.argv[2].split(","), sys.argv[3:]
    with open(os.path.join(out_dir, "counts.txt"), "w", encoding="utf-8") as out, lo_session.LibreOffice() as office:
        for n, path in enumerate(paths):
            out.write("F %s\n" % path)
            doc = office.open(path, read_only=True)
            if doc is None:
                out.write("R not opened\n")
                continue
            try:
                for word in words:
                    found = doc.findAll(descriptor_for(doc, word))
                    counts = {}
                    for i in range(found.getCount() if found is not None else 0):
                        kind = KINDS.get(found.getByIndex(i).getText().getImplementationName(), "other")
                        counts[kind] = counts.get(kind, 0) + 1
                    for kind in sorted(counts):
                        out.write("C %s %s %d\n" % (word, kind, counts[kind]))
                office.store(doc, os.path.join(out_dir, "%d.original.doc" % n), "MS Word 97")
                for word in words:
                    doc.replaceAll(descriptor_for(doc, word, word + "X"))
                office.store(doc, os.path.join(out_dir, "%d.replaced.doc" % n), "MS Word 97")
            finally:
                doc.close(True)
            out.flush()


if __name__ == "__main__":
    main()
