#!/usr/bin/python3
"""Makes thousand_slides.ppt: 1,000 slides of the title-and-content layout, each with its title, a body
of three paragraphs and notes, built through LibreOffice's API and stored as "MS PowerPoint 97"
(lo_session, one office).

    make_thousand_slides.py OUT_DIR [SLIDES]
"""
import os
import sys

import lo_session

SLIDES = 1000
TITLE_AND_CONTENT = 1


def fill(page, n):
    page.Layout = TITLE_AND_CONTENT
    texts = ["Slide %d of the long presentation" % n,
             "The first point of slide %d\nA second point, a little longer than the first one\n"
             "The third and last point" % n]
    for k, text in enumerate(texts):
        page.getByIndex(k).setString(text)
    notes = page.getNotesPage()
    for k in range(notes.getCount()):
        shape = notes.getByIndex(k)
        if shape.getShapeType() == "com.sun.star.presentation.NotesShape":
            shape.setString("What the speaker says on slide %d." % n)


def main():
    out_dir = sys.argv[1]
    slides = int(sys.argv[2]) if len(sys.argv) > 2 else SLIDES
    with lo_session.LibreOffice(start_timeout=240) as office:
        doc = office.desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0,
                                                  (lo_session.prop("Hidden", True),))
        pages = doc.getDrawPages()
        while pages.getCount() < slides:
            pages.insertNewByIndex(pages.getCount() - 1)
        for n in range(slides):
            fill(pages.getByIndex(n), n + 1)
        office.store(doc, os.path.join(out_dir, "thousand_slides.ppt"), "MS PowerPoint 97")
        doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
