#!/usr/bin/python3
"""Writes colours.pptx into FOLDER, with python's zipfile only:

    make_drawingml_fixture.py FOLDER

A presentation of one slide, with its master, layout and theme, whose shapes are filled with scheme
and preset colours under lumMod, lumOff, shade and tint through the master's colour map, and whose one
run and paragraph per shape carry sizes, bold, italic, underline, colours, fonts, alignment and margins.
The shapes in order are listed in SHAPES (fill, paragraph properties, run properties).
"""
import io
import os
import sys
import zipfile

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="%s" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"' % R)
CT = "application/vnd.openxmlformats-officedocument."

SHAPES = [
    ('<a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr>',
     'algn="ctr" marL="457200" indent="0"', 'sz="2400" b="1"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>'
     '<a:latin typeface="Liberation Serif"/></a:rPr'),
    ('<a:schemeClr val="bg1"><a:lumMod val="85000"/></a:schemeClr>',
     'algn="r" marL="914400" indent="0"', 'sz="1800" i="1" u="sng"><a:solidFill><a:schemeClr val="tx2"/></a:solidFill></a:rPr'),
    ('<a:schemeClr val="accent2"><a:lumMod val="60000"/><a:lumOff val="40000"/></a:schemeClr>',
     'algn="l" marL="0" indent="0"', 'sz="3200" b="0" i="0"><a:solidFill><a:prstClr val="dkOrchid"/></a:solidFill></a:rPr'),
    ('<a:prstClr val="medSeaGreen"/>',
     'algn="ctr" marL="228600" indent="0"', 'sz="1200" u="none"><a:solidFill><a:schemeClr val="accent6">'
     '<a:lumMod val="50000"/></a:schemeClr></a:solidFill></a:rPr'),
    ('<a:schemeClr val="tx2"><a:lumMod val="40000"/><a:lumOff val="60000"/></a:schemeClr>',
     'algn="l" marL="685800" indent="0"', 'sz="2000" b="1" i="1"><a:solidFill><a:schemeClr val="bg1"/></a:solidFill></a:rPr'),
    ('<a:srgbClr val="FFFFFF"><a:shade val="50000"/></a:srgbClr>',
     'algn="l" marL="0" indent="0"', 'sz="1400"><a:solidFill><a:srgbClr val="000000"><a:tint val="50000"/></a:srgbClr></a:solidFill></a:rPr'),
    ('<a:schemeClr val="accent5"><a:tint val="40000"/></a:schemeClr>',
     'algn="l" marL="0" indent="0"', 'sz="1400"/'),
]

THEME = (DECL + '<a:theme %s name="Fixture"><a:themeElements><a:clrScheme name="Fixture">'
         '<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>'
         '<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>'
         '<a:accent1><a:srgbClr val="4F81BD"/></a:accent1><a:accent2><a:srgbClr val="C0504D"/></a:accent2>'
         '<a:accent3><a:srgbClr val="9BBB59"/></a:accent3><a:accent4><a:srgbClr val="8064A2"/></a:accent4>'
         '<a:accent5><a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6>'
         '<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink></a:clrScheme>'
         '<a:fontScheme name="Fixture"><a:majorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/><a:cs typeface=""/>'
         '</a:majorFont><a:minorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>'
         '</a:fontScheme><a:fmtScheme name="Fixture"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '</a:fillStyleLst><a:lnStyleLst><a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
         '<a:ln w="25400"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
         '<a:ln w="38100"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>'
         '<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>'
         '<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements>'
         '</a:theme>' % NS.split(" ")[0])

CLR_MAP = ('<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
           'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>')
EMPTY_TREE = ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
              '<p:grpSpPr/></p:spTree></p:cSld>')


def rels(rows):
    body = "".join('<Relationship Id="rId%d" Type="%s/%s" Target="%s"/>' % (n + 1, R, kind, target)
                   for n, (kind, target) in enumerate(rows))
    return DECL + '<Relationships xmlns="%s">%s</Relationships>' % (PKG, body)


def shape(n, fill, para, run):
    top = 300000 + n * 900000
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="Shape %d"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
            '<p:spPr><a:xfrm><a:off x="457200" y="%d"/><a:ext cx="6000000" cy="800000"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill>%s</a:solidFill></p:spPr>'
            '<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr %s/><a:r><a:rPr lang="en-US" %s><a:t>Shape %d</a:t></a:r>'
            '</a:p></p:txBody></p:sp>' % (n + 2, n + 1, top, fill, para, run, n + 1))


def entries():
    slide = (DECL + '<p:sld %s><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/>'
             '</p:nvGrpSpPr><p:grpSpPr/>%s</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>'
             % (NS, "".join(shape(n, *s) for n, s in enumerate(SHAPES))))
    master = (DECL + '<p:sldMaster %s>%s%s<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/>'
              '</p:sldLayoutIdLst></p:sldMaster>' % (NS, EMPTY_TREE, CLR_MAP))
    layout = (DECL + '<p:sldLayout %s type="blank">%s<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>'
              % (NS, EMPTY_TREE))
    presentation = (DECL + '<p:presentation %s><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/>'
                    '</p:sldMasterIdLst><p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>'
                    '<p:sldSz cx="9144000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>' % NS)
    overrides = [("/ppt/presentation.xml", CT + "presentationml.presentation.main+xml"),
                 ("/ppt/slides/slide1.xml", CT + "presentationml.slide+xml"),
                 ("/ppt/slideMasters/slideMaster1.xml", CT + "presentationml.slideMaster+xml"),
                 ("/ppt/slideLayouts/slideLayout1.xml", CT + "presentationml.slideLayout+xml"),
                 ("/ppt/theme/theme1.xml", CT + "theme+xml")]
    types = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>%s</Types>'
             % "".join('<Override PartName="%s" ContentType="%s"/>' % row for row in overrides))
    return [
        ("[Content_Types].xml", types),
        ("_rels/.rels", rels([("officeDocument", "ppt/presentation.xml")])),
        ("ppt/presentation.xml", presentation),
        ("ppt/_rels/presentation.xml.rels", rels([("slideMaster", "slideMasters/slideMaster1.xml"),
                                                  ("slide", "slides/slide1.xml"), ("theme", "theme/theme1.xml")])),
        ("ppt/slideMasters/slideMaster1.xml", master),
        ("ppt/slideMasters/_rels/slideMaster1.xml.rels", rels([("slideLayout", "../slideLayouts/slideLayout1.xml"),
                                                               ("theme", "../theme/theme1.xml")])),
        ("ppt/slideLayouts/slideLayout1.xml", layout),
        ("ppt/slideLayouts/_rels/slideLayout1.xml.rels", rels([("slideMaster", "../slideMasters/slideMaster1.xml")])),
        ("ppt/slides/slide1.xml", slide),
        ("ppt/slides/_rels/slide1.xml.rels", rels([("slideLayout", "../slideLayouts/slideLayout1.xml")])),
        ("ppt/theme/theme1.xml", THEME),
    ]


def main(folder):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, text in entries():
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), text.encode("utf-8"), zipfile.ZIP_DEFLATED)
    with open(os.path.join(folder, "colours.pptx"), "wb") as f:
        f.write(buffer.getvalue())


if __name__ == "__main__":
    main(sys.argv[1])
