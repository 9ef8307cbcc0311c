#!/usr/bin/python3
"""The text catppt (package catdoc) reads in presentations: an independent reader of saved .ppt files
for the program's tests.

    catppt_text.py FILE...

For each FILE prints "F <path>", then "T <line>" for every non-empty line catppt prints, or
"R not read" when catppt fails on it.
"""
import subprocess
import sys


def main():
    for path in sys.argv[1:]:
        print("F %s" % path)
        run = subprocess.run(["catppt", "-d", "utf-8", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if run.returncode != 0:
            print("R not read")
            continue
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            if line.strip():
                print("T %s" % line.strip())


if __name__ == "__main__":
    main()
