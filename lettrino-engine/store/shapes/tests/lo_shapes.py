"""The floating shapes LibreOffice reads in word documents, for the shape manager's corpus test.

  lo_shapes.py FILE...

With one office (started again after a document it dies on), prints one line per FILE: the path, a
tab, then the shapes of the draw page anchored in the body text (table cells included; shapes of
headers and footers, and pictures in the line as characters, are left out) as <kind>:<width>:<height>
separated by spaces, or "failed" when the office could not read the document. kind is "textbox" (a
text frame, or a drawing shape carrying one), "picture" (a graphic object) or "other"; width and
height are the shape's size in twips.
"""
import sys

import lo_session

BODY = ("SwXBodyText", "SwXCell")


def kind_of(shape):
    if shape.getImplementationName() == "SwXTextFrame":
        return "textbox"
    if shape.getImplementationName() == "SwXTextGraphicObject" or \
            shape.supportsService("com.sun.star.drawing.GraphicObjectShape"):
        return "picture"
    info = shape.getPropertySetInfo()
    if info.hasPropertyByName("TextBox") and shape.getPropertyValue("TextBox"):
        return "textbox"
    return "other"


def twips(hundredths):
    return int(round(hundredths * 1440.0 / 2540.0))


def anchored_in_body(shape):
    try:
        anchor = shape.getAnchor()
        where = anchor.getText().getImplementationName() if anchor is not None else ""
    except Exception:
        return False
    return where in BODY and shape.getPropertyValue("AnchorType").value != "AS_CHARACTER"


def describe(doc):
    page = doc.getDrawPage()
    shapes = []
    for i in range(page.getCount()):
        shape = page.getByIndex(i)
        if anchored_in_body(shape):
            size = shape.getSize()
            shapes.append("%s:%d:%d" % (kind_of(shape), twips(size.Width), twips(size.Height)))
    return " ".join(shapes)


def main():
    files = sys.argv[1:]
    for path, answer in zip(files, lo_session.answers_with_restarts(files, describe)):
        print("%s\t%s" % (path, answer))


if __name__ == "__main__":
    main()
