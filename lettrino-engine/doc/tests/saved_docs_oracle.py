"""How independent readers see Word 97-2003 documents that the word model saved, for the save tests.

  saved_docs_oracle.py FILE PASSWORD [FILE PASSWORD ...]

Prints for each FILE (numbered from 0 in the order given), read with python3-olefile:
  <n> stream <path> <sha1 of its bytes>     for every stream ("/" between storage names)
  <n> creator <word at byte 36> <word at byte 40> <flags word at byte 10>   of "WordDocument"
  <n> salt <hex>                            the table stream's salt, for an encrypted document
  <n> text <letters and digits>             antiword's text, of the document decrypted with
                                            python3-msoffcrypto-tool and PASSWORD when encrypted
  <n> error <what>                          when a reader refuses the file
"""
import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile

import msoffcrypto
import olefile


def letters(text):
    return "".join(c for c in text if c.isascii() and c.isalnum())


def antiword(path):
    done = subprocess.run(["antiword", "-w", "0", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        return None
    return letters(done.stdout.decode("latin-1"))


def one(n, path, password):
    try:
        ole = olefile.OleFileIO(path)
    except Exception as e:
        print("%d error olefile %s" % (n, type(e).__name__))
        return
    for entry in sorted(ole.listdir(streams=True, storages=False)):
        data = ole.openstream(entry).read()
        print("%d stream %s %s" % (n, "/".join(entry), hashlib.sha1(data).hexdigest()))
    main = ole.openstream("WordDocument").read()
    flags = struct.unpack("<H", main[10:12])[0]
    print("%d creator %d %d %d" % (n, struct.unpack("<H", main[36:38])[0], struct.unpack("<H", main[40:42])[0],
                                    flags))
    target = path
    scratch = None
    if flags & 0x0100:
        table = ole.openstream("1Table" if flags & 0x0200 else "0Table").read()
        print("%d salt %s" % (n, table[4:20].hex()))
        try:
            office = msoffcrypto.OfficeFile(open(path, "rb"))
            office.load_key(password=password)
            plain = io.BytesIO()
            office.decrypt(plain)
        except Exception as e:
            print("%d error msoffcrypto %s" % (n, type(e).__name__))
            return
        scratch = tempfile.NamedTemporaryFile(suffix=".doc", delete=False)
        scratch.write(plain.getvalue())
        scratch.close()
        target = scratch.name
    text = antiword(target)
    if scratch is not None:
        os.unlink(scratch.name)
    if text is None:
        print("%d error antiword" % n)
    else:
        print("%d text %s" % (n, text))


def main():
    args = sys.argv[1:]
    for n in range(len(args) // 2):
        one(n, args[2 * n], args[2 * n + 1])


if __name__ == "__main__":
    main()
