#!/usr/bin/python3
"""extract_workbook_streams.py OUT_DIR FILE...

Writes the BIFF8 workbook stream of each compound file to OUT_DIR/<n>.bin (n counting the files given)
and prints "n<TAB>file" for each one written. Files that are no compound file, or hold no "Workbook"
stream (older "Book" streams are another format), are passed over.
"""
import os
import sys

import olefile


def main(out_dir, files):
    for n, path in enumerate(files):
        try:
            if not olefile.isOleFile(path):
                continue
            with olefile.OleFileIO(path) as ole:
                names = [e for e in ole.listdir() if len(e) == 1 and e[0].lower() == "workbook"]
                if not names:
                    continue
                data = ole.openstream(names[0]).read()
        except Exception:
            continue
        with open(os.path.join(out_dir, f"{n}.bin"), "wb") as f:
            f.write(data)
        print(f"{n}\t{path}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
