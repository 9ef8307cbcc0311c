#!/usr/bin/python3
"""Prints one entry of each package, for tests that look at what a part holds:

    package_entry.py ENTRY FILE...

For each file "F <path>" and then the entry's text on one line (line breaks dropped), or "R <reason>"
when the file or the entry can not be read. The ENTRY "-" prints the names of the entries in their
order, separated by blanks.
"""
import sys
import zipfile


def main(entry, paths):
    for path in paths:
        print("F %s" % path)
        try:
            z = zipfile.ZipFile(path)
            text = " ".join(z.namelist()) if entry == "-" else z.read(entry).decode("utf-8")
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s" % type(error).__name__)
            continue
        print(text.replace("\r", "").replace("\n", ""))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
