#!/usr/bin/python3
"""Prints a digest of every entry of each package, for tests of what a save carries over:

    entry_digests.py FILE...

For each file "F <path>", then "<sha256 of the entry's bytes> <entry name>" per entry in order, or
"R <reason>" when the file can not be read.
"""
import hashlib
import sys
import zipfile


def main(paths):
    for path in paths:
        print("F %s" % path)
        try:
            z = zipfile.ZipFile(path)
            for name in z.namelist():
                print("%s %s" % (hashlib.sha256(z.read(name)).hexdigest(), name))
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s" % type(error).__name__)


if __name__ == "__main__":
    main(sys.argv[1:])
