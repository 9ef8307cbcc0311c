#!/usr/bin/python3
"""Clicks the pointer at points of an X display through the XTEST extension, as a user's taps.
    x-taps.py <display> <x>,<y>[,<hold ms>] ...   (a point "sleep:<ms>" waits)"""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


def main():
    display = x11.XOpenDisplay(sys.argv[1].encode())
    if not display:
        sys.exit("cannot open display " + sys.argv[1])
    for step in sys.argv[2:]:
        if step.startswith("sleep:"):
            time.sleep(int(step[6:]) / 1000.0)
            continue
        parts = [int(p) for p in step.split(",")]
        x, y = parts[0], parts[1]
        hold = parts[2] if len(parts) > 2 else 30
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        x11.XFlush(display)
        time.sleep(hold / 1000.0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x11.XFlush(display)
        time.sleep(0.05)
    x11.XCloseDisplay(display)


main()
