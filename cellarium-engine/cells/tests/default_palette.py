# Prints the default colour table (indexes 8 to 63) as an independent reader knows it, one RRGGBB a line.
import xlrd.formatting

for red, green, blue in xlrd.formatting.excel_default_palette_b8:
    print("%02X%02X%02X" % (red, green, blue))
