"""Prints what LibreOffice reads of the paragraphs of documents (one office for all).

    lo_paragraphs.py DOC...

For each document "F <path>", then per paragraph of the main text
    P  <index> <adjust> <style name>
    R  <portion text> <weight> <colour>      one per text portion of the paragraph
"""
import sys

import lo_session


def main():
    with lo_session.LibreOffice(start_timeout=240) as office:
        for path in sys.argv[1:]:
            print("F\t%s" % path)
            doc = office.open(path)
            paragraphs = doc.Text.createEnumeration()
            index = 0
            while paragraphs.hasMoreElements():
                para = paragraphs.nextElement()
                if not para.supportsService("com.sun.star.text.Paragraph"):
                    continue
                print("P\t%d\t%d\t%s" % (index, int(para.getPropertyValue("ParaAdjust")),
                                         para.getPropertyValue("ParaStyleName")))
                portions = para.createEnumeration()
                while portions.hasMoreElements():
                    portion = portions.nextElement()
                    if not portion.getString():
                        continue
                    print("R\t%s\t%d\t%d" % (portion.getString(), int(portion.getPropertyValue("CharWeight")),
                                             portion.getPropertyValue("CharColor")))
                index += 1
            doc.close(True)


if __name__ == "__main__":
    main()
