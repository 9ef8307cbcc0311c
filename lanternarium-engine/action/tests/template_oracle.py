#!/usr/bin/python3
"""What independent readers find in the engine's new presentations:

    template_oracle.py FILE...

For each FILE prints "F <path>", then its structure: "O <stream> <size>" per compound-file stream
(python3-olefile) or "Z <entry> <stored|deflated>" per zip entry; then, with one LibreOffice for all files,
"S <slide count> <width> <height>" (the first slide's size in hundredths of a millimetre) or
"R not opened".
"""
import sys
import zipfile

import lo_session
import olefile


def structure(path):
    if olefile.isOleFile(path):
        with olefile.OleFileIO(path) as ole:
            return ["O %s %d" % ("/".join(name), ole.get_size("/".join(name))) for name in ole.listdir()]
    with zipfile.ZipFile(path) as package:
        return ["Z %s %s" % (info.filename, "stored" if info.compress_type == zipfile.ZIP_STORED else "deflated")
                for info in package.infolist()]


def slides(doc):
    pages = doc.getDrawPages()
    first = pages.getByIndex(0)
    return "S %d %d %d" % (pages.getCount(), first.Width, first.Height)


def main():
    paths = sys.argv[1:]
    answers = lo_session.answers_with_restarts(paths, slides)
    for path, answer in zip(paths, answers):
        print("F %s" % path)
        for line in structure(path):
            print(line.replace("\x05", "\\x05"))
        print("R not opened" if answer == "failed" else answer)


if __name__ == "__main__":
    main()
