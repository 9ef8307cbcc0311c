#!/usr/bin/python3
"""Prints, for each PPM file named, "WIDTH HEIGHT FIRST_PIXEL" as image_compare.read_ppm reads it
(FIRST_PIXEL six hex digits), or "none" where it refuses the file.

    ppm_sizes.py FILE...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import image_compare  # noqa: E402


def main():
    for path in sys.argv[1:]:
        page = image_compare.read_ppm(path)
        print("none" if page is None else "%d %d %s" % (page[0], page[1], page[2][:3].hex()))


if __name__ == "__main__":
    main()
