#!/usr/bin/python3
"""Prints the ranges a sheet's elements name as python3-openpyxl or LibreOffice reads them, in one
form for both, for the tests of rows and columns inserted and deleted:

    ranges_read.py --openpyxl | --libreoffice | --xml FILE...

For each file "F <path>", then per worksheet "S <name>" followed by "L <cell>" for each cell with a
hyperlink, "K <ranges>" for each conditional format (its ranges as A1 references, blank-separated,
sorted), "V <cell> <type>" for each cell under a validation (type in lower case: whole, list, ...)
and "A <range> <column>..." for the auto-filter, with the columns it filters on counted from the
range's first one (0), ascending; "E <cell> <formula>" for each formula of a conditional format and
"W <cell> <formula1> [<formula2>]" for each validation, with the first cell of its ranges, to which
the formula's relative references are counted (a reference to another sheet written "Sheet!A1");
"T <name> <range> <column>,..." for each table, its columns named as the table lists them
(openpyxl) or as its header cells hold them (LibreOffice), and "O <name> <range> <range>..." for a
table's sort state and its conditions and "C <name> <column> <formula>" for each calculated column
(openpyxl only), and "H <cell> <location>" for each link to a place in the workbook (openpyxl only);
lines of a kind sorted. --xml reads what
neither reader keeps straight from the sheets' parts: "P <name> <ranges>" for each protected range,
"Z <range> <range>..." for the sheet's sort state and its conditions, "I <ranges> <attribute>..."
for each ignored error (its flags as "name=value"), and from the extension list "X <ranges>
<formula>..." for each later conditional format or validation and "X count <n>" for a list of them
that counts its children, and "Y <corner> <pane's corner> <active cell> <ranges>..." for each view
after the first ("-" for what it does not give). "R <reason>" when the file is refused.
LibreOffice is asked through testsupport/lo_session.py (run with /usr/bin/python3) and only about
the cells of the used area and a margin of ten rows and columns beyond it.
"""
import re
import sys
import warnings

import openpyxl_lean  # noqa: F401
from cell_names import cell_name, range_name

MARGIN = 10


def print_sheet(name, links, formats, validated, autofilter, formulas=(), tables=()):
    print("S %s" % name)
    for cell in sorted(links):
        print("L %s" % cell)
    for ranges in sorted(formats):
        print("K %s" % ranges)
    for line in sorted(validated):
        print("V %s" % line)
    if autofilter:
        print("A %s" % " ".join(autofilter))
    for line in sorted(formulas):
        print(line)
    for line in sorted(tables):
        print(line)


def plain_sheet_names(text):
    """A sheet name, or a range of sheets, quoted where it needs no quotes ("'Sheet'!A1",
    "'Sheet1:Sheet3'!A1") written as "Sheet!A1" ("Sheet1:Sheet3!A1")."""
    return re.sub(r"'([A-Za-z_][A-Za-z0-9_]*(?::[A-Za-z_][A-Za-z0-9_]*)?)'!", r"\1!", text)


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
            places = ["H %s %s" % (cell.coordinate, plain_sheet_names(cell.hyperlink.location))
                      for _, cell in sheet._cells.items()  # noqa: SLF001
                      if cell.hyperlink is not None and cell.hyperlink.location]
            formats, formulas = [], []
            for conditional in sheet.conditional_formatting:
                formats.append(" ".join(sorted(str(r) for r in conditional.sqref.ranges)))
                first = str(conditional.sqref.ranges[0]).split(":")[0]
                for rule in conditional.rules:
                    formulas.extend("E %s %s" % (first, plain_sheet_names(f)) for f in rule.formula or ())
            validated = []
            for validation in sheet.data_validations.dataValidation:
                given = [plain_sheet_names(f) for f in (validation.formula1, validation.formula2) if f is not None]
                formulas.append(" ".join(["W", str(validation.sqref.ranges[0]).split(":")[0]] + given))
                for r in validation.sqref.ranges:
                    first_column, first_row, last_column, last_row = range_boundaries(str(r))
                    for row in range(first_row, last_row + 1):
                        for column in range(first_column, last_column + 1):
                            validated.append("%s %s" % (cell_name(column - 1, row - 1), validation.type))
            autofilter = None
            if sheet.auto_filter.ref:
                columns = sorted(column.colId for column in sheet.auto_filter.filterColumn)
                autofilter = [sheet.auto_filter.ref] + [str(c) for c in columns]
            tables = []
            for table in sheet.tables.values():
                name = table.displayName
                tables.append("T %s %s %s" % (name, table.ref, ",".join(c.name for c in table.tableColumns)))
                if table.sortState is not None:
                    conditions = [c.ref for c in table.sortState.sortCondition]
                    tables.append(" ".join(["O", name, table.sortState.ref] + conditions))
                for column in table.tableColumns:
                    if column.calculatedColumnFormula is not None:
                        text = plain_sheet_names(column.calculatedColumnFormula.attr_text)
                        tables.append("C %s %s %s" % (name, column.name, text))
            print_sheet(sheet.title, links, formats, validated, autofilter, formulas, tables + places)


def office_formula(text):
    """LibreOffice's "$Sheet.A1" written as the package writes it, "Sheet!A1", and its error names
    (given in lower case through the API) in upper case."""
    text = re.sub(r"\$?([A-Za-z_][A-Za-z0-9_]*)\.(?=\$?[A-Z])", r"\1!", text)
    return re.sub(r"#[a-z0-9/]+[!?]|#n/a", lambda m: m.group(0).upper(), text)


def validation_line(cell, validation):
    given = [office_formula(validation.getFormula1())]
    if validation.getOperator().value in ("BETWEEN", "NOT_BETWEEN") and validation.Type.value != "LIST":
        given.append(office_formula(validation.getFormula2()))
    return " ".join(["W", cell] + given)


def office_links(area):
    """The cells of the area with a text field (a hyperlink): only text cells can hold one, so only
    they are asked, each asked as a cell of its own."""
    from com.sun.star.sheet.CellFlags import STRING

    links = []
    cells = area.queryContentCells(STRING).getCells().createEnumeration()
    while cells.hasMoreElements():
        cell = cells.nextElement()
        if cell.getTextFields().createEnumeration().hasMoreElements():
            address = cell.getCellAddress()
            links.append(cell_name(address.Column, address.Row))
    return links


def office_validations(area):
    """The "V" lines of the area's cells under a validation, and the "W" line of each validation whose
    first cell lies in the area. A validation is a cell attribute, so the office's ranges of equal
    attributes, which cover the area, each have one validation for all their cells."""
    validated, formulas = [], []
    ranges = area.getCellFormatRanges()
    for k in range(ranges.getCount()):
        block = ranges.getByIndex(k)
        validation = block.Validation
        kind = validation.Type.value
        if kind == "ANY":
            continue
        a = block.getRangeAddress()
        for row in range(a.StartRow, a.EndRow + 1):
            for column in range(a.StartColumn, a.EndColumn + 1):
                validated.append("%s %s" % (cell_name(column, row), kind.lower()))
        source = validation.getSourcePosition()
        if a.StartColumn <= source.Column <= a.EndColumn and a.StartRow <= source.Row <= a.EndRow:
            formulas.append(validation_line(cell_name(source.Column, source.Row), validation))
    return validated, formulas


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
            area = sheet.getCellRangeByPosition(0, 0, end.EndColumn + MARGIN, end.EndRow + MARGIN)
            links = office_links(area)
            validated, formulas = office_validations(area)
            formats = []
            for conditional in sheet.ConditionalFormats.getConditionalFormats():
                addresses = conditional.Range.getRangeAddresses()
                formats.append(" ".join(sorted(range_name(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow)
                                               for a in addresses)))
                first = cell_name(addresses[0].StartColumn, addresses[0].StartRow)
                for i in range(conditional.getCount()):
                    entry = conditional.getByIndex(i)
                    if "Formula1" in [p.Name for p in entry.getPropertySetInfo().getProperties()]:
                        formulas.append("E %s %s" % (first, office_formula(entry.getPropertyValue("Formula1"))))
            autofilter = None
            if filters.hasByTable(k):
                area = filters.getByTable(k)
                if area.AutoFilter:
                    a = area.DataArea
                    fields = sorted(f.Field for f in area.getFilterDescriptor().getFilterFields2())
                    autofilter = [range_name(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow)]
                    autofilter += [str(f) for f in fields]
            tables = []
            ranges = doc.getPropertyValue("DatabaseRanges")
            for name in ranges.getElementNames():
                a = ranges.getByName(name).DataArea
                if a.Sheet != k:
                    continue
                headers = [sheet.getCellByPosition(c, a.StartRow).getString()
                           for c in range(a.StartColumn, a.EndColumn + 1)]
                tables.append("T %s %s %s" % (name, range_name(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow),
                                              ",".join(headers)))
            print_sheet(sheet.getName(), links, formats, validated, autofilter, formulas, tables)


def read_xml(paths):
    import posixpath
    import xml.etree.ElementTree as ElementTree
    import zipfile

    main_ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    relationship_id = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
    for path in paths:
        print("F %s" % path)
        with zipfile.ZipFile(path) as package:
            rels = ElementTree.fromstring(package.read("xl/_rels/workbook.xml.rels"))
            targets = {r.get("Id"): r.get("Target") for r in rels}
            book = ElementTree.fromstring(package.read("xl/workbook.xml"))
            for sheet in book.iter(main_ns + "sheet"):
                target = targets.get(sheet.get(relationship_id), "")
                part = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join("xl", target))
                root = ElementTree.fromstring(package.read(part))
                lines = []
                for r in root.iter(main_ns + "protectedRange"):
                    lines.append("P %s %s" % (r.get("name"), r.get("sqref")))
                for state in root.findall(main_ns + "sortState"):
                    lines.append(" ".join(["Z", state.get("ref")] +
                                          [c.get("ref") for c in state.iter(main_ns + "sortCondition")]))
                for e in root.iter(main_ns + "ignoredError"):
                    flags = sorted("%s=%s" % (k, v) for k, v in e.attrib.items() if k != "sqref")
                    lines.append(" ".join(["I", e.get("sqref")] + flags))
                for extension in root.iter(main_ns + "extLst"):
                    for e in extension.iter():
                        local = e.tag.split("}")[-1]
                        if local in ("conditionalFormattings", "dataValidations") and e.get("count") is not None:
                            lines.append("X count %s" % e.get("count"))
                        if local not in ("conditionalFormatting", "dataValidation"):
                            continue
                        texts = {"sqref": "", "f": []}
                        for inner in e.iter():
                            name = inner.tag.split("}")[-1]
                            if name == "sqref":
                                texts["sqref"] = inner.text or ""
                            elif name == "f":
                                texts["f"].append(inner.text or "")
                        lines.append(" ".join(["X", texts["sqref"]] + texts["f"]))
                views = root.find(main_ns + "sheetViews")
                for view in list(views)[1:] if views is not None else []:
                    pane = view.find(main_ns + "pane")
                    line = ["Y", view.get("topLeftCell", "-"), pane.get("topLeftCell", "-") if pane is not None else "-"]
                    for selection in view.findall(main_ns + "selection"):
                        line += [selection.get("activeCell", "-"), selection.get("sqref", "-")]
                    lines.append(" ".join(line))
                print("S %s" % sheet.get("name"))
                for line in sorted(lines):
                    print(line)


def main(args):
    if args[:1] == ["--xml"]:
        read_xml(args[1:])
    elif args[:1] == ["--openpyxl"]:
        read_openpyxl(args[1:])
    elif args[:1] == ["--libreoffice"]:
        read_libreoffice(args[1:])
    else:
        sys.exit("usage: ranges_read.py --openpyxl | --libreoffice | --xml FILE...")


if __name__ == "__main__":
    main(sys.argv[1:])
