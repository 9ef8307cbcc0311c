// Cell references as the user reads and types them (A1 to IV65536), and the separator a picked
// reference needs in front of it inside a formula being typed.
#pragma once

// The grid's last column (IV) and last row (65536), counted from 0.
constexpr int kLastGridColumn = 255;
constexpr int kLastGridRow = 65535;
// Bytes rangeReferenceText may write, its NUL included.
constexpr int kRangeReferenceTextSize = 16;

// Writes the letters of column (A to IV) into buffer, without a NUL; returns their count.
int columnLetters(char* buffer, int column);
// Writes the column letters and row + 1, NUL-terminated, into buffer (8 bytes suffice); returns the
// length without the NUL.
int cellReferenceText(char* buffer, int row, int column);
// "A2:C5" with the top-left corner first whatever the corners' order, or one reference when they
// are the same cell (kRangeReferenceTextSize bytes suffice); returns the length without the NUL.
int rangeReferenceText(char* buffer, int row1, int column1, int row2, int column2);
// Reads a reference at the start of text after blanks: cell[0] = column, cell[1] = row, and the
// characters read; 0 when the text does not start with a reference inside the grid.
int parseCellReference(const char* text, int* cell);
// What goes in front of a reference inserted at position (after at least one character) of
// formula: NUL, '+', or the list separator (';' where the decimal point is not '.', else ',').
int referenceSeparatorBefore(const char* formula, int position, char* separator);
