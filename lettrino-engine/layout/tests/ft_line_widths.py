#!/usr/bin/python3
"""Oracle of the line-breaking test: widths of the words of a text in one font, as whole-pixel
advances and as unrounded ones, and the font's vertical metrics from its tables.

    ft_line_widths.py FONT_FILE PIXELS TEXT_FILE

Prints "em UNITS", "hhea ASCENT DESCENT GAP" (the horizontal header: ascender, descender as a
positive number, line gap), "os2 WIN_ASCENT WIN_DESCENT TYPO_GAP", "space FRACTIONAL WHOLE", then
"word FRACTIONAL WHOLE" for every blank-separated word of TEXT_FILE in order. FRACTIONAL sums the
unhinted advances (FreeType's linear advances, in pixels); WHOLE sums the advances FreeType gives
with its default load flags, whole pixels (those of the platform's outline scaler).
"""
import struct
import sys

import freetype


def tables(path):
    data = open(path, "rb").read()
    count = struct.unpack(">H", data[4:6])[0]
    offsets = {}
    for i in range(count):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        offsets[tag] = offset
    head, hhea, os2 = offsets[b"head"], offsets[b"hhea"], offsets[b"OS/2"]
    em = struct.unpack(">H", data[head + 18:head + 20])[0]
    ascender, descender, gap = struct.unpack(">hhh", data[hhea + 4:hhea + 10])
    typo_gap, win_ascent, win_descent = struct.unpack(">hHH", data[os2 + 72:os2 + 78])
    return em, (ascender, -descender, gap), (win_ascent, win_descent, typo_gap)


def main():
    font, pixels, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    em, hhea, os2 = tables(font)
    print("em %d" % em)
    print("hhea %d %d %d" % hhea)
    print("os2 %d %d %d" % os2)
    face = freetype.Face(font)
    face.set_char_size(pixels * 64, pixels * 64, 72, 72)
    known = {}

    def advances(character):
        if character not in known:
            face.load_char(character, freetype.FT_LOAD_DEFAULT)
            whole = face.glyph.advance.x >> 6
            face.load_char(character, freetype.FT_LOAD_NO_HINTING)
            known[character] = (face.glyph.linearHoriAdvance / 65536.0, whole)
        return known[character]

    def width(word):
        parts = [advances(c) for c in word]
        return sum(p[0] for p in parts), sum(p[1] for p in parts)

    print("space %.4f %d" % advances(" "))
    with open(text, encoding="utf-8") as f:
        for word in f.read().split():
            print("word %.4f %d" % width(word))


if __name__ == "__main__":
    main()
