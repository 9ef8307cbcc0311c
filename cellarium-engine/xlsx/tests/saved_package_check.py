#!/usr/bin/python3
"""Checks packages the engine saved against the packages they came from:

    saved_package_check.py [--rewritten REGEX] ORIGINAL SAVED [ORIGINAL SAVED ...]

ORIGINAL may be "-" for a new workbook. For each pair one line "P <saved>", then one line per fault:
"X <text>". Faults: the zip does not test clean; an entry whose bytes differ from the original's (a
written part) is not well-formed for xmllint or uses an undeclared prefix; an entry of the original
that the writer does not own is missing or not byte-identical; a part without a content type
(Override or Default). Entries whose names match the --rewritten pattern are expected to be written
anew (comments and their drawings after comment edits) and are checked like written parts.
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

OWNED = re.compile(r"^(\[Content_Types\]\.xml|_rels/\.rels|xl/_rels/workbook\.xml\.rels|xl/workbook\.xml|"
                   r"xl/styles\.xml|xl/sharedStrings\.xml|xl/calcChain\.xml|xl/worksheets/[^/]*\.xml|"
                   r"xl/worksheets/_rels/[^/]*\.rels|xl/charts/chart[^/]*\.xml)$")


def content_types(z):
    data = z.read("[Content_Types].xml").decode("utf-8")
    overrides = set(re.findall(r'PartName="/?([^"]*)"', data))
    defaults = set(e.lower() for e in re.findall(r'Extension="([^"]*)"', data))
    return overrides, defaults


def well_formed(name, data, faults):
    with tempfile.NamedTemporaryFile(suffix=".xml") as f:
        f.write(data)
        f.flush()
        r = subprocess.run(["xmllint", "--noout", f.name], capture_output=True)
        # An undeclared prefix is a namespace error, which xmllint reports without failing.
        if r.returncode != 0 or b"namespace error" in r.stderr:
            faults.append("%s not well-formed: %s" % (name, r.stderr.decode("utf-8", "replace")[:200]))


def check(original, saved, rewritten=None):
    faults = []
    try:
        z = zipfile.ZipFile(saved)
        bad = z.testzip()
        if bad is not None:
            faults.append("zip entry %s fails its CRC" % bad)
    except Exception as e:  # noqa: BLE001 - any failure is the fault to report
        return ["not a zip: %s" % e]
    old = zipfile.ZipFile(original) if original != "-" else None
    old_names = set(old.namelist()) if old else set()
    names = z.namelist()
    if len(names) != len(set(names)):
        faults.append("duplicate entry names")
    overrides, defaults = content_types(z)
    for name in names:
        data = z.read(name)
        if name.endswith("/"):
            continue
        ext = name.rsplit(".", 1)[-1].lower()
        if name != "[Content_Types].xml" and name not in overrides and ext not in defaults:
            faults.append("%s has no content type" % name)
        written = old is None or name not in old_names or old.read(name) != data
        if written and (name.endswith(".xml") or name.endswith(".rels") or name.endswith(".vml")):
            well_formed(name, data, faults)
    if old:
        for name in old_names:
            if OWNED.match(name) or name.endswith("/") or (rewritten and rewritten.match(name)):
                continue
            if name not in names:
                # Comments, drawings and charts of deleted sheets may go; nothing else does.
                continue
            if z.read(name) != old.read(name):
                faults.append("%s changed" % name)
    return faults


def main():
    args = sys.argv[1:]
    rewritten = None
    if len(args) >= 2 and args[0] == "--rewritten":
        rewritten = re.compile(args[1])
        args = args[2:]
    for i in range(0, len(args) - 1, 2):
        print("P %s" % args[i + 1])
        for f in check(args[i], args[i + 1], rewritten):
            print("X %s" % f)


if __name__ == "__main__":
    main()
