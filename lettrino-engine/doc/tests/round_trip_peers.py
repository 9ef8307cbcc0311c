#!/usr/bin/python3
"""The readers a saved word document must satisfy, run over a whole file set at once.

round_trip_peers.py read OUT FILE PASSWORD [FILE PASSWORD ...]
    Writes OUT/peers.txt, one line per file and reader: "INDEX<tab>READER<tab>text LETTERS" or
    "INDEX<tab>READER<tab>failed REASON", READER being antiword (`antiword -w 0`) or wv (wvText's
    steps: wvWare's page, then lynx's dump). LETTERS are the ASCII letters and digits of the
    reader's text ("[pic]" marks dropped). A file with a password (not "") is decrypted with
    python3-msoffcrypto-tool first; the decryption is kept as OUT/INDEX.doc for the callers' other
    readers, and a file that does not decrypt is "failed" for every reader.

round_trip_peers.py office FILE...
    For each word document, read by one LibreOffice (testsupport/lo_session.py) and stored as flat
    ODF text, prints "FILE<tab>LETTERS<tab>BOLD": the letters and digits of the body text (not of
    embedded objects or pictures' data), and those
    of its bold characters, a "|" between bold runs that do not touch. A character is bold when its
    span's style chain, else its paragraph's, says fo:font-weight bold. "FILE<tab>failed not opened<tab>"
    for a file the office does not open, "FILE<tab>failed office stopped<tab>" for one it fails on in
    two offices in turn (each failure ends its office; the next file starts another).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def letters(text):
    return "".join(c for c in text if c.isascii() and c.isalnum())


def run_reader(argv, env=None, failure=None):
    """The reader's letters, or "failed ..." (failure, when given, for a non-zero exit)."""
    try:
        done = subprocess.run(argv, capture_output=True, timeout=60, env=env)
    except Exception as e:
        return "failed %s" % type(e).__name__
    if done.returncode != 0:
        return failure or "failed exit %d" % done.returncode
    text = done.stdout.decode("utf-8", "replace").replace("[pic]", "")
    # wvText's text browser lists link targets inside wv's own scratch folder, a fresh name each run.
    return "text " + letters(re.sub(r"file:///\S*/wv-\w+", "", text))


def wv_text(path, scratch):
    """What wvText prints for the file: its steps (wvHtml's run of wvWare with its page settings, then
    lynx's dump of the page) run here without the wrapper scripts, whose shells and program look-ups
    cost more than the reading."""
    wvware = shutil.which("wvWare")
    if wvware is None:
        return "failed exit 1"
    settings = os.path.join(os.path.dirname(os.path.dirname(wvware)), "share", "wv", "wvHtml.xml")
    fd, page = tempfile.mkstemp(prefix="wv-", dir=scratch)
    try:
        with os.fdopen(fd, "wb") as out:
            done = subprocess.run([wvware, "-1", "-x", settings, "-d", scratch, "-b", os.path.basename(page), path],
                                  stdout=out, stderr=subprocess.DEVNULL, timeout=60)
        if done.returncode != 0:
            return "failed exit 1"
        return run_reader(["lynx", "-dump", "-force_html", page], env=dict(os.environ, TERM="vt100"),
                          failure="failed exit 1")
    except Exception as e:
        return "failed %s" % type(e).__name__
    finally:
        os.remove(page)


def decrypt(path, password, target):
    import msoffcrypto
    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=password)
        with open(target, "wb") as out:
            office.decrypt(out)


def read(out, pairs):
    lines = []
    scratch = tempfile.mkdtemp()
    for index, (path, password) in enumerate(pairs):
        readable = path
        if password:
            readable = os.path.join(out, "%d.doc" % index)
            try:
                decrypt(path, password, readable)
            except Exception as e:
                for reader in ("antiword", "wv"):
                    lines.append("%d\t%s\tfailed decryption %s" % (index, reader, type(e).__name__))
                continue
        lines.append("%d\tantiword\t%s" % (index, run_reader(["antiword", "-w", "0", readable])))
        lines.append("%d\twv\t%s" % (index, wv_text(readable, scratch)))
    with open(os.path.join(out, "peers.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


NS = {
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def styles_of(root):
    weights, parents = {}, {}
    for style in root.iter(q("style", "style")):
        name = style.get(q("style", "name"))
        parents[name] = style.get(q("style", "parent-style-name"))
        props = style.find(q("style", "text-properties"))
        if props is not None and props.get(q("fo", "font-weight")) is not None:
            weights[name] = props.get(q("fo", "font-weight"))
    return weights, parents


def weight(name, weights, parents):
    seen = set()
    while name is not None and name not in seen:
        seen.add(name)
        if name in weights:
            return weights[name]
        name = parents.get(name)
    return None


OUTSIDE_TEXT = (q("draw", "object"), q("draw", "object-ole"), q("office", "binary-data"))


def bold_text(path):
    root = ET.parse(path).getroot()
    weights, parents = styles_of(root)
    body = root.find(q("office", "body"))
    chars = []  # (letter, bold)

    def walk(node, para_bold, span_weight):
        tag = node.tag
        if tag in (q("text", "p"), q("text", "h")):
            w = weight(node.get(q("text", "style-name")), weights, parents)
            para_bold = w == "bold"
            span_weight = None
        elif tag == q("text", "span"):
            w = weight(node.get(q("text", "style-name")), weights, parents)
            if w is not None:
                span_weight = w
        bold = span_weight == "bold" if span_weight is not None else para_bold
        for c in node.text or "":
            chars.append((c, bold))
        for child in node:
            # Embedded objects and pictures are no body text: the office writes their data, settings
            # and replacement images in the flat file, with numbers that change from run to run.
            if child.tag not in OUTSIDE_TEXT:
                walk(child, para_bold, span_weight)
            for c in child.tail or "":
                chars.append((c, bold))

    if body is not None:
        walk(body, False, None)
    all_letters, bold, previous = [], [], False
    for c, b in chars:
        if not (c.isascii() and c.isalnum()):
            continue
        all_letters.append(c)
        if b:
            if not previous and bold:
                bold.append("|")
            bold.append(c)
        previous = b
    return "".join(all_letters), "".join(bold)


def office_reading(office, path, fodt):
    """(letters, bold) of the document, or "failed not opened"; raises when the office fails on it."""
    doc = office.open(path, read_only=True)
    if doc is None:
        return "failed not opened", ""
    try:
        office.store(doc, fodt, "OpenDocument Text Flat XML")
        return bold_text(fodt)
    finally:
        try:
            doc.close(True)
        except Exception:  # noqa: BLE001 - an office that went away is replaced below
            pass


def office_read(paths):
    """Each file is read in an office that answers: one that fails on a file (it raises, or dies while
    opening, storing or closing) is replaced, and the file is tried once more in the fresh office before
    it counts as failed. An office's death shows on whichever call comes next, so a file is not blamed
    for the death of the previous one, and the same files give the same lines on every run."""
    import lo_session
    out = tempfile.mkdtemp()
    index = 0
    failures = 0
    while index < len(paths):
        with lo_session.LibreOffice() as office:
            while index < len(paths):
                path = paths[index]
                fodt = os.path.join(out, "%d.fodt" % index)
                try:
                    text, bold = office_reading(office, path, fodt)
                except Exception as e:  # noqa: BLE001 - the office failed; a fresh one tries again
                    failures += 1
                    if failures == 2:
                        print("office failed twice on %s (%s)" % (path, type(e).__name__), file=sys.stderr)
                        print("%s\tfailed office stopped\t" % path)
                        sys.stdout.flush()
                        index += 1
                        failures = 0
                    break
                print("%s\t%s\t%s" % (path, text, bold))
                sys.stdout.flush()
                index += 1
                failures = 0
    shutil.rmtree(out, ignore_errors=True)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "office":
        office_read(sys.argv[2:])
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == "read":
        rest = sys.argv[3:]
        read(sys.argv[2], list(zip(rest[0::2], rest[1::2])))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


sys.exit(main())
