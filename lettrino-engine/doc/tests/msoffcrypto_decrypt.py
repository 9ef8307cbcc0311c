#!/usr/bin/python3
# Decrypts a password-protected Office package with python3-msoffcrypto-tool into <folder>/plain.docx.
#   msoffcrypto_decrypt.py <package> <password> <folder>
import os
import sys

import msoffcrypto

with open(sys.argv[1], 'rb') as source:
    office = msoffcrypto.OfficeFile(source)
    office.load_key(password=sys.argv[2])
    with open(os.path.join(sys.argv[3], 'plain.docx'), 'wb') as target:
        office.decrypt(target)
