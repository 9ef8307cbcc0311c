"""How the paragraph runs of Word 97-2003 documents cover their text, read with python3-olefile.

  paragraph_runs_oracle.py FILE [FILE ...]

Walks the piece table and the paragraph bin table with its property pages, and prints for each FILE
(numbered from 0 in the order given):
  <n> runs <count> <sha1>    the paragraph runs (start, end and stored properties of each, in order)
  <n> uncovered <count>      characters of the pieces whose file position lies in no paragraph run
  <n> falseends <count>      characters other than a paragraph, cell or section mark at whose end a
                             run ends (a reader takes them for paragraph ends)
  <n> error <what>           when the file cannot be read this way ("piece": a piece runs backwards
                             or past the WordDocument stream)
"""
import bisect
import hashlib
import os
import struct
import sys

import olefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "store", "tests"))
from word97_read import bin_table, page_runs, pieces  # noqa: E402

MARKS = (13, 7, 12)
PARAGRAPHS = 13  # the kind of the paragraph bin table


def paragraph_runs(main, table):
    """(start, end, stored bytes) of every run of the paragraph property pages, in bin-table order."""
    found = bin_table(main, table, PARAGRAPHS)
    if found is None:
        raise ValueError("bin")
    runs = []
    for page in found[1]:
        page_list = page_runs(PARAGRAPHS, main[512 * page:512 * page + 512])
        if page_list is None:
            raise ValueError("page")
        runs += [(start, end, stored) for start, end, _, stored in page_list]
    return runs


def text_pieces(main, table):
    """(file position, character count, bytes per character) of each piece; raises when a piece runs
    backwards or past the WordDocument stream."""
    found = pieces(main, table)
    if not found:
        raise ValueError("clx")
    out = []
    for fc, count, compressed in found:
        width = 1 if compressed else 2
        if count < 0 or fc + width * count > len(main):
            raise ValueError("piece")
        out.append((fc, count, width))
    return out


def counted(main, runs, piece_list):
    """(uncovered, falseends) over the characters of the pieces."""
    ordered = sorted(runs)
    starts = [s for s, _, _ in ordered]
    uncovered = falseends = 0
    for fc, count, width in piece_list:
        for k in range(count):
            at = fc + width * k
            i = bisect.bisect_right(starts, at) - 1
            if i < 0 or ordered[i][1] <= at:
                uncovered += 1
                continue
            char = main[at] if width == 1 else struct.unpack_from("<H", main, at)[0]
            if ordered[i][1] == at + width and char not in MARKS:
                falseends += 1
    return uncovered, falseends


def one(n, path):
    try:
        ole = olefile.OleFileIO(path)
        main = ole.openstream("WordDocument").read()
        table = ole.openstream("1Table" if struct.unpack_from("<H", main, 10)[0] & 0x0200 else "0Table").read()
        runs = paragraph_runs(main, table)
        uncovered, falseends = counted(main, runs, text_pieces(main, table))
    except ValueError as e:
        print("%d error %s" % (n, e))
        return
    except Exception as e:
        print("%d error %s" % (n, type(e).__name__))
        return
    listing = "".join("%d %d %s\n" % (s, e, b.hex()) for s, e, b in runs)
    print("%d runs %d %s" % (n, len(runs), hashlib.sha1(listing.encode()).hexdigest()))
    print("%d uncovered %d" % (n, uncovered))
    print("%d falseends %d" % (n, falseends))


def main():
    for n, path in enumerate(sys.argv[1:]):
        one(n, path)


if __name__ == "__main__":
    main()
