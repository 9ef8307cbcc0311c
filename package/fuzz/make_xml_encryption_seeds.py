#!/usr/bin/python3
"""Writes the seeds of the encrypted-package fuzz target beside this script: the two-byte length of
EncryptionInfo, EncryptionInfo, then EncryptedPackage, taken from the standard-encrypted workbook of
../shared/corpus (password "VelvetSweatshop") with its package whole and cut short, and with its
EncryptionInfo cut short."""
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
    info_cut = info[:60]
    for name, body in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(len(info).to_bytes(2, "little") + info + body)
    with open(os.path.join(folder, "info_cut"), "wb") as out:
        out.write(len(info_cut).to_bytes(2, "little") + info_cut + package[:8])


if __name__ == "__main__":
    main()
