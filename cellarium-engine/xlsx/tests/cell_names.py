"""A1 names of cells and ranges as the oracle scripts print them (columns and rows counted from 0)."""


def column_name(n):
    name = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


def cell_name(column, row):
    return "%s%d" % (column_name(column), row + 1)


def range_name(first_column, first_row, last_column, last_row):
    first = cell_name(first_column, first_row)
    return first if (first_column, first_row) == (last_column, last_row) else first + ":" + cell_name(last_column, last_row)
