#!/usr/bin/python3
"""Runs an oracle script over LibreOffice's copies of files, as one run whose whole answer is what it prints.

    lo_copies.py FILTER EXTENSION INPUT... -- SCRIPT ARG...

Stores each INPUT through the export filter FILTER (for example "Calc MS Excel 2007 XML") with one
office, as "<input name without extension>.EXTENSION" in a scratch folder of its own, then runs SCRIPT
with the ARGs, in which every input's path (a whole argument or part of one, such as "a.xls|b.xls|0")
is replaced by its copy's path. A copy LibreOffice could not make is named all the same and is missing.
Prints what SCRIPT printed, with the scratch folder written as "<copies>", and exits with its status.

The test asks this script, through RunPythonCached (testsupport/OracleCache.h), for the whole answer
at once: the copies' bytes differ from run to run (the office stamps them), the printed comparison
does not, so the committed oracle store can keep it where it could not keep the copies. The inputs
are arguments of their own, so the answer's key holds their bytes.

With FILTER "-" nothing is copied: SCRIPT reads the inputs themselves. That serves oracles whose
arguments name files only inside longer arguments, so that their answers are keyed by those files' bytes.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def make_copies(filter_name, extension, inputs, folder):
    """Each input's copy path; the copies LibreOffice could make are stored there."""
    import lo_session

    copies = []
    for n, path in enumerate(inputs):
        name = os.path.splitext(os.path.basename(path))[0] + "." + extension
        os.makedirs(os.path.join(folder, str(n)))
        copies.append(os.path.join(folder, str(n), name))

    def store(office, path, doc):
        office.store(doc, copies[inputs.index(path)], filter_name)
        return True

    lo_session.each_with_restarts(inputs, store)
    return copies


def main(arguments):
    if "--" not in arguments or len(arguments) < 4:
        sys.exit(__doc__)
    split = arguments.index("--")
    filter_name, extension, inputs = arguments[0], arguments[1], arguments[2:split]
    script, script_args = arguments[split + 1], arguments[split + 2:]
    if len(set(inputs)) != len(inputs):
        sys.exit("lo_copies.py: an input is named twice")
    folder = tempfile.mkdtemp(prefix="lo-copies-")
    try:
        if filter_name == "-":
            copies = list(inputs)
        else:
            copies = make_copies(filter_name, extension, inputs, folder)
        replacements = dict(zip(inputs, copies))
        if replacements:
            # The longest paths first, so that no path is taken for the start of a longer one.
            pattern = re.compile("|".join(re.escape(path) for path in sorted(inputs, key=len, reverse=True)))
            script_args = [pattern.sub(lambda match: replacements[match.group(0)], arg) for arg in script_args]
        sys.stdout.flush()
        done = subprocess.run([sys.executable, script] + script_args, stdout=subprocess.PIPE, check=False)
        sys.stdout.buffer.write(done.stdout.replace(os.fsencode(folder), b"<copies>"))
        sys.stdout.flush()
        sys.exit(done.returncode)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
