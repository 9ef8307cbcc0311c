#!/usr/bin/python3
"""Looks into password-protected packages with python3-olefile and python3-msoffcrypto-tool:

    encrypted_package_check.py OUTDIR PASSWORD FILE...

For the n-th file (counting from 0): "F <path>", "E <stream names, sorted, blank-separated>",
"I <SHA-256 of the EncryptionInfo stream>", then "D ok" when msoffcrypto decrypts it with the password
into OUTDIR/<n><the file's extension> (OUTDIR/<n>.zip without one), or "D <error>".
"""
import hashlib
import os
import sys

import msoffcrypto
import olefile


def main(outdir, password, paths):
    for n, path in enumerate(paths):
        print("F %s" % path)
        try:
            with olefile.OleFileIO(path) as ole:
                print("E %s" % " ".join(sorted("/".join(entry) for entry in ole.listdir())))
                print("I %s" % hashlib.sha256(ole.openstream("EncryptionInfo").read()).hexdigest())
            with open(path, "rb") as source:
                office = msoffcrypto.OfficeFile(source)
                office.load_key(password=password)
                extension = os.path.splitext(path)[1] or ".zip"
                with open(os.path.join(outdir, "%d%s" % (n, extension)), "wb") as target:
                    office.decrypt(target)
            print("D ok")
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("D %s" % type(error).__name__)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
