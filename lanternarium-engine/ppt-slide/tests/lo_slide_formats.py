#!/usr/bin/python3
"""The text formats LibreOffice Impress reads in presentations, shape by shape.

  lo_slide_formats.py FILE...

With one office, for each FILE prints "F <path>", then "R not opened" when LibreOffice can not open it,
else for every shape holding text on every slide (groups walked into), in page order:
  B <page> <text as UTF-16LE hex, paragraphs joined by U+000D>
  p <adjust> <numbering level>                         one per paragraph
  r <length> <bold> <italic> <underline> <height in tenths of a point> <colour>   one per text portion
ParaAdjust is LibreOffice's: 0 left, 1 right, 2 block, 3 centre (-1 when void). Bold is a weight above 100, italic
a slant other than NONE, underline any other than NONE; the colour is 0xRRGGBB (-1 automatic).
Field portions count with the length of their text.
"""
import sys

import lo_session


def number(value):
    return -1 if value is None else int(value)


def portions(paragraph):
    out = []
    enumeration = paragraph.createEnumeration()
    while enumeration.hasMoreElements():
        portion = enumeration.nextElement()
        text = portion.getString()
        if not text:
            continue
        posture = portion.getPropertyValue('CharPosture').value
        out.append('r %d %d %d %d %d %d' % (
            len(text), 1 if portion.getPropertyValue('CharWeight') > 100 else 0,
            0 if posture == 'NONE' else 1,
            0 if portion.getPropertyValue('CharUnderline') == 0 else 1,
            int(round(portion.getPropertyValue('CharHeight') * 10)),
            number(portion.getPropertyValue('CharColor'))))
    return out


def describe_shape(page, shape, lines):
    if shape.supportsService('com.sun.star.drawing.GroupShape'):
        for k in range(shape.getCount()):
            describe_shape(page, shape.getByIndex(k), lines)
        return
    if not hasattr(shape, 'getText') or not shape.supportsService('com.sun.star.drawing.Text'):
        return
    text = shape.getText()
    paragraphs = []
    body = []
    enumeration = text.createEnumeration()
    while enumeration.hasMoreElements():
        paragraph = enumeration.nextElement()
        if not paragraph.supportsService('com.sun.star.text.Paragraph'):
            continue
        paragraphs.append(paragraph.getString())
        try:
            level = paragraph.getPropertyValue('NumberingLevel')
        except Exception:
            level = -1
        body.append('p %d %d' % (number(paragraph.getPropertyValue('ParaAdjust')), number(level)))
        body.extend(portions(paragraph))
    joined = '\r'.join(paragraphs)
    if not joined:
        return
    lines.append('B %d %s' % (page, joined.encode('utf-16-le').hex()))
    lines.extend(body)


def describe(doc):
    lines = []
    pages = doc.getDrawPages()
    for page in range(pages.getCount()):
        slide = pages.getByIndex(page)
        for k in range(slide.getCount()):
            describe_shape(page, slide.getByIndex(k), lines)
    return '\n'.join(lines)


def main():
    paths = sys.argv[1:]
    answers = lo_session.answers_with_restarts(paths, describe)
    for path, answer in zip(paths, answers):
        print('F %s' % path)
        if answer == 'failed':
            print('R not opened')
        elif answer:
            print(answer)


if __name__ == '__main__':
    main()
