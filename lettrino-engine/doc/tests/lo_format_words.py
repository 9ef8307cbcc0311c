"""Prints the character and paragraph properties LibreOffice reads for every word of the main text of
Word 97-2003 documents, all in one office.

    lo_format_words.py DOC...

For each document "F PATH" ("R not opened" when LibreOffice cannot open it), then one tab-separated
line per word of a text portion:
    W  <word>  <bold 0/1>  <italic 0/1>  <underline kind>  <size in half points>  <colour or -1>
       <strike 0/1>  <small caps 0/1>  <paragraph adjust>  <left margin, 1/100 mm>  <numbered 0/1>
"""
import sys

from lo_session import each_document


def print_words(doc):
    paragraphs = doc.Text.createEnumeration()
    while paragraphs.hasMoreElements():
        para = paragraphs.nextElement()
        if not para.supportsService("com.sun.star.text.Paragraph"):
            continue
        numbered = 1 if para.NumberingRules is not None and para.NumberingIsNumber else 0
        portions = para.createEnumeration()
        while portions.hasMoreElements():
            portion = portions.nextElement()
            if portion.TextPortionType != "Text":
                continue
            for word in portion.String.split():
                print("W", word, 1 if portion.CharWeight > 100 else 0, 1 if portion.CharPosture.value != "NONE" else 0,
                      portion.CharUnderline, int(round(portion.CharHeight * 2)), portion.CharColor,
                      1 if portion.CharStrikeout != 0 else 0, 1 if portion.CharCaseMap == 4 else 0,
                      para.ParaAdjust if isinstance(para.ParaAdjust, int) else para.ParaAdjust.value, para.ParaLeftMargin, numbered, sep="\t")


def main():
    for doc in each_document(sys.argv[1:]):
        print_words(doc)


if __name__ == "__main__":
    main()
