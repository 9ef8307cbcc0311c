"""The presentation part of each package as python's zipfile and ElementTree read it.

  pptx_presentation.py FILE...

For each FILE prints "F <path>", then "R <reason>" when zipfile can not read it, else:
  "P <presentation part name>",
  "S <id> <relationship id> <slide part>" per slide in order,
  "M <id or -> <relationship id> <master part>" per master,
  "N <relationship id> <notes master part>" for the notes master,
  "Z <cx> <cy>" the slide size in EMU when given,
  "T <title>", "A <creator>", "D <description>" from docProps/core.xml, when it has them.
A part name is "?" when the relationship names no entry of the package.
"""
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

P = "{http://schemas.openxmlformats.org/presentationml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
OFFICE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
DC = "{http://purl.org/dc/elements/1.1/}"


def targets(package, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    found = {}
    if rels not in package.namelist():
        return found
    for rel in ET.fromstring(package.read(rels)).iter(PR + "Relationship"):
        target = rel.get("Target")
        if rel.get("TargetMode") == "External" or target is None:
            continue
        path = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        found[rel.get("Id")] = path if path in package.namelist() else "?"
    return found


def describe(path):
    print("F %s" % path)
    try:
        package = zipfile.ZipFile(path)
        names = package.namelist()
        main = None
        for rel in ET.fromstring(package.read("_rels/.rels")).iter(PR + "Relationship"):
            if rel.get("Type") == OFFICE:
                main = rel.get("Target").lstrip("/")
        root = ET.fromstring(package.read(main))
    except Exception as error:  # what zipfile or ElementTree refuse
        print("R %s" % type(error).__name__)
        return
    print("P %s" % main)
    rels = targets(package, main)
    for element in root.iter(P + "sldId"):
        rid = element.get(R + "id")
        print("S %s %s %s" % (element.get("id"), rid, rels.get(rid, "?")))
    for element in root.iter(P + "sldMasterId"):
        rid = element.get(R + "id")
        print("M %s %s %s" % (element.get("id") or "-", rid, rels.get(rid, "?")))
    for element in root.iter(P + "notesMasterId"):
        rid = element.get(R + "id")
        print("N %s %s" % (rid, rels.get(rid, "?")))
    size = root.find(P + "sldSz")
    if size is not None:
        print("Z %s %s" % (size.get("cx"), size.get("cy")))
    if "docProps/core.xml" in names:
        try:
            core = ET.fromstring(package.read("docProps/core.xml"))
        except ET.ParseError:
            return
        for key, tag in (("T", DC + "title"), ("A", DC + "creator"), ("D", DC + "description")):
            element = core.find(tag)
            if element is not None and element.text:
                print("%s %s" % (key, element.text.replace("\\", "\\\\").replace("\n", "\\n")))


def main():
    for path in sys.argv[1:]:
        describe(path)


if __name__ == "__main__":
    main()
