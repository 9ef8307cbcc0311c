"""Every text record catppt (catdoc) reads in presentations, for the slide text tests.

  catppt_text.py FILE...

For each FILE prints "F <path>", then "R refused" when catppt fails on it, else one line "L <line>" per
line of its output (control characters as spaces).
"""
import subprocess
import sys


def main():
    for path in sys.argv[1:]:
        print("F %s" % path)
        run = subprocess.run(["catppt", "-d", "utf-8", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if run.returncode != 0:
            print("R refused")
            continue
        text = run.stdout.decode("utf-8", "replace")
        for line in text.split("\n"):
            print("L " + "".join(" " if ord(c) < 32 and c != "\t" else c for c in line))


if __name__ == "__main__":
    main()
