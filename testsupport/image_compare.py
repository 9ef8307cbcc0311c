"""Pictures as the python oracles and checks compare them: binary PPM pictures (pdftoppm,
ImageMagick) read into their size and pixel bytes. The C++ tests read the same pictures through
testsupport/ImageCompare.h.
"""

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
