"""Packages under the standard (AES-128, SHA-1) encryption of Office Open XML documents, written the way
the office stores them: an "EncryptionInfo" stream and an "EncryptedPackage" stream in a compound file of
the script's own (python3-cryptography for AES). Debian's python3-msoffcrypto-tool reads such files but
cannot write them. Fixture scripts of every engine import it:

    sys.path.insert(0, <repository>/testsupport)
    import encrypted_package
    encrypted_package.write(path, password, plaintext_zip_bytes)
"""
import hashlib
import os
import struct

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

# --- the encryption ----------------------------------------------------------------------------------


def derive_key(password, salt):
    h = hashlib.sha1(salt + password.encode("utf-16-le")).digest()
    for i in range(50000):
        h = hashlib.sha1(struct.pack("<I", i) + h).digest()
    h = hashlib.sha1(h + struct.pack("<I", 0)).digest()
    x = bytes(a ^ b for a, b in zip(b"\x36" * 64, h + b"\x00" * 44))
    return hashlib.sha1(x).digest()[:16]


def aes_ecb(key, data):
    encryptor = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return encryptor.update(data) + encryptor.finalize()


def encryption_info(key, salt):
    csp = "Microsoft Enhanced RSA and AES Cryptographic Provider".encode("utf-16-le") + b"\x00\x00"
    header = struct.pack("<IIIIIIII", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    verifier = os.urandom(16)
    verifier_hash = hashlib.sha1(verifier).digest() + b"\x00" * 12
    return (struct.pack("<HHII", 4, 2, 0x24, len(header)) + header + struct.pack("<I", 16) + salt +
            aes_ecb(key, verifier) + struct.pack("<I", 20) + aes_ecb(key, verifier_hash))


def encrypted_package(key, plain):
    padded = plain + os.urandom((16 - len(plain) % 16) % 16)
    return struct.pack("<Q", len(plain)) + aes_ecb(key, padded)


# --- the compound file -------------------------------------------------------------------------------

SECTOR = 512
MINI = 64
CUTOFF = 4096
FREE, END, FAT_SECTOR, NO_STREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def directory_entry(name, kind, start=END, size=0, left=NO_STREAM, right=NO_STREAM, child=NO_STREAM):
    encoded = name.encode("utf-16-le") + b"\x00\x00" if name else b""
    return (encoded.ljust(64, b"\x00") + struct.pack("<HBBIII", len(encoded), kind, 1, left, right, child) +
            b"\x00" * 16 + struct.pack("<I", 0) + b"\x00" * 16 + struct.pack("<IQ", start, size))


def compound_file(streams):
    """streams: (name, bytes) pairs in the root storage, in any order."""
    streams = sorted(streams, key=lambda stream: (len(stream[0]), stream[0].upper()))
    sectors = []  # 512-byte sectors after the header
    fat = []

    def add_chain(data):
        start = len(sectors)
        count = max(1, -(-len(data) // SECTOR))
        for k in range(count):
            sectors.append(data[k * SECTOR:(k + 1) * SECTOR].ljust(SECTOR, b"\x00"))
            fat.append(start + k + 1 if k + 1 < count else END)
        return start

    big = [(name, data) for name, data in streams if len(data) >= CUTOFF]
    small = [(name, data) for name, data in streams if len(data) < CUTOFF]
    starts = {name: add_chain(data) for name, data in big}
    mini_stream = b""
    mini_fat = []
    for name, data in small:
        starts[name] = len(mini_stream) // MINI
        count = max(1, -(-len(data) // MINI))
        mini_fat += [starts[name] + k + 1 if k + 1 < count else END for k in range(count)]
        mini_stream += data.ljust(count * MINI, b"\x00")
    root_start = add_chain(mini_stream) if mini_stream else END
    mini_table = b"".join(struct.pack("<I", e) for e in mini_fat)
    mini_fat_start = add_chain(mini_table.ljust(-(-len(mini_table) // SECTOR) * SECTOR, b"\xff")) if mini_fat else END
    # The streams as a chain of right siblings, each sorting after the one before.
    entries = directory_entry("Root Entry", 5, root_start, len(mini_stream), child=1)
    for n, (name, data) in enumerate(streams):
        entries += directory_entry(name, 2, starts[name], len(data), right=n + 2 if n + 1 < len(streams) else NO_STREAM)
    entries += directory_entry("", 0, 0) * (-(len(streams) + 1) % 4)
    directory_start = add_chain(entries)
    fat_count = 1
    while fat_count * (SECTOR // 4) < len(sectors) + fat_count:
        fat_count += 1
    fat_sectors = list(range(len(sectors), len(sectors) + fat_count))
    fat += [FAT_SECTOR] * fat_count
    fat += [FREE] * (fat_count * (SECTOR // 4) - len(fat))
    table = b"".join(struct.pack("<I", e) for e in fat)
    sectors += [table[k * SECTOR:(k + 1) * SECTOR] for k in range(fat_count)]
    difat = fat_sectors + [FREE] * (109 - fat_count)
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\x00" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\x00" * 6 +
              struct.pack("<IIIIIIIII", 0, fat_count, directory_start, 0, CUTOFF, mini_fat_start,
                          -(-len(mini_table) // SECTOR), END, 0) +
              b"".join(struct.pack("<I", e) for e in difat))
    return header + b"".join(sectors)


def write(path, password, plain):
    """Writes the plaintext package encrypted under the password; the encrypted package must reach the
    compound file's big-stream area (4096 bytes or more)."""
    salt = os.urandom(16)
    key = derive_key(password, salt)
    package = encrypted_package(key, plain)
    assert len(package) >= CUTOFF
    with open(path, "wb") as f:
        f.write(compound_file([("EncryptionInfo", encryption_info(key, salt)), ("EncryptedPackage", package)]))
