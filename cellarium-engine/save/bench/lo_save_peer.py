#!/usr/bin/python3
"""LibreOffice saving a workbook after one edit, the save benchmark's peer:

    lo_save_peer.py WORKBOOK ROW COLUMN ITERATIONS [FILTER EXTENSION]

Opens WORKBOOK in one headless LibreOffice, then ITERATIONS times writes a new number into the cell
at 0-based ROW and COLUMN of the first sheet and stores the workbook through FILTER (default "MS
Excel 97", as .xls; "Calc MS Excel 2007 XML" with "xlsx" for a package) into a private folder. Prints the mean time on the clock and the mean processor time (user and system) of the
office's own processes per save, in seconds: the work happens there, not in this client.

Needs libreoffice-calc and python3-uno; run with /usr/bin/python3.
"""
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testsupport"))

import lo_session  # noqa: E402


def descendants(root):
    """The process ids under root, root included."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except OSError:
                continue
    found, todo = {root}, [root]
    while todo:
        pid = todo.pop()
        for child, parent in parents.items():
            if parent == pid and child not in found:
                found.add(child)
                todo.append(child)
    return found


def cpu_seconds(pids):
    """User and system time of the processes, in seconds."""
    ticks = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return ticks / os.sysconf("SC_CLK_TCK")


def main(argv):
    if len(argv) not in (5, 7):
        sys.exit(__doc__)
    path, row, column, iterations = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
    store_filter, extension = (argv[5], argv[6]) if len(argv) == 7 else ("MS Excel 97", "xls")
    with lo_session.LibreOffice(start_timeout=240) as office, tempfile.TemporaryDirectory() as folder:
        doc = office.open(path)
        if doc is None:
            sys.exit("LibreOffice cannot open " + path)
        pids = descendants(office.process.pid)
        cell = doc.Sheets.getByIndex(0).getCellByPosition(column, row)
        wall = cpu = 0.0
        for k in range(iterations):
            cell.Value = k + 1
            target = os.path.join(folder, "saved-%d.%s" % (k, extension))
            cpu_start, start = cpu_seconds(pids), time.perf_counter()
            office.store(doc, target, store_filter)
            wall += time.perf_counter() - start
            cpu += cpu_seconds(pids) - cpu_start
            os.remove(target)
        doc.close(True)
    print(wall / iterations, cpu / iterations)


if __name__ == "__main__":
    main(sys.argv)
