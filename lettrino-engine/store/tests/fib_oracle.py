#!/usr/bin/python3
"""For each .doc named: its file information block as python3-olefile and struct read it.

One line per file, tab-separated: the path, then either "refused <reason>" or "fib" followed by
the fields in stored order (identifier to first-text/end positions, the sixteen 16-bit words, the
twenty-two 32-bit values, the pair count, every pair's position and length, the further pairs
included), then "dop" and the six document-properties words at 2, 4, 6, 52, 492 and 494 of the
table stream's block (-1 for a word beyond the block's stored length)."""
import struct
import sys

import olefile

DOP_WORDS = (2, 4, 6, 52, 492, 494)


def describe(path):
    if not olefile.isOleFile(path):
        return "refused not-compound"
    ole = olefile.OleFileIO(path)
    try:
        if not ole.exists("WordDocument"):
            return "refused workbook" if ole.exists("Workbook") else "refused no-word-stream"
        word = ole.openstream("WordDocument").read()
        if len(word) < 12:
            return "refused short"
        ident, flags = struct.unpack_from("<H", word, 0)[0], struct.unpack_from("<H", word, 10)[0]
        if ident in (0xA5DC, 0xA699):
            return "refused old 0x%04X" % ident
        if ident != 0xA5EC:
            return "refused ident 0x%04X" % ident
        if flags & 0x0100:
            return "refused encrypted"
        if len(word) < 898:
            return "refused damaged"
        fixed = struct.unpack_from("<HHHHhHHiBBHHii", word, 0)
        shorts = struct.unpack_from("<16H", word, 32)
        longs = struct.unpack_from("<22i", word, 64)
        count = struct.unpack_from("<H", word, 152)[0]
        pairs = max(count, 93)
        if len(word) < 154 + 8 * pairs:
            return "refused damaged"
        pair_values = struct.unpack_from("<%dI" % (2 * pairs), word, 154)
        stories = longs[3:11]
        if min(stories) < 0 or sum(stories) > 0x7FFFFFFF:
            return "refused damaged"
        table = "1Table" if flags & 0x0200 else "0Table"
        dop = []
        if ole.exists(table):
            data = ole.openstream(table).read()
            fc, lcb = pair_values[62], pair_values[63]
            for offset in DOP_WORDS:
                if offset + 2 <= lcb and fc + offset + 2 <= len(data):
                    dop.append(struct.unpack_from("<H", data, fc + offset)[0])
                else:
                    dop.append(-1)
        fields = list(fixed) + list(shorts) + list(longs) + [count] + list(pair_values)
        return "fib " + " ".join(str(v) for v in fields) + " dop " + " ".join(str(v) for v in dop)
    finally:
        ole.close()


for path in sys.argv[1:]:
    try:
        answer = describe(path)
    except Exception as error:  # a file olefile cannot read is reported, not fatal
        answer = "refused olefile %s" % type(error).__name__
    print("%s\t%s" % (path, answer))
