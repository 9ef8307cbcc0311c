#!/usr/bin/python3
# Writes the small seeds of the styles and numbering part fuzz targets beside this script.
import os

HERE = os.path.dirname(os.path.abspath(__file__))
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
STYLES = ('<w:styles %s><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault>'
          '<w:pPrDefault><w:pPr><w:spacing w:after="120"/></w:pPr></w:pPrDefault></w:docDefaults>'
          '<w:latentStyles w:defUIPriority="99"><w:lsdException w:name="Title" w:uiPriority="10"/></w:latentStyles>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
          '<w:next w:val="Body"/><w:rPr><w:b/></w:rPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Body"><w:name w:val="Body"/><w:basedOn w:val="Loop"/>'
          '<w:pPr><w:jc w:val="center"/><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Loop"><w:basedOn w:val="Body"/><w:link w:val="LoopChar"/></w:style>'
          '<w:style w:type="character" w:customStyle="1" w:styleId="LoopChar"><w:name w:val="Loop Char"/>'
          '<w:link w:val="Loop"/><w:rPr><w:i/></w:rPr></w:style></w:styles>' % W)
NUMBERING = ('<w:numbering %s><w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/>'
             '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%%1.%%2%%"/>'
             '<w:lvlJc w:val="right"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>'
             '<w:lvl w:ilvl="1"><w:lvlText w:val="&amp;&#61623;\xef\x82\xb7"/><w:lvlRestart w:val="0"/></w:lvl>'
             '</w:abstractNum><w:abstractNum w:abstractNumId="1"><w:numStyleLink w:val="Body"/></w:abstractNum>'
             '<w:num w:numId="1"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"/>'
             '<w:lvl w:ilvl="0"><w:start w:val="3"/></w:lvl></w:lvlOverride></w:num>'
             '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>' % W)
for name, text in (('docx_styles/styles.xml', STYLES), ('docx_numbering/numbering.xml', NUMBERING),
                   ('docx_numbering/empty.xml', '<w:numbering %s/>' % W)):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(text.encode('latin-1'))
