// Cell reference texts, typed references, the separator before a picked reference, the messages
// of the engine's codes, and the names the save-as road proposes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cellarium/CellReferences.h"
#include "cellarium/DocumentTypes.h"
#include "cellarium/EngineErrors.h"
#include "framework/app/BlackRichText.h"

namespace {

// Letters work as base 26 without a zero digit: 25 is Z, 26 starts again at AA, 51 is AZ (26 + 25)
// and 52 is BA. Rows and columns are passed from zero and rows are printed one higher.
TEST(CellReferenceText, ColumnsAndRows) {
  struct Case {
    int row, column;
    const char* text;
  } cases[] = {{0, 0, "A1"}, {0, 25, "Z1"}, {0, 26, "AA1"}, {9, 51, "AZ10"}, {0, 52, "BA1"}, {65535, 255, "IV65536"}};
  for (const Case& c : cases) {
    // The longest reference in the grid, IV65536, has seven characters, so with its terminator it
    // fills these eight bytes exactly.
    char buffer[8];
    int length = cellReferenceText(buffer, c.row, c.column);
    EXPECT_STREQ(c.text, buffer);
    // The returned length leaves out the terminating null.
    EXPECT_EQ(static_cast<int>(std::string(c.text).size()), length);
  }
}

TEST(CellReferenceText, RangesStartAtTheTopLeftCorner) {
  // Two seven-character references, a colon and the terminator need all sixteen bytes.
  char buffer[16];
  // The arguments are row, column, row, column. 4, 2 is C5 and 1, 0 is A2, so the corners arrive
  // in reverse and must be put in order before they are printed.
  EXPECT_EQ(5, rangeReferenceText(buffer, 4, 2, 1, 0));
  EXPECT_STREQ("A2:C5", buffer);
  // Equal corners collapse to a single reference without a colon.
  EXPECT_EQ(2, rangeReferenceText(buffer, 3, 1, 3, 1));
  EXPECT_STREQ("B4", buffer);
  EXPECT_EQ(10, rangeReferenceText(buffer, 65535, 255, 0, 0));
  EXPECT_STREQ("A1:IV65536", buffer);
}

// The result is the number of characters read, leading blanks included, so "  b12" gives 5.
// Reading stops at the first character that can't belong to the reference: "C3:D4" and "a1x" both
// give 2. The cell is written column first, the reverse of the argument order of
// cellReferenceText.
TEST(ParseCellReference, AcceptsReferencesInsideTheGrid) {
  struct Case {
    const char* text;
    int consumed, column, row;
  } cases[] = {{"  b12", 5, 1, 11}, {"IV65536", 7, 255, 65535}, {"C3:D4", 2, 2, 2},
               {"a1x", 2, 0, 0},    {"A01", 3, 0, 0},           {"iv1", 3, 255, 0}};
  for (const Case& c : cases) {
    int cell[2] = {-1, -1};
    EXPECT_EQ(c.consumed, parseCellReference(c.text, cell)) << c.text;
    EXPECT_EQ(c.column, cell[0]) << c.text;
    EXPECT_EQ(c.row, cell[1]) << c.text;
  }
}

TEST(ParseCellReference, RefusesEverythingElse) {
  // IW is column 256 and 65537 a row too many, each one step past the grid, and there is no row 0.
  // The eleven-digit row doesn't fit a 32-bit integer, so it must be refused rather than wrapped
  // into range.
  for (const char* text : {"IW1", "AAA1", "A65537", "A0", "A", "1A", "", "  ", "A99999999999"}) {
    int cell[2] = {-1, -1};
    EXPECT_EQ(0, parseCellReference(text, cell)) << text;
    // A refused text leaves the caller's column as it was.
    EXPECT_EQ(-1, cell[0]) << text;
  }
}

TEST(ReferenceSeparator, DependsOnWhatStandsBeforeTheCursor) {
  // The numeric locale is fixed so that the expected comma doesn't depend on the locale of the
  // environment.
  std::setlocale(LC_NUMERIC, "C");
  struct Case {
    const char* formula;
    char separator;
  } cases[] = {{"=1+", '\0'}, {"=A1", '+'}, {"=MAX(A1", ','}, {"=MAX(A1)", '+'}, {"=MAX(A1,(B1)", '+'},
               {"=SUM(", '\0'}, {"=A1*", '\0'}, {"=\"x\"", '+'}};
  for (const Case& c : cases) {
    // Starting from 'x' proves that the '\0' for "no separator" was really written.
    char separator = 'x';
    EXPECT_EQ(0, referenceSeparatorBefore(c.formula, static_cast<int>(std::string(c.formula).size()), &separator));
    EXPECT_EQ(c.separator, separator) << c.formula;
  }
}

TEST(EngineErrorMessage, EveryCodeHasItsMessage) {
  struct Case {
    uint32_t code;
    const char* start;
  } cases[] = {{0x0737170A, "Invalid sheet name."},
               {0x0737170C, "Invalid sheet name."},
               {0x0737170D, "Invalid sheet name."},
               {0x0737170B, "A sheet with that name already exists."},
               {0x07371715, "This file contains unsupported functions"},
               {0x07371716, "This spreadsheet contains data beyond"},
               {0x0737173B, "This spreadsheet contains data beyond"},
               {0x07371717, "Circular reference."},
               {0x07371723, "Circular reference."},
               {0x07371719, "This cell is locked"},
               {0x0737171A, "The selected sheet is protected"},
               {0x0737171F, "Cannot delete the last sheet."},
               {0x07371720, "Cannot delete the last sheet."},
               {0x07371722, "This action cannot be performed on merged cells."},
               {0x07371736, "The file was created with a password to modify"},
               {0x0737173C, "This version of Officina doesn't support"},
               {0x07371740, "A closing literal is missing."},
               {0x07371741, "Unknown error during parsing."},
               {0x07371742, "Unknown error during parsing."},
               {0x0737174B, "Unknown error during parsing."},
               {0x07371751, "Unknown error during parsing."},
               {0x07371743, "A range of values in parentheses"},
               {0x07371744, "An opening parenthesis is missing."},
               {0x07371745, "A closing parenthesis is missing."},
               {0x07371746, "The formula is invalid."},
               {0x07371747, "A token is not expected"},
               {0x07371749, "A function has less than"},
               {0x0737174A, "A function has too many"},
               {0x0737174F, "This file cannot be opened because it is not a valid"},
               {0x07371754, "This file cannot be opened because it is not a valid"},
               {0x07371752, "This file cannot be opened because it appears to be corrupt."},
               {0x07371748, "Unknown error"},
               {0x07370001, "Unknown error"},
               {0x07370103, "Unknown error"}};
  for (const Case& c : cases) {
    // With position 0, rfind can match only at the beginning, so 0 means that the message starts
    // with the expected words. The table can therefore hold just the opening of long messages.
    EXPECT_EQ(0u, std::string(engineErrorMessage(c.code)).rfind(c.start, 0)) << std::hex << c.code;
  }
}

// The text is shown as rich text, so its angle brackets have to be escaped or they would be read
// as tags.
TEST(EngineErrorMessage, BoxTextIsBlackAndEscaped) {
  EXPECT_EQ("<font color=\"black\">a &lt;b&gt;</font>", blackRichText("a <b>"));
}

TEST(DocumentTypes, DocumentTypeBySuffixInAnyCase) {
  EXPECT_STREQ("MS Excel 97-2004, X, XP Document", documentTypeText("/d/A.XLS"));
  EXPECT_STREQ("MS Excel 2007-2008 Document", documentTypeText("/d/a.xlsm"));
  EXPECT_STREQ("MS Excel 2007-2008 Document", documentTypeText("/d/a.xlsx"));
  EXPECT_STREQ("Unknown Document", documentTypeText("/d/a.csv"));
}

}  // namespace
