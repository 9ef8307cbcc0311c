"""antiword's text of Word 97-2003 documents line by line, for the table tests.

  antiword_lines.py FILE [FILE ...]

Prints for each FILE (numbered from 0 in the order given) every non-empty line antiword writes
(no line width limit), with runs of blanks shortened to one:
  <n> line <text>
  <n> error antiword     when antiword refuses the file
"""
import re
import subprocess
import sys


def main():
    for n, path in enumerate(sys.argv[1:]):
        done = subprocess.run(["antiword", "-w", "0", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            print("%d error antiword" % n)
            continue
        for line in done.stdout.decode("latin-1").splitlines():
            line = re.sub(r"\s+", " ", line).strip()
            if line:
                print("%d line %s" % (n, line))


if __name__ == "__main__":
    main()
