#!/usr/bin/python3
"""LibreOffice's case-sensitive findAll of one word in one document, or with a replacement its
replaceAll, timed.

    lo_find_all_time.py FILE WORD [REPLACEMENT]

Prints "<count> <seconds>": the matches findAll gives (or the replacements replaceAll made) and the
time of that call alone (the office's start and the document's loading are not counted).
"""
import sys
import time

import lo_session


def main():
    path, word = sys.argv[1], sys.argv[2]
    replacement = sys.argv[3] if len(sys.argv) > 3 else None
    with lo_session.LibreOffice(start_timeout=240) as office:
        # A replacement edits the loaded copy, which is closed unsaved.
        doc = office.open(path, read_only=replacement is None)
        if doc is None:
            sys.exit("not opened")
        try:
            descriptor = doc.createSearchDescriptor() if replacement is None else doc.createReplaceDescriptor()
            descriptor.SearchString = word
            descriptor.SearchCaseSensitive = True
            if replacement is None:
                start = time.perf_counter()
                found = doc.findAll(descriptor)
                seconds = time.perf_counter() - start
                count = found.getCount() if found is not None else 0
            else:
                descriptor.ReplaceString = replacement
                start = time.perf_counter()
                count = doc.replaceAll(descriptor)
                seconds = time.perf_counter() - start
            print("%d %.6f" % (count, seconds))
        finally:
            doc.close(True)


if __name__ == "__main__":
    main()
