#!/usr/bin/python3
"""The streams of each compound file, as python3-olefile reads them: "F <path>", then "S <name> <size>"
per stream in olefile's listing order, or "R <reason>" when olefile refuses the file."""
import sys

import olefile


def main():
    for path in sys.argv[1:]:
        print("F " + path)
        try:
            with olefile.OleFileIO(path) as ole:
                for entry in ole.listdir():
                    name = "/".join(entry)
                    print("S %s %d" % (name, ole.get_size(name)))
        except Exception as error:  # a damaged file is reported, not fatal
            print("R " + type(error).__name__)


if __name__ == "__main__":
    main()
