#!/usr/bin/python3
"""Writes the presentation packages the package tests read, with python's zipfile only:

    make_pptx_fixtures.py FOLDER

Every package but the variants below holds the same small presentation: "[Content_Types].xml",
"_rels/.rels", "ppt/presentation.xml" with its relationships, a theme, table styles, presentation
properties, one slide (deflated) with its relationships, a picture stored uncompressed and
"docProps/core.xml". The variants change one thing each; their names say which. "secret.pptx" is the
presentation encrypted under the standard encryption with the password PASSWORD (testsupport's
encrypted_package.py), padded so that its encrypted package takes several sector runs.
"""
import hashlib
import io
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "testsupport"))
import encrypted_package  # noqa: E402 - the shared writer of encrypted packages

PASSWORD = "Fen\u00eatre \u00fcber 9"

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
OFFICE_DOCUMENT = DOC_REL + "/officeDocument"
PRESENTATION = "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"
MACRO_PRESENTATION = "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml"
SLIDE_SHOW = "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml"
TEMPLATE = "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml"
MACRO_SLIDE_SHOW = "application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml"
WORD = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
SHEET = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"
PML = "http://schemas.openxmlformats.org/presentationml/2006/main"
DML = "http://schemas.openxmlformats.org/drawingml/2006/main"


def relationships(rows):
    body = "".join('<Relationship Id="rId%d" %s/>' % (n + 1, row) for n, row in enumerate(rows))
    return DECL + '<Relationships xmlns="%s">%s</Relationships>' % (PKG_REL, body)


def office_document(target="ppt/presentation.xml"):
    return 'Type="%s" Target="%s"' % (OFFICE_DOCUMENT, target)


def content_types(main_type, main_part="ppt/presentation.xml"):
    overrides = [(main_part, main_type),
                 ("ppt/slides/slide1.xml", "application/vnd.openxmlformats-officedocument.presentationml.slide+xml"),
                 ("ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml"),
                 ("ppt/tableStyles.xml", "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml"),
                 ("ppt/presProps.xml", "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml"),
                 ("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml")]
    body = ('<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>')
    body += "".join('<Override PartName="/%s" ContentType="%s"/>' % row for row in overrides)
    return DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' % body


def slide_text(words):
    return (DECL + '<p:sld xmlns:a="%s" xmlns:r="%s" xmlns:p="%s"><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/>'
            '<a:p><a:r><a:t>%s</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>' % (DML, DOC_REL, PML, words))


def parts(main_type=PRESENTATION, root_rels=None, filler=0):
    """The presentation's entries as (name, bytes, stored) triples."""
    presentation = (DECL + '<p:presentation xmlns:a="%s" xmlns:r="%s" xmlns:p="%s"><p:sldIdLst>'
                    '<p:sldId id="256" r:id="rId2"/></p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/>'
                    '</p:presentation>' % (DML, DOC_REL, PML))
    presentation_rels = relationships(['Type="%s/theme" Target="theme/theme1.xml"' % DOC_REL,
                                       'Type="%s/slide" Target="slides/slide1.xml"' % DOC_REL,
                                       'Type="%s/tableStyles" Target="tableStyles.xml"' % DOC_REL,
                                       'Type="%s/presProps" Target="presProps.xml"' % DOC_REL])
    # Words rather than random bytes: compressed, the padded slide still takes several thousand bytes.
    words = "Caf\u00e9 &amp; cr\u00e8me " + " ".join(hashlib.sha1(str(k).encode()).hexdigest() for k in range(filler))
    picture = bytes(range(256)) * 8
    entries = [
        ("[Content_Types].xml", content_types(main_type), False),
        ("_rels/.rels", root_rels if root_rels is not None else relationships([office_document()]), False),
        ("ppt/presentation.xml", presentation, False),
        ("ppt/_rels/presentation.xml.rels", presentation_rels, False),
        ("ppt/slides/slide1.xml", slide_text(words), False),
        ("ppt/slides/_rels/slide1.xml.rels",
         relationships(['Type="%s/image" Target="../media/image1.png"' % DOC_REL]), False),
        ("ppt/media/image1.png", picture, True),
        ("ppt/theme/theme1.xml", DECL + '<a:theme xmlns:a="%s" name="Office"/>' % DML, False),
        ("ppt/tableStyles.xml", DECL + '<a:tblStyleLst xmlns:a="%s" def="{5C22544A}"/>' % DML, False),
        ("ppt/presProps.xml", DECL + '<p:presentationPr xmlns:p="%s"/>' % PML, False),
        ("docProps/core.xml", DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/'
         'metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Fixture</dc:title>'
         '</cp:coreProperties>', False),
    ]
    return [(name, data.encode("utf-8") if isinstance(data, str) else data, stored) for name, data, stored in entries]


def zip_bytes(entries, all_stored=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, stored in entries:
            method = zipfile.ZIP_STORED if stored or all_stored else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, method)
    return buffer.getvalue()


def without(entries, name):
    return [e for e in entries if e[0] != name]


def replaced(entries, name, data):
    return [(n, data.encode("utf-8") if n == name else d, s) for n, d, s in entries]


def added(entries, extra):
    return entries + [(n, d.encode("utf-8"), False) for n, d in extra]


def presentation_rels(extra=(), pres_props=True):
    rows = ['Type="%s/theme" Target="theme/theme1.xml"' % DOC_REL,
            'Type="%s/slide" Target="slides/slide1.xml"' % DOC_REL,
            'Type="%s/tableStyles" Target="tableStyles.xml"' % DOC_REL]
    if pres_props:
        rows.append('Type="%s/presProps" Target="presProps.xml"' % DOC_REL)
    return relationships(rows + list(extra))


def with_pres_props(body):
    return replaced(parts(), "ppt/presProps.xml", DECL + '<p:presentationPr xmlns:p="%s">%s</p:presentationPr>' % (PML, body))


def with_view_props(body, view_rels=None):
    """The presentation with a view-properties part (relationship rId5) and, unless None, its relationships."""
    entries = replaced(parts(), "ppt/_rels/presentation.xml.rels",
                       presentation_rels(['Type="%s/viewProps" Target="viewProps.xml"' % DOC_REL]))
    extra = [("ppt/viewProps.xml", DECL + body)]
    if view_rels is not None:
        extra.append(("ppt/_rels/viewProps.xml.rels", relationships(view_rels)))
    return added(entries, extra)


def view_pr(slide_list):
    return ('<p:viewPr xmlns:r="%s" xmlns:p="%s"><p:normalViewPr><p:restoredLeft sz="15620"/></p:normalViewPr>'
            '<p:outlineViewPr><p:cViewPr><p:origin x="0" y="0"/></p:cViewPr><p:sldLst>%s</p:sldLst>'
            '</p:outlineViewPr><p:gridSpacing cx="76200" cy="76200"/></p:viewPr>' % (DOC_REL, PML, slide_list))


def damaged_crc(data, name):
    """The package with one byte of the named entry's data changed: a stored entry's CRC no longer matches,
    a deflated entry's data no longer inflates."""
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        info = z.getinfo(name)
    at = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra) + 5
    return data[:at] + bytes([data[at] ^ 0x55]) + data[at + 1:]


def packages():
    plain = parts()
    rels_type_last = relationships(['Target="ppt/presentation.xml" Type="%s"' % OFFICE_DOCUMENT])
    rels_without_target = relationships(['Type="%s"' % OFFICE_DOCUMENT, office_document()])
    yield "plain.pptx", zip_bytes(plain)
    yield "stored.pptx", zip_bytes(plain, all_stored=True)
    yield "macro.pptm", zip_bytes(parts(MACRO_PRESENTATION))
    yield "show.ppsx", zip_bytes(parts(SLIDE_SHOW))
    yield "template.potx", zip_bytes(parts(TEMPLATE))
    yield "macro-show.ppsm", zip_bytes(parts(MACRO_SLIDE_SHOW))
    yield "word.docx", zip_bytes(parts(WORD))
    yield "sheet.xlsx", zip_bytes(parts(SHEET))
    yield "target-first.pptx", zip_bytes(parts(root_rels=rels_type_last))
    yield "type-without-target.pptx", zip_bytes(parts(root_rels=rels_without_target))
    yield "leading-slash.pptx", zip_bytes(parts(root_rels=relationships([office_document("/ppt/presentation.xml")])))
    yield "no-office-document.pptx", zip_bytes(parts(root_rels=relationships(
        ['Type="%s/extended-properties" Target="docProps/app.xml"' % DOC_REL])))
    yield "no-rels.pptx", zip_bytes(without(plain, "_rels/.rels"))
    yield "no-content-types.pptx", zip_bytes(without(plain, "[Content_Types].xml"))
    yield "cut-rels.pptx", zip_bytes(replaced(plain, "_rels/.rels", relationships([office_document()])[:120]))
    yield "no-slide-rels.pptx", zip_bytes(without(plain, "ppt/slides/_rels/slide1.xml.rels"))
    yield "no-presentation-rels.pptx", zip_bytes(without(plain, "ppt/_rels/presentation.xml.rels"))
    yield "bad-crc-rels.pptx", damaged_crc(zip_bytes(plain, all_stored=True), "_rels/.rels")
    yield "bad-deflate-rels.pptx", damaged_crc(zip_bytes(plain), "_rels/.rels")
    whole = zip_bytes(plain)
    yield "no-directory.pptx", whole[:whole.find(b"PK\x01\x02")]
    yield "text.pptx", b"not a package at all\n" * 4
    yield "empty.pptx", b""
    yield "secret-plain.pptx", zip_bytes(parts(filler=400))
    # Presentation, view and document properties.
    yield "timings-off.pptx", zip_bytes(with_pres_props('<p:showPr useTimings="0"/>'))
    yield "timings-false.pptx", zip_bytes(with_pres_props('<p:showPr useTimings="false"/>'))
    yield "slide-range.pptx", zip_bytes(with_pres_props('<p:showPr useTimings="1"><p:sldRg st="2" end="4"/></p:showPr>'))
    yield "range-without-start.pptx", zip_bytes(with_pres_props('<p:showPr><p:sldRg end="3"/></p:showPr>'))
    yield "no-pres-props.pptx", zip_bytes(without(replaced(plain, "ppt/_rels/presentation.xml.rels",
                                                          presentation_rels(pres_props=False)), "ppt/presProps.xml"))
    yield "no-core.pptx", zip_bytes(without(plain, "docProps/core.xml"))
    yield "bad-core.pptx", zip_bytes(replaced(plain, "docProps/core.xml", DECL + '<cp:coreProperties xmlns:cp="x" '
                                              'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Cut'))
    slide_rel = ['Type="%s/slide" Target="slides/slide1.xml"' % DOC_REL]
    yield "view-props.pptx", zip_bytes(with_view_props(view_pr('<p:sld r:id="rId1" collapse="1"/>'), slide_rel))
    yield "view-props-other.pptx", zip_bytes(with_view_props(
        view_pr('<p:sld r:id="rId1" collapse="1"/>'), ['Type="%s/slide" Target="slides/slide2.xml"' % DOC_REL]))
    yield "view-props-end-tag.pptx", zip_bytes(with_view_props(view_pr('<p:sld r:id="rId1"></p:sld>'), slide_rel))
    yield "view-props-no-rels.pptx", zip_bytes(with_view_props(view_pr('<p:sld r:id="rId1"/>')))
    yield "view-props-no-view.pptx", zip_bytes(with_view_props('<p:other xmlns:p="%s"/>' % PML, slide_rel))


def main(folder):
    for name, data in packages():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "secret-plain.pptx"), "rb") as f:
        encrypted_package.write(os.path.join(folder, "secret.pptx"), PASSWORD, f.read())


if __name__ == "__main__":
    main(sys.argv[1])
