#!/usr/bin/python3
"""Store workbooks through one headless LibreOffice in both spreadsheet formats.

    store_both_formats.py OUTDIR INPUT...

Each INPUT (anything LibreOffice opens) is stored as OUTDIR/<name>.xls ("MS Excel 97") and as
OUTDIR/<name>.xlsx ("Calc MS Excel 2007 XML"), where <name> is the input's file name. One LibreOffice
serves every file. Exit status 2 when LibreOffice cannot be started; a file LibreOffice cannot open or
store is reported on stderr and skipped. Needs libreoffice-calc-nogui and python3-uno; run with
/usr/bin/python3.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testsupport"))
import uno  # noqa: E402
from lo_session import office_desktop, prop  # noqa: E402

FILTERS = {".xls": "MS Excel 97", ".xlsx": "Calc MS Excel 2007 XML"}


def store_once(desktop, src, outdir):
    """True when both formats were stored."""
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (prop("Hidden", True),))
    if doc is None:
        print(f"cannot open {src}", file=sys.stderr)
        return False
    try:
        for suffix, name in FILTERS.items():
            target = os.path.join(outdir, os.path.basename(src) + suffix)
            doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", name),))
        return True
    except Exception as error:
        print(f"cannot store {src}: {error}", file=sys.stderr)
        return False
    finally:
        doc.close(True)


def store(desktop, src, outdir):
    # On a loaded machine the office has dropped a single file now and then; one more try keeps that
    # from failing the whole comparison, while a file it really cannot read fails both.
    if not store_once(desktop, src, outdir):
        store_once(desktop, src, outdir)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    outdir = os.path.abspath(argv[1])
    os.makedirs(outdir, exist_ok=True)
    try:
        with office_desktop() as desktop:
            for src in argv[2:]:
                store(desktop, os.path.abspath(src), outdir)
    except RuntimeError as error:
        print(error, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
