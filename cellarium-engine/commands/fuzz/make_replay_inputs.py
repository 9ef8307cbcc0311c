#!/usr/bin/python3
"""Writes what the journal replay fuzz target starts from (run from anywhere; CI uses the committed
files):

    make_replay_inputs.py

ReplayWorkbook.h: the bytes of the command tests' LibreOffice-made workbook (tests/fixtures/sheets.xls)
as a C++ array, so that the target needs no file at run time.
seeds/journal_replay/*: one golden journal line of every command kind, UTF-16LE as the journal
holds it; the target puts the open_file line of the workbook in front.
seeds/paste_text/*: two bytes choosing the cell a paste from outside starts at (0xF0 and above: near
the sheet's last column or row), then the pasted text, UTF-16LE.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

SEEDS = {
    "clear_cells": 'clear_cells sheet "Sheet1" range "A1:C3" (idx 0 fbar "0", idx 4 fbar "11")',
    "edit_cell": 'edit_cell sheet "Sheet1" col 1 row 6 from none format 0 to "=A1+B2*2"',
    "edit_cell_over": 'edit_cell sheet "Data" col 1 row 1 from "42" format 164 to "5%"',
    "rename_sheet": 'rename_sheet from "Q1 data" to "Q2"',
    "insert_sheet": 'insert_sheet before "Data"',
    "delete_sheet": 'delete_sheet "Data"',
    "insert_cells": 'insert_cells into "Sheet1" col -1 row 2 count 3',
    "delete_cells": 'delete_cells from "Sheet1" col 1 row -1 count 1 count_len 65536 size_array (2268) values (idx 1 fbar "1" xf_idx 15)',
    "insert_cols": 'insert_cells into "Sheet1" col 1 row -1 count 2',
    "delete_rows": 'delete_cells from "Sheet1" col -1 row 1 count 2 count_len 3 size_array (567,256) values (idx 0 fbar "10" xf_idx 15)',
    "insert_sheet_end": 'insert_sheet before ""',
    "comment_undo": 'insert_comment into "Data" col 1 row 1 text "a\\nb" len 3 from_text "" had_comment 0\nundo\nredo_undo',
    "fit_col": 'fit_col in "Sheet1" col 2 from 1280 to 2000',
    "change_cell_size": 'change_cell_size in "Sheet1" row 3 from 256 to 600 is_hard_size 1',
    "insert_comment": 'insert_comment into "Sheet1" col 0 row 0 text "note" len 4 from_text "" had_comment 0',
    "delete_comment": 'delete_comment from "Sheet1" col 0 row 0 from_text "note"',
    "cut_paste": 'cut2 from "Sheet1" "A1:A2"\npaste_cut  from "Sheet1" "A1:A2" (idx 0 fbar "0" xf_idx 15, idx 1 fbar "10" xf_idx 15) into "Sheet1" "C1" () saved ()()()',
    "copy_paste": 'copy2 from "Sheet1" "A1:B1"\npaste_copy  from "Sheet1" "A1:B1" (idx 0 fbar "0" xf_idx 15, idx 1 fbar "1" xf_idx 15) into "Data" "D4:G5" ()()()',
    "copy_columns": 'copy2 from "Sheet1" "B:B"\npaste_copy  from "Sheet1" "B:B" (idx 1 fbar "1" xf_idx 15) into "Sheet1" "E:E" ()(15)(15)',
    "format_cells": 'format_cells in "Sheet1!A1:B2" from xf_index (15, 15, 15, 15) to (bold, italic, cell_color (255, 0, 0), halign_center)',
    "format_cols_rows": 'format_cols_rows in "Sheet1" 0 dim 0 4 start 2 end 2 from xf_index (15) (15, 15, 15, -1, -1) to (bold, font_size 280)',
    "hide_unhide": 'hide_unhide "hide" in "Sheet1" type "row" from 1 to 3 saved(0, 0, 0)',
    "freeze_unfreeze": 'freeze_unfreeze in "Sheet1" type "row" from -1 to 3',
    "freeze_range": 'freeze_unfreeze_range in "Data" type "col" from_old -1 to_old -1 from 1 to 4',
    "protection": 'protection in "Sheet1" protect 1',
    "sort": 'sort "Sheet1""A1:C4" (idx 0 fbar "0" xf_idx 15, idx 3 fbar "10" xf_idx 15, idx 6 fbar "20" xf_idx 15, idx 9 fbar "30" xf_idx 15)  count 4 into new_order  (3,2,1,0)',
    "undo_redo": 'protection in "Data" protect 1\nundo\nredo_undo',
    "chart": 'insert_chart type 0 sheet "Sheet1" range "A1:C4" chart_title "" x_axis_title "" y_axis_title "" series_direction_is_row 0 series_titles ()',
}

PASTE_SEEDS = {
    "block": (b"\x01\x02", "1.5\tword\r\n=$A$1*10\t'007\n\"two\tparts\"\t=SUM(\t\n"),
    "quoted": (b"\x00\x00", '"a ""b"" c"\t"multi\nline"\n"open'),
    "edge": (b"\xf5\xf3", "x\ty\tz\n" + "".join("%d\n" % k for k in range(1, 13))),
    "bom": (b"\x03\x05", "\ufeff12%\t=A1:B2\t=SUM(A1:A3)\n\t\t\n"),
}


def main():
    with open(os.path.join(HERE, "..", "tests", "fixtures", "sheets.xls"), "rb") as f:
        data = f.read()
    lines = ["// The command tests' workbook, written by make_replay_inputs.py; do not edit.", "#pragma once", "",
             "#include <cstdint>", "", "constexpr uint8_t kReplayWorkbook[] = {"]
    for at in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[at:at + 16]) + ",")
    lines.append("};")
    with open(os.path.join(HERE, "ReplayWorkbook.h"), "w") as f:
        f.write("\n".join(lines) + "\n")
    out = os.path.join(HERE, "seeds", "journal_replay")
    os.makedirs(out, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write((text + "\n").encode("utf-16-le"))
    out = os.path.join(HERE, "seeds", "paste_text")
    os.makedirs(out, exist_ok=True)
    for name, (cell, text) in PASTE_SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(cell + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
