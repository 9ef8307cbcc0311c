#!/usr/bin/python3
"""Makes the fixtures of the column-width test: small packages whose default (first) font differs, and
the widths LibreOffice gives their columns.

    make_width_fixtures.py

writes, into widths/ beside this script, one package per font of FONTS (python3-openpyxl; column B 20
characters wide, column C 8.43) and "widths/expected.txt": for each package and column, the width
LibreOffice shows, in twips:

    <package> <column from 0> <twips>

Needs libreoffice-calc, python3-uno and python3-openpyxl; run with /usr/bin/python3. The faces of
LIBERATION share the metrics of the fonts-liberation faces, so LibreOffice measures what the font
names. Those of OWN_DIGIT are the default fonts of Office-made packages, which LibreOffice measures
only where their metric-compatible faces (Carlito, Caladea) are installed: their widths are computed
instead from the advance of the digit zero in those faces, in font units of em, as read with FreeType
from Carlito 20220224 and Caladea 20200211. The Calibri package is also stored by LibreOffice as
"Calibri-11.xls", whose first font is then Calibri 11, for the binary side's unit.
"""
import os
import sys

import openpyxl
from openpyxl.styles.fonts import Font
import uno

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(REPO, "testsupport"))
from lo_session import office_desktop, prop  # noqa: E402

OUT = os.path.join(HERE, "widths")
LIBERATION = [("Arial", 10), ("Arial", 20), ("Times New Roman", 20), ("Courier New", 12), ("Arial Narrow", 10)]
OWN_DIGIT = {"Calibri": (1038, 2048), "Cambria": (517, 1000)}
OWN_DIGIT_FONTS = [("Calibri", 11), ("Cambria", 11)]
BINARY_OF = ("Calibri", 11)
TWIPS_PER_POINT = 20
WIDTHS = {"B": 20, "C": 8.43}
HUNDREDTHS_MM_PER_INCH = 2540
TWIPS_PER_INCH = 1440


def package_name(name, size):
    return "%s-%d.xlsx" % (name.replace(" ", ""), size)


def make_package(name, size):
    book = openpyxl.Workbook()
    sheet = book.active
    book._fonts[0] = Font(name=name, sz=size, family=2)
    sheet["A1"] = 1
    for column, width in WIDTHS.items():
        sheet.column_dimensions[column].width = width
    path = os.path.join(OUT, package_name(name, size))
    book.save(path)
    return path


def own_digit_lines(name, size):
    """Twips of each column: its characters times the digit zero at the font's size, unrounded."""
    advance, em = OWN_DIGIT[name]
    unit = size * TWIPS_PER_POINT * advance / em
    return ["%s %d %d" % (package_name(name, size), index, round(WIDTHS[column] * unit))
            for index, column in ((1, "B"), (2, "C"))]


def main():
    os.makedirs(OUT, exist_ok=True)
    paths = [make_package(name, size) for name, size in LIBERATION]
    lines = []
    with office_desktop() as desktop:
        for path in paths:
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (prop("Hidden", True),))
            columns = doc.getSheets().getByIndex(0).getColumns()
            for index in (1, 2):
                width = columns.getByIndex(index).Width
                twips = round(width * TWIPS_PER_INCH / HUNDREDTHS_MM_PER_INCH)
                lines.append("%s %d %d" % (os.path.basename(path), index, twips))
            doc.close(True)
        for name, size in OWN_DIGIT_FONTS:
            path = make_package(name, size)
            lines += own_digit_lines(name, size)
            if (name, size) != BINARY_OF:
                continue
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (prop("Hidden", True),))
            binary = os.path.join(OUT, package_name(name, size).replace(".xlsx", ".xls"))
            doc.storeToURL(uno.systemPathToFileUrl(binary), (prop("FilterName", "MS Excel 97"),))
            doc.close(True)
    with open(os.path.join(OUT, "expected.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
