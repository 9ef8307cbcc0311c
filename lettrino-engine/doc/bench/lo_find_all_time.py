#!/usr/bin/python3
"""LibreOffice's case-sensitive findAll of one word in one document, timed.

    lo_find_all_time.py FILE WORD

Prints "<count> <seconds>": the matches findAll gives and the time of the findAll call alone (the
office's start and the document's loading are not counted).
"""
import sys
import time

import lo_session


def main():
    path, word = sys.argv[1], sys.argv[2]
    with lo_session.LibreOffice(start_timeout=240) as office:
        doc = office.open(path, read_only=True)
        if doc is None:
            sys.exit("not opened")
        try:
            descriptor = doc.createSearchDescriptor()
            descriptor.SearchString = word
            descriptor.SearchCaseSensitive = True
            start = time.perf_counter()
            found = doc.findAll(descriptor)
            seconds = time.perf_counter() - start
            print("%d %.6f" % (found.getCount() if found is not None else 0, seconds))
        finally:
            doc.close(True)


if __name__ == "__main__":
    main()
