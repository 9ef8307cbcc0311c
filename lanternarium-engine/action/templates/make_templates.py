#!/usr/bin/python3
"""Writes the presentation engine's two built-in new presentations beside this script:

    make_templates.py

new.pptx is a package written here by hand, entry by entry (19 entries, all deflated but the JPEG
thumbnail): one 4:3 slide on a title-slide layout with an empty centred title and an empty subtitle,
a master, a second (title and content) layout, a theme, presentation, view and table-style properties
and the document properties. new.ppt is the same presentation stored by LibreOffice headless as a
PowerPoint 97 file (testsupport/lo_session.py). The build compiles both files into the engine, which
writes them byte for byte when it creates a presentation. Run it again only to change them; the zip
entries carry a fixed date, so new.pptx comes out the same on every run.
"""
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTSUPPORT = os.path.join(HERE, "..", "..", "..", "testsupport")

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PML = "http://schemas.openxmlformats.org/presentationml/2006/main"
DML = "http://schemas.openxmlformats.org/drawingml/2006/main"
NS = 'xmlns:a="%s" xmlns:r="%s" xmlns:p="%s"' % (DML, DOC_REL, PML)
CT = "application/vnd.openxmlformats-officedocument."

SLIDE_WIDTH, SLIDE_HEIGHT = 9144000, 6858000
NOTES_WIDTH, NOTES_HEIGHT = 6858000, 9144000
FIXED_DATE = (2026, 1, 1, 0, 0, 0)
PIDSI_THUMBNAIL = 17


def relationships(rows):
    body = "".join('<Relationship Id="rId%d" Type="%s" Target="%s"/>' % (n + 1, kind, target)
                   for n, (kind, target) in enumerate(rows))
    return DECL + '<Relationships xmlns="%s">%s</Relationships>' % (PKG_REL, body)


def content_types():
    overrides = [
        ("/ppt/presentation.xml", CT + "presentationml.presentation.main+xml"),
        ("/ppt/slides/slide1.xml", CT + "presentationml.slide+xml"),
        ("/ppt/slideMasters/slideMaster1.xml", CT + "presentationml.slideMaster+xml"),
        ("/ppt/slideLayouts/slideLayout1.xml", CT + "presentationml.slideLayout+xml"),
        ("/ppt/slideLayouts/slideLayout2.xml", CT + "presentationml.slideLayout+xml"),
        ("/ppt/theme/theme1.xml", CT + "theme+xml"),
        ("/ppt/presProps.xml", CT + "presentationml.presProps+xml"),
        ("/ppt/tableStyles.xml", CT + "presentationml.tableStyles+xml"),
        ("/ppt/viewProps.xml", CT + "presentationml.viewProps+xml"),
        ("/docProps/app.xml", CT + "extended-properties+xml"),
        ("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"),
    ]
    body = ('<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Default Extension="jpeg" ContentType="image/jpeg"/>')
    body += "".join('<Override PartName="%s" ContentType="%s"/>' % row for row in overrides)
    return DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' % body


def shape(number, name, placeholder, offset=None, size=None, text=None):
    transform = ""
    if offset is not None:
        transform = '<a:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm>' % (offset + size)
    paragraph = '<a:p><a:endParaRPr lang="en-US"/></a:p>'
    if text is not None:
        paragraph = '<a:p><a:r><a:rPr lang="en-US"/><a:t>%s</a:t></a:r></a:p>' % text
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="%s"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr>%s</p:nvPr></p:nvSpPr><p:spPr>%s</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody>'
            '</p:sp>' % (number, name, placeholder, transform, paragraph))


def tree(shapes):
    return ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/>'
            '<a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>%s</p:spTree></p:cSld>' % "".join(shapes))


def presentation():
    return (DECL + '<p:presentation %s saveSubsetFonts="1">'
            '<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
            '<p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>'
            '<p:sldSz cx="%d" cy="%d" type="screen4x3"/><p:notesSz cx="%d" cy="%d"/>'
            '<p:defaultTextStyle><a:lvl1pPr marL="0" algn="l"><a:defRPr sz="1800"/></a:lvl1pPr>'
            '</p:defaultTextStyle></p:presentation>' % (NS, SLIDE_WIDTH, SLIDE_HEIGHT, NOTES_WIDTH, NOTES_HEIGHT))


def slide():
    return (DECL + '<p:sld %s>%s<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>' % (NS, tree([
        shape(2, "Title 1", '<p:ph type="ctrTitle"/>'),
        shape(3, "Subtitle 2", '<p:ph type="subTitle" idx="1"/>')])))


def master():
    title = shape(2, "Title Placeholder 1", '<p:ph type="title"/>', (457200, 274638), (8229600, 1143000),
                  "Click to edit Master title style")
    body = shape(3, "Text Placeholder 2", '<p:ph type="body" idx="1"/>', (457200, 1600200), (8229600, 4525963),
                 "Click to edit Master text styles")
    level = '<a:lvl1pPr marL="%d" indent="%d" algn="%s"><a:spcBef><a:spcPct val="20000"/></a:spcBef>%s' \
            '<a:defRPr sz="%d"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/>' \
            '</a:defRPr></a:lvl1pPr>'
    styles = ('<p:txStyles><p:titleStyle><a:lvl1pPr algn="ctr"><a:defRPr sz="4400"><a:solidFill>'
              '<a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mj-lt"/></a:defRPr></a:lvl1pPr>'
              '</p:titleStyle><p:bodyStyle>%s</p:bodyStyle><p:otherStyle>%s</p:otherStyle></p:txStyles>'
              % (level % (342900, -342900, "l", '<a:buFont typeface="Arial"/><a:buChar char="&#8226;"/>', 3200),
                 level % (0, 0, "l", "", 1800)))
    return (DECL + '<p:sldMaster %s><p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg>'
            % NS + tree([title, body])[len("<p:cSld>"):] +
            '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" '
            'accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" '
            'folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/>'
            '<p:sldLayoutId id="2147483650" r:id="rId2"/></p:sldLayoutIdLst>%s</p:sldMaster>' % styles)


def layout(kind, name, shapes):
    return (DECL + '<p:sldLayout %s type="%s" preserve="1"><p:cSld name="%s">' % (NS, kind, name) +
            tree(shapes)[len("<p:cSld>"):] + '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>')


def title_layout():
    return layout("title", "Title Slide", [
        shape(2, "Title 1", '<p:ph type="ctrTitle"/>', (685800, 2130425), (7772400, 1470025),
              "Click to edit Master title style"),
        shape(3, "Subtitle 2", '<p:ph type="subTitle" idx="1"/>', (1371600, 3886200), (6400800, 1752600),
              "Click to edit Master subtitle style")])


def content_layout():
    return layout("obj", "Title and Content", [
        shape(2, "Title 1", '<p:ph type="title"/>', None, None, "Click to edit Master title style"),
        shape(3, "Content Placeholder 2", '<p:ph idx="1"/>', None, None, "Click to edit Master text styles")])


def theme():
    colours = [("dk1", '<a:sysClr val="windowText" lastClr="000000"/>'),
               ("lt1", '<a:sysClr val="window" lastClr="FFFFFF"/>'),
               ("dk2", '<a:srgbClr val="1F497D"/>'), ("lt2", '<a:srgbClr val="EEECE1"/>'),
               ("accent1", '<a:srgbClr val="4F81BD"/>'), ("accent2", '<a:srgbClr val="C0504D"/>'),
               ("accent3", '<a:srgbClr val="9BBB59"/>'), ("accent4", '<a:srgbClr val="8064A2"/>'),
               ("accent5", '<a:srgbClr val="4BACC6"/>'), ("accent6", '<a:srgbClr val="F79646"/>'),
               ("hlink", '<a:srgbClr val="0000FF"/>'), ("folHlink", '<a:srgbClr val="800080"/>')]
    scheme = "".join("<a:%s>%s</a:%s>" % (name, value, name) for name, value in colours)
    fonts = ('<a:fontScheme name="Plain"><a:majorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/>'
             '<a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Liberation Sans"/>'
             '<a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>')
    fill = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    line = '<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
    effect = '<a:effectStyle><a:effectLst/></a:effectStyle>'
    formats = ('<a:fmtScheme name="Plain"><a:fillStyleLst>%s</a:fillStyleLst><a:lnStyleLst>%s</a:lnStyleLst>'
               '<a:effectStyleLst>%s</a:effectStyleLst><a:bgFillStyleLst>%s</a:bgFillStyleLst></a:fmtScheme>'
               % (fill * 3, line * 3, effect * 3, fill * 3))
    return (DECL + '<a:theme xmlns:a="%s" name="Plain"><a:themeElements><a:clrScheme name="Plain">%s'
            '</a:clrScheme>%s%s</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>'
            % (DML, scheme, fonts, formats))


def app_properties():
    return (DECL + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
            '<TotalTime>0</TotalTime><Words>0</Words><PresentationFormat>On-screen Show (4:3)'
            '</PresentationFormat><Paragraphs>0</Paragraphs><Slides>1</Slides><Notes>0</Notes>'
            '<HiddenSlides>0</HiddenSlides><MMClips>0</MMClips><ScaleCrop>false</ScaleCrop>'
            '<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false'
            '</HyperlinksChanged><AppVersion>1.0000</AppVersion></Properties>')


def core_properties():
    return (DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/'
            'core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/'
            'terms/" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/'
            'XMLSchema-instance"><dc:title></dc:title><dc:creator></dc:creator><cp:revision>1</cp:revision>'
            '<dcterms:created xsi:type="dcterms:W3CDTF">2026-01-01T00:00:00Z</dcterms:created>'
            '<dcterms:modified xsi:type="dcterms:W3CDTF">2026-01-01T00:00:00Z</dcterms:modified>'
            '</cp:coreProperties>')


def thumbnail():
    """An 8 x 8 mid-grey baseline JPEG: one block whose coefficients are all 0."""
    def segment(marker, body):
        return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body
    quant = segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = segment(0xC0, struct.pack(">BHHB", 8, 8, 8, 1) + bytes([1, 0x11, 0]))
    # One code of length 1 in each table: DC category 0, AC end of block.
    dc = segment(0xC4, bytes([0x00, 1] + [0] * 15 + [0]))
    ac = segment(0xC4, bytes([0x10, 1] + [0] * 15 + [0]))
    scan = segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0]))
    jfif = segment(0xE0, b"JFIF\0" + bytes([1, 1, 0, 0, 1, 0, 1, 0, 0]))
    return b"\xff\xd8" + jfif + quant + frame + dc + ac + scan + b"\x3f" + b"\xff\xd9"


def entries():
    layout_rel = DOC_REL + "/slideLayout"
    return [
        ("[Content_Types].xml", content_types()),
        ("_rels/.rels", relationships([(DOC_REL + "/officeDocument", "ppt/presentation.xml"),
                                       (PKG_REL + "/metadata/thumbnail", "docProps/thumbnail.jpeg"),
                                       (PKG_REL + "/metadata/core-properties", "docProps/core.xml"),
                                       (DOC_REL + "/extended-properties", "docProps/app.xml")])),
        ("ppt/presentation.xml", presentation()),
        ("ppt/_rels/presentation.xml.rels", relationships([
            (DOC_REL + "/slideMaster", "slideMasters/slideMaster1.xml"), (DOC_REL + "/slide", "slides/slide1.xml"),
            (DOC_REL + "/presProps", "presProps.xml"), (DOC_REL + "/viewProps", "viewProps.xml"),
            (DOC_REL + "/theme", "theme/theme1.xml"), (DOC_REL + "/tableStyles", "tableStyles.xml")])),
        ("ppt/slides/slide1.xml", slide()),
        ("ppt/slides/_rels/slide1.xml.rels", relationships([(layout_rel, "../slideLayouts/slideLayout1.xml")])),
        ("ppt/slideMasters/slideMaster1.xml", master()),
        ("ppt/slideMasters/_rels/slideMaster1.xml.rels", relationships([
            (layout_rel, "../slideLayouts/slideLayout1.xml"), (layout_rel, "../slideLayouts/slideLayout2.xml"),
            (DOC_REL + "/theme", "../theme/theme1.xml")])),
        ("ppt/slideLayouts/slideLayout1.xml", title_layout()),
        ("ppt/slideLayouts/_rels/slideLayout1.xml.rels", relationships([
            (DOC_REL + "/slideMaster", "../slideMasters/slideMaster1.xml")])),
        ("ppt/slideLayouts/slideLayout2.xml", content_layout()),
        ("ppt/slideLayouts/_rels/slideLayout2.xml.rels", relationships([
            (DOC_REL + "/slideMaster", "../slideMasters/slideMaster1.xml")])),
        ("ppt/theme/theme1.xml", theme()),
        ("ppt/presProps.xml", DECL + '<p:presentationPr %s/>' % NS),
        ("ppt/tableStyles.xml", DECL + '<a:tblStyleLst xmlns:a="%s" def="{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}"/>'
         % DML),
        ("ppt/viewProps.xml", DECL + '<p:viewPr %s><p:gridSpacing cx="76200" cy="76200"/></p:viewPr>' % NS),
        ("docProps/app.xml", app_properties()),
        ("docProps/core.xml", core_properties()),
        ("docProps/thumbnail.jpeg", thumbnail()),
    ]


def write_package(path):
    with zipfile.ZipFile(path, "w") as package:
        for name, content in entries():
            info = zipfile.ZipInfo(name, FIXED_DATE)
            info.compress_type = zipfile.ZIP_STORED if name.endswith(".jpeg") else zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            package.writestr(info, content.encode("utf-8") if isinstance(content, str) else content)


def without_property(stream, dropped):
    """A property-set stream of one section without the property of that id."""
    section = struct.unpack_from("<I", stream, 44)[0]
    size, count = struct.unpack_from("<II", stream, section)
    pairs = [struct.unpack_from("<II", stream, section + 8 + 8 * n) for n in range(count)]
    ends = sorted(offset for _, offset in pairs) + [size]
    kept = []
    for pid, offset in pairs:
        if pid != dropped:
            kept.append((pid, stream[section + offset:section + ends[ends.index(offset) + 1]]))
    body = b""
    table = b""
    at = 8 + 8 * len(kept)
    for pid, value in kept:
        table += struct.pack("<II", pid, at + len(body))
        body += value
    return stream[:section] + struct.pack("<II", 8 + len(table) + len(body), len(kept)) + table + body


def write_binary(package, path):
    """LibreOffice stores the package as a PowerPoint 97 file; its streams go into a compound file of
    their own, the summary information without the preview picture LibreOffice puts there."""
    sys.path.insert(0, TESTSUPPORT)
    import encrypted_package
    import lo_session
    import olefile
    stored = path + ".office"
    with lo_session.LibreOffice() as office:
        doc = office.open(package, read_only=True)
        if doc is None:
            sys.exit("LibreOffice did not open %s" % package)
        office.store(doc, stored, "MS PowerPoint 97")
        doc.close(True)
    with olefile.OleFileIO(stored) as office_file:
        streams = [(name, office_file.openstream(name).read())
                   for name in ("PowerPoint Document", "Current User", "\x05DocumentSummaryInformation")]
        summary = office_file.openstream("\x05SummaryInformation").read()
    os.remove(stored)
    streams.append(("\x05SummaryInformation", without_property(summary, PIDSI_THUMBNAIL)))
    with open(path, "wb") as out:
        out.write(encrypted_package.compound_file(streams))


def main():
    package = os.path.join(HERE, "new.pptx")
    write_package(package)
    write_binary(package, os.path.join(HERE, "new.ppt"))


if __name__ == "__main__":
    main()
