#!/usr/bin/python3
"""Prints what python3-xlrd (formatting_info) reads from a saved workbook, one fact a line, for the
command tests to compare: sheet names in order, frozen panes, hidden columns and the widths of the
columns with a record, hidden and resized rows, merged ranges, comments with their authors, and every
non-empty cell of the top left with its value, number format, bold and italic, fill colour index,
and on a line of its own its font's name and height. A built-in number format (index below 164) is
shown as #index: each reader names those from its own table, and the index is what the file holds.

    saved_workbook.py WORKBOOK.xls
    saved_workbook.py --each WORKBOOK.xls...   each after a line "F <path>"
"""

import xlrd
import each_file


def describe(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        print("sheet %s" % sheet.name)
        if sheet.panes_are_frozen:
            print(" frozen rows %d cols %d" % (sheet.horz_split_pos, sheet.vert_split_pos))
        for col, info in sorted(sheet.colinfo_map.items()):
            if col < 16:
                print(" col %d width %d" % (col, info.width))
            if col < 16 and info.hidden:
                print(" col %d hidden" % col)
        for row, info in sorted(sheet.rowinfo_map.items()):
            if row < 32 and info.hidden:
                print(" row %d hidden" % row)
            elif row < 32 and info.height_mismatch:
                print(" row %d height %d" % (row, info.height))
        for first_row, last_row, first_col, last_col in sorted(sheet.merged_cells):
            print(" merged %d %d %d %d" % (first_row, last_row - 1, first_col, last_col - 1))
        for (row, col), note in sorted(sheet.cell_note_map.items()):
            print(" note %d,%d %r" % (row, col, note.text))
            if note.author:
                print(" note author %d,%d %r" % (row, col, note.author))
        for row in range(min(sheet.nrows, 32)):
            for col in range(min(sheet.ncols, 16)):
                cell = sheet.cell(row, col)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                number_format = ("#%d" % xf.format_key if xf.format_key < 164
                                 else book.format_map[xf.format_key].format_str)
                print(" cell %d,%d %r format %s bold %d italic %d fill %d" % (
                    row, col, cell.value, number_format, font.bold, font.italic,
                    xf.background.pattern_colour_index))
                print(" font %d,%d %r %d" % (row, col, font.name, font.height))


if __name__ == "__main__":
    each_file.run(describe)
