"""The tracked changes LibreOffice reads in word documents, for the revision tests.

  lo_redlines.py FILE...

With one office, for each FILE prints "F <path>" (or "R not opened"), then one line per insertion
or deletion, in LibreOffice's order:
  V <story> <kind> <author> <YYYY-MM-DD HH:MM> <text>
story is "main" (the body text and its table cells), "footnote" or "other"; kind "insertion" or
"deletion"; the author is URL-quoted; the text is the changed text, URL-quoted (a deletion's text
stays in the document, marked deleted). Other kinds of change are not printed.
"""
import sys
from urllib.parse import quote

import lo_session

KINDS = {"Insert": "insertion", "Delete": "deletion"}
STORIES = {"SwXBodyText": "main", "SwXCell": "main", "SwXFootnote": "footnote"}


def changed_text(redline):
    start = redline.getPropertyValue("RedlineStart")
    end = redline.getPropertyValue("RedlineEnd")
    cursor = start.getText().createTextCursorByRange(start)
    cursor.gotoRange(end, True)
    return cursor.getString()


def main():
    for doc in lo_session.each_document(sys.argv[1:]):
        redlines = doc.getRedlines().createEnumeration()
        while redlines.hasMoreElements():
            redline = redlines.nextElement()
            kind = KINDS.get(redline.getPropertyValue("RedlineType"))
            if kind is None:
                continue
            when = redline.getPropertyValue("RedlineDateTime")
            story = STORIES.get(redline.getPropertyValue("RedlineStart").getText().getImplementationName(), "other")
            print("V %s %s %s %04d-%02d-%02d %02d:%02d %s" % (
                story, kind, quote(redline.getPropertyValue("RedlineAuthor")), when.Year, when.Month, when.Day,
                when.Hours, when.Minutes, quote(changed_text(redline))))


if __name__ == "__main__":
    main()
