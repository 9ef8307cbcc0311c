"""Writes the property readers' fuzz seeds: a first byte choosing the element (0 w:rPr, 1 w:pPr,
2 w:sectPr), then the element's content and end tag. Hand-made fragments that name every property the
readers know, and the longest w:rPr, w:pPr and w:sectPr of a few corpus packages.

    make_props_seeds.py CORPUS_DIR OUT_DIR
"""
import os
import re
import sys
import zipfile

FRAGMENTS = (
    (0, '<w:rStyle w:val="Strong"/><w:rFonts w:hAnsi="Arial" w:ascii="Calibri" w:eastAsiaTheme="minorEastAsia"/>'
        '<w:b/><w:i w:val="0"/><w:caps w:val="off"/><w:smallCaps/><w:strike w:val="false"/><w:dstrike/>'
        '<w:outline/><w:shadow/><w:emboss/><w:imprint/><w:vanish/><w:color w:val="FF0000"/><w:sz w:val="24"/>'
        '<w:highlight w:val="yellow"/><w:u w:val="dashLongHeavy"/><w:vertAlign w:val="superscript"/>'
        '<w:shd w:val="pct10" w:color="auto" w:fill="00FF00"/>'
        '<w:ins w:id="1" w:author="A" w:date="2009-03-12T10:15:00Z"/><w:del w:id="2"/>'
        '<w:rPrChange><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>'),
    (1, '<w:pStyle w:val="Heading1"/><w:keepNext/><w:pageBreakBefore w:val="false"/>'
        '<w:numPr><w:ilvl w:val="1"/><w:numId w:val="3"/></w:numPr>'
        '<w:tabs><w:tab w:val="center" w:pos="4680"/><w:tab w:val="right" w:leader="dot" w:pos="9360"/>'
        '<w:tab w:val="clear" w:pos="100"/><w:tab w:leader="hyphen"/></w:tabs>'
        '<w:spacing w:lineRule="exact" w:line="240" w:before="120" w:after="0"/>'
        '<w:ind w:left="720" w:right="0" w:firstLine="100" w:hanging="360"/><w:jc w:val="both"/>'
        '<w:rPr><w:ins w:id="3"/><w:b/></w:rPr><w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>'
        '<w:pPrChange><w:pPr/></w:pPrChange></w:pPr>'),
    (2, '<w:headerReference w:type="default" r:id="rId1"/><w:pgSz w:w="12240" w:h="15840"/>'
        '<w:pgMar w:top="1440"/><w:cols w:space="720"/></w:sectPr>'),
)

ELEMENTS = ((0, "w:rPr"), (1, "w:pPr"), (2, "w:sectPr"))
PACKAGES = ("SampleDoc.docx", "Headers.docx", "WithTabs.docx", "TestDocument.docx")


def write(out, name, choice, content):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([choice]) + content.encode("utf-8"))


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for i, (choice, content) in enumerate(FRAGMENTS):
        write(out, "made-%d" % i, choice, content)
    for package in PACKAGES:
        path = os.path.join(corpus, "document", package)
        if not os.path.exists(path):
            continue
        xml = zipfile.ZipFile(path).read("word/document.xml").decode("utf-8")
        for choice, element in ELEMENTS:
            found = re.findall("<%s>(.*?</%s>)" % (element, element), xml, re.S)
            if found:
                write(out, "%s-%s" % (package, element[2:]), choice, max(found, key=len))


main()
