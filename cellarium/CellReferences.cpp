/*
 * Converts between cell positions counted from 0 and references such as A1, and picks the
 * separator for a reference inserted into a formula. The writers build on one another, from column
 * letters to a cell to a range, each returning its length so the next can append.
 */
#include "cellarium/CellReferences.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

namespace {

const int kColumns = 256;
const int kRows = 65536;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char listSeparator() {
  const char* radix = nl_langinfo(RADIXCHAR);
  return (radix != nullptr && radix[0] != '\0' && std::strcmp(radix, ".") != 0) ? ';' : ',';
}

}  // namespace

int columnLetters(char* buffer, int column) {
  // The cast keeps the low eight bits: column 256 would come out as A.
  unsigned char c = static_cast<unsigned char>(column);
  if (c < 26) {
    buffer[0] = static_cast<char>('A' + c);
    return 1;
  }
  // 64 is the character before 'A', as c / 26 is at least 1 here. Column 255 gives 9 and 21, so
  // IV.
  buffer[0] = static_cast<char>(64 + c / 26);
  buffer[1] = static_cast<char>('A' + c % 26);
  return 2;
}

int cellReferenceText(char* buffer, int row, int column) {
  int length = columnLetters(buffer, column);
  length += std::snprintf(buffer + length, 8 - length, "%d", row + 1);
  return length;
}

int rangeReferenceText(char* buffer, int row1, int column1, int row2, int column2) {
  if (row1 == row2 && column1 == column2) {
    return cellReferenceText(buffer, row1, column1);
  }
  int top = row1 < row2 ? row1 : row2;
  int bottom = row1 < row2 ? row2 : row1;
  int left = column1 < column2 ? column1 : column2;
  int right = column1 < column2 ? column2 : column1;
  int length = cellReferenceText(buffer, top, left);
  // The colon overwrites the NUL that the first reference ended with.
  buffer[length++] = ':';
  return length + cellReferenceText(buffer + length, bottom, right);
}

int parseCellReference(const char* text, int* cell) {
  if (text == nullptr || cell == nullptr) {
    return 0;
  }
  int at = 0;
  while (text[at] == ' ') {
    ++at;
  }
  if (!isLetter(text[at])) {
    return 0;
  }
  int column = 0;
  while (isLetter(text[at])) {
    // Letters count from 1, and 0x20 folds case: IV is 9 * 26 + 22 = 256. Checking after each
    // letter also keeps a long word from overflowing.
    column = column * 26 + ((text[at] | 0x20) - 'a' + 1);
    if (column > kColumns) {
      return 0;
    }
    ++at;
  }
  if (!isDigit(text[at])) {
    return 0;
  }
  int row = 0;
  while (isDigit(text[at])) {
    row = row * 10 + (text[at] - '0');
    if (row > kRows) {
      return 0;
    }
    ++at;
  }
  if (row == 0) {
    return 0;
  }
  cell[0] = column - 1;
  cell[1] = row - 1;
  return at;
}

int referenceSeparatorBefore(const char* formula, int position, char* separator) {
  char before = formula[position - 1];
  // strchr would also match the string's own terminator, hence the NUL test.
  if (before != '\0' && std::strchr("-+*/>=(<, !^&;:", before) != nullptr) {
    *separator = '\0';
    return 0;
  }
  *separator = '+';
  // The nearest parenthesis to the left decides: after "=SUM(A1" the list separator, after
  // "=SUM(A1)" or "=A1" a plus.
  for (int at = position - 1; at >= 0; --at) {
    if (formula[at] == ')') {
      return 0;
    }
    if (formula[at] == '(') {
      *separator = listSeparator();
      return 0;
    }
  }
  return 0;
}
