#!/usr/bin/python3
"""Prints the shapes of each worksheet's legacy drawing, for the comments tests:

    vml_notes.py FILE...

For each file "F <path>", then per worksheet in workbook order "S <name>" followed by, for the
drawing its legacyDrawing element names, "N <cell>" for each note shape (from its x:Row and
x:Column) and "A <left column> <top row>" from the note's x:Anchor, "O <object type>" for each other
shape, "D <id>" for a shape id used twice in the package, "B <part>" for a drawing that is no
well-formed XML (old drawings leave <br> open), and "U <part>" for a VML drawing the
sheet's relationships hold but its legacyDrawing does not name; "R <reason>" when the package can
not be read.
"""
import posixpath
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

from cell_names import cell_name

R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
V = "{urn:schemas-microsoft-com:vml}"
X = "{urn:schemas-microsoft-com:office:excel}"


def relationships(z, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    if rels not in z.namelist():
        return []
    out = []
    for rel in ET.fromstring(z.read(rels)):
        if rel.get("TargetMode") == "External":
            continue
        target = rel.get("Target")
        path = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        out.append((rel.get("Id"), rel.get("Type").rsplit("/", 1)[-1], path))
    return out


def shapes(z, part, ids):
    try:
        root = ET.fromstring(z.read(part))
    except ET.ParseError:
        print("B %s" % part)
        return
    for shape in root.iter(V + "shape"):
        ident = shape.get("id")
        if ident in ids:
            print("D %s" % ident)
        ids.add(ident)
        data = shape.find(X + "ClientData")
        kind = data.get("ObjectType") if data is not None else ""
        if kind == "Note":
            row = int(data.findtext(X + "Row"))
            column = int(data.findtext(X + "Column"))
            print("N %s" % cell_name(column, row))
            anchor = [int(n) for n in data.findtext(X + "Anchor", "").replace(" ", "").split(",") if n]
            if len(anchor) == 8:
                print("A %d %d" % (anchor[0], anchor[2]))
        else:
            print("O %s" % kind)


def main(paths):
    for path in paths:
        print("F %s" % path)
        try:
            z = zipfile.ZipFile(path)
            book = ET.fromstring(z.read("xl/workbook.xml"))
            targets = {i: p for i, _, p in relationships(z, "xl/workbook.xml")}
            ids = set()
            for sheet in book.iter(MAIN + "sheet"):
                part = targets.get(sheet.get(R + "id"))
                if part is None or not re.match(r"xl/worksheets/", part):
                    continue
                print("S %s" % sheet.get("name"))
                legacy = ET.fromstring(z.read(part)).find(MAIN + "legacyDrawing")
                named = legacy.get(R + "id") if legacy is not None else None
                for ident, kind, target in relationships(z, part):
                    if kind == "vmlDrawing" and ident == named:
                        shapes(z, target, ids)
                    elif kind == "vmlDrawing":
                        print("U %s" % target)
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s %s" % (type(error).__name__, error))


if __name__ == "__main__":
    main(sys.argv[1:])
