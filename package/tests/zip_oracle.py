"""Oracle for the package code: Python's zipfile.

usage: zip_oracle.py check ARCHIVE     test every entry's CRC, then list the entries
       zip_oracle.py list PACKAGE...   list the entries of every package Python can open
A listing line: E <name as hex> <crc> <compressed> <uncompressed> <local header offset>
<data offset> <method> <flag> <1 when Python reads the entry without error (list only)> <date and time as
YYYY-MM-DD-hh-mm-ss>. "check" exits 1 when an entry fails; "list" writes
"P <package>" before and "X <package>" instead of the entries of a package it cannot read.
"""
import struct
import sys
import zipfile


def entries(path, read=False):
    lines = []
    with zipfile.ZipFile(path) as z, open(path, "rb") as f:
        for info in z.infolist():
            f.seek(info.header_offset)
            header = f.read(30)
            if len(header) != 30 or header[:4] != b"PK\x03\x04":
                raise ValueError("no local header")
            n, m = struct.unpack("<HH", header[26:30])
            readable = 1
            if read:
                try:
                    z.read(info)
                except Exception:
                    readable = 0
            raw = info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
            when = "%04d-%02d-%02d-%02d-%02d-%02d" % info.date_time
            lines.append("E %s %d %d %d %d %d %d %d %d %s" % (raw.hex(), info.CRC, info.compress_size, info.file_size,
                                                                info.header_offset, info.header_offset + 30 + n + m,
                                                                info.compress_type, info.flag_bits, readable, when))
    return lines


def main():
    if sys.argv[1] == "check":
        with zipfile.ZipFile(sys.argv[2]) as z:
            bad = z.testzip()
            if bad is not None:
                print("BAD", bad)
                sys.exit(1)
        print("\n".join(entries(sys.argv[2])))
        return
    for path in sys.argv[2:]:
        try:
            lines = entries(path, read=True)
        except Exception:
            print("X", path)
            continue
        print("P", path)
        if lines:
            print("\n".join(lines))


main()
