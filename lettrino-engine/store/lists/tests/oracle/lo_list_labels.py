"""Prints what LibreOffice shows of the lists of Word 97-2003 documents (one office for all).

    lo_list_labels.py DOC...

For each document "F PATH", then one tab-separated line per paragraph that LibreOffice numbers:
    L  <paragraph text>  <level>  <label as UTF-16 hex units joined by ".">  <numbering type>  <start>
       <adjust>  <indent at, 1/100 mm>  <first line indent, 1/100 mm>  <bullet font name or ->
       <bullet character as UTF-16 hex or ->
A bullet's label is empty: LibreOffice gives its character as the level's bullet character.
"""
import sys

import lo_session


def units(text):
    data = text.encode("utf-16-le")
    return ".".join("%x" % int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)) or "-"


def main():
    with lo_session.LibreOffice(start_timeout=240) as office:
        for path in sys.argv[1:]:
            print("F", path)
            doc = office.open(path, read_only=True)
            try:
                paragraphs = doc.Text.createEnumeration()
                while paragraphs.hasMoreElements():
                    para = paragraphs.nextElement()
                    if not para.supportsService("com.sun.star.text.Paragraph"):
                        continue
                    rules = para.NumberingRules
                    if rules is None or not para.NumberingIsNumber:
                        continue
                    level = para.NumberingLevel
                    props = {p.Name: p.Value for p in rules.getByIndex(level)}
                    font = props.get("BulletFontName") or (props["BulletFont"].Name if props.get("BulletFont") else "")
                    print("L", para.String, level, units(para.ListLabelString), props.get("NumberingType"),
                          props.get("StartWith"), int(props.get("Adjust", 0)), props.get("IndentAt"),
                          props.get("FirstLineIndent"), font or "-",
                          units(props.get("BulletChar") or "") if props.get("NumberingType") == 6 else "-", sep="\t")
            finally:
                doc.close(True)


if __name__ == "__main__":
    main()
