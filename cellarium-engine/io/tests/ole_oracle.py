"""Independent reading of compound files for the tests.

  workbooks FILE...   one line per file: status, stream name, size and MD5 of its workbook stream;
                      "defects" when the oracle read it despite damage elsewhere in the file
                      (its directory, say), "damaged" when it could read only part of the stream
  streams FILE        one line per stream of the root storage: name, size and MD5
"""
import hashlib
import sys

import olefile

WORKBOOK_NAMES = ("Workbook", "WORKBOOK", "workbook")


def workbooks(paths):
    for path in paths:
        try:
            if not olefile.isOleFile(path):
                print("notole\t%s" % path)
                continue
            ole = olefile.OleFileIO(path)
            names = [e[0] for e in ole.listdir(streams=True, storages=False) if len(e) == 1]
            found = [n for n in WORKBOOK_NAMES if n in names]
            if not found:
                print("nowb\t%s" % path)
                continue
            issues = len(ole.parsing_issues)
            data = ole.openstream(found[0]).read()
            if len(ole.parsing_issues) > issues:  # read past a damaged chain: only a part came back
                print("damaged\t%s\t%s" % (path, ole.parsing_issues[issues][1]))
                continue
            print("%s\t%s\t%s\t%d\t%s" % ("defects" if issues else "ok", path, found[0], len(data), hashlib.md5(data).hexdigest()))
        except Exception as e:  # the file is beyond what the oracle reads
            print("err\t%s\t%s" % (path, type(e).__name__))


def streams(path):
    ole = olefile.OleFileIO(path)
    for entry in sorted(ole.listdir(streams=True, storages=False)):
        data = ole.openstream(entry).read()
        print("%s\t%d\t%s" % ("/".join(entry), len(data), hashlib.md5(data).hexdigest()))


if __name__ == "__main__":
    if sys.argv[1] == "workbooks":
        workbooks(sys.argv[2:])
    else:
        streams(sys.argv[2])
