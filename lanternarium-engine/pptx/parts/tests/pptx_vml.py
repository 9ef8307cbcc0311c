"""The pictures of the OLE shapes of the packages' VML drawing parts, as zipfile and ElementTree read them.

  pptx_vml.py FILE...

For each FILE prints "F <path>", then for every VML drawing part (named by a vmlDrawing relationship of
a part) "V <part>", and for every v:shape in it whose empty v:imagedata names a picture by o:relid
"P <shape id> <picture part> <listed>" (listed: 1 when zipfile lists the part); "X not well formed" for a
drawing ElementTree refuses (VML written with HTML's unclosed tags).
"""
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
VML = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing"
V = "{urn:schemas-microsoft-com:vml}"
O = "{urn:schemas-microsoft-com:office:office}"


def relationships(package, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    if rels not in package.namelist():
        return []
    found = []
    for rel in ET.fromstring(package.read(rels)).iter(PR + "Relationship"):
        if rel.get("TargetMode") == "External":
            continue
        target = rel.get("Target")
        path = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        found.append((rel.get("Id"), rel.get("Type"), path))
    return found


def main(paths):
    for path in paths:
        print("F %s" % path)
        try:
            package = zipfile.ZipFile(path)
            names = set(package.namelist())
        except Exception:
            continue
        drawings = set()
        for name in sorted(names):
            if name.endswith(".xml") and "/_rels/" not in name:
                drawings.update(p for _, t, p in relationships(package, name) if t == VML and p in names)
        for drawing in sorted(drawings):
            print("V %s" % drawing)
            targets = {i: p for i, _, p in relationships(package, drawing)}
            try:
                # Office's conditional sections ("<![if gte mso 9]>", "<![endif]>") are no XML: left out.
                root = ET.fromstring(re.sub(rb"<!\[(if [^\]]*|endif)\]>", b"", package.read(drawing)))
            except ET.ParseError:
                print("X not well formed")
                continue
            for shape in root.findall(V + "shape"):
                for image in shape.findall(V + "imagedata"):
                    rid = image.get(O + "relid")
                    if rid is not None and rid in targets and len(image) == 0:
                        print("P %s %s %d" % (shape.get("id"), targets[rid], targets[rid] in names))


if __name__ == "__main__":
    main(sys.argv[1:])
