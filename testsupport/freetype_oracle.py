"""FreeType's own rendering of characters, as the font tests compare it.

usage: freetype_oracle.py FONT POINTS CODE...
One line per character: code left top width rows advance_26_6 samples, where samples are the
coverage bytes shifted down to 4 bits, as hex digits row by row ("-" for an empty bitmap).
Then one line: metrics upem winAscent winDescent typoLineGap cmapPlatform cmapEncoding faces.
"""
import sys

import freetype
from fontTools.ttLib import TTFont


def main():
    path, points = sys.argv[1], int(sys.argv[2])
    face = freetype.Face(path)
    face.set_char_size(points * 64, points * 64, 72, 72)
    for code in sys.argv[3:]:
        face.load_char(chr(int(code)), freetype.FT_LOAD_DEFAULT | freetype.FT_LOAD_RENDER)
        slot = face.glyph
        bitmap = slot.bitmap
        samples = "".join("%x" % (value >> 4) for row in range(bitmap.rows)
                          for value in bitmap.buffer[row * bitmap.pitch:row * bitmap.pitch + bitmap.width])
        print(code, slot.bitmap_left, slot.bitmap_top, bitmap.width, bitmap.rows, slot.advance.x,
              samples or "-")
    font = TTFont(path)
    os2 = font["OS/2"]
    cmap = font["cmap"]
    first_map = cmap.tables[0]
    print("metrics", font["head"].unitsPerEm, os2.usWinAscent, os2.usWinDescent, os2.sTypoLineGap,
          first_map.platformID, first_map.platEncID, face.num_faces)


if __name__ == "__main__":
    main()
