#!/usr/bin/python3
"""Makes the chart reader benchmark's chart part:

    make_chart_bench_part.py OUTPUT.xml [SERIES] [POINTS]

A clustered column chart part of SERIES series (8 by default, at most 25) of POINTS points each (5,000 by
default), as a spreadsheet program stores a chart over a long range: every series with its name, its
category and value references and the cached points of each (text categories, numbers), a title,
shape properties and two axes.
"""
import sys

C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"


def series(k, points):
    letter = chr(ord("B") + k)
    out = ['<c:ser><c:idx val="%d"/><c:order val="%d"/>' % (k, k),
           '<c:tx><c:strRef><c:f>Data!$%s$1</c:f><c:strCache><c:ptCount val="1"/><c:pt idx="0"><c:v>Series %d</c:v>'
           '</c:pt></c:strCache></c:strRef></c:tx>' % (letter, k + 1),
           '<c:spPr><a:solidFill><a:srgbClr val="%02X%02X%02X"/></a:solidFill><a:ln><a:noFill/></a:ln></c:spPr>'
           % (40 * k % 256, 90 * k % 256, 150 * k % 256),
           '<c:cat><c:strRef><c:f>Data!$A$2:$A$%d</c:f><c:strCache><c:ptCount val="%d"/>' % (points + 1, points)]
    out += ['<c:pt idx="%d"><c:v>Day %d</c:v></c:pt>' % (p, p + 1) for p in range(points)]
    out.append('</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:f>Data!$%s$2:$%s$%d</c:f><c:numCache>'
               '<c:formatCode>General</c:formatCode><c:ptCount val="%d"/>' % (letter, letter, points + 1, points))
    out += ['<c:pt idx="%d"><c:v>%s</c:v></c:pt>' % (p, repr((p * 37 + k * 11) % 1000 / 8)) for p in range(points)]
    out.append('</c:numCache></c:numRef></c:val></c:ser>')
    return "".join(out)


def main(argv):
    path = argv[1]
    count = min(int(argv[2]) if len(argv) > 2 else 8, 25)  # columns B to Z
    points = int(argv[3]) if len(argv) > 3 else 5000
    parts = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
             '<c:chartSpace xmlns:c="%s" xmlns:a="%s"><c:chart>' % (C, A),
             '<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Daily figures</a:t></a:r></a:p></c:rich></c:tx>'
             '<c:overlay val="0"/></c:title><c:autoTitleDeleted val="0"/><c:plotArea><c:layout/>',
             '<c:barChart><c:barDir val="col"/><c:grouping val="clustered"/><c:varyColors val="0"/>']
    parts += [series(k, points) for k in range(count)]
    parts.append('<c:gapWidth val="150"/><c:axId val="1"/><c:axId val="2"/></c:barChart>'
                 '<c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/>'
                 '<c:axPos val="b"/><c:crossAx val="2"/></c:catAx>'
                 '<c:valAx><c:axId val="2"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/>'
                 '<c:axPos val="l"/><c:majorGridlines/><c:crossAx val="1"/></c:valAx></c:plotArea>'
                 '<c:legend><c:legendPos val="r"/></c:legend><c:plotVisOnly val="1"/></c:chart></c:chartSpace>')
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    main(sys.argv)
