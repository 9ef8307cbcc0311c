#!/usr/bin/python3
"""Writes OUT/linked.doc: fixtures/notes.doc whose text box continues in a second box (the count of
boxes in its chain, the first field of its FTXBXS in the main text-box story plex, set to 2), a
document the binary model refuses to open. Run with Debian's python3:

    /usr/bin/python3 make_linked_textboxes.py OUT
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "fixtures"))
from word97_store import change_structure  # noqa: E402

# The main text-box story plex: three CPs (the box, the last entry the writer adds, the plex's end),
# then the FTXBXS records.
TEXTBOX_STORIES = 56
FIRST_ENTRY = 12


def main():
    out = os.path.join(sys.argv[1], "linked.doc")
    shutil.copyfile(os.path.join(HERE, "fixtures", "notes.doc"), out)

    def link(table, offset):
        struct.pack_into("<i", table, offset + FIRST_ENTRY, 2)

    change_structure(out, TEXTBOX_STORIES, link)
    print(out)


if __name__ == "__main__":
    main()
