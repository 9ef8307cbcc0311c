"""Runs a describing function over the files named on the command line.

With --each, every file named after it in turn, each after a line "F <path>"; otherwise the one file.
"""
import sys


def run(describe):
    if sys.argv[1] != "--each":
        describe(sys.argv[1])
        return
    for path in sys.argv[2:]:
        print("F %s" % path)
        describe(path)
