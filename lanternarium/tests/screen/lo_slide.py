#!/usr/bin/python3
"""Oracle of Lanternarium's screen test: slide 1 of a presentation as LibreOffice renders it, at a
given size in pixels.

    lo_slide.py DOCUMENT WIDTH_PX HEIGHT_PX OUT.ppm

The presentation is exported as PDF (impress_pdf_Export) and its first page rendered by pdftoppm,
scaled to WIDTH_PX by HEIGHT_PX, as a PPM picture. Run with Debian's python3 (python3-uno);
testsupport/ is put on the path from this script's place.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testsupport"))

import lo_session  # noqa: E402


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    document, width, height, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    folder = tempfile.mkdtemp(prefix="lo-slide-")
    try:
        pdf = os.path.join(folder, "slides.pdf")
        with lo_session.LibreOffice() as office:
            doc = office.open(document, read_only=True)
            if doc is None:
                sys.exit("LibreOffice cannot open " + document)
            try:
                office.store(doc, pdf, "impress_pdf_Export")
            finally:
                doc.close(True)
        subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-singlefile", "-scale-to-x", str(width),
                        "-scale-to-y", str(height), pdf, os.path.join(folder, "slide")], check=True)
        shutil.move(os.path.join(folder, "slide.ppm"), out)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
