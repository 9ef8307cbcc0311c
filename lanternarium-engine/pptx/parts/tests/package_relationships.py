#!/usr/bin/env python3
"""Lists what python's zipfile and ElementTree find in presentation packages, for the relationship tests.

For every package named:
    package <path> ok|unreadable
    entry <name>                                         (every entry zipfile lists)
    rels <rels part name> <count> | rels <name> unparsed (every part ending in .rels)
    rel <rels part name> <Id> <TargetMode or Internal> <Target>
Names and targets hold no spaces in the lines: a space is written as %20.
"""
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

NS = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def quote(text):
    return text.replace("%", "%25").replace(" ", "%20").replace("\n", "%0A")


def main(paths):
    for path in paths:
        try:
            archive = zipfile.ZipFile(path)
            names = archive.namelist()
        except Exception:
            print("package %s unreadable" % path)
            continue
        print("package %s ok" % path)
        for name in names:
            print("entry %s" % quote(name))
        for name in names:
            if not name.endswith(".rels"):
                continue
            try:
                root = ElementTree.fromstring(archive.read(name))
            except Exception:
                print("rels %s unparsed" % quote(name))
                continue
            rels = [e for e in root if e.tag == NS + "Relationship"]
            print("rels %s %d" % (quote(name), len(rels)))
            for rel in rels:
                print("rel %s %s %s %s" % (quote(name), quote(rel.get("Id", "")), rel.get("TargetMode", "Internal"),
                                           quote(rel.get("Target", ""))))


if __name__ == "__main__":
    main(sys.argv[1:])
