/*
 * Table-driven tests of checks that need no workbook: sheet names, file name extensions and the
 * shape of a selection. Names are written as narrow literals, widened by U and passed on by Check,
 * or handed over directly when a test sets the length itself. The tables give exact result codes,
 * so they also pin which rule answers first when a name breaks two.
 */
#include "cellarium-engine/cells/SheetChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string U(const char* text) {
  std::u16string out;
  // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended where
  // char is signed: 0xDC becomes 0x00DC, not 0xFFDC.
  for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}

BrmResult Check(const std::u16string& name) {
  // Length -1 makes the check find the end by the terminator, which c_str() supplies.
  return xls_check_sheet_name(reinterpret_cast<const uint16_t*>(name.c_str()), -1);
}

TEST(SheetNameCheck, Cases) {
  struct Case {
    const char* name;
    BrmResult expected;
  } const cases[] = {
      {"Sheet1", 0},
      {"Sales 2024", 0},
      {"1234567890123456789012345678901", 0},  // 31 characters
      {"12345678901234567890123456789012", sdmErrSheetNameLongerThan31Chars},
      {"", sdmErrSheetNameMustNotBeBlank},
      {"'Q1", sdmErrSheetNameHasInvalidChars},
      {"Q1'", sdmErrSheetNameHasInvalidChars},
      {"Q'1", 0},  // an apostrophe inside is allowed
      {"Sales/2024", sdmErrSheetNameHasInvalidChars},
      {"a\\b", sdmErrSheetNameHasInvalidChars},
      {"a:b", sdmErrSheetNameHasInvalidChars},
      {"a*b", sdmErrSheetNameHasInvalidChars},
      {"a?b", sdmErrSheetNameHasInvalidChars},
      {"[a", sdmErrSheetNameHasInvalidChars},
      {"a]", sdmErrSheetNameHasInvalidChars},
      {"a<b>c\"d|e", 0},
      // The length check runs before the character check.
      {"'2345678901234567890123456789012", sdmErrSheetNameLongerThan31Chars},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(U(c.name)), c.expected) << c.name;
}

TEST(SheetNameCheck, LengthArgument) {
  const std::u16string name = U("Sheet/1");
  const uint16_t* units = reinterpret_cast<const uint16_t*>(name.c_str());
  EXPECT_EQ(xls_check_sheet_name(units, 5), 0);  // only "Sheet"
  // The sixth unit is the slash, so one unit more turns an accepted name into a refused one.
  EXPECT_EQ(xls_check_sheet_name(units, 6), sdmErrSheetNameHasInvalidChars);
  EXPECT_EQ(xls_check_sheet_name(units, 0), sdmErrSheetNameMustNotBeBlank);
  EXPECT_EQ(xls_check_sheet_name(nullptr, -1), sdmErrSheetNameMustNotBeBlank);
  const std::u16string unicode = u"\u00dcbersicht \u4e00";
  EXPECT_EQ(Check(unicode), 0);
}

TEST(SupportedExtension, Cases) {
  struct Case {
    const char* name;
    int expected;
  } const cases[] = {
      {"book.xls", 1}, {"book.XLS", 1}, {"book.xlsx", 1}, {"Book.XlSm", 1}, {"/a/b.c/d.xls", 1},
      {".xls", 0},     {".xlsx", 0},    {"book.xlsb", 0}, {"book.xl", 0},   {"xls", 0},
      {"", 0},         {"book.xls.txt", 0}, {"a.xlsm", 1}, {"x.xlsx ", 0},
  };
  // A match needs a name before the extension and nothing after it, in either letter case:
  // "book.XLS" passes, ".xls" and "x.xlsx " do not.
  for (const Case& c : cases) EXPECT_EQ(cel_is_supported_extension(c.name), c.expected) << c.name;
  EXPECT_EQ(cel_is_supported_extension(nullptr), 0);
}

TEST(SelectionShape, EntireRowsAndColumns) {
  struct Case {
    // Field order is first row, first column, last row, last column: {3, 0, 5, 255} is rows 3 to 5
    // over columns 0 to 255.
    cell_rect_t rect;
    int entire_row;
    int entire_column;
  } const cases[] = {
      {{3, 0, 5, 255}, 1, 0},
      {{3, 255, 5, 0}, 1, 0},  // column span in either order
      {{0, 2, 65535, 2}, 0, 1},
      {{65535, 2, 0, 4}, 0, 1},
      {{0, 0, 65535, 255}, 1, 1},
      {{0, 1, 65535, 255}, 0, 1},
      {{1, 0, 65534, 254}, 0, 0},
      {{0, 0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xls_selection_is_entire_row(c.rect), c.entire_row);
    EXPECT_EQ(xls_selection_is_entire_column(c.rect), c.entire_column);
  }
}

}  // namespace
