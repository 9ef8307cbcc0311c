#!/usr/bin/env python3
"""Prints the tint table of ChartModelTest: colours tinted (amount >= 0) or shaded through the
lightness (amount < 0) with Python's colorsys, channels truncated as the engine truncates them."""
import colorsys

CASES = [((79, 129, 189), 0.4), ((79, 129, 189), -0.25), ((192, 80, 77), 0.6),
         ((155, 187, 89), -0.5), ((128, 100, 162), 0.125), ((247, 150, 70), 0.8)]


def tint(rgb, amount):
    h, l, s = colorsys.rgb_to_hls(*[c / 255 for c in rgb])
    l = l * (1 + amount) if amount < 0 else l * (1 - amount) + amount
    return tuple(int(c * 255) for c in colorsys.hls_to_rgb(h, l, s))


for rgb, amount in CASES:
    out = tint(rgb, amount)
    print("    {{%d, %d, %d}, %g, {%d, %d, %d}}," % (rgb + (amount,) + out))
