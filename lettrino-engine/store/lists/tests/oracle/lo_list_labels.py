"""Prints what LibreOffice shows of the lists of Word 97-2003 documents (one office; when a document
makes the office fail, it is started again for the next one).

    lo_list_labels.py DOC...

For each document "F PATH" ("R not opened" when LibreOffice cannot open it), then one tab-separated
line per paragraph of the main text that LibreOffice numbers:
    L  <text>  <level>  <label>  <numbering type>  <start>  <adjust>  <indent at, 1/100 mm>
       <first line indent, 1/100 mm>  <bullet font name or ->  <bullet character or ->  <list format>
The text keeps letters, digits and spaces only (as dump_grpprls.py prints paragraphs); label, bullet
character and list format are UTF-16 code units in hexadecimal joined by "." ("-" when empty). A
bullet's label is empty: LibreOffice gives its character as the level's bullet character.
"""
import sys

from lo_session import LibreOffice


def units(text):
    data = (text or "").encode("utf-16-le")
    return ".".join("%x" % int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)) or "-"


def plain(text):
    return "".join(c if c.isalnum() or c == " " else "" for c in text)


def print_lists(doc):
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
        bullet = units(props.get("BulletChar")) if props.get("NumberingType") == 6 else "-"
        print("L", plain(para.String), level, units(para.ListLabelString), props.get("NumberingType"),
              props.get("StartWith"), int(props.get("Adjust", 0)), props.get("IndentAt"),
              props.get("FirstLineIndent"), font or "-", bullet, units(props.get("ListFormat")), sep="\t")


def run(inputs, start):
    """Reads inputs from start on; the index to go on from after a failed office, or None."""
    with LibreOffice(start_timeout=240) as office:
        for n in range(start, len(inputs)):
            print("F", inputs[n])
            sys.stdout.flush()
            try:
                doc = office.open(inputs[n], read_only=True)
            except Exception:
                print("R office failed")
                return n + 1
            if doc is None:
                print("R not opened")
                continue
            try:
                print_lists(doc)
            except Exception:
                print("R not read")
            try:
                doc.close(True)
            except Exception:
                return n + 1
            sys.stdout.flush()
    return None


def main():
    files = sys.argv[1:]
    position = 0
    while position is not None and position < len(files):
        position = run(files, position)


if __name__ == "__main__":
    main()
