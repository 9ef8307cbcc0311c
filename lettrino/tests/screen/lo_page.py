#!/usr/bin/python3
"""Oracle of Lettrino's screen test: page 1 of a word document as LibreOffice lays it out when its
pages are as wide as the program's layout, with no margins, rendered at the program's resolution.

    lo_page.py DOCUMENT WIDTH_PX OUT.ppm

Every page style is set to WIDTH_PX pixels at 144 dpi with margins 0 and no header or footer; the
document is exported as PDF and page 1 rendered by pdftoppm -r 144 as a PPM picture. Run with
Debian's python3 (python3-uno); testsupport/ is put on the path from this script's place.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testsupport"))

import lo_session  # noqa: E402

DPI = 144
HUNDREDTHS_OF_MM_PER_INCH = 2540


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    document, width, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    folder = tempfile.mkdtemp(prefix="lo-page-")
    try:
        pdf = os.path.join(folder, "page.pdf")
        with lo_session.LibreOffice() as office:
            doc = office.open(document, read_only=True)
            if doc is None:
                sys.exit("LibreOffice cannot open " + document)
            try:
                styles = doc.StyleFamilies.getByName("PageStyles")
                for name in styles.ElementNames:
                    style = styles.getByName(name)
                    style.HeaderIsOn = False
                    style.FooterIsOn = False
                    style.LeftMargin = style.RightMargin = style.TopMargin = style.BottomMargin = 0
                    style.Width = width * HUNDREDTHS_OF_MM_PER_INCH // DPI
                office.store(doc, pdf, "writer_pdf_Export")
            finally:
                doc.close(True)
        subprocess.run(["pdftoppm", "-r", str(DPI), "-f", "1", "-l", "1", "-singlefile", pdf,
                        os.path.join(folder, "page")], check=True)
        shutil.move(os.path.join(folder, "page.ppm"), out)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
