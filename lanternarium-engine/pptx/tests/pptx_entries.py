#!/usr/bin/python3
"""The bytes of every entry of each package, as python's zipfile reads them:

    pptx_entries.py FILE...

One line per entry: "E <file> <entry name> <bytes in hexadecimal>" (names hold no blank).
"""
import sys
import zipfile


def main(paths):
    for path in paths:
        with zipfile.ZipFile(path) as z:
            for name in z.namelist():
                print("E %s %s %s" % (path, name, z.read(name).hex()))


if __name__ == "__main__":
    main(sys.argv[1:])
