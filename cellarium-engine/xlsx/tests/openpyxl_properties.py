#!/usr/bin/python3
"""Prints the document properties python3-openpyxl reads, for the document properties test:

    openpyxl_properties.py FILE...

For each file "F <path>", then "T", "A" and "D" lines with title, creator and description as hex of
their UTF-8 bytes (empty when absent), and "C" and "M" lines with the creation and modification
times in seconds since 1970 (0 when absent). A package openpyxl refuses as a workbook has its core
part read by openpyxl's own core-properties class; "R <reason>" when that fails too. openpyxl makes
up a creator and both times for a part without them: a value whose element the core part (read with
ElementTree) lacks is printed as absent.
"""
import calendar
import datetime
import sys
import warnings
import zipfile
import xml.etree.ElementTree as ElementTree

import openpyxl_lean  # noqa: F401
import openpyxl
from openpyxl.packaging.core import DocumentProperties
from openpyxl.xml.functions import fromstring


def text(value):
    return value.encode("utf-8").hex() if isinstance(value, str) else ""


def seconds(value):
    if not isinstance(value, datetime.datetime):
        return 0
    if value.tzinfo is not None:
        value = value.astimezone(datetime.timezone.utc)
    return calendar.timegm(value.timetuple())


def properties(path):
    try:
        book = openpyxl.load_workbook(path, read_only=True, keep_links=False)
    except Exception:  # noqa: BLE001 - the core part alone may still read
        with zipfile.ZipFile(path) as package:
            return DocumentProperties.from_tree(fromstring(package.read("docProps/core.xml")))
    props = book.properties
    book.close()
    return props


CORE = "docProps/core.xml"
ELEMENTS = {
    "T": "{http://purl.org/dc/elements/1.1/}title",
    "A": "{http://purl.org/dc/elements/1.1/}creator",
    "D": "{http://purl.org/dc/elements/1.1/}description",
    "C": "{http://purl.org/dc/terms/}created",
    "M": "{http://purl.org/dc/terms/}modified",
}


def present(path):
    """The kinds ("T" ... "M") whose element the core part holds."""
    with zipfile.ZipFile(path) as package:
        if CORE not in package.namelist():
            return set()
        root = ElementTree.fromstring(package.read(CORE))
    tags = {element.tag for element in root}
    return {kind for kind, tag in ELEMENTS.items() if tag in tags}


def main(paths):
    warnings.simplefilter("ignore")
    for path in paths:
        print("F %s" % path)
        try:
            props = properties(path)
            held = present(path)
        except Exception as error:  # noqa: BLE001 - every refusal is a result to report
            print("R %s" % type(error).__name__)
            continue
        print("T %s" % (text(props.title) if "T" in held else ""))
        print("A %s" % (text(props.creator) if "A" in held else ""))
        print("D %s" % (text(props.description) if "D" in held else ""))
        print("C %d" % (seconds(props.created) if "C" in held else 0))
        print("M %d" % (seconds(props.modified) if "M" in held else 0))
    sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
