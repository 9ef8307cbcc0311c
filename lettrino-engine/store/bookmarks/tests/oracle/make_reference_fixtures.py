"""Builds a .doc fixture with bookmarks, fields, notes and comments: a flat OpenDocument text written
here, stored as Word 97 through LibreOffice (one office).

    make_reference_fixtures.py OUT_DIR

Writes OUT_DIR/references.doc: bookmark "atStart" empty at the first CP of the main story, "whole"
over the first paragraph's words, "over1" and "over2" overlapping, "empty" empty in the middle of a
paragraph, "inNote" over a footnote's first word; a hyperlink whose text holds a page number field
(nested fields) and a fixed date field; two footnotes, one endnote. No comments: the office here goes down on opening
any document with a comment, whatever form it comes in, so comment references and ranges are
tested on the corpus and on plexes built by hand.
"""
import os
import sys
import tempfile

import lo_session

DOCUMENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p><text:bookmark text:name="atStart"/><text:bookmark-start text:name="whole"/>First words of the document<text:bookmark-end text:name="whole"/></text:p>
<text:p><text:bookmark-start text:name="over1"/>alpha <text:bookmark-start text:name="over2"/>beta<text:bookmark-end text:name="over1"/> gamma<text:bookmark-end text:name="over2"/> delta mid<text:bookmark text:name="empty"/>dle.</text:p>
<text:p>Link: <text:a xlink:type="simple" xlink:href="https://example.com/a">page <text:page-number text:select-page="current">1</text:page-number></text:a> and a date <text:date text:fixed="true" text:date-value="2020-02-03">03/02/20</text:date></text:p>
<text:p>Noted<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p><text:bookmark-start text:name="inNote"/>first<text:bookmark-end text:name="inNote"/> note text</text:p></text:note-body></text:note> twice<text:note text:id="n2" text:note-class="footnote"><text:note-citation>2</text:note-citation><text:note-body><text:p>second note</text:p></text:note-body></text:note> and an end<text:note text:id="e1" text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>the endnote</text:p></text:note-body></text:note></text:p>
%s
</office:text></office:body></office:document>
"""

# antiword reads no document whose text is this short; paragraphs of plain words make it long enough.
FILLER = "\n".join("<text:p>Filler paragraph %d of plain words to give the text some length.</text:p>" % i
                   for i in range(40))


def main():
    out_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "references.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(DOCUMENT % FILLER)
        with lo_session.LibreOffice(start_timeout=240) as office:
            doc = office.open(source)
            office.store(doc, os.path.join(out_dir, "references.doc"), "MS Word 97")
            doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
