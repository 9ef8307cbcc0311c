#!/usr/bin/python3
"""Oracle of the slide comparison: the first three pages of PDFs LibreOffice exported, as pictures.

    lo_slide_pages.py OUT_DIR PDF...

Each PDF's pages 1 to 3 (those it has) are rasterised by pdftoppm 640 pixels wide, the height by the
page's aspect (-scale-to-x 640 -scale-to-y -1), and written as OUT_DIR/NAME-N.ppm, N counting from 1.
A PDF pdftoppm cannot read leaves no pictures.
"""
import glob
import os
import subprocess
import sys


def main():
    out_dir = sys.argv[1]
    for pdf in sys.argv[2:]:
        name = os.path.splitext(os.path.basename(pdf))[0]
        prefix = os.path.join(out_dir, "page")
        for stale in glob.glob(prefix + "-*.ppm"):
            os.remove(stale)
        done = subprocess.run(["pdftoppm", "-f", "1", "-l", "3", "-scale-to-x", "640", "-scale-to-y", "-1",
                               pdf, prefix], capture_output=True)
        if done.returncode != 0:
            continue
        for made in glob.glob(prefix + "-*.ppm"):
            number = int(made[len(prefix) + 1:-len(".ppm")])
            os.replace(made, os.path.join(out_dir, "%s-%d.ppm" % (name, number)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
