#!/usr/bin/env python3
"""The DrawingML preset colour names, each with the value of the CSS colour of the same name (dk, lt and
med spelled dark, light and medium), as "NAME RRGGBB" lines."""
import webcolors

NAMES = """aliceBlue antiqueWhite aqua aquamarine azure beige bisque black blanchedAlmond blue blueViolet brown
burlyWood cadetBlue chartreuse chocolate coral cornflowerBlue cornsilk crimson cyan deepPink deepSkyBlue dimGray
dkBlue dkCyan dkGoldenrod dkGray dkGreen dkKhaki dkMagenta dkOliveGreen dkOrange dkOrchid dkRed dkSalmon
dkSeaGreen dkSlateBlue dkSlateGray dkTurquoise dkViolet dodgerBlue firebrick floralWhite forestGreen fuchsia
gainsboro ghostWhite gold goldenrod gray green greenYellow honeydew hotPink indianRed indigo ivory khaki lavender
lavenderBlush lawnGreen lemonChiffon lime limeGreen linen ltBlue ltCoral ltCyan ltGoldenrodYellow ltGray ltGreen
ltPink ltSalmon ltSeaGreen ltSkyBlue ltSlateGray ltSteelBlue ltYellow magenta maroon medAquamarine medBlue
medOrchid medPurple medSeaGreen medSlateBlue medSpringGreen medTurquoise medVioletRed midnightBlue mintCream
mistyRose moccasin navajoWhite navy oldLace olive oliveDrab orange orangeRed orchid paleGoldenrod paleGreen
paleTurquoise paleVioletRed papayaWhip peachPuff peru pink plum powderBlue purple red rosyBrown royalBlue
saddleBrown salmon sandyBrown seaGreen seaShell sienna silver skyBlue slateBlue slateGray snow springGreen
steelBlue tan teal thistle tomato turquoise violet wheat white whiteSmoke yellow yellowGreen""".split()

for name in NAMES:
    css = name
    for short, long in (("dk", "dark"), ("lt", "light"), ("med", "medium")):
        if css.startswith(short) and css[len(short)].isupper():
            css = long + css[len(short):]
    print(name, webcolors.name_to_hex(css.lower())[1:].upper())
