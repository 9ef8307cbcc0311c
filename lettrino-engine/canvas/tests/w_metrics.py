#!/usr/bin/python3
"""Prints the advance of Liberation Serif's "W" at 10 pt on a 72-dpi canvas, in whole pixels, as
FreeType gives it with its default load flags (those of the platform's outline scaler), and the
face's line height at that size: the Windows ascent and descent and the typographic line gap of its
OS/2 table (fontTools), rounded up, at least one pixel above the size. The canvas manager's
resolution metrics are made from these two measures.

    w_metrics.py FONT_FILE
"""
import sys

import freetype
from fontTools.ttLib import TTFont

POINTS = 10


def main():
    face = freetype.Face(sys.argv[1])
    face.set_char_size(POINTS * 64, POINTS * 64, 72, 72)
    face.load_char("W", freetype.FT_LOAD_DEFAULT)
    font = TTFont(sys.argv[1])
    os2, units = font["OS/2"], font["head"].unitsPerEm
    height = -(-POINTS * (os2.usWinAscent + os2.usWinDescent + max(os2.sTypoLineGap, 0)) // units)
    print(face.glyph.advance.x >> 6, max(height, POINTS + 1))


if __name__ == "__main__":
    main()
