"""Independent decryption of an RC4-encrypted binary workbook for the tests.

  rc4_oracle.py FILE PASSWORD OUT   writes the decrypted workbook stream to OUT; exit 2 on a wrong
                                    password
"""
import io
import sys

import msoffcrypto
import olefile


def main(path, password, out_path):
    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        try:
            office.load_key(password=password)
        except msoffcrypto.exceptions.InvalidKeyError:
            return 2
        plain = io.BytesIO()
        office.decrypt(plain)
    plain.seek(0)
    data = olefile.OleFileIO(plain).openstream("Workbook").read()
    with open(out_path, "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
