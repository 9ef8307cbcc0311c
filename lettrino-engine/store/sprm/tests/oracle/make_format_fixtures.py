"""Builds .doc fixtures with known direct formatting through LibreOffice (one office for all).

    make_format_fixtures.py OUT_DIR

Writes OUT_DIR/formats.doc. Every paragraph's text is a tag naming what was set on it: tags starting
with "c" carry character formatting on their whole text, "p" paragraph formatting, "t" name table
cells; the page of the one section is landscape A4 with two columns and wide margins. The test
holds the values each tag stands for, in the units the file stores them in.
"""
import os
import sys

import uno
import lo_session
from lo_session import prop
from com.sun.star.style import LineSpacing, TabStop
from com.sun.star.table import BorderLine2

BOLD = 150.0
ITALIC = uno.Enum("com.sun.star.awt.FontSlant", "ITALIC")
UNDERLINE_SINGLE, UNDERLINE_DOUBLE, UNDERLINE_DOTTED, UNDERLINE_WAVE = 1, 2, 3, 10
STRIKE_SINGLE, STRIKE_DOUBLE = 1, 2
UPPERCASE, SMALLCAPS = 1, 4


def adjust(name):
    return uno.Enum("com.sun.star.style.ParagraphAdjust", name)


def tab_align(name):
    return uno.Enum("com.sun.star.style.TabAlign", name)


def break_type(name):
    return uno.Enum("com.sun.star.style.BreakType", name)

# 1/100 mm for a number of twips (1440 twips = 2540).
def mm100(twips):
    return round(twips * 2540 / 1440)


CHARACTER = [
    ("cbold", {"CharWeight": BOLD}),
    ("citalic", {"CharPosture": ITALIC}),
    ("cunderline", {"CharUnderline": UNDERLINE_SINGLE}),
    ("cdoubleunderline", {"CharUnderline": UNDERLINE_DOUBLE}),
    ("cdottedunderline", {"CharUnderline": UNDERLINE_DOTTED}),
    ("cwaveunderline", {"CharUnderline": UNDERLINE_WAVE}),
    ("cstrike", {"CharStrikeout": STRIKE_SINGLE}),
    ("cdoublestrike", {"CharStrikeout": STRIKE_DOUBLE}),
    ("ccaps", {"CharCaseMap": UPPERCASE}),
    ("csmallcaps", {"CharCaseMap": SMALLCAPS}),
    ("csize", {"CharHeight": 14.0}),
    ("cfont", {"CharFontName": "Courier New"}),
    ("ccolour", {"CharColor": 0xFF0000}),
    ("chighlight", {"CharHighlight": 0xFFFF00}),
    ("csuper", {"CharEscapement": 101, "CharEscapementHeight": 58}),
    ("csub", {"CharEscapement": -101, "CharEscapementHeight": 58}),
    ("cmixed", {"CharWeight": BOLD, "CharPosture": ITALIC, "CharHeight": 9.0,
                "CharColor": 0x0000FF}),
]


def line_spacing(mode, height):
    spacing = LineSpacing()
    spacing.Mode, spacing.Height = mode, height
    return spacing


def tab(position, align):
    stop = TabStop()
    stop.Position, stop.Alignment = mm100(position), align
    stop.FillChar, stop.DecimalChar = " ", "."
    return stop


def border(width):
    line = BorderLine2()
    line.OuterLineWidth = width
    line.LineWidth = width
    line.LineStyle = 0  # solid
    return line


PARAGRAPH = [
    ("pcentre", {"ParaAdjust": adjust("CENTER")}),
    ("pright", {"ParaAdjust": adjust("RIGHT")}),
    ("pjustify", {"ParaAdjust": adjust("BLOCK")}),
    ("pindent", {"ParaLeftMargin": mm100(1440), "ParaRightMargin": mm100(720), "ParaFirstLineIndent": mm100(360)}),
    ("phanging", {"ParaLeftMargin": mm100(720), "ParaFirstLineIndent": -mm100(360)}),
    ("pspacing", {"ParaTopMargin": mm100(360), "ParaBottomMargin": mm100(720)}),
    ("plinemultiple", {"ParaLineSpacing": line_spacing(0, 150)}),
    ("plineexact", {"ParaLineSpacing": line_spacing(3, mm100(360))}),
    ("plineleast", {"ParaLineSpacing": line_spacing(1, mm100(300))}),
    ("ptabs", {"ParaTabStops": (tab(720, tab_align("LEFT")), tab(2880, tab_align("CENTER")),
                                tab(4320, tab_align("RIGHT")))}),
    ("pkeep", {"ParaKeepTogether": True, "ParaSplit": False}),
    ("pbreak", {"BreakType": break_type("PAGE_BEFORE")}),
    ("pborders", {"TopBorder": border(35), "BottomBorder": border(35), "ParaBackColor": 0xCCCCCC}),
]


def build(doc):
    text = doc.Text
    cursor = text.createTextCursor()
    previous = {}
    for index, (tag, props) in enumerate(CHARACTER + PARAGRAPH):
        if index:
            text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK
            # the new paragraph and its text have none of the previous one's formatting
            for name in previous:
                if name == "BreakType":
                    cursor.setPropertyValue(name, break_type("NONE"))
                else:
                    cursor.setPropertyToDefault(name)
        start = cursor.getStart()
        text.insertString(cursor, tag, False)
        para = text.createTextCursorByRange(start)
        para.gotoEndOfParagraph(True)
        for name, value in props.items():
            if name == "ParaTabStops":
                uno.invoke(para, "setPropertyValue", (name, uno.Any("[]com.sun.star.style.TabStop", value)))
            else:
                para.setPropertyValue(name, value)
        cursor.gotoEnd(False)
        previous = props
    text.insertControlCharacter(cursor, 0, False)

    table = doc.createInstance("com.sun.star.text.TextTable")
    table.initialize(2, 3)
    text.insertTextContent(cursor, table, False)
    table.setPropertyValue("HoriOrient", 3)  # LEFT: the width below holds
    table.setPropertyValue("Width", mm100(8640))
    # columns of a quarter, 35 % and 40 % of the width
    total = table.getPropertyValue("TableColumnRelativeSum")
    separators = table.getPropertyValue("TableColumnSeparators")
    separators[0].Position = total * 25 // 100
    separators[1].Position = total * 60 // 100
    uno.invoke(table, "setPropertyValue",
               ("TableColumnSeparators", uno.Any("[]com.sun.star.text.TableColumnSeparator", separators)))
    for row in range(2):
        for col in range(3):
            name = "%s%d" % ("ABC"[col], row + 1)
            table.getCellByName(name).setString("t%s" % name.lower())
    table.getCellByName("A1").setPropertyValue("BackColor", 0x00FF00)
    merge = table.createCursorByCellName("C1")
    merge.goDown(1, True)
    merge.mergeRange()

    style = doc.StyleFamilies.getByName("PageStyles").getByName("Standard")
    style.setPropertyValue("IsLandscape", True)
    style.setPropertyValue("Width", 29700)
    style.setPropertyValue("Height", 21000)
    style.setPropertyValue("LeftMargin", mm100(1800))
    style.setPropertyValue("RightMargin", mm100(1800))
    columns = style.getPropertyValue("TextColumns")
    columns.setColumnCount(2)
    style.setPropertyValue("TextColumns", columns)


def main():
    out_dir = sys.argv[1]
    with lo_session.LibreOffice(start_timeout=240) as office:
        doc = office.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
        build(doc)
        office.store(doc, os.path.join(out_dir, "formats.doc"), "MS Word 97")
        doc.close(True)
    print("ok")


if __name__ == "__main__":
    main()
