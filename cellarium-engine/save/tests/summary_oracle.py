#!/usr/bin/python3
"""Prints what python3-olefile reads from each file's SummaryInformation stream, for the document
properties test:

    summary_oracle.py FILE...

For each file "F <path>", then "T", "A" and "D" lines with title, author and comments as hex of their
bytes up to the first NUL (empty when absent or not an 8-bit string), and "C" and "M" lines with the
creation and last-saved times in seconds since 1970 (0 when absent).
"""
import calendar
import datetime
import sys

import olefile


def text(value):
    if not isinstance(value, bytes):
        return ""
    return value.split(b"\0", 1)[0].hex()


def seconds(value):
    if not isinstance(value, datetime.datetime):
        return 0
    result = calendar.timegm(value.timetuple())
    return result if 0 <= result <= 0xFFFFFFFF else 0


def main(paths):
    for path in paths:
        print("F %s" % path)
        try:
            ole = olefile.OleFileIO(path)
            meta = ole.get_metadata()
        except Exception as error:  # noqa: BLE001 - every refusal is a result to report
            print("R %s" % type(error).__name__)
            continue
        print("T %s" % text(meta.title))
        print("A %s" % text(meta.author))
        print("D %s" % text(meta.comments))
        print("C %d" % seconds(meta.create_time))
        print("M %d" % seconds(meta.last_saved_time))
    sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
