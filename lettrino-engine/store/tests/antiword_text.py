#!/usr/bin/python3
"""antiword's main text of word documents: antiword_text.py FILE... prints one line per file, the
file, a tab and the letters and digits of `antiword -w 0`'s text (the normalisation the piece-table
suite applies to its own text too) without its picture marks "[pic]", or "failed" when antiword refuses the file."""
import subprocess
import sys


def letters(text):
    return "".join(c for c in text if c.isascii() and c.isalnum())


for path in sys.argv[1:]:
    try:
        out = subprocess.run(["antiword", "-w", "0", path], capture_output=True, timeout=60)
    except Exception:
        print("%s\tfailed" % path)
        continue
    if out.returncode != 0:
        print("%s\tfailed" % path)
        continue
    print("%s\ttext %s" % (path, letters(out.stdout.decode("utf-8", "replace").replace("[pic]", ""))))
