#!/usr/bin/python3
"""The format each file holds, as python3-olefile and zipfile see it:

    recognise_oracle.py FILE...

prints "<format> <path>" per file: 0 a compound file with a "PowerPoint Document" stream, 2 a compound
file holding an encrypted package ("EncryptionInfo" and "EncryptedPackage"), 1 a zip package whose
content types name a presentation part, 3 anything else (or a file either reader refuses).
"""
import sys
import zipfile

import olefile

PRESENTATION_TYPES = (
    "presentationml.presentation.main+xml", "presentationml.slideshow.main+xml",
    "presentationml.template.main+xml", "ms-powerpoint.presentation.macroEnabled.main+xml",
    "ms-powerpoint.slideshow.macroEnabled.main+xml", "ms-powerpoint.template.macroEnabled.main+xml")


def compound_format(path):
    with olefile.OleFileIO(path) as ole:
        if ole.exists("PowerPoint Document"):
            return 0
        if ole.exists("EncryptionInfo") and ole.exists("EncryptedPackage"):
            return 2
    return 3


def package_format(path):
    with zipfile.ZipFile(path) as package:
        types = package.read("[Content_Types].xml").decode("utf-8", "replace")
    return 1 if any(kind in types for kind in PRESENTATION_TYPES) else 3


def format_of(path):
    try:
        if olefile.isOleFile(path):
            return compound_format(path)
        if zipfile.is_zipfile(path):
            return package_format(path)
    except Exception:  # a damaged file: neither reader takes it
        pass
    return 3


for name in sys.argv[1:]:
    print("%d %s" % (format_of(name), name))
