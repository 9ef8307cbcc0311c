#!/usr/bin/python3
"""Makes the large word packages of the load benchmark: large_5000.docx and large_20000.docx, each of
that many body paragraphs of several formatted runs, with a 3 x 3 table before every 200th paragraph,
a footnote reference in every 40th (500 footnotes at 20,000 paragraphs), a bookmark around a run of
every 100th, a PAGE field in every 50th, a DATE field in every 75th and an internal hyperlink in every
120th paragraph. The XML is written here; the packages are plain zips (deflated).

    make_large_package.py OUT_DIR
"""
import os
import sys
import zipfile

SIZES = (5000, 20000)

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
WORD = "application/vnd.openxmlformats-officedocument.wordprocessingml."

CONTENT_TYPES = HEAD + (
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" ContentType="' + WORD + 'document.main+xml"/>'
    '<Override PartName="/word/styles.xml" ContentType="' + WORD + 'styles+xml"/>'
    '<Override PartName="/word/settings.xml" ContentType="' + WORD + 'settings+xml"/>'
    '<Override PartName="/word/footnotes.xml" ContentType="' + WORD + 'footnotes+xml"/>'
    '<Override PartName="/docProps/core.xml" '
    'ContentType="application/vnd.openxmlformats-package.core-properties+xml"/></Types>')

PACKAGE_RELS = HEAD + (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="word/document.xml"/>'
    '<Relationship Id="rId2" '
    'Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" '
    'Target="docProps/core.xml"/></Relationships>')

DOCUMENT_RELS = HEAD + (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="' + REL + 'styles" Target="styles.xml"/>'
    '<Relationship Id="rId2" Type="' + REL + 'settings" Target="settings.xml"/>'
    '<Relationship Id="rId3" Type="' + REL + 'footnotes" Target="footnotes.xml"/></Relationships>')

STYLES = HEAD + (
    '<w:styles xmlns:w="' + W_NS + '"><w:docDefaults><w:rPrDefault><w:rPr>'
    '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault>'
    '<w:pPrDefault><w:pPr><w:spacing w:after="120"/></w:pPr></w:pPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
    '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
    '<w:pPr><w:keepNext/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>'
    '<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/>'
    '<w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="20"/></w:rPr></w:style>'
    '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont">'
    '<w:name w:val="Default Paragraph Font"/></w:style>'
    '<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/>'
    '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>'
    '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/></w:style></w:styles>')

SETTINGS = HEAD + (
    '<w:settings xmlns:w="' + W_NS + '"><w:defaultTabStop w:val="720"/>'
    '<w:footnotePr><w:numFmt w:val="decimal"/><w:numStart w:val="1"/><w:footnote w:id="-1"/>'
    '<w:footnote w:id="0"/></w:footnotePr></w:settings>')

CORE = HEAD + (
    '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>Large document</dc:title>'
    '<dc:creator>Benchmark</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">2024-05-01T10:00:00Z'
    '</dcterms:created></cp:coreProperties>')


def text_run(text, props=""):
    rpr = "<w:rPr>%s</w:rPr>" % props if props else ""
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, text)


def table(n):
    rows = []
    for r in range(3):
        cells = "".join('<w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/></w:tcPr><w:p>%s</w:p></w:tc>'
                        % text_run("Cell %d.%d.%d" % (n, r + 1, c + 1)) for c in range(3))
        rows.append("<w:tr>%s</w:tr>" % cells)
    return ('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="2880"/><w:gridCol w:w="2880"/><w:gridCol w:w="2880"/></w:tblGrid>'
            + "".join(rows) + "</w:tbl>")


def paragraph(n, note):
    parts = []
    style = '<w:pPr><w:pStyle w:val="Heading1"/></w:pPr>' if n % 500 == 1 else ""
    parts.append(text_run("Paragraph %d: " % n))
    if n % 100 == 0:
        parts.append('<w:bookmarkStart w:id="%d" w:name="mark_%d"/>' % (n // 100, n))
    parts.append(text_run("the cat sat on the mat", "<w:b/>"))
    if n % 100 == 0:
        parts.append('<w:bookmarkEnd w:id="%d"/>' % (n // 100))
    parts.append(text_run(" while the other cats watched ", "<w:i/>"))
    parts.append(text_run("the theatre of the street", '<w:color w:val="1F4E79"/><w:sz w:val="26"/>'))
    if n % 50 == 0:
        parts.append('<w:r><w:t xml:space="preserve"> on page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/>'
                     '</w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r>'
                     '<w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r>'
                     '<w:fldChar w:fldCharType="end"/></w:r>')
    if n % 75 == 0:
        parts.append('<w:fldSimple w:instr=" DATE \\@ &quot;d MMMM yyyy&quot; ">%s</w:fldSimple>'
                     % text_run(" 1 May 2024"))
    if n % 120 == 0 and n >= 200:
        parts.append('<w:hyperlink w:anchor="mark_100">%s</w:hyperlink>' % text_run(" (see the first mark)"))
    parts.append(text_run("."))
    if note:
        parts.append('<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="%d"/>'
                     '</w:r>' % note)
    return "<w:p>%s%s</w:p>" % (style, "".join(parts))


def document(paragraphs):
    body = []
    note = 0
    for n in range(1, paragraphs + 1):
        if n % 200 == 0:
            body.append(table(n))
        if n % 40 == 0:
            note += 1
        body.append(paragraph(n, note if n % 40 == 0 else 0))
    return (HEAD + '<w:document xmlns:w="' + W_NS + '" xmlns:r="' + R_NS + '"><w:body>' + "".join(body) +
            '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>'), note


def footnotes(count):
    notes = ['<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>',
             '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
             '</w:footnote>']
    for n in range(1, count + 1):
        notes.append('<w:footnote w:id="%d"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr><w:r><w:rPr>'
                     '<w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r>%s</w:p></w:footnote>'
                     % (n, text_run(" Note %d says where paragraph %d found its cat." % (n, n * 40))))
    return HEAD + '<w:footnotes xmlns:w="' + W_NS + '">' + "".join(notes) + "</w:footnotes>"


def write(path, paragraphs):
    main, notes = document(paragraphs)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", PACKAGE_RELS)
        z.writestr("word/document.xml", main)
        z.writestr("word/_rels/document.xml.rels", DOCUMENT_RELS)
        z.writestr("word/styles.xml", STYLES)
        z.writestr("word/settings.xml", SETTINGS)
        z.writestr("word/footnotes.xml", footnotes(notes))
        z.writestr("docProps/core.xml", CORE)


def main():
    out_dir = sys.argv[1]
    for size in SIZES:
        write(os.path.join(out_dir, "large_%d.docx" % size), size)
    print("ok")


if __name__ == "__main__":
    main()
