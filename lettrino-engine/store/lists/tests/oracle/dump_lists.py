"""Prints the list tables of Word 97-2003 documents, read with python3-olefile and struct.

    dump_lists.py DOC...

For each document: "file PATH", then either "skip REASON" or the tables as the store holds them after
its load-time repairs, applied here as the store's rules state them:
  - the definitions' length is cut to 2 + 28 * count when it ran up to the overrides;
  - a simple list (flag bit 0) gets eight default levels behind its one level, its flag cleared and
    level 0's linked style in all nine slots;
  - level data that ends inside a record: every list gets the nine default levels.
Lines:
  lst COUNT
  lstf I LSID TEMPLATE ISTD0..ISTD8 FLAGS
  lvl I J START NFC FLAGS P0..P8 FOLLOW SPACE INDENT CBCHPX CBPAPX RESTART PAPXHEX CHPXHEX TEXT
  lfo COUNT
  lfoent I LSID NOVERRIDES
  full ILFO J START NFC FLAGS CBCHPX CBPAPX STARTOVERRIDDEN TEXT      (the level with its override applied)
  end
TEXT is the number text as hexadecimal UTF-16 code units joined by "." ("-" when empty); grpprls "-"
when empty. A damaged table prints "error WHAT" instead of the lines after it.
"""
import struct
import sys

import olefile

LEVELS = 9


class Damaged(Exception):
    pass


def fib_pairs(word):
    csw = struct.unpack_from("<H", word, 32)[0]
    at = 34 + 2 * csw
    cslw = struct.unpack_from("<H", word, at)[0]
    at += 2 + 4 * cslw
    count = struct.unpack_from("<H", word, at)[0]
    at += 2
    return [struct.unpack_from("<II", word, at + 8 * i) for i in range(count)]


def default_level(level):
    roman = level % 3 == 2
    nfc = (0, 4, 2)[level % 3]
    left, first = 720 * (level + 1), (-180 if roman else -360)
    papx = struct.pack("<HhHhHhHh", 0x840F, left, 0x8411, first, 0x845E, left, 0x8460, first)
    return dict(start=1, nfc=nfc, flags=2 if roman else 0, pos=[1] + [0] * 8, follow=0, space=0, indent=0,
                cbchpx=0, cbpapx=16, restart=0, reserved=0, papx=papx, chpx=b"", text=[level, ord(".")])


def read_level(data, at):
    if at + 28 > len(data):
        raise Damaged()
    start, nfc, flags = struct.unpack_from("<iBB", data, at)
    pos = list(data[at + 6:at + 15])
    follow = data[at + 15]
    space, indent = struct.unpack_from("<ii", data, at + 16)
    cbchpx, cbpapx, restart, reserved = data[at + 24], data[at + 25], data[at + 26], data[at + 27]
    at += 28
    if at + cbpapx + cbchpx + 2 > len(data):
        raise Damaged()
    papx = data[at:at + cbpapx]
    chpx = data[at + cbpapx:at + cbpapx + cbchpx]
    at += cbpapx + cbchpx
    n = struct.unpack_from("<H", data, at)[0]
    at += 2
    if at + 2 * n > len(data):
        raise Damaged()
    text = list(struct.unpack_from("<%dH" % n, data, at))
    at += 2 * n
    return dict(start=start, nfc=nfc, flags=flags, pos=pos, follow=follow, space=space, indent=indent,
                cbchpx=cbchpx, cbpapx=cbpapx, restart=restart, reserved=reserved, papx=papx, chpx=chpx,
                text=text), at


def text_hex(text):
    return ".".join("%x" % c for c in text) if text else "-"


def grpprl_hex(data):
    return data.hex() if data else "-"


def dump(path):
    print("file", path)
    try:
        ole = olefile.OleFileIO(path)
    except Exception as e:
        print("skip not-a-compound-file")
        print("end")
        return
    with ole:
        if not ole.exists("WordDocument"):
            print("skip no-word-document")
            print("end")
            return
        word = ole.openstream("WordDocument").read()
        ident, = struct.unpack_from("<H", word, 0)
        flags, = struct.unpack_from("<H", word, 10)
        if ident != 0xA5EC:
            print("skip not-word97")
            print("end")
            return
        if flags & 0x0100:
            print("skip encrypted")
            print("end")
            return
        table_name = "1Table" if flags & 0x0200 else "0Table"
        names = {"/".join(e).lower(): "/".join(e) for e in ole.listdir()}
        if table_name.lower() not in names:
            print("skip no-table")
            print("end")
            return
        table = ole.openstream(names[table_name.lower()]).read()
        pairs = fib_pairs(word)
    if len(pairs) <= 74:
        print("lst 0")
        print("lfo 0")
        print("end")
        return
    lst_pos, lst_len = pairs[73]
    lfo_pos, lfo_len = pairs[74]
    if lst_len <= 2:
        lst_pos = lst_len = 0
    if lfo_len <= 4:
        lfo_pos = lfo_len = 0
    if lst_pos + lst_len > len(table) or lfo_pos + lfo_len > len(table):
        print("error range")
        print("end")
        return
    lst_count = struct.unpack_from("<H", table, lst_pos)[0] if lst_len else 0
    if lst_len and 2 + 28 * lst_count > lst_len:
        print("error lst-count")
        print("end")
        return
    if lst_len and lst_pos + lst_len == pairs[74][0] and lst_len > 2 + 28 * lst_count:
        lst_len = 2 + 28 * lst_count
    lstfs = []
    for i in range(lst_count):
        at = lst_pos + 2 + 28 * i
        lsid, tplc = struct.unpack_from("<iI", table, at)
        istds = list(struct.unpack_from("<9H", table, at + 8))
        lflags = table[at + 26]
        lstfs.append([lsid, tplc, istds, lflags])

    lfo_count = 0
    if lfo_len:
        lfo_count = struct.unpack_from("<I", table, lfo_pos)[0] & 0xFFFF
        if 4 + 20 * lfo_count > lfo_len:
            print("error lfo-count")
            print("end")
            return

    start = lst_pos + lst_len
    end = lfo_pos if lfo_len else start
    end = max(end, start)
    levels_data = table[start:end]
    levels = []
    if levels_data and lst_count:
        try:
            at = 0
            for lstf in lstfs:
                simple = lstf[3] & 1
                lvls = []
                for j in range(1 if simple else LEVELS):
                    lvl, at = read_level(levels_data, at)
                    lvls.append(lvl)
                if simple:
                    lvls += [default_level(j) for j in range(1, LEVELS)]
                levels.append(lvls)
        except Damaged:
            levels = [[default_level(j) for j in range(LEVELS)] for _ in lstfs]
        for lstf in lstfs:
            if lstf[3] & 1:
                lstf[3] &= ~1
                lstf[2] = [lstf[2][0]] * LEVELS

    print("lst", lst_count)
    for i, (lsid, tplc, istds, lflags) in enumerate(lstfs):
        print("lstf", i, lsid, tplc, " ".join(map(str, istds)), lflags)
    for i, lvls in enumerate(levels):
        for j, v in enumerate(lvls):
            print("lvl", i, j, v["start"], v["nfc"], v["flags"], " ".join(map(str, v["pos"])), v["follow"],
                  v["space"], v["indent"], v["cbchpx"], v["cbpapx"], v["restart"], grpprl_hex(v["papx"]),
                  grpprl_hex(v["chpx"]), text_hex(v["text"]))

    lfo = table[lfo_pos:lfo_pos + lfo_len]
    lfos = []
    for i in range(lfo_count):
        lsid, = struct.unpack_from("<i", lfo, 4 + 16 * i)
        lfos.append((lsid, lfo[4 + 16 * i + 12]))
    print("lfo", lfo_count)
    for i, (lsid, n) in enumerate(lfos):
        print("lfoent", i, lsid, n)
    overrides = []
    try:
        at = 4 + 16 * lfo_count
        for i, (lsid, n) in enumerate(lfos):
            if at + 4 > len(lfo):
                raise Damaged()
            at += 4
            mine = {}
            for _ in range(n):
                if at + 8 > len(lfo):
                    raise Damaged()
                ostart, oflags = struct.unpack_from("<iB", lfo, at)
                at += 8
                olvl = None
                if oflags & 0x20:
                    olvl, at = read_level(lfo, at)
                mine.setdefault(oflags & 0x0F, (ostart, oflags, olvl))
            overrides.append(mine)
    except Damaged:
        print("error lfo-data")
        print("end")
        return
    by_lsid = {}
    for i, lstf in enumerate(lstfs):
        by_lsid.setdefault(lstf[0] & 0xFFFFFFFF, i)
    for i, (lsid, n) in enumerate(lfos):
        index = by_lsid.get(lsid & 0xFFFFFFFF)
        if index is None or index >= len(levels):
            continue
        for j in range(LEVELS):
            v = dict(levels[index][j])
            started = 0
            if j in overrides[i]:
                ostart, oflags, olvl = overrides[i][j]
                if oflags & 0x20:
                    own = v["start"]
                    v = dict(olvl)
                    if not oflags & 0x10:
                        v["start"] = own
                elif oflags & 0x10:
                    v["start"] = ostart
                started = 1 if oflags & 0x10 else 0
            print("full", i + 1, j, v["start"], v["nfc"], v["flags"], v["cbchpx"], v["cbpapx"], started,
                  text_hex(v["text"]))
    print("end")


def main():
    for path in sys.argv[1:]:
        try:
            dump(path)
        except Exception as e:  # a file olefile cannot read at all
            print("skip", type(e).__name__)
            print("end")


if __name__ == "__main__":
    main()
