#!/usr/bin/python3
"""FreeType's own measures and rendering of a font's characters, the oracle of the font, line and
canvas tests: a face set to SIZE pixels an em (points at 72 dots an inch).

    freetype_oracle.py FONT SIZE CODE...
One line per character code: "code left top width rows advance_26_6 samples", where advance_26_6
is the advance with FreeType's default load flags (those of the platform's outline scaler) in 64ths
of a pixel, and samples the rendered coverage bytes shifted down to 4 bits, as hex digits row by row
("-" for an empty bitmap). Then one line: "metrics upem winAscent winDescent typoLineGap
cmapPlatform cmapEncoding faces".

    freetype_oracle.py --words FONT SIZE TEXT_FILE
"em UNITS", "hhea ASCENT DESCENT GAP" (the horizontal header: ascender, descender as a positive
number, line gap), "os2 WIN_ASCENT WIN_DESCENT TYPO_GAP", "space FRACTIONAL WHOLE", then "word
FRACTIONAL WHOLE" for every blank-separated word of TEXT_FILE in order. FRACTIONAL sums the unhinted
advances (FreeType's linear advances, in pixels); WHOLE sums the default load flags' advances in
whole pixels.
"""
import sys

import freetype
from fontTools.ttLib import TTFont


def sized_face(path, size):
    face = freetype.Face(path)
    face.set_char_size(size * 64, size * 64, 72, 72)
    return face


def glyph_line(face, code):
    face.load_char(chr(code), freetype.FT_LOAD_DEFAULT | freetype.FT_LOAD_RENDER)
    slot = face.glyph
    bitmap = slot.bitmap
    samples = "".join("%x" % (value >> 4) for row in range(bitmap.rows)
                      for value in bitmap.buffer[row * bitmap.pitch:row * bitmap.pitch + bitmap.width])
    return "%d %d %d %d %d %d %s" % (code, slot.bitmap_left, slot.bitmap_top, bitmap.width, bitmap.rows,
                                     slot.advance.x, samples or "-")


def advances(face, character):
    """(unhinted advance in pixels, default advance in whole pixels) of a character."""
    face.load_char(character, freetype.FT_LOAD_DEFAULT)
    whole = face.glyph.advance.x >> 6
    face.load_char(character, freetype.FT_LOAD_NO_HINTING)
    return face.glyph.linearHoriAdvance / 65536.0, whole


def glyphs(path, size, codes):
    face = sized_face(path, size)
    for code in codes:
        print(glyph_line(face, int(code)))
    font = TTFont(path)
    os2 = font["OS/2"]
    first_map = font["cmap"].tables[0]
    print("metrics", font["head"].unitsPerEm, os2.usWinAscent, os2.usWinDescent, os2.sTypoLineGap,
          first_map.platformID, first_map.platEncID, face.num_faces)


def words(path, size, text):
    font = TTFont(path)
    hhea, os2 = font["hhea"], font["OS/2"]
    print("em %d" % font["head"].unitsPerEm)
    print("hhea %d %d %d" % (hhea.ascent, -hhea.descent, hhea.lineGap))
    print("os2 %d %d %d" % (os2.usWinAscent, os2.usWinDescent, os2.sTypoLineGap))
    face = sized_face(path, size)
    known = {}

    def measured(character):
        if character not in known:
            known[character] = advances(face, character)
        return known[character]

    print("space %.4f %d" % measured(" "))
    with open(text, encoding="utf-8") as f:
        for word in f.read().split():
            parts = [measured(c) for c in word]
            print("word %.4f %d" % (sum(p[0] for p in parts), sum(p[1] for p in parts)))


def main():
    if sys.argv[1] == "--words":
        words(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        glyphs(sys.argv[1], int(sys.argv[2]), sys.argv[3:])


if __name__ == "__main__":
    main()
