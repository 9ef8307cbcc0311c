"""Oracle for package encryption: python3-olefile, python3-msoffcrypto-tool and LibreOffice.

usage: crypto_oracle.py streams FILE...                 which files are compound files with both streams
       crypto_oracle.py decrypt FOLDER IN PASSWORD ...  each IN decrypted into FOLDER/<n>.zip (n from 0)
       crypto_oracle.py office IN PASSWORD ...          what LibreOffice shows of each IN opened with PASSWORD
A "streams" line: S <1 when it is a compound file> <1 when it holds EncryptionInfo and EncryptedPackage> <file>.
"decrypt" prints "D <n> ok" or "D <n> failed". "office" prints "F <file>" and then "R not opened" or
"T <length of the text> <sha1 of the text>".
"""
import hashlib
import os
import sys


def streams(files):
    import olefile
    for path in files:
        ole = 0
        both = 0
        try:
            if olefile.isOleFile(path):
                ole = 1
                with olefile.OleFileIO(path) as f:
                    both = int(f.exists("EncryptionInfo") and f.exists("EncryptedPackage")
                               and f.get_type("EncryptionInfo") == olefile.STGTY_STREAM
                               and f.get_type("EncryptedPackage") == olefile.STGTY_STREAM)
        except Exception:
            pass
        print("S %d %d %s" % (ole, both, path))


def decrypt(folder, pairs):
    import msoffcrypto
    for n, (path, password) in enumerate(pairs):
        try:
            with open(path, "rb") as f:
                office = msoffcrypto.OfficeFile(f)
                office.load_key(password=password, verify_password=True)
                with open(os.path.join(folder, "%d.zip" % n), "wb") as out:
                    office.decrypt(out)
            print("D %d ok" % n)
        except Exception:
            print("D %d failed" % n)


def office(pairs):
    from lo_session import LibreOffice
    with LibreOffice() as lo:
        for path, password in pairs:
            print("F %s" % path)
            doc = lo.open(path, password=password, read_only=True)
            if doc is None:
                print("R not opened")
                continue
            try:
                if hasattr(doc, "getText"):
                    text = doc.getText().getString().encode("utf-8")
                else:
                    sheet = doc.getSheets().getByIndex(0)
                    text = sheet.getCellByPosition(0, 0).getString().encode("utf-8")
                print("T %d %s" % (len(text), hashlib.sha1(text).hexdigest()))
            finally:
                doc.close(True)
            sys.stdout.flush()


def main():
    args = sys.argv[2:]
    if sys.argv[1] == "streams":
        streams(args)
    elif sys.argv[1] == "decrypt":
        decrypt(args[0], list(zip(args[1::2], args[2::2])))
    else:
        office(list(zip(args[0::2], args[1::2])))


if __name__ == "__main__":
    main()
