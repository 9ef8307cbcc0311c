"""Builds the property-page fixture through LibreOffice (one office).

    make_page_fixtures.py OUT_DIR

Writes OUT_DIR/pages.doc: 80 paragraphs of words in varied sizes, weights and colours, so that the
character and paragraph pages are many and well filled. Three words are unique markers the tests find
in the stream: "zqxjmark" (a word to format), "qqcentremark" (in a paragraph to centre) and
"qqheadingmark" (in a paragraph to give a heading style).
"""
import os
import sys

import lo_session
from lo_session import prop

MARKERS = {10: "zqxjmark", 30: "qqcentremark", 50: "qqheadingmark"}


def build(doc):
    text = doc.Text
    cursor = text.createTextCursor()
    for index in range(80):
        if index:
            text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK
        for word in range(6):
            start = cursor.getStart()
            label = MARKERS[index] if word == 3 and index in MARKERS else "w%dx%d" % (index, word)
            text.insertString(cursor, label + " ", False)
            run = text.createTextCursorByRange(start)
            run.gotoRange(cursor.getEnd(), True)
            run.setPropertyValue("CharHeight", 9.0 + (index * 7 + word * 3) % 12)
            run.setPropertyValue("CharColor", [0x000000, 0x0000AA, 0x008800, 0x555555][(index + word) % 4])
            cursor.gotoEnd(False)


def main():
    out_dir = sys.argv[1]
    with lo_session.LibreOffice(start_timeout=240) as office:
        doc = office.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
        build(doc)
        office.store(doc, os.path.join(out_dir, "pages.doc"), "MS Word 97")
        doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
