#!/usr/bin/python3
"""Decrypts an RC4-protected .doc with python3-msoffcrypto-tool: arguments are the document, its
password and the output folder, which receives the decrypted document under the same name."""
import os
import sys

import msoffcrypto

source, password, folder = sys.argv[1:4]
with open(source, "rb") as f:
    office = msoffcrypto.OfficeFile(f)
    office.load_key(password=password)
    with open(os.path.join(folder, os.path.basename(source)), "wb") as out:
        office.decrypt(out)
