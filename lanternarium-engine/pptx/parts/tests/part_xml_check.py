#!/usr/bin/env python3
"""Checks edited part files: each must pass `xmllint --noout`; prints what ElementTree finds in it.

    file <path> xmllint <exit status>
    element <local name> <attribute>=<value> ...     (every Relationship, Override and Default element)
"""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def main(paths):
    for path in paths:
        status = subprocess.run(["xmllint", "--noout", path], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
        print("file %s xmllint %d" % (path, status))
        if status != 0:
            continue
        for element in ElementTree.parse(path).getroot().iter():
            name = element.tag.rsplit("}", 1)[-1]
            if name in ("Relationship", "Override", "Default"):
                attributes = " ".join("%s=%s" % item for item in sorted(element.attrib.items()))
                print("element %s %s" % (name, attributes))


if __name__ == "__main__":
    main(sys.argv[1:])
