#!/usr/bin/python3
"""What python3-xlrd reads of every sheet of workbooks with macro sheets, for the saving tests:

    macro_strings.py FILE...

xlrd passes macro sheets over, so each file is read from a copy in memory whose macro sheets are
marked worksheets (their BOUNDSHEET type byte set to 0). Per file a line "F <file>", then per cell
"C <sheet> <row> <column> <value as repr>".
"""
import struct
import sys

import olefile


def set_sheet_type(data, name, kind):
    """The compound file data with the BOUNDSHEET type byte of the named sheet (every macro sheet when
    name is None) set to kind."""
    import io
    ole = olefile.OleFileIO(io.BytesIO(data), write_mode=False)
    stream = bytearray(ole.openstream("Workbook").read())
    ole.close()
    at = 0
    while at + 4 <= len(stream):
        opcode, size = struct.unpack_from("<HH", stream, at)
        body = at + 4
        if opcode == 0x0085:
            length, flags = stream[body + 6], stream[body + 7]
            raw = stream[body + 8: body + 8 + (length * 2 if flags & 1 else length)]
            sheet = raw.decode("utf-16-le" if flags & 1 else "latin-1")
            if sheet == name or (name is None and stream[body + 5] == 1):
                stream[body + 5] = kind
        if opcode == 0x000A:
            break
        at = body + size
    import os
    import tempfile
    # olefile rewrites a stream in place only in a file of its own.
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "copy.xls")
        with open(path, "wb") as f:
            f.write(data)
        ole = olefile.OleFileIO(path, write_mode=True)
        ole.write_stream("Workbook", bytes(stream))
        ole.close()
        with open(path, "rb") as f:
            return f.read()


def main():
    import xlrd
    for path in sys.argv[1:]:
        print("F", path)
        with open(path, "rb") as f:
            book = xlrd.open_workbook(file_contents=set_sheet_type(f.read(), None, 0))
        for index in range(book.nsheets):
            sheet = book.sheet_by_index(index)
            for row in range(sheet.nrows):
                for column in range(sheet.ncols):
                    value = sheet.cell_value(row, column)
                    if value != "":
                        print("C", sheet.name, row, column, repr(value))


if __name__ == "__main__":
    main()
