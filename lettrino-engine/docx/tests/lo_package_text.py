#!/usr/bin/python3
"""What LibreOffice reads in each word package (one office for all), for comparing a package with a copy.

    lo_package_text.py DOC...

For each document "F <path>", then
  T <main text, URL-quoted>
  N <footnotes> <endnotes> <tables> <comments>   (counts)
or "R <reason>" when LibreOffice could not open it or read it.
"""
import sys
from urllib.parse import quote

import lo_session


def comments(doc):
    found = 0
    fields = doc.getTextFields().createEnumeration()
    while fields.hasMoreElements():
        if fields.nextElement().supportsService("com.sun.star.text.textfield.Annotation"):
            found += 1
    return found


def main():
    for doc in lo_session.each_document(sys.argv[1:]):
        try:
            print("T " + quote(doc.Text.getString()))
            print("N %d %d %d %d" % (doc.getFootnotes().getCount(), doc.getEndnotes().getCount(),
                                     doc.getTextTables().getCount(), comments(doc)))
        except Exception as e:  # a document without a text body is reported, not fatal
            print("R %s" % type(e).__name__)


if __name__ == "__main__":
    main()
