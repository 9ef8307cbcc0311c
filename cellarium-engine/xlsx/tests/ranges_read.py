#!/usr/bin/python3
"""Prints the ranges a sheet's elements name as python3-openpyxl or LibreOffice reads them, in one
form for both, for the tests of rows and columns inserted and deleted:

    ranges_read.py --openpyxl | --libreoffice FILE...

For each file "F <path>", then per worksheet "S <name>" followed by "L <cell>" for each cell with a
hyperlink, "K <ranges>" for each conditional format (its ranges as A1 references, blank-separated,
sorted), "V <cell> <type>" for each cell under a validation (type in lower case: whole, list, ...)
and "A <range> <column>..." for the auto-filter, with the columns it filters on counted from the
range's first one (0), ascending; lines of a kind sorted. "R <reason>" when the file is refused.
LibreOffice is asked through testsupport/lo_session.py (run with /usr/bin/python3) and only about
the cells of the used area and a margin of ten rows and columns beyond it.
"""
import sys
import warnings

from cell_names import cell_name, range_name

MARGIN = 10


def print_sheet(name, links, formats, validated, autofilter):
    print("S %s" % name)
    for cell in sorted(links):
        print("L %s" % cell)
    for ranges in sorted(formats):
        print("K %s" % ranges)
    for line in sorted(validated):
        print("V %s" % line)
    if autofilter:
        print("A %s" % " ".join(autofilter))


def read_openpyxl(paths):
    import openpyxl
    from openpyxl.utils.cell import range_boundaries

    warnings.simplefilter("ignore")
    for path in paths:
        print("F %s" % path)
        try:
            book = openpyxl.load_workbook(path)
        except Exception as error:  # noqa: BLE001 - the test reports it
            print("R %s" % type(error).__name__)
            continue
        for sheet in book.worksheets:
            links = [cell.coordinate for _, cell in sheet._cells.items() if cell.hyperlink is not None]  # noqa: SLF001
            formats = []
            for conditional in sheet.conditional_formatting:
                formats.append(" ".join(sorted(str(r) for r in conditional.sqref.ranges)))
            validated = []
            for validation in sheet.data_validations.dataValidation:
                for r in validation.sqref.ranges:
                    first_column, first_row, last_column, last_row = range_boundaries(str(r))
                    for row in range(first_row, last_row + 1):
                        for column in range(first_column, last_column + 1):
                            validated.append("%s %s" % (cell_name(column - 1, row - 1), validation.type))
            autofilter = None
            if sheet.auto_filter.ref:
                columns = sorted(column.colId for column in sheet.auto_filter.filterColumn)
                autofilter = [sheet.auto_filter.ref] + [str(c) for c in columns]
            print_sheet(sheet.title, links, formats, validated, autofilter)


def read_libreoffice(paths):
    import lo_session

    for doc in lo_session.each_document(paths):
        filters = doc.getPropertyValue("UnnamedDatabaseRanges")
        sheets = doc.getSheets()
        for k in range(sheets.getCount()):
            sheet = sheets.getByIndex(k)
            cursor = sheet.createCursor()
            cursor.gotoEndOfUsedArea(False)
            end = cursor.getRangeAddress()
            links, validated = [], []
            for row in range(end.EndRow + 1 + MARGIN):
                for column in range(end.EndColumn + 1 + MARGIN):
                    cell = sheet.getCellByPosition(column, row)
                    if cell.getTextFields().createEnumeration().hasMoreElements():
                        links.append(cell_name(column, row))
                    kind = cell.Validation.Type.value
                    if kind != "ANY":
                        validated.append("%s %s" % (cell_name(column, row), kind.lower()))
            formats = []
            for conditional in sheet.ConditionalFormats.getConditionalFormats():
                addresses = conditional.Range.getRangeAddresses()
                formats.append(" ".join(sorted(range_name(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow)
                                               for a in addresses)))
            autofilter = None
            if filters.hasByTable(k):
                area = filters.getByTable(k)
                if area.AutoFilter:
                    a = area.DataArea
                    fields = sorted(f.Field for f in area.getFilterDescriptor().getFilterFields2())
                    autofilter = [range_name(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow)]
                    autofilter += [str(f) for f in fields]
            print_sheet(sheet.getName(), links, formats, validated, autofilter)


def main(args):
    if args[:1] == ["--openpyxl"]:
        read_openpyxl(args[1:])
    elif args[:1] == ["--libreoffice"]:
        read_libreoffice(args[1:])
    else:
        sys.exit("usage: ranges_read.py --openpyxl | --libreoffice FILE...")


if __name__ == "__main__":
    main(sys.argv[1:])
