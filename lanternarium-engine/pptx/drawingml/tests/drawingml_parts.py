#!/usr/bin/env python3
"""The theme and table-style parts of presentation packages as ElementTree reads them.

For each package argument: "package PATH ok|unreadable"; then for each theme part (ppt/theme/*.xml):
"theme PART dk1 lt1 dk2 lt2 accent1..6 hlink folHlink", each colour RRGGBB of its srgbClr, sysClr lastClr
or prstClr (CSS name through webcolors), "0" for a scheme colour or none, or "theme PART unparsed"; then
for ppt/tableStyles.xml one line per kept style and region:
"region STYLEID REGION BOLD ITALIC TEXT FILL LEFT RIGHT TOP BOTTOM" where each colour is "-" (not given),
"s:INDEX" (scheme colour), "c:RRGGBB" (direct colour); the first definition of an id wins and the
built-in id is not redefined.
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

import webcolors

A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
SLOTS = ["dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
         "hlink", "folHlink"]
SCHEME = {"accent1": 1, "accent2": 2, "accent3": 3, "accent4": 4, "accent5": 5, "accent6": 6, "bg1": 7,
          "bg2": 8, "folHlink": 9, "hlink": 10, "tx1": 11, "tx2": 12, "lt1": 13, "lt2": 14, "phClr": 15,
          "dk1": 16, "dk2": 17}
REGIONS = ["band1H", "band1V", "band2H", "band2V", "firstCol", "firstRow", "lastCol", "lastRow", "neCell",
           "nwCell", "seCell", "swCell", "wholeTbl"]
BUILT_IN = "{5940675A-B579-460E-94D1-54222C63F5DA}"


def hex6(text):
    digits = re.match(r"[0-9A-Za-z]*", text or "").group(0)
    value = 0
    for ch in digits:
        d = int(ch, 36)
        if d >= 16:
            break
        value = (value * 16 + d) & 0xFFFFFFFF
    return "%06X" % (value & 0xFFFFFF)


def preset(name):
    css = name
    for short, long in (("dk", "dark"), ("lt", "light"), ("med", "medium")):
        if css.startswith(short) and len(css) > len(short) and css[len(short)].isupper():
            css = long + css[len(short):]
    try:
        return webcolors.name_to_hex(css.lower())[1:].upper()
    except ValueError:
        return "000000"


def direct(element):
    """The last colour element inside (in document order), as a descriptor."""
    found = "-"
    for node in element.iter():
        tag = node.tag
        if tag == A + "srgbClr" and node.get("val") is not None:
            found = "c:" + hex6(node.get("val"))
        elif tag == A + "sysClr":
            found = "c:" + hex6(node.get("lastClr") or "0")
        elif tag == A + "prstClr":
            found = "c:" + preset(node.get("val") or "")
        elif tag == A + "schemeClr":
            found = "s:%d" % SCHEME.get(node.get("val"), 1)
    return found


def theme_line(part, data):
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return "theme %s unparsed" % part
    if root.tag == A + "theme":
        scheme = root.find(A + "themeElements/" + A + "clrScheme")
    elif root.tag == A + "themeOverride":
        scheme = root.find(A + "clrScheme")
    else:
        return "theme %s unparsed" % part
    colours = []
    for slot in SLOTS:
        element = scheme.find(A + slot) if scheme is not None else None
        value = direct(element) if element is not None else "-"
        colours.append(value[2:] if value.startswith("c:") else "0")
    return "theme %s %s" % (part, " ".join(colours))


def region_lines(data):
    root = ET.fromstring(data)
    seen = {BUILT_IN}
    lines = []
    for style in root.findall(A + "tblStyle"):
        sid = style.get("styleId")
        if sid is None:
            continue
        sid = sid[:38]
        if sid in seen:
            continue
        seen.add(sid)
        for name in REGIONS:
            bold = italic = 0
            text = fill = "-"
            borders = ["-"] * 4
            for region in style.findall(A + name):
                for child in region:
                    if child.tag == A + "tcTxStyle":
                        bold = int(child.get("b") == "on")
                        italic = int(child.get("i") == "on")
                        for colour in child.findall(A + "schemeClr"):
                            text = "s:%d" % SCHEME.get(colour.get("val"), 1)
                    elif child.tag == A + "tcStyle":
                        fill = "-"
                        borders = ["-"] * 4
                        for fills in child.findall(A + "fill"):
                            for solid in fills.findall(A + "solidFill"):
                                fill = direct(solid)
                        for edges in child.findall(A + "tcBdr"):
                            for k, side in enumerate(["left", "right", "top", "bottom"]):
                                for edge in edges.findall(A + side):
                                    for line in edge.findall(A + "ln"):
                                        for solid in line.findall(A + "solidFill"):
                                            borders[k] = direct(solid)
            lines.append("region %s %s %d %d %s %s %s" % (sid, name, bold, italic, text, fill, " ".join(borders)))
    return lines


def main():
    for path in sys.argv[1:]:
        try:
            package = zipfile.ZipFile(path)
            names = package.namelist()
        except Exception:
            print("package %s unreadable" % path)
            continue
        print("package %s ok" % path)
        for name in sorted(names):
            if re.fullmatch(r"ppt/theme/[^/]+\.xml", name):
                try:
                    print(theme_line(name, package.read(name)))
                except Exception:
                    print("theme %s unparsed" % name)
        if "ppt/tableStyles.xml" in names:
            try:
                lines = region_lines(package.read("ppt/tableStyles.xml"))
            except Exception:
                lines = ["styles unparsed"]
            for line in lines:
                print(line)


if __name__ == "__main__":
    main()
