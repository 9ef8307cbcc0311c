"""An oracle that counts its runs, for the cache's tests.

usage: COUNT_FILE=... counting_oracle.py ARG...
Appends a line to COUNT_FILE (named through the environment variable COUNT_FILE, so that it is no input
of the cache's key), then: "fail" as an argument exits with status 3; "write" followed by a folder
writes answer.txt into it; "each" followed by a folder and files writes <file name without
extension>.out there for each file, holding the file's text, except for a file whose text is "none";
any other arguments are printed with the size of each file they name.
"""
import os
import sys

with open(os.environ["COUNT_FILE"], "a") as count:
    count.write("run\n")
args = sys.argv[1:]
if "fail" in args:
    sys.exit(3)
if args and args[0] == "write":
    with open(os.path.join(args[1], "answer.txt"), "w") as f:
        f.write(" ".join(args[2:]) + "\n")
    sys.exit(0)
if args and args[0] == "each":
    with open(os.environ["COUNT_FILE"], "a") as count:
        count.write("inputs %s\n" % " ".join(os.path.basename(path) for path in args[2:]))
    for path in args[2:]:
        with open(path) as f:
            text = f.read()
        if text != "none":
            with open(os.path.join(args[1], os.path.splitext(os.path.basename(path))[0] + ".out"), "w") as f:
                f.write(text)
    sys.exit(0)
for arg in args:
    print(arg, os.path.getsize(arg) if os.path.isfile(arg) else "-")
