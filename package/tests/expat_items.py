"""Oracle for the XML tokenizer: where expat sees each item of the XML parts of zip packages.

usage: expat_items.py OUTDIR MAXBYTES PACKAGE...
A PACKAGE named *.xml is taken as one part by itself.
For every well-formed XML part (at most MAXBYTES) writes OUTDIR/<n>.xml (the part's bytes) and
OUTDIR/<n>.events, one item per line: "<kind> <byte offset> <depth> <name>", where kind is
X (XML declaration), P (processing instruction), K (comment), D (DOCTYPE), A (CDATA section),
S (start tag), M (empty-element tag), E (end tag), T (character data run). Character data inside
CDATA sections is not listed; consecutive text callbacks form one run. Prints "<n> <package> <part>"
for every part written.
"""
import os
import sys
import zipfile
import xml.parsers.expat


def events_of(data):
    p = xml.parsers.expat.ParserCreate()
    out = []
    state = {"depth": -1, "cdata": False, "last": None}

    def add(kind, depth, name=""):
        out.append([kind, p.CurrentByteIndex, depth, name])
        state["last"] = kind

    def start(name, attrs):
        state["depth"] += 1
        add("S", state["depth"], name)

    def end(name):
        idx = p.CurrentByteIndex
        last = out[-1] if out else None
        # expat reports the end of an empty-element tag after its "/>", and a real end tag at its "</".
        if last is not None and last[0] == "S" and last[3] == name and data[idx - 2:idx] == b"/>":
            last[0] = "M"
            state["last"] = "M"
        else:
            add("E", state["depth"], name)
        state["depth"] -= 1

    def text(data):
        if state["cdata"] or state["last"] == "T":
            return
        add("T", state["depth"])

    def cdata_start():
        add("A", state["depth"] + 1)
        state["cdata"] = True

    def cdata_end():
        state["cdata"] = False
        state["last"] = "A"

    p.XmlDeclHandler = lambda v, e, s: add("X", state["depth"] + 1)
    p.ProcessingInstructionHandler = lambda t, d: add("P", state["depth"] + 1)
    p.CommentHandler = lambda d: add("K", state["depth"] + 1)
    p.StartDoctypeDeclHandler = lambda *a: add("D", state["depth"] + 1)
    p.StartElementHandler = start
    p.EndElementHandler = end
    p.CharacterDataHandler = text
    p.StartCdataSectionHandler = cdata_start
    p.EndCdataSectionHandler = cdata_end
    p.Parse(data, True)
    return out


def parts_of(package, maxbytes):
    if package.endswith(".xml"):
        with open(package, "rb") as f:
            yield package, f.read()
        return
    try:
        z = zipfile.ZipFile(package)
        infos = z.infolist()
    except Exception:
        return
    for info in infos:
        if not (info.filename.endswith(".xml") or info.filename.endswith(".rels")):
            continue
        if info.file_size > maxbytes:
            continue
        try:
            yield info.filename, z.read(info)
        except Exception:
            continue


def main():
    outdir, maxbytes = sys.argv[1], int(sys.argv[2])
    n = 0
    for package in sys.argv[3:]:
        for name, data in parts_of(package, maxbytes):
            try:
                events = events_of(data)
            except Exception:
                continue
            with open(os.path.join(outdir, "%d.xml" % n), "wb") as f:
                f.write(data)
            with open(os.path.join(outdir, "%d.events" % n), "w", encoding="utf-8") as f:
                for kind, idx, depth, name in events:
                    f.write("%s %d %d %s\n" % (kind, idx, depth, name))
            print(n, package, name)
            n += 1


main()
