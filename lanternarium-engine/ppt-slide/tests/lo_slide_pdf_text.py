#!/usr/bin/python3
"""The text LibreOffice prints on each slide of presentations: each FILE exported to PDF by LibreOffice
Impress, each page's text by pdftotext.

  lo_slide_pdf_text.py FILE...

Prints for each FILE "F <path>", then for each page "P <page>" followed by its lines as pdftotext
writes them (blank lines left out); "R not opened" when LibreOffice can not open the file.
"""
import os
import subprocess
import sys
import tempfile

import lo_session


def main():
    paths = sys.argv[1:]
    with tempfile.TemporaryDirectory() as scratch:
        with lo_session.LibreOffice() as office:
            for path in paths:
                print('F %s' % path)
                pdf = os.path.join(scratch, 'slides.pdf')
                try:
                    doc = office.open(path)
                    pages = doc.getDrawPages().getCount()
                    office.store(doc, pdf, 'impress_pdf_Export')
                    doc.close(True)
                except Exception:
                    print('R not opened')
                    continue
                for page in range(1, pages + 1):
                    print('P %d' % (page - 1))
                    text = subprocess.run(['pdftotext', '-f', str(page), '-l', str(page), '-layout', pdf, '-'],
                                          check=True, capture_output=True, text=True).stdout
                    for line in text.splitlines():
                        if line.strip():
                            print(line.strip())


if __name__ == '__main__':
    main()
