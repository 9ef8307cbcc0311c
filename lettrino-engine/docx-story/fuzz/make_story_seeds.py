#!/usr/bin/python3
"""Writes the seeds of the docx_story fuzz target: small main document parts naming every construct
the story scan reads. Run from this folder."""
import os

DOCUMENT = '<?xml version="1.0" encoding="UTF-8"?>\n<w:document xmlns:w="u"><w:body>%s</w:body></w:document>'
SEEDS = {
    "simple": '<w:p><w:r><w:t>Hello  world </w:t></w:r></w:p><w:p/>',
    "notes": '<w:p><w:r><w:t>a</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r>'
             '<w:r><w:footnoteReference w:id="2"/></w:r></w:p>',
    "fields": '<w:p><w:hyperlink r:id="x"><w:r><w:t>h</w:t></w:r></w:hyperlink>'
              '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>'
              '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
              '<w:r><w:fldChar w:fldCharType="end"/></w:r><w:fldSimple w:instr="X"><w:r><w:t>s</w:t></w:r>'
              '</w:fldSimple></w:p>',
    "table": '<w:tbl><w:tr><w:trPr><w:ins w:id="1" w:author="a"/></w:trPr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p>'
             '<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>'
             '<w:p><w:pPr><w:numPr><w:ilvl w:val="1"/><w:numId w:val="3"/></w:numPr>'
             '<w:sectPr><w:pgSz w:w="100"/></w:sectPr></w:pPr></w:p>',
    "rows": '<w:tbl><w:tblPr><w:tblInd w:w="360" w:type="dxa"/><w:tblW w:w="5000" w:type="pct"/></w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="1000"/><w:gridCol w:w="2000"/><w:gridCol w:w="50%"/></w:tblGrid>'
            '<w:tr><w:tblPrEx><w:tblInd w:w="1"/></w:tblPrEx><w:trPr><w:gridBefore w:val="1"/><w:jc w:val="center"/>'
            '<w:trPrChange><w:trPr><w:hidden/></w:trPr></w:trPrChange></w:trPr>'
            '<w:tc><w:tcPr><w:tcW w:w="2500" w:type="pct"/><w:gridSpan w:val="2"/><w:vMerge w:val="restart"/></w:tcPr>'
            '<w:p/></w:tc></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p/></w:tc>'
            '<w:sdt><w:sdtContent><w:tc><w:p/></w:tc></w:sdtContent></w:sdt><w:tc/>'
            '<w:tc><w:tcPr><w:gridSpan w:val="99999"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:p/>',
    "marks": '<w:p><w:bookmarkStart w:id="0" w:name="b"/><w:commentRangeStart w:id="1"/>'
             '<w:ins w:id="2" w:author="x"><w:r><w:t xml:space="preserve">&amp;&#8364;\uf0a7\U0001F600</w:t></w:r></w:ins>'
             '<w:del w:id="3" w:author="x"><w:r><w:delText>d</w:delText></w:r></w:del><w:bookmarkEnd w:id="0"/>'
             '<w:smartTag><w:r><w:br w:type="page"/><w:tab/><w:cr/><w:sym w:char="F020"/></w:r></w:smartTag>'
             '<w:r><w:drawing><pic:pic><a:blip r:embed="rId2"/></pic:pic></w:drawing></w:r></w:p>',
    "textboxes": '<w:p><w:r><w:t>a</w:t></w:r><w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r>'
                 '<w:t>box</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:txbxContent>'
                 '</v:textbox></v:shape></w:pict></w:r><w:r><w:drawing><wps:txbx><w:txbxContent><w:p/>'
                 '</w:txbxContent></wps:txbx></w:drawing></w:r></w:p>',
    "alternatives": '<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wps:txbx><w:txbxContent>'
                    '<w:p><w:r><w:t>choice</w:t></w:r></w:p></w:txbxContent></wps:txbx></w:drawing></mc:Choice>'
                    '<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>fallback</w:t></w:r></w:p>'
                    '</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>'
                    '<w:r><mc:AlternateContent><mc:Choice Requires="wpg"><w:drawing/></mc:Choice></mc:AlternateContent>'
                    '<w:t>b</w:t></w:r><mc:AlternateContent><mc:Choice Requires="w14"><w:r><w:t>n</w:t></w:r>'
                    '</mc:Choice><mc:Fallback><w:r><w:t>o</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>'
                    '<mc:AlternateContent><mc:Choice Requires="wps"><w:p/></mc:Choice><mc:Fallback><w:p/>'
                    '</mc:Fallback></mc:AlternateContent>',
    "details": '<w:p><w:r><w:fldChar w:fldCharType="begin"/><w:instrText> HYPERLINK \\l "Intro" </w:instrText>'
               '<w:fldChar w:fldCharType="begin"/><w:instrText>SEQ</w:instrText><w:fldChar w:fldCharType="end"/>'
               '<w:fldChar w:fldCharType="separate"/><w:t>x</w:t><w:fldChar w:fldCharType="end"/></w:r>'
               '<w:hyperlink r:id="rId1"><w:r><w:t>h</w:t></w:r></w:hyperlink><w:hyperlink w:anchor="b"/>'
               '<w:r><w:sym w:font="Wingdings" w:char="F0A7"/><w:ptab w:alignment="center" w:leader="dot"/>'
               '<w:pict><v:shape style="width:72pt;height:0.5in"><v:imagedata r:id="rId2"/></v:shape></w:pict>'
               '<w:drawing><a:ext cx="914400" cy="457200"/><a:blip r:embed="rId3"/></w:drawing></w:r></w:p>',
}

os.makedirs("seeds/docx_story", exist_ok=True)
for name, body in SEEDS.items():
    with open(os.path.join("seeds/docx_story", name + ".xml"), "wb") as out:
        out.write((DOCUMENT % body).encode("utf-8"))
