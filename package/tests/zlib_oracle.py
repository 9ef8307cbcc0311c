"""Oracle for the inflating stream: unzip and Python's zlib.

usage: zlib_oracle.py entries PACKAGE...   every deflated entry as unzip -p gives it
       zlib_oracle.py streams FOLDER       writes plain and compressed streams into FOLDER
An entry line: E <package> <name as hex> <size> <sha1 of unzip -p's output>; entries unzip cannot
extract (exit status other than 0), duplicate names and entries unzip gives at another size than the
directory states are left out. "streams" writes <name>.plain
beside <name>.zlib (zlib with its header) or <name>.raw (raw deflate).
"""
import hashlib
import os
import random
import subprocess
import sys
import zipfile
import zlib


def unzip_pattern(name):
    # unzip reads its entry arguments as wildcard patterns: every special character stands in a set.
    return "".join("[" + c + "]" if c in "[]*?\\" else c for c in name)


def extract_each(package, infos):
    """Each entry's bytes as unzip gives them: one unzip for the whole package when its output splits
    at the directory's sizes, else one unzip per entry."""
    files = [i for i in infos if not i.is_dir()]
    whole = subprocess.run(["unzip", "-p", "--", package], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if whole.returncode == 0 and len(whole.stdout) == sum(i.file_size for i in files):
        at = 0
        for info in files:
            yield info, whole.stdout[at:at + info.file_size]
            at += info.file_size
        return
    for info in files:
        run = subprocess.run(["unzip", "-p", "--", package, unzip_pattern(info.filename)],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        # A package whose directories disagree can make unzip give several entries for one name.
        if run.returncode == 0 and len(run.stdout) == info.file_size:
            yield info, run.stdout


def entries(packages):
    for package in packages:
        try:
            with zipfile.ZipFile(package) as z:
                infos = z.infolist()
        except Exception:
            continue
        names = [i.filename for i in infos]
        for info, data in extract_each(package, infos):
            if info.compress_type != zipfile.ZIP_DEFLATED or info.flag_bits & 1 or names.count(info.filename) != 1:
                continue
            raw = info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
            print("E %s %s %d %s" % (package, raw.hex(), len(data), hashlib.sha1(data).hexdigest()))


def text(rng, n):
    words = [b"cell", b"paragraph", b"the", b"of", b"w:t", b"<w:r>", b"\xc3\xa9t\xc3\xa9", b"1234"]
    out = bytearray()
    while len(out) < n:
        out += rng.choice(words) + b" "
    return bytes(out[:n])


def streams(folder):
    rng = random.Random(58)
    plains = {
        "empty": b"",
        "one": b"x",
        "window": text(rng, 1024),
        "window_plus": text(rng, 1025),
        "text": text(rng, 300000),
        "noise": bytes(rng.getrandbits(8) for _ in range(70001)),
        "picture": bytes((i * 7 + (i >> 9)) & 0xFF for i in range(100000)),
    }
    for name, plain in plains.items():
        for level in (0, 1, 9):
            stem = os.path.join(folder, "%s_%d" % (name, level))
            with open(stem + ".plain", "wb") as f:
                f.write(plain)
            with open(stem + ".zlib", "wb") as f:
                f.write(zlib.compress(plain, level))
            raw = zlib.compressobj(level, zlib.DEFLATED, -15)
            with open(stem + ".raw", "wb") as f:
                f.write(raw.compress(plain) + raw.flush())


def main():
    if sys.argv[1] == "entries":
        entries(sys.argv[2:])
    else:
        streams(sys.argv[2])


if __name__ == "__main__":
    main()
