#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/save/tests/EditOracles.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "testsupport/LibreOffice.h"

namespace {

using save_test::Book;
using save_test::Corpus;
using save_test::HaveCorpus;


std::string Hex(const std::vector<uint16_t>& wide) {
  std::string out;
  char digits[5];
  for (uint16_t unit : wide) {
    if (unit == 0) break;
    std::snprintf(digits, sizeof digits, "%02x%02x", unit & 0xFF, unit >> 8);
    out += digits;
  }
  return out.empty() ? "-" : out;
}

std::string Hex(const std::string& text) { return Hex(open_test::Wide(text)); }

std::vector<uint16_t> Units(const uint16_t* text) {
  std::vector<uint16_t> out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text);
  out.push_back(0);
  return out;
}

BrmResult SetComment(xls_sheet_t* sheet, uint32_t column, uint32_t row, const std::string& text) {
  const std::vector<uint16_t> wide = open_test::Wide(text);
  return xls_set_cell_comment(sheet, column, row, wide.data(), static_cast<uint32_t>(wide.size() - 1));
}

// The comment's text as the engine reads it back, "(none)" without one.
std::string Text(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  xls_note_t* note = nullptr;
  EXPECT_EQ(cel_xls_get_note_text(sheet, column, row, &note), NO_ERROR);
  if (note == nullptr) return "(none)";
  std::string out;
  for (const uint16_t* t = note->text; *t != 0; ++t) out.push_back(static_cast<char>(*t));
  xls_note_free(note);
  return out;
}

std::vector<std::pair<uint32_t, uint32_t>> Listed(xls_sheet_t* sheet) {
  xls_array list{};
  bool caller_frees = false;
  EXPECT_EQ(xls_get_notes(sheet, &list, &caller_frees), NO_ERROR);
  EXPECT_TRUE(caller_frees);
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (uint32_t i = 0; i < list.count; ++i) {
    const auto* entry = static_cast<const xls_note_entry_t*>(xls_array_access(&list, i));
    out.emplace_back(entry->row, entry->column);
  }
  xls_array_free(&list);
  return out;
}

// What xlrd reads: "sheet row col author text" lines per file.
std::vector<std::string> XlrdNotes(const std::string& path) {
  std::string out;
  EXPECT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/structure/tests/notes_oracle.py", {path}, &out),
            0)
      << out;
  std::vector<std::string> notes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("R ", 0) == 0) ADD_FAILURE() << "xlrd refused " << path << ": " << line;
    if (line.rfind("N ", 0) == 0) notes.push_back(line.substr(2));
  }
  return notes;
}

// An ASCII text as hex, as LibreOffice's comment lines print it.
std::string AsciiHex(const std::string& text) {
  std::string out;
  char digits[3];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    out += digits;
  }
  return out;
}

std::string CellName(uint32_t column, uint32_t row) {
  return std::string(1, char('A' + column)) + std::to_string(row + 1);
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What LibreOffice reads: "cell text" lines of the first sheet's comments (UTF-8 hex), sorted.
std::vector<std::string> OfficeNotes(const std::string& path) {
  std::string out;
  EXPECT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/lo_read.py", {path},
                                      &out),
            0)
      << out;
  std::vector<std::string> notes;
  std::istringstream lines(out);
  std::string line;
  int sheets = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("R ", 0) == 0) ADD_FAILURE() << "LibreOffice refused " << path << ": " << line;
    if (line.rfind("S ", 0) == 0) ++sheets;
    if (sheets != 1 || line.rfind("M ", 0) != 0) continue;
    std::istringstream fields(line.substr(2));
    std::string cell, text;
    fields >> cell >> text;
    notes.push_back(cell + " " + text);
  }
  return Sorted(notes);
}

std::string SaveForXlrd(Book* book, const std::string& name) {
  std::vector<uint8_t> saved;
  EXPECT_EQ(book->Save(true, &saved), NO_ERROR);
  const std::string path = officina::test::MakeTempDir() + "/" + name;
  EXPECT_TRUE(officina::test::WriteFileBytes(path, saved));
  return path;
}

TEST(CellComments, SetReplaceAndDeleteInANewWorkbook) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  xls_sheet_t* sheet = book.Sheet(0);
  bool has = true;
  ASSERT_EQ(cel_xls_cell_has_note(sheet, 2, 3, &has), NO_ERROR);
  EXPECT_FALSE(has);
  ASSERT_EQ(SetComment(sheet, 2, 3, "first words"), NO_ERROR);
  EXPECT_EQ(Text(sheet, 2, 3), "first words");
  // The comment made its cell.
  xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, 2, 3, nullptr);
  EXPECT_NE(cell, nullptr);
  cel_cell_cache_release(cell);
  ASSERT_EQ(SetComment(sheet, 2, 3, "second words"), NO_ERROR);
  EXPECT_EQ(Text(sheet, 2, 3), "second words");
  ASSERT_EQ(SetComment(sheet, 1, 3, "left"), NO_ERROR);
  ASSERT_EQ(SetComment(sheet, 0, 4, "below"), NO_ERROR);
  ASSERT_EQ(SetComment(sheet, 0, 0, "top"), NO_ERROR);
  // NOTE records stay in row and column order whatever order the comments came in.
  const std::vector<std::pair<uint32_t, uint32_t>> order{{0, 0}, {3, 1}, {3, 2}, {4, 0}};
  EXPECT_EQ(Listed(sheet), order);
  ASSERT_EQ(xls_delete_cell_comment(sheet, 1, 3), NO_ERROR);
  EXPECT_EQ(Text(sheet, 1, 3), "(none)");
  EXPECT_EQ(xls_delete_cell_comment(sheet, 1, 3), NO_ERROR);  // nothing left to delete
  const std::string long_text(5000, 'x');
  ASSERT_EQ(SetComment(book.Sheet(1), 0, 0, long_text), NO_ERROR);
  EXPECT_EQ(Text(book.Sheet(1), 0, 0), long_text);
  const std::vector<std::string> notes = XlrdNotes(SaveForXlrd(&book, "new.xls"));
  const std::vector<std::string> expected{
      "0 0 0 - " + Hex("top"), "0 3 2 - " + Hex("second words"), "0 4 0 - " + Hex("below"),
      "1 0 0 - " + Hex(long_text)};
  EXPECT_EQ(notes, expected);
}

BrmResult SetAuthor(xls_sheet_t* sheet, uint32_t column, uint32_t row, const std::vector<uint16_t>& author) {
  return xls_set_cell_comment_author(sheet, column, row, author.data());
}

// Authors go into the NOTE records as other programs read them: one-byte characters where they fit,
// two-byte ones where not, none when empty; a replaced comment keeps its author, other comments and
// the sheet's records stay readable around a NOTE that grew or shrank.
TEST(CellComments, AuthorsAreWrittenIntoTheNoteRecords) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  xls_sheet_t* sheet = book.Sheet(0);
  const std::vector<uint16_t> none{0};
  const std::vector<uint16_t> latin{'Z', 'o', 0xEB, 0};                      // "Zoë": one byte each
  const std::vector<uint16_t> wide{0x141, 0x75, 0x6B, 0x61, 0x73, 0x7A, 0};  // "Łukasz"
  std::vector<uint16_t> longest_text(4106, 'a'), too_long_text(4107, 'b');
  longest_text.push_back(0);
  too_long_text.push_back(0);
  const struct {
    uint32_t column, row;
    std::vector<uint16_t> author;
    std::string expected;  // as xlrd reads it
  } cases[] = {
      {0, 0, open_test::Wide("Ann Author"), Hex("Ann Author")},
      {1, 0, latin, Hex(latin)},
      {2, 1, wide, Hex(wide)},
      {3, 2, none, "-"},
      {0, 5, longest_text, Hex(longest_text)},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    ASSERT_EQ(SetComment(sheet, c.column, c.row, "text " + std::to_string(c.row)), NO_ERROR);
    ASSERT_EQ(SetAuthor(sheet, c.column, c.row, open_test::Wide("someone before")), NO_ERROR);
    ASSERT_EQ(SetAuthor(sheet, c.column, c.row, c.author), NO_ERROR);
    expected.push_back("0 " + std::to_string(c.row) + " " + std::to_string(c.column) + " " + c.expected + " " +
                       Hex("text " + std::to_string(c.row)));
  }
  EXPECT_EQ(SetAuthor(sheet, 0, 0, too_long_text), generalErrInvalidParameter);
  EXPECT_EQ(SetAuthor(sheet, 9, 9, open_test::Wide("nobody")), generalErrInvalidParameter) << "no comment there";
  // Replacing keeps the author; the engine reads what it wrote.
  ASSERT_EQ(SetComment(sheet, 2, 1, "replaced"), NO_ERROR);
  expected[2] = "0 1 2 " + Hex(wide) + " " + Hex("replaced");
  for (const auto& c : cases) {
    xls_note_t* note = nullptr;
    ASSERT_EQ(cel_xls_get_note_text(sheet, c.column, c.row, &note), NO_ERROR);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Hex(Units(note->author)), c.expected);
    xls_note_free(note);
  }
  // A comment set anew names no author: the suite keeps no user's name, and the document's author
  // need not be whoever comments.
  ASSERT_EQ(SetComment(sheet, 4, 7, "fresh"), NO_ERROR);
  expected.push_back("0 7 4 - " + Hex("fresh"));
  const std::string saved = SaveForXlrd(&book, "authors.xls");
  EXPECT_EQ(XlrdNotes(saved), expected);
  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("note authors: LibreOffice not checked: %s\n", officina::test::kLibreOfficeAbsent);
    return;
  }
  // LibreOffice reads every comment's text beside the authors (it hands out no author of a binary
  // workbook's comments, those of other programs' files included).
  std::vector<std::string> office_expected;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string text = k == 2 ? "replaced" : "text " + std::to_string(cases[k].row);
    office_expected.push_back(CellName(cases[k].column, cases[k].row) + " " + AsciiHex(text));
  }
  office_expected.push_back("E8 " + AsciiHex("fresh"));
  EXPECT_EQ(OfficeNotes(saved), Sorted(office_expected));
}

TEST(CellComments, CommentsOtherProgramsWroteAreReadReplacedAndDeleted) {
  const char* kFile = "SimpleWithComments.xls";
  if (!HaveCorpus(kFile)) GTEST_SKIP() << "corpus file absent";
  Book book;
  ASSERT_EQ(book.Open(Corpus(kFile)), NO_ERROR);
  ASSERT_FALSE(xls_has_unsupported_cells(book.wb));
  const std::vector<std::string> before = XlrdNotes(Corpus(kFile));
  ASSERT_FALSE(before.empty());
  // Every comment xlrd sees, the engine reads with the same author and text.
  for (const std::string& line : before) {
    std::istringstream fields(line);
    uint32_t sheet = 0, row = 0, column = 0;
    std::string author, text;
    fields >> sheet >> row >> column >> author >> text;
    xls_note_t* note = nullptr;
    ASSERT_EQ(cel_xls_get_note_text(book.Sheet(sheet), column, row, &note), NO_ERROR);
    ASSERT_NE(note, nullptr) << line;
    EXPECT_EQ(Hex(Units(note->author)), author) << line;
    EXPECT_EQ(Hex(Units(note->text)), text) << line;
    xls_note_free(note);
  }
  std::istringstream first(before.front());
  uint32_t sheet = 0, row = 0, column = 0;
  std::string author;
  first >> sheet >> row >> column >> author;
  ASSERT_EQ(SetComment(book.Sheet(sheet), column, row, "replaced"), NO_ERROR);
  // The replacement keeps the author.
  std::vector<std::string> expected = before;
  expected.front() = std::to_string(sheet) + " " + std::to_string(row) + " " + std::to_string(column) + " " + author +
                     " " + Hex("replaced");
  if (before.size() > 1) {
    std::istringstream second(before[1]);
    uint32_t s = 0, r = 0, c = 0;
    second >> s >> r >> c;
    ASSERT_EQ(xls_delete_cell_comment(book.Sheet(s), c, r), NO_ERROR);
    expected.erase(expected.begin() + 1);
  }
  ASSERT_EQ(SetComment(book.Sheet(0), 10, 40, "added"), NO_ERROR);
  expected.push_back("0 40 10 - " + Hex("added"));
  std::vector<std::string> after = XlrdNotes(SaveForXlrd(&book, kFile));
  std::sort(after.begin(), after.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
}

// A saved comment whose TXO record is made to announce another text length: a length its CONTINUE
// records do not hold reads as damaged, never as a shorter or padded text.
TEST(CellComments, TextLengthsBeyondTheirRecordsAreDamaged) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  ASSERT_EQ(SetComment(book.Sheet(0), 1, 2, "abc"), NO_ERROR);
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
  // TXO: opcode 0x01B6, 18 bytes, options 0x0012; the character count follows 10 bytes into it.
  const std::vector<uint8_t> txo{0xB6, 0x01, 0x12, 0x00, 0x12, 0x00};
  const auto found = std::search(saved.begin(), saved.end(), txo.begin(), txo.end());
  ASSERT_NE(found, saved.end());
  const size_t count_at = static_cast<size_t>(found - saved.begin()) + 4 + 10;
  // The runs' length follows the character count; the text record holds 3 characters and the runs
  // record after it 16 bytes, which an overstated count up to 18 would read as 15 more characters.
  const struct {
    uint16_t announced;
    uint16_t runs;
    BrmResult rc;
    const char* text;
  } cases[] = {{3, 16, NO_ERROR, "abc"},          {2, 16, NO_ERROR, "ab"},
               {4, 16, kBiffErrDamaged, nullptr}, {18, 16, kBiffErrDamaged, nullptr},
               {3, 24, kBiffErrDamaged, nullptr}, {3, 0, NO_ERROR, "abc"},
               {200, 16, kBiffErrDamaged, nullptr}, {0xFFFF, 16, kBiffErrDamaged, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.announced) + " characters, runs " + std::to_string(c.runs));
    std::vector<uint8_t> damaged = saved;
    ASSERT_EQ(damaged[count_at + 2], 16) << "the runs' length the writer gives";
    damaged[count_at] = static_cast<uint8_t>(c.announced);
    damaged[count_at + 1] = static_cast<uint8_t>(c.announced >> 8);
    damaged[count_at + 2] = static_cast<uint8_t>(c.runs);
    damaged[count_at + 3] = static_cast<uint8_t>(c.runs >> 8);
    Book again;
    ASSERT_EQ(again.OpenBytes(damaged), NO_ERROR);
    xls_note_t* note = nullptr;
    EXPECT_EQ(cel_xls_get_note_text(again.Sheet(0), 1, 2, &note), c.rc);
    if (c.text == nullptr) {
      EXPECT_EQ(note, nullptr);
      continue;
    }
    ASSERT_NE(note, nullptr);
    std::string read;
    for (const uint16_t* t = note->text; *t != 0; ++t) read.push_back(static_cast<char>(*t));
    EXPECT_EQ(read, c.text);
    xls_note_free(note);
  }
}

// The UTF-16 code units of a UTF-8 text of characters below U+0800, ending with 0.
std::vector<uint16_t> Decoded(const std::string& utf8) {
  std::vector<uint16_t> out;
  for (size_t k = 0; k < utf8.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(utf8[k]);
    if (c < 0x80 || k + 1 == utf8.size()) {
      out.push_back(c);
      continue;
    }
    out.push_back(static_cast<uint16_t>((c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++k]) & 0x3F)));
  }
  out.push_back(0);
  return out;
}

// Comments another program stored in one byte per character (accented Latin-1 text) read as their
// characters; kept, replaced by Latin-1 text, added and deleted, they read back the same in
// python3-xlrd and in LibreOffice, whose .xlsx copy python3-openpyxl reads.
TEST(CellComments, LatinOneTextsReadBackInXlrdAndLibreOffice) {
  Book book;
  ASSERT_EQ(book.Open(save_test::OfficeEditsFixture()), NO_ERROR);
  const std::string kept = "Café déjà vu, señor";  // B2, one byte per character in the fixture
  const std::string replaced = "naïve Zoë, 1½ °C";   // over A5's comment
  const std::string added = "Ærøskøbing ß";          // D9
  xls_note_t* note = nullptr;
  ASSERT_EQ(cel_xls_get_note_text(book.Sheet(0), 1, 1, &note), NO_ERROR);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(Hex(Units(note->text)), Hex(Decoded(kept)));
  xls_note_free(note);
  const std::vector<uint16_t> replacement = Decoded(replaced), addition = Decoded(added);
  ASSERT_EQ(xls_set_cell_comment(book.Sheet(0), 0, 4, replacement.data(), uint32_t(replacement.size() - 1)), NO_ERROR);
  ASSERT_EQ(xls_set_cell_comment(book.Sheet(0), 3, 8, addition.data(), uint32_t(addition.size() - 1)), NO_ERROR);
  ASSERT_EQ(xls_delete_cell_comment(book.Sheet(1), 2, 2), NO_ERROR);
  const std::string path = SaveForXlrd(&book, "latin.xls");
  // The fixture's comments have the author " "; a replaced comment keeps it, a new one has none.
  const std::vector<std::string> expected{"0 1 1 " + Hex(" ") + " " + Hex(Decoded(kept)),
                                          "0 4 0 " + Hex(" ") + " " + Hex(replacement), "0 8 3 - " + Hex(addition)};
  EXPECT_EQ(XlrdNotes(path), expected);
  const auto listings = save_test::OfficeListings({path});
  if (listings.empty()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> office;
  for (const std::string& line : listings.at("latin")) {
    if (line.rfind("N ", 0) == 0) office.push_back(line);
  }
  EXPECT_EQ(office, (std::vector<std::string>{"N 0 1 1 " + kept, "N 0 4 0 " + replaced, "N 0 8 3 " + added}));
}

TEST(CellComments, EditsRefuseWhileCellsAreUnsupported) {
  if (!HaveCorpus("57231_MixedGasReport.xls")) GTEST_SKIP() << "corpus file absent";
  Book book;
  ASSERT_EQ(book.Open(Corpus("57231_MixedGasReport.xls")), NO_ERROR);
  ASSERT_TRUE(xls_has_unsupported_cells(book.wb));
  EXPECT_EQ(SetComment(book.Sheet(0), 0, 0, "no"), kCellErrUnsupportedCells);
  EXPECT_EQ(xls_delete_cell_comment(book.Sheet(0), 0, 0), kCellErrUnsupportedCells);
}

}  // namespace
