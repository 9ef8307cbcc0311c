"""Draws metafiles with independent programs, as PNG files of a given width, for the players' comparison.

WMF pictures go through libwmf's wmf2gd (handed the window of the picture's records as its box), EMF pictures through LibreOffice's graphic filter (one office for
all of them): each picture is stored as a PNG of the width given and the height of its own proportions.
LibreOffice's filter stores a picture at its own size (96 pixels to the inch) whatever size it is asked
for, so it is handed a copy whose frame and reference millimetres are scaled by the same factor: the
drawing is the same, at the size wanted.
Run with /usr/bin/python3 (Debian's python3-uno):
    metafile_oracle.py OUT_DIR WIDTH FILE...
writes OUT_DIR/<file name>.png for each file and prints "ok NAME WIDTH HEIGHT" or "failed NAME".
"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testsupport"))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def scaled_emf(path, width, folder):
    """A copy of the picture that LibreOffice stores width pixels wide, or None when it has no frame."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if len(data) < 88:
        return None
    left, top, right, bottom = struct.unpack_from("<4i", data, 24)
    if right <= left:
        return None
    k = width / ((right - left) / 2540 * 96)
    struct.pack_into("<4i", data, 24, *(round(v * k) for v in (left, top, right, bottom)))
    mm_x, mm_y = struct.unpack_from("<2i", data, 80)
    struct.pack_into("<2i", data, 80, round(mm_x * k), round(mm_y * k))
    copy = os.path.join(folder, "scaled-" + os.path.basename(path))
    with open(copy, "wb") as f:
        f.write(data)
    return copy


def window_wmf(path, folder):
    """A copy of the picture whose placeable header gives the window of its records as the box: wmf2gd
    otherwise draws the box of what the records touch, where the player maps the window."""
    with open(path, "rb") as f:
        data = f.read()
    start = 22 if data[:4] == b"\xd7\xcd\xc6\x9a" else 0
    at = start + 18
    origin, extent = (0, 0), None
    while at + 6 <= len(data):
        words, function = struct.unpack_from("<IH", data, at)
        if words < 3:
            break
        if function in (0x020B, 0x020C) and at + 10 <= len(data):
            y, x = struct.unpack_from("<hh", data, at + 6)
            if function == 0x020B:
                origin = (x, y)
            elif extent is None:
                extent = (x, y)
        at += words * 2
    if extent is None or extent[0] == 0 or extent[1] == 0:
        return None
    left, right = sorted((origin[0], origin[0] + extent[0]))
    top, bottom = sorted((origin[1], origin[1] + extent[1]))
    box = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, left, top, right, bottom, 1440, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", box, i)[0]
    copy = os.path.join(folder, "window-" + os.path.basename(path))
    with open(copy, "wb") as f:
        f.write(box[:20] + struct.pack("<H", checksum) + data[start:])
    return copy


def draw_wmf(path, out, width):
    copy = window_wmf(path, os.path.dirname(out))
    try:
        done = subprocess.run(["wmf2gd", "--maxwidth=%d" % width, "--maxheight=100000", "--maxpect", "-o", out,
                               copy or path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    finally:
        if copy:
            os.remove(copy)
    return done.returncode == 0 and os.path.exists(out)


def draw_emfs(jobs, width):
    import uno
    import lo_session
    from lo_session import prop
    answers = {}
    with lo_session.LibreOffice() as office:
        ctx = office.context
        provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
        for path, out in jobs:
            answers[path] = False
            copy = scaled_emf(path, width, os.path.dirname(out))
            if copy is None:
                continue
            try:
                graphic = provider.queryGraphic((prop("URL", uno.systemPathToFileUrl(copy)),))
                provider.storeGraphic(graphic, (prop("URL", uno.systemPathToFileUrl(os.path.abspath(out))),
                                                prop("MimeType", "image/png")))
                answers[path] = os.path.getsize(out) > 24
            except Exception:
                pass
            os.remove(copy)
    return answers


def main():
    out_dir, width, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    emfs = []
    results = {}
    for path in files:
        out = os.path.join(out_dir, os.path.basename(path) + ".png")
        if path.lower().endswith(".emf"):
            emfs.append((path, out))
        else:
            results[path] = draw_wmf(path, out, width)
    if emfs:
        results.update(draw_emfs(emfs, width))
    for path in files:
        out = os.path.join(out_dir, os.path.basename(path) + ".png")
        if results.get(path) and os.path.getsize(out) > 24:
            w, h = png_size(out)
            print("ok %s %d %d" % (os.path.basename(path), w, h))
        else:
            print("failed %s" % os.path.basename(path))


if __name__ == "__main__":
    main()
