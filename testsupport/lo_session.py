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

An oracle script printing what it reads of many files walks them with `each_document(paths)`; one
whose files may bring the office down uses `each_with_restarts(paths, act)`.

Fixture scripts build documents through the API with `office_desktop()` or `store_new_workbook(build, path)`.

Run with /usr/bin/python3 (Debian's python3-uno); LibreOffice comes from libreoffice-calc-nogui. The C++
side checks LibreOfficeAvailable() (testsupport/LibreOffice.h) first and skips with its message.

Under a test program (OFFICINA_OFFICE_OWNER names its process, set by testsupport/TestMain.cpp) every
script of that program run uses one office: the first starts it, the later ones connect to it, and a
watcher stops it once the test program has ended. Each script's documents are closed when it leaves
the session, so a script finds the office as a fresh one would be. Such an office starts in a copy
of a profile made once in the test programs' scratch folder (an office's first start in a fresh
profile sets the profile up, as much CPU again as a start). Elsewhere each session starts and stops an
office of its own, in a fresh profile.

As a command, it stores each input in another format with one office:
    lo_session.py store OUT_DIR FILTER EXTENSION INPUT...
writes OUT_DIR/<input name without extension>.EXTENSION for each input and prints "ok NAME" or
"failed NAME" per input. FILTER is an export filter name such as "MS Excel 97" (.xls) or
"Calc MS Excel 2007 XML" (.xlsx).
"""
import contextlib
import fcntl
import os
import shutil
import signal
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


def _alive(pid):
    """Whether the process runs (an office that ended stays a zombie until the test program reaps it)."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def _write_profile(profile):
    os.makedirs(os.path.join(profile, "user"), exist_ok=True)
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w", encoding="utf-8") as f:
        f.write(PROFILE_SETTINGS)


def _make_template(template, start_timeout):
    """Starts and stops an office in a fresh profile and keeps that profile as the template."""
    made = tempfile.mkdtemp(prefix="lo-profile-made-", dir=os.path.dirname(template))
    _write_profile(made)
    pipe = "officina" + os.path.basename(made)
    process = _start_office(made, pipe, new_session=True)
    ctx = _connect(pipe, process, time.monotonic() + start_timeout)
    if ctx is not None:
        try:
            ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx).terminate()
        except Exception:
            pass  # the office ends the bridge while answering
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        _stop_group(process.pid)
        process.wait()
    if ctx is not None and process.returncode == 0:
        os.rename(made, template)
    else:
        shutil.rmtree(made, ignore_errors=True)


def _profile_from_template(profile, start_timeout):
    """Fills profile with a copy of the template beside it in the scratch folder: a profile an office has
    started and stopped in once, made the first time it is asked for. An office's first start in a fresh
    profile sets it up (configuration, bundled extensions, a restart), the same work every time and
    about as much CPU as a start. Where no template can be made, a fresh profile."""
    template = os.path.join(tempfile.gettempdir(), "lo-profile-template")
    if not os.path.isdir(template):
        with open(template + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.isdir(template):
                _make_template(template, start_timeout)
    if os.path.isdir(template):
        shutil.copytree(template, profile, symlinks=True)
    else:
        _write_profile(profile)


def _start_office(profile, pipe, new_session=False):
    return subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
         "--accept=pipe,name=%s;urp;" % pipe],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=new_session)


def _connect(pipe, process, deadline):
    """The office's component context through the pipe; None when the office is gone or the deadline
    passed. With process None, one attempt (an office another script started)."""
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if process is None or time.monotonic() > deadline:
                return None
            if isinstance(process, int):
                if not _alive(process):
                    return None
            elif process.poll() is not None:
                return None
            time.sleep(0.2)


def _stop_group(group, timeout=20):
    """Ends a process group: asked first, killed when it does not end in time."""
    try:
        os.killpg(group, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not _alive(group):
            return
        time.sleep(0.2)
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _watch(owner, group, home):
    """Stops the shared office (its process group) once the test program owning it has ended."""
    while _alive(owner):
        time.sleep(0.5)
    _stop_group(group)
    shutil.rmtree(home, ignore_errors=True)


class _SharedOffice:
    """The office of a test program's run, in a folder of its own below TMPDIR: "state" there holds the
    office's process group and pipe; a lock keeps two scripts from starting one at the same time."""

    def __init__(self, owner):
        self.owner = owner
        self.home = os.path.join(tempfile.gettempdir(), "lo-shared-%d" % owner)
        self.state = os.path.join(self.home, "state")

    def context(self, start_timeout):
        os.makedirs(self.home, mode=0o700, exist_ok=True)
        with open(os.path.join(self.home, "lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            group, pipe = self._read_state()
            if group is not None and _alive(group):
                ctx = _connect(pipe, None, 0)
                if ctx is not None:
                    return ctx
                _stop_group(group)  # an office that no longer answers
            return self._start(start_timeout)

    def _read_state(self):
        try:
            with open(self.state, encoding="utf-8") as f:
                group, pipe = f.read().split()
            return int(group), pipe
        except (OSError, ValueError):
            return None, None

    def _start(self, start_timeout):
        profile = os.path.join(self.home, "profile")
        shutil.rmtree(profile, ignore_errors=True)
        _profile_from_template(profile, start_timeout)
        pipe = "officina-shared-%d-%d" % (self.owner, time.monotonic_ns())
        process = _start_office(profile, pipe, new_session=True)
        with open(self.state + ".new", "w", encoding="utf-8") as f:
            f.write("%d %s\n" % (process.pid, pipe))
        os.replace(self.state + ".new", self.state)
        subprocess.Popen([sys.executable, os.path.abspath(__file__), "watch", str(self.owner), str(process.pid),
                          self.home],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
        ctx = _connect(pipe, process, time.monotonic() + start_timeout)
        if ctx is None:
            _stop_group(process.pid)
            raise RuntimeError("LibreOffice did not start")
        return ctx


def _shared_owner():
    """The test program whose office the sessions share, or None."""
    try:
        owner = int(os.environ.get("OFFICINA_OFFICE_OWNER", ""))
    except ValueError:
        return None
    return owner if owner > 0 and _alive(owner) else None


class LibreOffice:
    """A headless office with a private profile, connected through a private pipe; stopped on exit, or
    under a test program the office of its run, whose documents of this session are closed on exit."""

    def __init__(self, start_timeout=120):
        self.start_timeout = start_timeout
        self.process = None
        self.profile = None
        self.desktop = None
        self.context = None
        self.shared = False

    def __enter__(self):
        owner = _shared_owner()
        if owner is not None:
            self.shared = True
            ctx = _SharedOffice(owner).context(self.start_timeout)
        else:
            ctx = self._start_own()
        self.context = ctx  # the office's component context, for services other than the desktop
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        return self

    def _start_own(self):
        self.profile = tempfile.mkdtemp(prefix="lo-profile-")
        _write_profile(self.profile)
        pipe = "officina" + os.path.basename(self.profile)
        self.process = _start_office(self.profile, pipe)
        ctx = _connect(pipe, self.process, time.monotonic() + self.start_timeout)
        if ctx is None:
            self.__exit__(None, None, None)
            raise RuntimeError("LibreOffice did not start")
        return ctx

    def __exit__(self, *exc):
        if self.shared:
            self._close_documents()
            return False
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

    def _close_documents(self):
        """Closes what this session left open in the shared office."""
        if self.desktop is None:
            return
        try:
            components = self.desktop.getComponents().createEnumeration()
            left = []
            while components.hasMoreElements():
                left.append(components.nextElement())
            for doc in left:
                try:
                    doc.close(True)
                except Exception:
                    pass
        except Exception:
            pass  # an office that went away: the next session starts another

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


def each_with_restarts(paths, act):
    """Calls act(office, path, doc) on each file in order and returns its answers: act's return value, or
    None when LibreOffice can not open the file or act raises on it. Only an office that raises while
    opening or closing a document is taken as dead; it is started again for the next file."""
    answers = [None] * len(paths)
    position = 0
    while position < len(paths):
        with LibreOffice() as office:
            for n in range(position, len(paths)):
                position = n + 1
                try:
                    doc = office.open(paths[n], read_only=True)
                except Exception:
                    break
                if doc is None:
                    continue
                try:
                    answers[n] = act(office, paths[n], doc)
                except Exception:
                    answers[n] = None
                try:
                    doc.close(True)
                except Exception:
                    break
    return answers


def answers_with_restarts(paths, describe):
    """One answer per path, in order: describe(doc) of each document, or "failed" when LibreOffice can
    not open or read it. An office that dies on a document is started again for the next one."""
    answers = each_with_restarts(paths, lambda office, path, doc: describe(doc))
    return ["failed" if answer is None else answer for answer in answers]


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
    if len(sys.argv) == 5 and sys.argv[1] == "watch":
        _watch(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
        sys.exit(0)
    if len(sys.argv) < 6 or sys.argv[1] != "store":
        sys.exit(__doc__)
    store_all(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
