#!/usr/bin/python3
"""Decrypts password-protected Office Open XML packages with python3-msoffcrypto-tool:

    msoffcrypto_decrypt.py OUTDIR FILE PASSWORD [FILE PASSWORD]...

writes OUTDIR/<n>.zip for the n-th file (counting from 0) and prints "<n> ok" or "<n> <error>".
"""
import os
import sys

import msoffcrypto


def main(outdir, pairs):
    for n, (path, password) in enumerate(pairs):
        try:
            with open(path, "rb") as source:
                office = msoffcrypto.OfficeFile(source)
                office.load_key(password=password)
                with open(os.path.join(outdir, "%d.zip" % n), "wb") as target:
                    office.decrypt(target)
            print(n, "ok")
        except Exception as error:  # noqa: BLE001 - the test reports it
            print(n, type(error).__name__)


if __name__ == "__main__":
    args = sys.argv[2:]
    main(sys.argv[1], list(zip(args[0::2], args[1::2])))
