"""Readers of Word 97-2003 file structures shared by the olefile oracles (struct only).

  pieces(word, table)     the text pieces of the piece table
  bin_table(word, table, kind)
                          the first positions and page numbers of a property bin table
  page_runs(kind, page)   the runs of one property page with their stored grpprls
"""
import struct

FC_LCB = 154  # where the position/length pairs of the file information block start
DESCRIPTOR = {12: 1, 13: 13}  # bytes per run descriptor of a character (12) and paragraph (13) page


def fc_lcb(word, index):
    return struct.unpack_from("<II", word, FC_LCB + 8 * index)


def pieces(word, table):
    """(file position, character count, compressed) of each piece, [] when there is no piece table."""
    fc, lcb = fc_lcb(word, 33)
    clx = table[fc:fc + lcb]
    at = 0
    while at < len(clx) and clx[at] == 1:
        at += 3 + struct.unpack_from("<H", clx, at + 1)[0]
    if at >= len(clx) or clx[at] != 2:
        return []
    size = struct.unpack_from("<I", clx, at + 1)[0]
    plc = clx[at + 5:at + 5 + size]
    n = (len(plc) - 4) // 12
    cps = struct.unpack_from("<%dI" % (n + 1), plc, 0)
    result = []
    for i in range(n):
        raw = struct.unpack_from("<I", plc, 4 * (n + 1) + 8 * i + 2)[0]
        compressed = bool(raw & 0x40000000)
        fc_start = (raw & 0x3FFFFFFF) // 2 if compressed else raw
        result.append((fc_start, cps[i + 1] - cps[i], compressed))
    return result


def bin_table(word, table, kind):
    """(first positions, page numbers) of the bin table of kind, or None when it is damaged."""
    fc, lcb = fc_lcb(word, kind)
    plc = table[fc:fc + lcb]
    if lcb < 12 or (lcb - 4) % 8 or len(plc) != lcb:
        return None
    n = (lcb - 4) // 8
    fcs = struct.unpack_from("<%dI" % (n + 1), plc, 0)
    pns = [p & 0x3FFFFF for p in struct.unpack_from("<%dI" % n, plc, 4 * (n + 1))]
    return fcs, pns


def locate(kind, page, offset):
    """(start, length) of the stored grpprl at offset, or None when it is not inside the page."""
    if offset + 1 > 511:
        return None
    if kind == 12:
        start, length = offset + 1, page[offset]
    elif page[offset]:
        start, length = offset + 1, 2 * page[offset] - 1
    else:
        if offset + 2 > 511:
            return None
        start, length = offset + 2, 2 * page[offset + 1]
    return (start, length) if start + length <= 511 else None


def page_runs(kind, page):
    """(start, end, offset in bytes, grpprl) of each run of a property page of kind, or None when the
    page is short or a count or offset in it points outside it."""
    if len(page) < 512:
        return None
    crun = page[511]
    if 4 * (crun + 1) + DESCRIPTOR[kind] * crun > 511:
        return None
    bounds = struct.unpack_from("<%dI" % (crun + 1), page, 0)
    runs = []
    for r in range(crun):
        offset = 2 * page[4 * (crun + 1) + DESCRIPTOR[kind] * r]
        grpprl = b""
        if offset:
            where = locate(kind, page, offset)
            if where is None:
                return None
            grpprl = page[where[0]:where[0] + where[1]]
        runs.append((bounds[r], bounds[r + 1], offset, grpprl))
    return runs
