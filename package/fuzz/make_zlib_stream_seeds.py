#!/usr/bin/python3
"""Writes the seeds of the inflating-stream fuzz target beside this script: a mode byte (bit 0 raw
deflate, bit 1 a given size), four bytes seeding the reads, then a stream Python's zlib compressed."""
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    folder = os.path.join(HERE, "seeds", "zlib_stream")
    os.makedirs(folder, exist_ok=True)
    text = b"".join(b"<w:p><w:r><w:t>paragraph %d</w:t></w:r></w:p>" % k for k in range(300))
    plains = {"text": text, "short": b"abc", "empty": b"", "noise": bytes((k * 131 + k // 7) & 0xFF for k in range(3000))}
    for name, plain in plains.items():
        for mode in (0, 1, 3):
            if mode == 0:
                packed = zlib.compress(plain, 9)
            else:
                deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
                packed = deflate.compress(plain) + deflate.flush()
            with open(os.path.join(folder, "%s_%d" % (name, mode)), "wb") as f:
                f.write(bytes([mode]) + len(plain).to_bytes(4, "little") + packed)


if __name__ == "__main__":
    main()
