"""Prints the page size LibreOffice reads for the first page of each document (one office for all).

    lo_page_sizes.py DOC...

For each document "F <path>", then "W <width> <height>" in 1/100 mm, or "R <reason>".
"""
import sys

import lo_session


def main():
    for doc in lo_session.each_document(sys.argv[1:]):
        try:
            cursor = doc.Text.createTextCursor()
            name = cursor.getPropertyValue("PageStyleName")
            style = doc.StyleFamilies.getByName("PageStyles").getByName(name)
            print("W %d %d" % (style.Width, style.Height))
        except Exception as e:  # a document without a text body is reported, not fatal
            print("R %s" % type(e).__name__)


if __name__ == "__main__":
    main()
