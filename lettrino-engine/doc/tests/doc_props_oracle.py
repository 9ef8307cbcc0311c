#!/usr/bin/python3
"""The summary properties python3-olefile reads of word documents: doc_props_oracle.py FILE... prints
one line per file, tab-separated: the path, the title, the author (both with tabs and newlines as
spaces), and the creation and last-saved times in seconds since 1970 (UTC; 0 when absent)."""
import calendar
import sys

import olefile


def seconds(value):
    return calendar.timegm(value.timetuple()) if value is not None and value.year >= 1970 else 0


def text(value):
    if value is None:
        return ""
    if isinstance(value, bytes):
        value = value.decode("cp1252", "replace")
    return value.rstrip("\0").replace("\t", " ").replace("\n", " ").replace("\r", " ")


for path in sys.argv[1:]:
    try:
        meta = olefile.OleFileIO(path).get_metadata()
        print("\t".join([path, text(meta.title), text(meta.author), str(seconds(meta.create_time)),
                         str(seconds(meta.last_saved_time))]))
    except Exception:
        print("%s\tfailed" % path)
