"""Imported before openpyxl, keeps openpyxl from importing numpy:

    import openpyxl_lean  # noqa: F401   test programs put testsupport/ on PYTHONPATH
    import openpyxl

openpyxl takes numpy's number types only as values written into cells, which the oracles never do,
and the import was some 0.25 s of CPU, over a third of an oracle's start.
"""
import sys

sys.modules.setdefault("numpy", None)  # an import of numpy now fails, as where numpy is not installed
