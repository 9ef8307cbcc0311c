"""One headless LibreOffice for a whole oracle run.

Starting LibreOffice takes seconds; an oracle script starts it once and does all its files in it, and the
test asks the script once for the whole file set (testsupport/OracleCache.h keeps the answer), so a test
program starts at most one office, never one per case.

    import lo_session                      # test programs put testsupport/ on PYTHONPATH
    with lo_session.LibreOffice() as office:
        doc = office.open("/path/book.xls")
        sheet = doc.Sheets.getByIndex(0)
        ...
        office.store(doc, "/path/book.ods", "calc8")
        doc.close(True)

An oracle script printing what it reads of many files walks them with `each_document(paths)`.

Fixture scripts build documents through the API with `office_desktop()` or `store_new_workbook(build, path)`.

Run with /usr/bin/python3 (Debian's python3-uno); LibreOffice comes from libreoffice-calc-nogui. The C++
side checks LibreOfficeAvailable() (testsupport/LibreOffice.h) first and skips with its message.

As a command, it stores each input in another format with one office:
    lo_session.py store OUT_DIR FILTER EXTENSION INPUT...
writes OUT_DIR/<input name without extension>.EXTENSION for each input and prints "ok NAME" or
"failed NAME" per input. FILTER is an export filter name such as "MS Excel 97" (.xls) or
"Calc MS Excel 2007 XML" (.xlsx).
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


# A fresh profile counts as the first start of this version, which runs LibreOffice's graphics self-tests
# (half a minute of CPU); a last version above any real one says the start is not the first.
PROFILE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
"""


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


class LibreOffice:
    """A headless office with a private profile, connected through a private pipe; stopped on exit."""

    def __init__(self, start_timeout=120):
        self.start_timeout = start_timeout
        self.process = None
        self.profile = None
        self.desktop = None
        self.context = None

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="lo-profile-")
        os.mkdir(os.path.join(self.profile, "user"))
        with open(os.path.join(self.profile, "user", "registrymodifications.xcu"), "w", encoding="utf-8") as f:
            f.write(PROFILE_SETTINGS)
        pipe = "officina" + os.path.basename(self.profile)
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
             "--accept=pipe,name=%s;urp;" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + self.start_timeout
        while True:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.__exit__(None, None, None)
                    raise RuntimeError("LibreOffice did not start")
                time.sleep(0.2)
        self.context = ctx  # the office's component context, for services other than the desktop
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        return self

    def __exit__(self, *exc):
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                pass  # the office ends the bridge while answering
        if self.process is not None:
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.profile is not None:
            shutil.rmtree(self.profile, ignore_errors=True)
        return False

    def open(self, path, password=None, read_only=False):
        """The document at path, hidden; None when LibreOffice cannot open it. Read only, the office leaves
        no lock file beside the document and opens one another office holds at the same time."""
        args = [prop("Hidden", True), prop("ReadOnly", read_only)]
        if password is not None:
            args.append(prop("Password", password))
        return self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                                 tuple(args))

    def store(self, doc, path, filter_name, password=None):
        args = [prop("FilterName", filter_name)]
        if password is not None:
            args.append(prop("Password", password))
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(path)), tuple(args))


@contextlib.contextmanager
def office_desktop(start_timeout=240):
    """The desktop of a fresh office, for fixture scripts that build documents through the API."""
    with LibreOffice(start_timeout) as office:
        yield office.desktop


def store_new_workbook(build, path, password=None):
    """Calls build(doc) on a new spreadsheet, recalculates it and stores it to path as .xls."""
    with LibreOffice(start_timeout=240) as office:
        doc = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        build(doc)
        doc.calculateAll()
        office.store(doc, path, "MS Excel 97", password)
        doc.close(True)


def each_document(paths):
    """With one office, each file opened in turn in an oracle's form: prints "F <path>", then yields the
    document, or prints "R not opened" when LibreOffice can not open it; closes the document and flushes
    what was printed of it before the next file."""
    with LibreOffice() as office:
        for path in paths:
            print("F %s" % path)
            doc = office.open(path, read_only=True)
            if doc is None:
                print("R not opened")
                continue
            try:
                yield doc
            finally:
                doc.close(True)
            sys.stdout.flush()


def store_all(out_dir, filter_name, extension, inputs):
    with LibreOffice() as office:
        for src in inputs:
            name = os.path.splitext(os.path.basename(src))[0]
            doc = office.open(src, read_only=True)
            if doc is None:
                print("failed", name)
                continue
            try:
                office.store(doc, os.path.join(out_dir, name + "." + extension), filter_name)
                print("ok", name)
            except Exception:
                print("failed", name)
            finally:
                doc.close(True)


if __name__ == "__main__":
    if len(sys.argv) < 6 or sys.argv[1] != "store":
        sys.exit(__doc__)
    store_all(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
