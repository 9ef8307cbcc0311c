#!/usr/bin/python3
"""Prints, one a line, the advance in whole pixels of each character of CHARACTERS in FONT_FILE at
PIXELS pixels an em, as FreeType gives it with its default load flags (those of the platform's
outline scaler).

    ft_advances.py FONT_FILE PIXELS CHARACTERS
"""
import sys

import freetype


def main():
    face = freetype.Face(sys.argv[1])
    pixels = int(sys.argv[2])
    face.set_char_size(pixels * 64, pixels * 64, 72, 72)
    for character in sys.argv[3]:
        face.load_char(character, freetype.FT_LOAD_DEFAULT)
        print(face.glyph.advance.x >> 6)


if __name__ == "__main__":
    main()
