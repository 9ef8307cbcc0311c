#!/usr/bin/python3
"""Store workbooks through one headless LibreOffice in both spreadsheet formats.

    store_both_formats.py OUTDIR INPUT...

Each INPUT (anything LibreOffice opens) is stored as OUTDIR/<name>.xls ("MS Excel 97") and as
OUTDIR/<name>.xlsx ("Calc MS Excel 2007 XML"), where <name> is the input's file name. One LibreOffice
with a private profile serves every file and is stopped at the end. Exit status 2 when LibreOffice
cannot be started; a file LibreOffice cannot open or store is reported on stderr and skipped.
Needs Debian's libreoffice-calc-nogui and python3-uno; run with /usr/bin/python3.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

FILTERS = {".xls": "MS Excel 97", ".xlsx": "Calc MS Excel 2007 XML"}


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(240):
        try:
            return resolver.resolve(f"uno:socket,host=127.0.0.1,port={port};urp;StarOffice.ComponentContext")
        except Exception:
            time.sleep(0.5)
    return None


def store(desktop, src, outdir):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (prop("Hidden", True),))
    if doc is None:
        print(f"cannot open {src}", file=sys.stderr)
        return
    try:
        for suffix, name in FILTERS.items():
            target = os.path.join(outdir, os.path.basename(src) + suffix)
            doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", name),))
    except Exception as error:
        print(f"cannot store {src}: {error}", file=sys.stderr)
    finally:
        doc.close(True)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    outdir = os.path.abspath(argv[1])
    os.makedirs(outdir, exist_ok=True)
    port = free_port()
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
         "-env:UserInstallation=file://" + profile, f"--accept=socket,host=127.0.0.1,port={port};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ctx = connect(port)
        if ctx is None:
            print("LibreOffice did not start", file=sys.stderr)
            return 2
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        for src in argv[2:]:
            store(desktop, os.path.abspath(src), outdir)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
        return 0
    finally:
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
