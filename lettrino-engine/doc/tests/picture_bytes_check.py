#!/usr/bin/python3
"""Checks that picture bytes decode as their format says.

    picture_bytes_check.py FILE...

Each FILE is named <anything>.<format>, the format one of png, jpg, dib, wmf, emf, pct. Prints one
line per file, "<file name> <result>":
  <width> <height>   a bitmap ImageMagick's identify reads (a DIB is given a bitmap file header
                     first), its pixel size
  metafile           a WMF that libwmf's wmf2svg converts, an EMF whose header carries the signature,
                     a PICT (no 512-byte file header) of version 2 whose opcodes up to the end one
                     are whole
  bad <reason>       anything else
"""
import os
import struct
import subprocess
import sys
import tempfile


def with_file_header(dib):
    """A BMP file of a device-independent bitmap: the 14-byte header pointing past the colour table."""
    header_size, = struct.unpack_from("<I", dib, 0)
    bits, = struct.unpack_from("<H", dib, 14)
    compression, used = struct.unpack_from("<I", dib, 16)[0], struct.unpack_from("<I", dib, 32)[0]
    colours = used or (1 << bits if bits <= 8 else 0)
    masks = 12 if compression == 3 and header_size == 40 else 0
    offset = 14 + header_size + masks + 4 * colours
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib


def pict_opcodes_whole(data):
    """A version 2 PICT's opcodes walked from its version opcode to its end opcode (0x00FF): only those
    of fixed length a small picture holds (no-op, version, header, short comment)."""
    if data[10:14] != b"\x00\x11\x02\xff":
        return False
    at, lengths = 14, {0x0000: 0, 0x0C00: 24, 0x00A0: 2}
    while at + 2 <= len(data):
        opcode, = struct.unpack_from(">H", data, at)
        if opcode == 0x00FF:
            return True
        if opcode not in lengths:
            return False
        at += 2 + lengths[opcode]
    return False


def identify(path):
    run = subprocess.run(["identify", "-format", "%w %h\n", path], capture_output=True, text=True, timeout=60)
    lines = run.stdout.split("\n")
    return lines[0] if run.returncode == 0 and lines[0] else "bad identify: " + run.stderr.strip()[:80]


def check(path, work):
    kind = os.path.splitext(path)[1].lstrip(".")
    with open(path, "rb") as f:
        data = f.read()
    if kind in ("png", "jpg"):
        return identify(path)
    if kind == "dib":
        bmp = os.path.join(work, os.path.basename(path) + ".bmp")
        with open(bmp, "wb") as f:
            f.write(with_file_header(data))
        return identify(bmp)
    if kind == "wmf":
        svg = os.path.join(work, os.path.basename(path) + ".svg")
        run = subprocess.run(["wmf2svg", "-o", svg, path], capture_output=True, timeout=60)
        return "metafile" if run.returncode == 0 and os.path.getsize(svg) > 0 else "bad wmf2svg"
    if kind == "emf":
        return "metafile" if data[40:44] == b" EMF" else "bad signature"
    if kind == "pct":
        return "metafile" if pict_opcodes_whole(data) else "bad opcodes"
    return "bad format " + kind


def main(paths):
    with tempfile.TemporaryDirectory() as work:
        for path in paths:
            print(os.path.basename(path), check(path, work))


if __name__ == "__main__":
    main(sys.argv[1:])
