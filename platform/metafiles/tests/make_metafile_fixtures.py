"""Stores the metafile fixtures' SVG drawings as WMF and EMF through LibreOffice.

Every fixtures/*.svg is opened as a drawing, given a hatched rectangle (SVG has no hatch: 140 x 70 at
230, 130 in the drawing's pixels), and stored as fixtures/<name>.wmf and fixtures/<name>.emf, all by
one office. Run with /usr/bin/python3 (Debian's python3-uno; LibreOffice from libreoffice-draw-nogui):
    python3 make_metafile_fixtures.py [folder]
"""
import glob
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testsupport"))

import uno  # noqa: E402
import lo_session  # noqa: E402
from lo_session import prop  # noqa: E402

FILTERS = (("wmf", "draw_wmf_Export"), ("emf", "draw_emf_Export"))
PIXEL = 2540 / 96  # hundredths of a millimetre in an SVG pixel


def add_hatch(doc):
    page = doc.DrawPages.getByIndex(0)
    shape = doc.createInstance("com.sun.star.drawing.RectangleShape")
    shape.Position = uno.createUnoStruct("com.sun.star.awt.Point", round(230 * PIXEL), round(130 * PIXEL))
    shape.Size = uno.createUnoStruct("com.sun.star.awt.Size", round(140 * PIXEL), round(70 * PIXEL))
    page.add(shape)
    hatch = uno.createUnoStruct("com.sun.star.drawing.Hatch")
    hatch.Style = uno.Enum("com.sun.star.drawing.HatchStyle", "SINGLE")
    hatch.Color = 0x004080
    hatch.Distance = 150
    hatch.Angle = 450
    shape.FillStyle = uno.Enum("com.sun.star.drawing.FillStyle", "HATCH")
    shape.FillHatch = hatch
    shape.FillBackground = False
    shape.LineColor = 0x004080
    shape.LineWidth = 80


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    sources = sorted(glob.glob(os.path.join(folder, "*.svg")))
    if not sources:
        sys.exit("no SVG drawings in " + folder)
    with lo_session.LibreOffice() as office:
        for source in sources:
            doc = office.open(source)
            if doc is None:
                sys.exit("LibreOffice cannot open " + source)
            add_hatch(doc)
            for extension, filter_name in FILTERS:
                out = os.path.splitext(source)[0] + "." + extension
                doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", filter_name),))
                print("wrote", os.path.basename(out), os.path.getsize(out))
            doc.close(True)


if __name__ == "__main__":
    main()
