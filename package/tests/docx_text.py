"""Oracle for edited word packages: the paragraphs' text as python-docx reads it, one per line.

usage: docx_text.py PACKAGE
"""
import sys

import docx

for paragraph in docx.Document(sys.argv[1]).paragraphs:
    print(paragraph.text)
