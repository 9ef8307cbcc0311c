"""Oracle for the partially zipped stream: what Python's zipfile reads in its working zips.

usage: zip_parts_oracle.py ARCHIVE...
For every archive prints "A <archive>", then one line "P <id> <size> <entry size>" per record of the
"ZipParts" list (entry size -1 when the part has no "ID_<id>" entry), then "C <bytes> <crc32>" of the
concatenation of the parts' entries in list order. An archive zipfile cannot read prints "X <archive>".
"""
import struct
import sys
import zipfile
import zlib


def main():
    for path in sys.argv[1:]:
        try:
            with zipfile.ZipFile(path) as z:
                if z.testzip() is not None:
                    raise ValueError("bad entry")
                names = set(z.namelist())
                data = z.read("ZipParts")
                lines = []
                content = b""
                for at in range(0, len(data) - len(data) % 8, 8):
                    pid, size = struct.unpack_from("<II", data, at)
                    name = "ID_%d" % pid
                    entry = z.read(name) if name in names else None
                    lines.append("P %d %d %d" % (pid, size, -1 if entry is None else len(entry)))
                    content += entry or b""
        except Exception:
            print("X %s" % path)
            continue
        print("A %s" % path)
        for line in lines:
            print(line)
        print("C %d %d" % (len(content), zlib.crc32(content)))


main()
