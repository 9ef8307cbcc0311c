"""Pictures as the python oracles, checks and fixture scripts handle them: binary PPM pictures
(pdftoppm, ImageMagick) read into their size and pixel bytes, and written from a function of the
pixel; and ImageMagick's convert found. The C++ tests read the same pictures through
testsupport/ImageCompare.h.
"""
import shutil
import subprocess
import sys

# Larger sides are no picture a test compares.
MOST_SIDE = 1 << 15


def _fields(data, count):
    """The first count blank-separated fields of a PPM header, comments skipped, and the offset of
    the pixels after the one blank that ends the header; None when the header is cut short."""
    fields, at = [], 0
    while len(fields) < count:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            end = data.find(b"\n", at)
            if end < 0:
                return None
            at = end
            continue
        start = at
        while at < len(data) and not data[at:at + 1].isspace():
            at += 1
        if start == at:
            return None
        fields.append(data[start:at])
    return fields, at + 1


def parse_ppm(data):
    """(width, height, pixels) of the bytes of a binary PPM with a maximum of 255, pixels holding
    the red, green and blue bytes row by row; None when they are another kind or fewer than the
    header says."""
    header = _fields(data, 4)
    if header is None:
        return None
    (magic, width, height, maximum), at = header
    if magic != b"P6" or not (width.isdigit() and height.isdigit() and maximum.isdigit()):
        return None
    width, height = int(width), int(height)
    if int(maximum) != 255 or not (0 < width <= MOST_SIDE and 0 < height <= MOST_SIDE):
        return None
    pixels = data[at:at + width * height * 3]
    if len(pixels) != width * height * 3:
        return None
    return width, height, pixels


def read_ppm(path):
    """parse_ppm of a file; None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            return parse_ppm(f.read())
    except OSError:
        return None


def write_ppm(path, width, height, pixel):
    """Writes a binary PPM of width x height pixels, pixel(x, y) giving each one's (red, green, blue)."""
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for y in range(height):
            for x in range(width):
                f.write(bytes(pixel(x, y)))


def imagemagick_convert():
    """The path of ImageMagick's convert (Debian's convert-im6.q16 first); ends the script when it is
    not installed."""
    for name in ("convert-im6.q16", "convert"):
        path = shutil.which(name)
        if path:
            out = subprocess.run([path, "-version"], capture_output=True, text=True).stdout
            if out.startswith("Version: ImageMagick"):
                return path
    sys.exit("ImageMagick is not installed")
