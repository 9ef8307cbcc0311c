"""Prints each number of a file (one hexadecimal float per line) the way C's "%.15g" does."""
import sys

with open(sys.argv[1]) as numbers:
    for line in numbers:
        print('%.15g' % float.fromhex(line.strip()))
