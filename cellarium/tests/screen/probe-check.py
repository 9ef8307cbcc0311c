#!/usr/bin/python3
"""Checks two screen dumps of Cellarium started with the save-popup probe (SavePopupProbe.h): one
before the probe opened the save popup, one while it is open, and the program's log with the places
the probe reported.

    probe-check.py <before.xwd> <after.xwd> <program.log>

The sheet view fills its window: every pixel right of the view's drawing area (its tiles) and below
it, to the screen's edges, is one of the colours of the view's background picture (drawn by
framework/icons/draw-icons.py). The popup opens against the Save button: the pixels the popup
changed start, less the popup's 5-pixel margin, at the button's left edge (within 10 pixels) and
at most 10 pixels below its bottom. Prints what it found; exit status 0 when all hold, 1 otherwise.
"""
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(here, "..", "..", "..", *path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


xwd_check = load("xwd_check", ["framework", "tests", "program", "xwd-check.py"])
draw_icons = load("draw_icons", ["framework", "icons", "draw-icons.py"])

POPUP_MARGIN = 5
NEAR = 10


def places(log):
    found = {}
    for line in open(log, errors="replace"):
        for what in ("save button", "sheet view"):
            if line.startswith(what + " "):
                found[what] = [int(v) for v in line.split()[2:6]]
    return found


def strips_hold(rows, width, height, view):
    x, y, w, h = view
    background = {pixel[:3] for row in draw_icons.background(64) for pixel in row}
    outside = [(px, py) for py in range(y, height) for px in range(x + w, width)]
    outside += [(px, py) for py in range(y + h, height) for px in range(x, x + w)]
    wrong = [(px, py) for px, py in outside if rows[py][px] not in background]
    print("around the sheet view %s: %d pixels, %d not the background's" % (view, len(outside), len(wrong)))
    if wrong:
        print("  first: %s is %s" % (wrong[0], rows[wrong[0][1]][wrong[0][0]]))
    return len(outside) > 0 and not wrong


def popup_holds(before, after, width, height, button):
    bx, by, bw, bh = button
    changed = [(x, y) for y in range(by + bh, min(height, by + bh + 120))
               for x in range(max(0, bx - NEAR), min(width, bx + bw + 80)) if before[y][x] != after[y][x]]
    if not changed:
        print("below the save button %s nothing changed" % button)
        return False
    left = min(x for x, _ in changed) - POPUP_MARGIN
    top = min(y for _, y in changed) - POPUP_MARGIN
    print("save button %s; the popup's frame at (%d, %d)" % (button, left, top))
    return abs(left - bx) <= NEAR and 0 <= top - (by + bh) <= NEAR


def main():
    before, after = xwd_check.read_xwd(sys.argv[1]), xwd_check.read_xwd(sys.argv[2])
    found = places(sys.argv[3])
    if before is None or after is None or len(found) != 2:
        print("missing dumps or probe lines: %s" % found)
        return 1
    width, height, rows = before
    strips = strips_hold(after[2], width, height, found["sheet view"])
    popup = popup_holds(rows, after[2], width, height, found["save button"])
    return 0 if strips and popup else 1


if __name__ == "__main__":
    sys.exit(main())
