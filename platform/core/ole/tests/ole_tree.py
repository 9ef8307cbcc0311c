"""Prints the tree of each compound file named in a list file, as python3-olefile reads it.

For every file: a line "FILE <path> <status>" where status is "ok", "strict-fail" (olefile reads
it only when defects are tolerated) or "fail" (olefile cannot read it), then for a readable file
one line per entry: "<hex path> <type> <size> <digest>". The digest is the stream's SHA-1, "ERR"
when olefile cannot read it, or "LAX:<sha1>" when it reads it only by tolerating damage. Names are the low bytes of their
UTF-16 units up to the first zero byte, as the reader under test narrows them.
"""
import hashlib
import logging
import sys

import olefile

logging.disable(logging.CRITICAL)


def narrow(entry):
    raw = entry.name_raw
    out = bytearray()
    for i in range(0, 64, 2):
        if raw[i] == 0:
            break
        out.append(raw[i])
    return bytes(out)


def digest_of(ole, kid):
    data = ole._open(kid.isectStart, kid.size).read()
    if len(data) != kid.size:
        raise IOError("short stream")
    return hashlib.sha1(data).hexdigest()


def walk(ole, strict, entry, prefix, lines):
    for kid in entry.kids:
        path = prefix + [narrow(kid).hex()]
        name = "/".join(path)
        if kid.entry_type == olefile.STGTY_STREAM:
            try:
                digest = digest_of(ole, kid)
            except Exception:
                digest = "ERR"
            if digest != "ERR" and strict is not None:
                try:
                    digest_of(strict, strict.direntries[kid.sid])
                except Exception:
                    digest = "LAX:" + digest
            lines.append("%s 2 %d %s" % (name, kid.size, digest))
        elif kid.entry_type == olefile.STGTY_STORAGE:
            lines.append("%s 1 0 -" % name)
            walk(ole, strict, kid, path, lines)


def main():
    with open(sys.argv[1], encoding="utf-8") as listing:
        paths = [line.rstrip("\n") for line in listing if line.strip()]
    for path in paths:
        lines = []
        status = "ok"
        try:
            strict = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
        except Exception:
            strict = None
            status = "strict-fail"
        try:
            ole = olefile.OleFileIO(path)
            walk(ole, strict, ole.root, [], lines)
            ole.close()
        except Exception:
            print("FILE %s fail" % path)
            continue
        finally:
            if strict is not None:
                strict.close()
        print("FILE %s %s" % (path, status))
        for line in lines:
            print(line)


if __name__ == "__main__":
    main()
