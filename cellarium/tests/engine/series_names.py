#!/usr/bin/python3
"""Prints the series titles of a binary workbook's chart sheets, one line per chart sheet in sheet
order, titles joined by "|": the text record that follows a series' title link (AI record with
id 0) inside the series block, read with python3-olefile straight from the Workbook stream.

    series_names.py WORKBOOK.xls
"""
import struct
import sys

import olefile

BOUNDSHEET, EOF, SERIES, BEGIN, END, AI, SERIESTEXT = 0x0085, 0x000A, 0x1003, 0x1033, 0x1034, 0x1051, 0x100D
CHART_SHEET = 2


def records(data, pos):
    while pos + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, pos)
        yield kind, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def text_of(body):
    count, flags = body[2], body[3]
    wide = flags & 1
    raw = body[4:4 + count * (2 if wide else 1)]
    return raw.decode("utf-16-le" if wide else "latin-1")


def chart_sheet_offsets(data):
    for kind, body in records(data, 0):
        if kind == BOUNDSHEET and body[5] == CHART_SHEET:
            yield struct.unpack_from("<I", body, 0)[0]
        if kind == EOF:
            return


def series_titles(data, start):
    titles, depth, series_depth, after_title_link = [], 0, None, False
    for kind, body in records(data, start):
        if kind == EOF:
            break
        if kind == BEGIN:
            depth += 1
            continue
        if kind == END:
            depth -= 1
            if depth == series_depth:
                series_depth = None
            continue
        if kind == SERIES and series_depth is None:
            series_depth = depth
            titles.append("")
            continue
        inside = series_depth is not None and depth == series_depth + 1
        if inside and kind == AI:
            after_title_link = body[0] == 0
            continue
        if inside and kind == SERIESTEXT and after_title_link:
            titles[-1] = text_of(body)
        after_title_link = False
    return titles


def main():
    data = olefile.OleFileIO(sys.argv[1]).openstream("Workbook").read()
    for offset in chart_sheet_offsets(data):
        print("|".join(series_titles(data, offset)))


if __name__ == "__main__":
    main()
