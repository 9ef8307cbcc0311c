#!/usr/bin/python3
"""The peer of the load benchmark: python3-docx opens a package and reads the text of every paragraph of
its body, table cells included. Prints the paragraphs read, their characters, the seconds the open and
the reading took, and the process's peak resident memory in kilobytes.

    python_docx_read.py PACKAGE
"""
import resource
import sys
import time

import docx


def cell_paragraphs(table):
    for row in table.rows:
        for cell in row.cells:
            yield from cell.paragraphs
            for inner in cell.tables:
                yield from cell_paragraphs(inner)


def main():
    start = time.perf_counter()
    document = docx.Document(sys.argv[1])
    paragraphs = 0
    characters = 0
    for paragraph in document.paragraphs:
        paragraphs += 1
        characters += len(paragraph.text)
    for table in document.tables:
        for paragraph in cell_paragraphs(table):
            paragraphs += 1
            characters += len(paragraph.text)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(paragraphs, characters, "%.6f" % seconds, peak)


if __name__ == "__main__":
    main()
