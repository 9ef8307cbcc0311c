#!/usr/bin/python3
"""Writes the seeds of the encrypted-package fuzz target beside this script: a flag byte (1: check
the password), the two-byte length of EncryptionInfo, EncryptionInfo, then EncryptedPackage, taken from the standard-encrypted workbook of
../shared/corpus (password "VelvetSweatshop") with its package whole and cut short."""
import os
import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "shared", "corpus")


def main():
    folder = os.path.join(HERE, "seeds", "xml_encryption")
    os.makedirs(folder, exist_ok=True)
    with olefile.OleFileIO(os.path.join(CORPUS, "poifs", "protect.xlsx")) as f:
        info = f.openstream("EncryptionInfo").read()
        package = f.openstream("EncryptedPackage").read()
    seeds = {"whole": package, "first_blocks": package[:8 + 64], "size_only": package[:8]}
    for name, body in seeds.items():
        for flag in (0, 1):
            with open(os.path.join(folder, "%s_%d" % (name, flag)), "wb") as out:
                out.write(bytes([flag]) + len(info).to_bytes(2, "little") + info + body)


if __name__ == "__main__":
    main()
