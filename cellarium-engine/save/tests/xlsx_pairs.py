#!/usr/bin/python3
"""Compares the .xlsx copies LibreOffice stored of workbooks and of their saved copies, for the
saving tests:

    xlsx_pairs.py ORIGINAL SAVED [ORIGINAL SAVED ...]

Each argument is an .xlsx file; a missing one (LibreOffice could not store it) is reported as SKIP.
For each pair one line "P <original> OK", or "P <original> DIFF <what>" (one line per sheet and
kind), or "P <original> SKIP <why>". python3-openpyxl must read the same sheets, cells (a formula by
its meaning, any other cell by its value), comments (text and author) and merged ranges from both.
A formula's meaning is its operands, operators and calls in the order they are computed: the engine
keeps no parentheses the order of computing does not need, as many writers do not.
"""
import sys
import warnings

import openpyxl_values
from openpyxl.formula.tokenizer import Token, Tokenizer

# Infix operators by how tightly they bind; a prefix sign binds tighter than any of them.
BINDING = {":": 9, " ": 9, ",": 9, "^": 5, "*": 4, "/": 4, "+": 3, "-": 3, "&": 2,
           "=": 1, "<": 1, ">": 1, "<=": 1, ">=": 1, "<>": 1}
PREFIX = 7
OPERAND_END = (Token.OPERAND, Token.OP_POST)


def computing_order(text):
    """The formula's tokens in the order they are computed (postfix), without grouping parentheses."""
    items = [t for t in Tokenizer(text).items]
    out, stack = [], []  # stack: ("op", value, binding), ("call", name, args), ("paren",), ("array",)

    def unwind():
        while stack and stack[-1][0] == "op":
            out.append(stack.pop()[1])

    previous = None
    for k, token in enumerate(items):
        kind, sub, value = token.type, token.subtype, token.value
        if kind == Token.WSPACE:
            following = items[k + 1] if k + 1 < len(items) else None
            meets = following is not None and (following.type == Token.OPERAND or following.subtype == Token.OPEN)
            if previous is None or not meets or not (previous.type in OPERAND_END or previous.subtype == Token.CLOSE):
                continue
            kind, value = Token.OP_IN, " "
        if kind == Token.OPERAND or kind == Token.OP_POST:
            out.append(value)
        elif kind == Token.OP_PRE:
            stack.append(("op", "pre" + value, PREFIX))
        elif kind == Token.OP_IN:
            binding = BINDING.get(value, 0)
            while stack and stack[-1][0] == "op" and stack[-1][2] >= binding:
                out.append(stack.pop()[1])
            stack.append(("op", value, binding))
        elif kind == Token.FUNC and sub == Token.OPEN:
            stack.append(["call", value, 0])
        elif kind == Token.PAREN and sub == Token.OPEN:
            stack.append(("paren",))
        elif kind == Token.ARRAY and sub == Token.OPEN:
            out.append("{")
            stack.append(("array",))
        elif kind == Token.SEP:
            unwind()
            if stack and stack[-1][0] == "call":
                stack[-1][2] += 1
            else:
                out.append(value)  # between the constants of an array
        elif sub == Token.CLOSE:
            unwind()
            opened = stack.pop() if stack else ("paren",)
            if opened[0] == "call":
                empty = previous is not None and previous.type == Token.FUNC and previous.subtype == Token.OPEN
                out.append("%s/%d" % (opened[1], 0 if empty else opened[2] + 1))
            elif opened[0] == "array":
                out.append("}")
        previous = token
    while stack:
        top = stack.pop()
        out.append(top[1] if top[0] == "op" else "?")
    return tuple(out)


class Formula:
    """A formula cell's text, equal to another formula computed in the same order."""

    def __init__(self, text):
        self.text = text
        try:
            self.order = computing_order(text)
        except Exception:  # noqa: BLE001 - text the tokenizer refuses compares as text
            self.order = (text,)

    def __eq__(self, other):
        return isinstance(other, Formula) and self.order == other.order

    def __repr__(self):
        return repr(self.text)


def facts(path):
    book = openpyxl_values.load_workbook(path, data_only=False)
    out = {}
    for sheet in book.worksheets:
        cells, comments = {}, {}
        # The cells the sheet holds: walking its whole extent instead takes minutes where one row
        # stands at the last row of the sheet.
        for cell in sheet._cells.values():
            if isinstance(cell.value, str) and cell.value.startswith("="):
                cells[cell.coordinate] = Formula(cell.value)
            elif cell.value is not None:
                cells[cell.coordinate] = cell.value
            if cell.comment is not None:
                comments[cell.coordinate] = (cell.comment.text, cell.comment.author)
        merged = sorted(str(r) for r in sheet.merged_cells.ranges)
        out[sheet.title] = {"cells": cells, "comments": comments, "merged": merged}
    return [s.title for s in book.worksheets], out


def first_difference(a, b):
    if isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            if a.get(key) != b.get(key):
                return "%s: %r != %r" % (key, a.get(key), b.get(key))
    return "%r != %r" % (a, b)


def compare(original, saved):
    try:
        names_a, facts_a = facts(original)
    except Exception as error:  # noqa: BLE001 - an unreadable original is reported, not compared
        return ["SKIP openpyxl refuses the original's copy: %s" % type(error).__name__]
    try:
        names_b, facts_b = facts(saved)
    except Exception as error:  # noqa: BLE001
        return ["DIFF openpyxl refuses the saved copy's: %s %s" % (type(error).__name__, error)]
    if names_a != names_b:
        return ["DIFF sheets %r != %r" % (names_a, names_b)]
    diffs = []
    for name in names_a:
        for part in ("cells", "comments", "merged"):
            a, b = facts_a[name][part], facts_b[name][part]
            if a != b:
                diffs.append("DIFF %s %s %s" % (name, part, first_difference(a, b)))
    return diffs


def main(args):
    warnings.simplefilter("ignore")
    for k in range(0, len(args) - 1, 2):
        original, saved = args[k], args[k + 1]
        try:
            lines = compare(original, saved)
        except FileNotFoundError as error:
            lines = ["SKIP LibreOffice did not store %s" % error.filename]
        except Exception as error:  # noqa: BLE001 - every failure is a result to report
            lines = ["DIFF oracle failed: %s %s" % (type(error).__name__, error)]
        if not lines:
            print("P %s OK" % original)
        for line in lines:
            print("P %s %s" % (original, line))
    sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
