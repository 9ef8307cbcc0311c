#!/usr/bin/env python3
"""Draws the framework's installed pictures as PNG files into a folder.

    draw-icons.py <folder>

The pictures are plain shapes (a page with a folded corner, a folder, a plus), drawn with
four-by-four supersampling; only the standard library is needed.
"""
import os
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


def render(width, height, shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b, a)), later shapes drawn over earlier ones."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = (0, 0, 0, 0)
                    for inside, fill in shapes:
                        if inside(x, y):
                            colour = fill
                    alpha = colour[3] / 255.0
                    for i in range(3):
                        acc[i] += colour[i] * alpha
                    acc[3] += alpha
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a > 0:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(a * 255)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def page(size, fold):
    """A page with its top-right corner folded away."""
    left, top, right, bottom = size * 0.18, size * 0.06, size * 0.82, size * 0.94
    return lambda x, y: left <= x < right and top <= y < bottom and (x - (right - fold)) + (top + fold - y) <= fold


def folded_corner(size, fold):
    right, top = size * 0.82, size * 0.06
    return lambda x, y: right - fold <= x < right and top <= y < top + fold and (x - (right - fold)) <= (y - top)


def document_icon(size, band, xml):
    fold = size * 0.22
    shapes = [
        (page(size, fold), (250, 250, 250, 255)),
        (folded_corner(size, fold), (200, 200, 200, 255)),
        (rect(size * 0.18, size * 0.55, size * 0.82, size * 0.80), band),
    ]
    for line in range(3):
        y = size * (0.30 + 0.07 * line)
        shapes.append((rect(size * 0.28, y, size * 0.62, y + size * 0.03), (150, 150, 150, 255)))
    if xml:
        # The XML formats carry a white stripe through the band.
        shapes.append((rect(size * 0.18, size * 0.655, size * 0.82, size * 0.695), (255, 255, 255, 255)))
    return render(size, size, shapes)


def open_icon(size):
    body = (240, 190, 70, 255)
    tab = (215, 160, 50, 255)
    return render(size, size, [
        (rect(size * 0.10, size * 0.22, size * 0.42, size * 0.32), tab),
        (rect(size * 0.10, size * 0.30, size * 0.90, size * 0.80), body),
        (lambda x, y: size * 0.16 <= y < size * 0.80 and size * 0.10 + (size * 0.80 - y) * 0.3 <= x < size * 0.96
         and y >= size * 0.42, (250, 210, 100, 255)),
    ])


def new_icon(size):
    fold = size * 0.22
    cx, cy, r = size * 0.66, size * 0.70, size * 0.20
    return render(size, size, [
        (page(size, fold), (250, 250, 250, 255)),
        (folded_corner(size, fold), (200, 200, 200, 255)),
        (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (0, 149, 204, 255)),
        (rect(cx - r * 0.6, cy - r * 0.15, cx + r * 0.6, cy + r * 0.15), (255, 255, 255, 255)),
        (rect(cx - r * 0.15, cy - r * 0.6, cx + r * 0.15, cy + r * 0.6), (255, 255, 255, 255)),
    ])


def logo(size):
    c = size / 2
    return render(size, size, [
        (lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (size * 0.46) ** 2, (0, 149, 204, 255)),
        (lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (size * 0.30) ** 2, (255, 255, 255, 255)),
        (lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (size * 0.16) ** 2, (0, 149, 204, 255)),
    ])


def background(size):
    return [[(48, 48, 48, 255) if (x // 8 + y // 8) % 2 else (56, 56, 56, 255) for x in range(size)]
            for y in range(size)]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "HomeScreenOpenFileIcon.png": lambda: open_icon(75),
        "HomeScreenNewFileIcon.png": lambda: new_icon(75),
        "AboutDialogProductLogo.png": lambda: logo(96),
        "background.png": lambda: background(64),
        "fileType_XLS.png": lambda: document_icon(48, (40, 140, 60, 255), False),
        "fileType_XLSX.png": lambda: document_icon(48, (40, 140, 60, 255), True),
        "fileType_DOC.png": lambda: document_icon(48, (40, 90, 170, 255), False),
        "fileType_DOCX.png": lambda: document_icon(48, (40, 90, 170, 255), True),
        "fileType_PPT.png": lambda: document_icon(48, (210, 90, 40, 255), False),
        "fileType_PPTX.png": lambda: document_icon(48, (210, 90, 40, 255), True),
    }
    for name, draw in pictures.items():
        pixels = draw()
        write_png(os.path.join(folder, name), len(pixels[0]), len(pixels), pixels)


if __name__ == "__main__":
    main()
