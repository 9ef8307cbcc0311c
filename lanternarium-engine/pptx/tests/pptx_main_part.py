#!/usr/bin/python3
"""Whether each package is a presentation package, read with python's zipfile and ElementTree:

    pptx_main_part.py FILE...

One line per file: "P <file>" when "_rels/.rels" names the main part by the office-document relationship
(a target without a leading slash) and "[Content_Types].xml" gives "/" + that target one of the
presentation, macro-enabled presentation or slide-show content types; "N <file>" for any other package;
"Z <file>" for a file that begins with a zip's local-header signature when zipfile cannot read the package
or those two entries; "O <file>" for any other file.
"""
import sys
import xml.etree.ElementTree as ET
import zipfile
import zlib

OFFICE_DOCUMENT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
TYPES = {
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
    "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
}


def local(tag):
    return tag.rsplit("}", 1)[-1]


def verdict(path):
    with open(path, "rb") as f:
        if f.read(4) != b"PK\x03\x04":
            return "O"
    try:
        with zipfile.ZipFile(path) as z:
            names = set(z.namelist())
            if "_rels/.rels" not in names or "[Content_Types].xml" not in names:
                return "N"
            rels = z.read("_rels/.rels")
            types = z.read("[Content_Types].xml")
    except (zipfile.BadZipFile, zlib.error, OSError, EOFError):
        return "Z"
    try:
        target = next((r.get("Target") for r in ET.fromstring(rels)
                       if local(r.tag) == "Relationship" and r.get("Type") == OFFICE_DOCUMENT and r.get("Target")), None)
        if target is None or target.startswith("/"):
            return "N"
        for o in ET.fromstring(types):
            if local(o.tag) == "Override" and o.get("PartName") == "/" + target and o.get("ContentType") in TYPES:
                return "P"
    except ET.ParseError:
        return "N"
    return "N"


def main(paths):
    for path in paths:
        print("%s %s" % (verdict(path), path))


if __name__ == "__main__":
    main(sys.argv[1:])
