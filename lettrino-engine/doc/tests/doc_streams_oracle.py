"""The streams of Word 97-2003 documents as independent readers see them, for the stream-copy tests.

  doc_streams_oracle.py OUT FILE PASSWORD [FILE PASSWORD ...]

For each FILE (numbered from 0 in the order given) that python3-olefile reads as a Word 97-2003
document (a "WordDocument" stream starting with 0xA5EC and at least 80 bytes long), writes OUT/<n>.main,
OUT/<n>.table and, when the document has one, OUT/<n>.data. A plain document's files hold its
streams as stored; for an encrypted one (FIB flag 0x0100) python3-msoffcrypto-tool decrypts the
document with PASSWORD ("" for none: the document is then listed as refused). Writes OUT/manifest,
one line per file: its number, then "plain", "decrypted", "refused" or "skip", then the table
stream's name and the 32-bit value at byte 76 of the stored "WordDocument" stream.
"""
import io
import os
import struct
import sys

import msoffcrypto
import olefile


def streams_of(ole):
    main = ole.openstream("WordDocument").read()
    flags = struct.unpack("<H", main[10:12])[0]
    table_name = "1Table" if flags & 0x0200 else "0Table"
    table = ole.openstream(table_name).read() if ole.exists(table_name) else None
    data = ole.openstream("Data").read() if ole.exists("Data") else None
    return main, flags, table_name, table, data


def write(out, n, main, table, data):
    for suffix, content in (("main", main), ("table", table), ("data", data)):
        if content is not None:
            with open(os.path.join(out, "%d.%s" % (n, suffix)), "wb") as f:
                f.write(content)


def one(out, n, path, password):
    try:
        ole = olefile.OleFileIO(path)
        if not ole.exists("WordDocument"):
            return "skip"
        main, flags, table_name, table, data = streams_of(ole)
    except Exception:
        return "skip"
    if len(main) < 80 or main[0:2] != b"\xec\xa5" or table is None:
        return "skip"
    check = struct.unpack("<I", main[76:80])[0]
    tail = "%s %d" % (table_name, check)
    if not flags & 0x0100:
        write(out, n, main, table, data)
        return "plain " + tail
    if not password:
        return "refused " + tail
    try:
        with open(path, "rb") as f:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(password=password)
            plain = io.BytesIO()
            office.decrypt(plain)
        main, _, _, table, data = streams_of(olefile.OleFileIO(plain.getvalue()))
    except Exception:
        return "refused " + tail
    write(out, n, main, table, data)
    return "decrypted " + tail


def main(argv):
    out = argv[1]
    with open(os.path.join(out, "manifest"), "w") as manifest:
        for n in range(0, (len(argv) - 2) // 2):
            manifest.write("%d %s\n" % (n, one(out, n, argv[2 + 2 * n], argv[3 + 2 * n])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
