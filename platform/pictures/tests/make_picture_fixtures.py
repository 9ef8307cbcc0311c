"""Writes the picture decoders' fixtures into the folder given (default: fixtures/ beside this script).

ImageMagick writes what it can (24-bit and palette BMPs with the 40-byte header, a V5 BMP, the PNG and
JPEG variants); Python's struct writes the BMP forms it does not (1, 4, 16 and 32 bits, run-length data
with deltas and odd absolute runs, top-down rows, the V4 header, bit-field masks) and the damaged files.
Run: python3 make_picture_fixtures.py [folder]
"""

import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testsupport"))

import image_compare  # noqa: E402

W, H = 13, 7


def colour(x, y):
    return ((x * 19 + 7) % 256, (y * 37 + 11) % 256, (x * y * 7 + 3) % 256)


PALETTE = [((i * 53) % 256, (i * 101 + 40) % 256, (255 - i * 16) % 256) for i in range(256)]


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def info_header(size, w, h, bits, compression, image_size, used, masks=None, alpha_mask=0):
    head = struct.pack("<IiiHHIIiiII", size, w, h, 1, bits, compression, image_size, 2835, 2835, used, 0)
    if size >= 52:
        head += struct.pack("<III", *(masks or (0, 0, 0)))
    if size >= 56:
        head += struct.pack("<I", alpha_mask)
    if size > len(head):
        head += struct.pack("<I", 0x73524742)  # the sRGB colour space
        head += b"\0" * (size - len(head))
    return head


def bmp(path, w, h, bits, rows, palette=(), compression=0, masks=None, header=40, topdown=False):
    """rows: the stored rows' bytes (already padded or run-length coded), in stored order."""
    data = b"".join(rows)
    table = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
    extra = struct.pack("<III", *masks) if masks and header == 40 else b""
    info = info_header(header, w, -h if topdown else h, bits, compression, len(data), len(palette), masks)
    offset = 14 + len(info) + len(extra) + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(info + extra + table + data)


def index_of(x, y, colours):
    return (x * 7 + y * 3) % colours


def packed_rows(bits, colours, order):
    rows = []
    for y in order:
        bitsout, row = [], b""
        for x in range(W):
            bitsout.append(format(index_of(x, y, colours), "0%db" % bits))
        s = "".join(bitsout)
        s += "0" * (-len(s) % 8)
        row = bytes(int(s[i:i + 8], 2) for i in range(0, len(s), 8))
        rows.append(pad4(row))
    return rows


def direct_rows(bits, order, pack):
    return [pad4(b"".join(pack(*colour(x, y)) for x in range(W))) for y in order]


def write_bmps(out):
    up = range(H - 1, -1, -1)
    bmp(f"{out}/bmp1.bmp", W, H, 1, packed_rows(1, 2, up), PALETTE[:2])
    bmp(f"{out}/bmp4.bmp", W, H, 4, packed_rows(4, 16, up), PALETTE[:16])
    bmp(f"{out}/bmp8.bmp", W, H, 8, packed_rows(8, 91, up), PALETTE[:91])
    p555 = lambda r, g, b: struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
    p565 = lambda r, g, b: struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
    bmp(f"{out}/bmp16_555.bmp", W, H, 16, direct_rows(16, up, p555))
    bmp(f"{out}/bmp16_555_fields.bmp", W, H, 16, direct_rows(16, up, p555), compression=3,
        masks=(0x7C00, 0x03E0, 0x001F))
    bmp(f"{out}/bmp16_565_fields.bmp", W, H, 16, direct_rows(16, up, p565), compression=3,
        masks=(0xF800, 0x07E0, 0x001F))
    bmp(f"{out}/bmp16_565_v5.bmp", W, H, 16, direct_rows(16, up, p565), compression=3,
        masks=(0xF800, 0x07E0, 0x001F), header=124)
    bmp(f"{out}/bmp32.bmp", W, H, 32, direct_rows(32, up, lambda r, g, b: bytes((b, g, r, 0))))
    bmp(f"{out}/bmp24_topdown.bmp", W, H, 24, direct_rows(24, range(H), lambda r, g, b: bytes((b, g, r))),
        topdown=True)
    bmp(f"{out}/bmp24_v4.bmp", W, H, 24, direct_rows(24, up, lambda r, g, b: bytes((b, g, r))), header=108)
    # Run-length rows, bottom row first: encoded runs, odd absolute runs with their padding, deltas.
    rle8 = [bytes([3, 1, 0, 3, 2, 3, 2, 0, 2, 0, 0, 0]),
            bytes([0, 2, 2, 1]),
            bytes([6, 3, 0, 0]),
            bytes([0, 5, 1, 2, 3, 1, 2, 0, 3, 3, 0, 1])]
    bmp(f"{out}/bmp_rle8.bmp", 8, 4, 8, rle8, PALETTE[:4], compression=1)
    rle4 = [bytes([5, 0x12, 0, 3, 0x34, 0x50, 0, 0]),
            bytes([0, 5, 0x12, 0x34, 0x50, 0, 3, 0x67, 0, 0]),
            bytes([0, 2, 3, 0, 5, 0x89, 0, 0]),
            bytes([8, 0xAB, 0, 1])]
    bmp(f"{out}/bmp_rle4.bmp", 8, 4, 4, rle4, PALETTE[:16], compression=2)


def write_with_magick(convert, out, work):
    base = f"{work}/base.ppm"
    image_compare.write_ppm(base, W, H, colour)
    alpha = f"{work}/alpha.pam"
    with open(alpha, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (W, H))
        for y in range(H):
            for x in range(W):
                f.write(bytes(colour(x, y)) + bytes([(x * 40) % 256]))
    # Without dates and text chunks the files are the same on every run.
    run = lambda *args: subprocess.run([convert, *args[:-1], "-strip", args[-1]], check=True)
    run(base, f"BMP3:{out}/bmp24.bmp")
    run(base, "-colors", "12", "-type", "Palette", f"BMP3:{out}/bmp8_magick.bmp")
    run(base, f"BMP:{out}/bmp24_v5.bmp")
    run(base, "-colorspace", "Gray", "-define", "png:color-type=0", f"{out}/png_grey.png")
    run(alpha, "-colorspace", "Gray", "-define", "png:color-type=4", f"{out}/png_grey_alpha.png")
    run(alpha, "-channel", "A", "-threshold", "50%", "+channel", "-colors", "8", f"PNG8:{out}/png_palette_trns.png")
    run(base, "-depth", "16", f"PNG48:{out}/png16.png")
    run(alpha, f"PNG32:{out}/png_alpha.png")
    run(base, "-interlace", "PNG", f"{out}/png_interlaced.png")
    run(base, "-quality", "90", f"{out}/jpeg_rgb.jpg")
    run(base, "-colorspace", "Gray", "-quality", "90", f"{out}/jpeg_grey.jpg")
    run(base, "-colorspace", "CMYK", "-quality", "90", f"{out}/jpeg_cmyk.jpg")
    run(base, "-interlace", "JPEG", "-quality", "90", f"{out}/jpeg_progressive.jpg")


def write_odd_opaque(convert, out, work):
    """An opaque RGBA picture of odd width and height (117 x 169) with fine stripes and smooth ramps, for
    the shrink to half size."""
    w, h = 117, 169
    pam = f"{work}/odd.pam"
    with open(pam, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        for y in range(h):
            for x in range(w):
                stripe = 255 if (x // 3 + y // 5) % 2 else 0
                f.write(bytes([stripe, (x * 2) % 256, (y * 3) % 256, 255]))
    subprocess.run([convert, pam, "-strip", f"PNG32:{out}/png_odd_opaque.png"], check=True)


def write_derived(out):
    with open(f"{out}/bmp24.bmp", "rb") as f:
        data = f.read()
    with open(f"{out}/dib24.dib", "wb") as f:
        f.write(data[14:])
    with open(f"{out}/png_alpha.png", "rb") as f:
        data = f.read()
    with open(f"{out}/png_prefixed.bin", "wb") as f:
        f.write(bytes(range(16)) + data)
    with open(f"{out}/jpeg_rgb.jpg", "rb") as f:
        data = f.read()
    # Cut in the middle of the scan data, the headers whole.
    scan = data.index(b"\xff\xda")
    with open(f"{out}/jpeg_truncated.jpg", "wb") as f:
        f.write(data[: scan + (len(data) - scan) // 2])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    os.makedirs(out, exist_ok=True)
    convert = image_compare.imagemagick_convert()
    with tempfile.TemporaryDirectory() as work:
        write_with_magick(convert, out, work)
        write_odd_opaque(convert, out, work)
    write_bmps(out)
    write_derived(out)


if __name__ == "__main__":
    main()
