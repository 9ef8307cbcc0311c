#!/usr/bin/python3
"""Makes the fixture of the column-record save test: "widths/unmarked.xlsx", one sheet whose column
records give widths with and without customWidth.

    make_column_fixture.py

python3-openpyxl writes the package (A1 holds 1); its column records are then replaced by RECORDS:
B 20 characters with customWidth="1", C 20 without customWidth, D 20 with customWidth="0", F 14.5
with a style and no customWidth. LibreOffice opens the package to check what the fixture stands for:
it shows C and D as wide as B, and F narrower, so a width without customWidth is what other readers
show. Needs libreoffice-calc, python3-uno and python3-openpyxl; run with /usr/bin/python3.
"""
import io
import os
import re
import sys
import zipfile

import openpyxl
import uno

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(REPO, "testsupport"))
from lo_session import office_desktop, prop  # noqa: E402

PATH = os.path.join(HERE, "widths", "unmarked.xlsx")
SHEET = "xl/worksheets/sheet1.xml"
RECORDS = ('<cols><col min="2" max="2" width="20" customWidth="1"/><col min="3" max="3" width="20"/>'
           '<col min="4" max="4" width="20" customWidth="0"/><col min="6" max="6" width="14.5" style="0"/></cols>')


def package_bytes():
    book = openpyxl.Workbook()
    book.active["A1"] = 1
    data = io.BytesIO()
    book.save(data)
    return data.getvalue()


def with_records(package):
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(package)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for entry in source.infolist():
            data = source.read(entry.filename)
            if entry.filename == SHEET:
                text = re.sub(r"<cols>.*?</cols>", "", data.decode("utf-8"))
                data = text.replace("<sheetData", RECORDS + "<sheetData", 1).encode("utf-8")
            target.writestr(entry, data)
    return out.getvalue()


def check_with_libreoffice():
    with office_desktop() as desktop:
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(PATH), "_blank", 0, (prop("Hidden", True),))
        columns = doc.getSheets().getByIndex(0).getColumns()
        widths = [columns.getByIndex(index).Width for index in range(6)]
        doc.close(True)
    if not widths[1] == widths[2] == widths[3] or not widths[5] < widths[1]:
        sys.exit("LibreOffice shows other widths than the fixture stands for: %r" % widths)


def main():
    os.makedirs(os.path.dirname(PATH), exist_ok=True)
    with open(PATH, "wb") as out:
        out.write(with_records(package_bytes()))
    check_with_libreoffice()


if __name__ == "__main__":
    main()
