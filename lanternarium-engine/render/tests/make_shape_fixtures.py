#!/usr/bin/python3
"""Writes the shape fixture of the slide renderer's pixel tests: a flat ODP presentation which
LibreOffice stores as shapes.ppt in OUT_DIR. The thumbnail LibreOffice puts in the summary information
is zeroed (no reader here uses it).

  make_shape_fixtures.py OUT_DIR      (run with /usr/bin/python3; testsupport/ on PYTHONPATH)

The page is 25.4 cm x 19.05 cm (10 x 7.5 inches). Slide 1: three filled rectangles (red, blue, green
with a black outline) and a black line; slide 2: the same red rectangle on a yellow background of the
slide's own; slide 3: a rectangle filled with a vertical gradient from red to blue. The rectangles'
places, in cm (x, y, width, height), are RECTS below; the tests read them from here.
"""
import os
import sys

import flat_presentation

RECTS = [('ff0000', 2, 2, 6, 4), ('0000ff', 10, 2, 6, 4), ('00ff00', 2, 10, 8, 5)]
LINE = (12, 12, 22, 16)

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:styles>
  <draw:gradient draw:name="redblue" draw:style="linear" draw:start-color="#ff0000" draw:end-color="#0000ff"
   draw:angle="0" draw:border="0%"/>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="25.4cm" fo:page-height="19.05cm"
   fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm"/></style:page-layout>
  <style:style style:name="dp1" style:family="drawing-page"/>
  <style:style style:name="dp2" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
   draw:fill-color="#ffff00" presentation:background-visible="true"/></style:style>
  <style:style style:name="grline" style:family="graphic"><style:graphic-properties draw:stroke="solid"
   svg:stroke-color="#000000" svg:stroke-width="0.1cm"/></style:style>
  <style:style style:name="grgradient" style:family="graphic"><style:graphic-properties draw:fill="gradient"
   draw:fill-gradient-name="redblue" draw:stroke="none"/></style:style>
'''


def fill_style(index, colour, outlined):
    stroke = 'draw:stroke="solid" svg:stroke-color="#000000" svg:stroke-width="0.1cm"' if outlined else 'draw:stroke="none"'
    return ('  <style:style style:name="gr%d" style:family="graphic"><style:graphic-properties draw:fill="solid"'
            ' draw:fill-color="#%s" %s/></style:style>\n') % (index, colour, stroke)


def rect(style, x, y, w, h):
    return ('<draw:rect draw:style-name="%s" svg:x="%scm" svg:y="%scm" svg:width="%scm" svg:height="%scm"/>'
            % (style, x, y, w, h))


def document():
    text = HEAD
    for index, (colour, _, _, _, _) in enumerate(RECTS):
        text += fill_style(index, colour, index == 2)
    text += (' </office:automatic-styles>\n <office:master-styles>\n'
             '  <style:master-page style:name="Default" style:page-layout-name="PM1" draw:style-name="dp1"/>\n'
             ' </office:master-styles>\n <office:body><office:presentation>\n')
    first = ''.join(rect('gr%d' % i, x, y, w, h) for i, (_, x, y, w, h) in enumerate(RECTS))
    first += ('<draw:line draw:style-name="grline" svg:x1="%scm" svg:y1="%scm" svg:x2="%scm" svg:y2="%scm"/>'
              % LINE)
    _, x, y, w, h = RECTS[0]
    pages = [('dp1', first), ('dp2', rect('gr0', x, y, w, h)), ('dp1', rect('grgradient', 2, 2, 20, 15))]
    for index, (style, shapes) in enumerate(pages):
        text += ('  <draw:page draw:name="p%d" draw:style-name="%s" draw:master-page-name="Default">%s</draw:page>\n'
                 % (index, style, shapes))
    return text + ' </office:presentation></office:body>\n</office:document>\n'


def main():
    out_dir = os.path.abspath(sys.argv[1])
    os.makedirs(out_dir, exist_ok=True)
    flat_presentation.store_as_ppt(document(), os.path.join(out_dir, 'shapes.ppt'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
