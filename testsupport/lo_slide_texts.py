"""The texts LibreOffice Impress reads on the slides and notes pages of presentations, for the
presentation engine's text tests.

  lo_slide_texts.py [--titles] FILE...

With one office, for each FILE prints "F <path>", then "R not opened" when LibreOffice can not open it,
else for each slide "S <index>", one line "T <kind> <text>" per text of its shapes (group members and
table cells included; kind "title" or "body" for those placeholders, "other" for the rest) and
"N <text>" for the body of its notes page. Texts are escaped: a backslash as "\\\\", a paragraph or line
break as "\\n". With --titles only the title texts are printed (no other shapes' texts, no notes). An
office that dies on a file is started again for the next one.
"""
import sys

import lo_session

KINDS = {
    "com.sun.star.presentation.TitleTextShape": "title",
    "com.sun.star.presentation.SubtitleShape": "body",
    "com.sun.star.presentation.OutlinerShape": "body",
}


def escape(text):
    text = text.replace("\\", "\\\\")
    for brk in ("\r\n", "\r", "\n", "\u2028", "\u2029", "\x0b"):
        text = text.replace(brk, "\\n")
    return text


def shape_texts(shape, lines):
    kind = shape.getShapeType()
    if kind == "com.sun.star.drawing.GroupShape":
        for k in range(shape.getCount()):
            shape_texts(shape.getByIndex(k), lines)
        return
    if kind == "com.sun.star.drawing.TableShape":
        table = shape.Model
        for row in range(table.getRows().getCount()):
            for column in range(table.getColumns().getCount()):
                text = table.getCellByPosition(column, row).getString()
                if text:
                    lines.append("T other " + escape(text))
        return
    if not hasattr(shape, "getString"):
        return
    text = shape.getString()
    if text:
        lines.append("T %s %s" % (KINDS.get(kind, "other"), escape(text)))


def notes_text(page):
    notes = page.getNotesPage()
    texts = []
    for k in range(notes.getCount()):
        shape = notes.getByIndex(k)
        if shape.getShapeType() == "com.sun.star.presentation.NotesShape":
            texts.append(shape.getString())
    return "\n".join(texts)


def describe(doc, titles_only=False):
    pages = doc.getDrawPages()
    lines = []
    for index in range(pages.getCount()):
        page = pages.getByIndex(index)
        lines.append("S %d" % index)
        texts = []
        for k in range(page.getCount()):
            shape_texts(page.getByIndex(k), texts)
        if titles_only:
            lines.extend(line for line in texts if line.startswith("T title "))
            continue
        lines.extend(texts)
        lines.append("N " + escape(notes_text(page)))
    return "\n".join(lines)


def main():
    paths = sys.argv[1:]
    titles_only = bool(paths) and paths[0] == "--titles"
    if titles_only:
        paths = paths[1:]
    answers = lo_session.answers_with_restarts(paths, lambda doc: describe(doc, titles_only))
    for path, answer in zip(paths, answers):
        print("F %s" % path)
        print("R not opened" if answer == "failed" else answer)


if __name__ == "__main__":
    main()
