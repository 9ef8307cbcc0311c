"""openpyxl's load_workbook for oracles that read what workbooks hold, not how their cells are framed.

    import openpyxl_values                 # test programs put testsupport/ on PYTHONPATH
    book = openpyxl_values.load_workbook(path, data_only=True)

As openpyxl loads a sheet it copies each merged range's borders onto the cells the range covers, and
the top-left cell's protection onto them all; in the corpus's workbooks with thousands of merged ranges
that copying is over half of a load's time. A workbook loaded through here has the same sheets, cells,
values, formulas, number formats, comments and merged ranges (the covered cells are empty MergedCells
as before); only the borders and protection of merged cells are left as the file states them. An oracle
that reads a cell's border or protection loads with openpyxl itself.

Imported before openpyxl, it also keeps openpyxl from importing numpy (openpyxl_lean).
"""
import openpyxl_lean  # noqa: F401

import openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.worksheet.merge import MergedCellRange


def _top_left_cell(merged):
    """The merged range's top-left cell, made when the file has none, as openpyxl makes it."""
    merged.start_cell = merged.ws._cells.get((merged.min_row, merged.min_col))  # noqa: SLF001
    if merged.start_cell is None:
        merged.start_cell = merged.ws.cell(row=merged.min_row, column=merged.min_col)


def _covered_cells(merged):
    """Every cell of the merged range present, the covered ones as MergedCells, without copied styles."""
    cells = merged.ws._cells  # noqa: SLF001
    for row, column in merged.cells:
        if (row, column) not in cells:
            cells[(row, column)] = MergedCell(merged.ws, row=row, column=column)


MergedCellRange._get_borders = _top_left_cell  # noqa: SLF001
MergedCellRange.format = _covered_cells


def load_workbook(path, **options):
    """openpyxl.load_workbook(path, **options) without the merged cells' copied borders and protection."""
    return openpyxl.load_workbook(path, **options)
