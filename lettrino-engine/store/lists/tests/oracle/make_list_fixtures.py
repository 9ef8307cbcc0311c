"""Builds a .doc fixture of numbered and bulleted lists through LibreOffice (one office).

    make_list_fixtures.py OUT_DIR

Writes OUT_DIR/lists.doc and OUT_DIR/plain.doc (forty paragraphs of text, no list; antiword refuses
documents of very little text). Every list of the table below is a numbering rule of its own used by one
paragraph per listed level, in level order, so that every number shown is its level's first; the
paragraph's text is the case's tag and its level ("roman1994 0").
"""
import os
import sys

import uno
import lo_session
from lo_session import prop

# NumberingType values of LibreOffice's API.
CHARS_UPPER_LETTER_N, CHARS_LOWER_LETTER_N = 9, 10
ROMAN_UPPER, ROMAN_LOWER, ARABIC, NUMBER_NONE, CHAR_SPECIAL = 2, 3, 4, 5, 6

# tag: [(level, numbering type, start, prefix, suffix, parent levels shown, bullet character, bullet font)]
CASES = [
    ("decimal", [(0, ARABIC, 1, "", ".", 1, None, None)]),
    ("decimal42", [(0, ARABIC, 42, "(", ")", 1, None, None)]),
    ("roman1994", [(0, ROMAN_UPPER, 1994, "", ".", 1, None, None)]),
    ("romanlower4", [(0, ROMAN_LOWER, 4, "", ")", 1, None, None)]),
    ("roman4000", [(0, ROMAN_UPPER, 4000, "", "", 1, None, None)]),
    ("letters702", [(0, CHARS_UPPER_LETTER_N, 702, "", ".", 1, None, None)]),
    ("letters703", [(0, CHARS_LOWER_LETTER_N, 703, "", ")", 1, None, None)]),
    ("letters27", [(0, CHARS_UPPER_LETTER_N, 27, "", ".", 1, None, None)]),
    ("legal", [(0, ARABIC, 1, "", ".", 1, None, None), (1, ARABIC, 1, "", ".", 2, None, None),
               (2, ARABIC, 5, "", ".", 3, None, None)]),
    ("legalmixed", [(0, ROMAN_UPPER, 2, "", "", 1, None, None), (1, CHARS_UPPER_LETTER_N, 3, "", "", 2, None, None),
                    (2, ARABIC, 12, "", ")", 3, None, None)]),
    ("mixed", [(0, ROMAN_UPPER, 3, "", ".", 1, None, None), (1, CHARS_LOWER_LETTER_N, 2, "", ")", 2, None, None),
               (2, ROMAN_LOWER, 9, "", "", 3, None, None)]),
    ("bullet", [(0, CHAR_SPECIAL, 1, "", "", 1, "\u2022", "Symbol"),
                (1, CHAR_SPECIAL, 1, "", "", 1, "o", "Courier New")]),
    ("none", [(0, NUMBER_NONE, 1, "", "", 1, None, None)]),
]


def build(doc):
    text = doc.Text
    cursor = text.createTextCursor()
    first = True
    for tag, levels in CASES:
        rules = doc.createInstance("com.sun.star.text.NumberingRules")
        for level, kind, start, prefix, suffix, shown, bullet, font in levels:
            placeholders = "".join("%%%d%%" % (k + 1) + ("." if k < level else "")
                                   for k in range(level + 1 - shown, level + 1))
            values = {"NumberingType": kind, "StartWith": start, "Prefix": prefix, "Suffix": suffix,
                      "ParentNumbering": shown, "ListFormat": prefix + placeholders + suffix}
            if bullet is not None:
                values["BulletChar"] = bullet
                values["BulletFontName"] = font
            entries = tuple(prop(name, value) for name, value in values.items())
            uno.invoke(rules, "replaceByIndex", (level, uno.Any("[]com.sun.star.beans.PropertyValue", entries)))
        for level, *_ in levels:
            if not first:
                text.insertControlCharacter(cursor, 0, False)  # paragraph break
            first = False
            cursor.gotoEndOfParagraph(False)
            text.insertString(cursor, "%s %d" % (tag, level), False)
            cursor.gotoStartOfParagraph(True)
            cursor.NumberingRules = rules
            cursor.NumberingLevel = level
            cursor.gotoEndOfParagraph(False)


def main():
    out_dir = sys.argv[1]
    with lo_session.LibreOffice(start_timeout=240) as office:
        doc = office.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
        build(doc)
        office.store(doc, os.path.join(out_dir, "lists.doc"), "MS Word 97")
        doc.close(True)
        doc = office.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
        cursor = doc.Text.createTextCursor()
        for i in range(40):
            if i:
                doc.Text.insertControlCharacter(cursor, 0, False)
            doc.Text.insertString(cursor, "Plain paragraph %d, a few words that antiword reads back." % (i + 1), False)
        office.store(doc, os.path.join(out_dir, "plain.doc"), "MS Word 97")
        doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
