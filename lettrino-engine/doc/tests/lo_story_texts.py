"""LibreOffice's reading of the stories of word documents besides the main text, for the story edit
tests.

  lo_story_texts.py FILE...

One office converts every FILE to a flat ODF text (a command-line conversion: an office driven over
its bridge stops when it opens a word document holding a comment); prints "F <path>", then
"H <text>" for each header and footer, "C <text>" for each comment and "T <text>" for each text box
(paragraphs joined by "|"), or "R not opened" when LibreOffice could not convert it.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
}


def text_of(element):
    """The characters of element: its text, its children's (text:s stands for c spaces, text:tab for a
    tab), and the text after each child."""
    out = element.text or ""
    for child in element:
        if child.tag == "{%s}s" % NS["text"]:
            out += " " * int(child.get("{%s}c" % NS["text"], "1"))
        elif child.tag == "{%s}tab" % NS["text"]:
            out += "\t"
        else:
            out += text_of(child)
        out += child.tail or ""
    return out


def paragraphs(element):
    return "|".join(text_of(p) for p in element.findall("text:p", NS))


def main():
    paths = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        inputs = []
        for n, path in enumerate(paths):
            link = os.path.join(work, "in%d.doc" % n)
            os.symlink(os.path.abspath(path), link)
            inputs.append(link)
        out = os.path.join(work, "out")
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + work + "/profile",
                        "--convert-to", "fodt", "--outdir", out] + inputs,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
        for n, path in enumerate(paths):
            print("F %s" % path)
            converted = os.path.join(out, "in%d.fodt" % n)
            if not os.path.exists(converted):
                print("R not opened")
                continue
            root = ET.parse(converted).getroot()
            for kind in ("style:header", "style:footer"):
                for element in root.iter("{%s}%s" % (NS["style"], kind.split(":")[1])):
                    print("H %s" % paragraphs(element))
            for element in root.iter("{%s}annotation" % NS["office"]):
                print("C %s" % paragraphs(element))
            for element in root.iter("{%s}text-box" % NS["draw"]):
                print("T %s" % paragraphs(element))


if __name__ == "__main__":
    sys.exit(main())
