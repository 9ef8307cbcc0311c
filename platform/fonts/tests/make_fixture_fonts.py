"""Writes renamed copies of installed fonts for the font tests.

usage: make_fixture_fonts.py OUTDIR ENTRY...
  ENTRY is FILE|FULL NAME|SOURCE[|KEY=VALUE...] with the keys
    unitsPerEm: the head table's value to write
    any other key: an OS/2 field to write (usWinAscent, usWinDescent, sTypoLineGap ...)
Only the name, OS/2 and head tables are rewritten; the outlines stay the source's own.
"""
import os
import sys

from fontTools.ttLib import TTFont


def rename(font, full_name):
    table = font["name"]
    postscript = "".join(c for c in full_name if c.isalnum() or c in "-_")[:63] or "Fixture"
    for record in list(table.names):
        if record.nameID in (1, 4, 16):
            table.removeNames(nameID=record.nameID)
    for name_id, value in ((1, full_name), (4, full_name), (6, postscript)):
        table.setName(value, name_id, 3, 1, 0x409)
        table.setName(value, name_id, 1, 0, 0)


def main():
    out_dir = sys.argv[1]
    for entry in sys.argv[2:]:
        parts = entry.split("|")
        file_name, full_name, source = parts[0], parts[1], parts[2]
        font = TTFont(source)
        rename(font, full_name)
        for option in parts[3:]:
            key, value = option.split("=", 1)
            if key == "unitsPerEm":
                font["head"].unitsPerEm = int(value)
            elif hasattr(font["OS/2"], key):
                setattr(font["OS/2"], key, int(value))
            else:
                sys.exit("unknown field " + key)
        font.save(os.path.join(out_dir, file_name))
    print("ok")


if __name__ == "__main__":
    main()
