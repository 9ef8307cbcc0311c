#!/usr/bin/python3
"""Prints the document properties python3-olefile reads from binary workbooks, for the document
properties test:

    olefile_properties.py FILE...

For each file "F <path>", then "T", "A" and "D" lines with title, author and comments as hex of their
bytes as the stream holds them, up to the first zero byte (empty when absent or not 8-bit strings),
and "C" and "M" lines with the creation and last-saved times in seconds since 1970 (0 when absent);
"R <reason>" for a file olefile refuses.
"""
import calendar
import datetime
import sys
import warnings

import olefile


def text(value):
    return value.split(b"\0")[0].hex() if isinstance(value, bytes) else ""


def seconds(value):
    if not isinstance(value, datetime.datetime):
        return 0
    return calendar.timegm(value.timetuple())


def main(paths):
    warnings.simplefilter("ignore")
    for path in paths:
        print("F %s" % path)
        try:
            with olefile.OleFileIO(path) as ole:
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
