// Comments of .xlsx workbooks added, changed and deleted through the entry points and saved: the
// comments part and its drawing are written from the model for the sheets whose comments changed,
// keeping the old formatted texts, authors and other shapes; the parts of other sheets travel byte
// for byte. openpyxl reads texts and authors, LibreOffice the texts, and the drawing's note shapes
// are checked against the comments.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::U16;

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

cel_result SetComment(cel_file* file, int32_t sheet, int32_t column, int32_t row, const std::u16string& text) {
  const cel_cell_reference at{column, row};
  cel_result rc = cel_set_active_sheet(file, sheet);
  return rc == 0 ? cel_set_comment(file, &at, U16(text), static_cast<int32_t>(text.size())) : rc;
}

cel_result DeleteComment(cel_file* file, int32_t sheet, int32_t column, int32_t row) {
  const cel_cell_reference at{column, row};
  cel_result rc = cel_set_active_sheet(file, sheet);
  return rc == 0 ? cel_delete_comment(file, &at) : rc;
}

// The lines of one file's block of an oracle's output whose first letter is in kinds.
std::string Block(const std::string& output, const std::string& file, const std::string& kinds) {
  const size_t at = output.find("F " + file + "\n");
  if (at == std::string::npos) return "(file missing)\n" + output;
  std::istringstream in(output.substr(at));
  std::string line;
  std::string out;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("F ", 0) != 0) {
    if (!line.empty() && kinds.find(line[0]) != std::string::npos) out += line + "\n";
  }
  return out;
}

// openpyxl's comment lines as LibreOffice prints them: cell and text, no author.
std::string AsLibreOffice(const std::string& openpyxl) {
  std::istringstream in(openpyxl);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (line.rfind("S ", 0) == 0) out += line + "\n";
    if (line.rfind("M ", 0) == 0) out += line + " \n";
  }
  return out;
}

struct CommentCase {
  const char* name;
  std::function<void(cel_file*, uint32_t* signature)> edit;
  std::string comments;  // openpyxl: "S <sheet>", then "M <cell> <text hex>" and "W <cell> <author hex>"
  std::string shapes;    // the drawings' shapes: "S <sheet>", "N <cell>", "O <type>"
};

// The model keeps no author: new comments take an empty one, which openpyxl reads as "None".
constexpr const char* kNoAuthor = "None";

std::string M(const char* cell, const std::string& text, const std::string& author) {
  return std::string("M ") + cell + " " + Hex(text) + "\nW " + cell + " " + Hex(author) + "\n";
}

class CommentsSaved : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string fonts = officina::test::Wide("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(officina::test::Wide(work)), &file));
  }
  void TearDown() override {
    cel_close_file(file);
    cel_release_file_instance(&file);
  }
  std::string work = officina::test::MakeTempDir();
  std::string docs = officina::test::MakeTempDir();
  cel_file* file = nullptr;
};

TEST_F(CommentsSaved, AddedChangedAndDeletedCommentsReadBack) {
  const std::string fixture = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/comments.xlsx";
  const std::string more = M("B2", "Ann: third", "Ann");
  const std::string ann = M("A1", "Ann: first", "Ann");
  const std::string bob = M("C3", "Bob: second", "Bob");
  const std::string other_shapes = "S More\nN B2\nS Plain\n";
  const CommentCase cases[] = {
      {"a comment added beside old ones",
       [](cel_file* f, uint32_t*) { ASSERT_EQ(0u, SetComment(f, 0, 3, 4, u"added & <new>")); },
       "S Notes\n" + ann + bob + M("D5", "added & <new>", kNoAuthor) + "S More\n" + more + "S Plain\n",
       "S Notes\nN A1\nO Button\nN C3\nN D5\n" + other_shapes},
      {"a comment's text changed keeps its author",
       [](cel_file* f, uint32_t*) { ASSERT_EQ(0u, SetComment(f, 0, 2, 2, u"changed")); },
       "S Notes\n" + ann + M("C3", "changed", "Bob") + "S More\n" + more + "S Plain\n",
       "S Notes\nN A1\nO Button\nN C3\n" + other_shapes},
      {"a comment deleted",
       [](cel_file* f, uint32_t*) { ASSERT_EQ(0u, DeleteComment(f, 0, 0, 0)); },
       "S Notes\n" + bob + "S More\n" + more + "S Plain\n", "S Notes\nO Button\nN C3\n" + other_shapes},
      {"every comment of a sheet deleted",
       [](cel_file* f, uint32_t*) {
         ASSERT_EQ(0u, DeleteComment(f, 0, 0, 0));
         ASSERT_EQ(0u, DeleteComment(f, 0, 2, 2));
       },
       "S Notes\nS More\n" + more + "S Plain\n", "S Notes\nO Button\n" + other_shapes},
      {"a row inserted moves a comment with its cell",
       [](cel_file* f, uint32_t*) {
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
         ASSERT_EQ(0u, cel_insert_rows(f, 1, 1));
       },
       "S Notes\n" + ann + M("C4", "Bob: second", "Bob") + "S More\n" + more + "S Plain\n",
       "S Notes\nN A1\nO Button\nN C4\n" + other_shapes},
      {"a comment on a sheet that had none",
       [](cel_file* f, uint32_t*) { ASSERT_EQ(0u, SetComment(f, 2, 1, 1, u"plain note")); },
       "S Notes\n" + ann + bob + "S More\n" + more + "S Plain\n" + M("B2", "plain note", kNoAuthor),
       "S Notes\nN A1\nO Button\nN C3\n" + other_shapes + "N B2\n"},
      {"saved twice: added, then deleted again and another changed",
       [](cel_file* f, uint32_t* signature) {
         ASSERT_EQ(0u, SetComment(f, 1, 0, 0, u"one more"));
         ASSERT_EQ(0u, cel_save_file(f, signature));
         ASSERT_EQ(0u, DeleteComment(f, 1, 0, 0));
         ASSERT_EQ(0u, SetComment(f, 1, 1, 1, u"third, changed"));
       },
       "S Notes\n" + ann + bob + "S More\n" + M("B2", "third, changed", "Ann") + "S Plain\n",
       "S Notes\nN A1\nO Button\nN C3\nS More\nN B2\nS Plain\n"},
  };
  std::vector<std::string> files;
  std::vector<std::string> pairs;
  for (const CommentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string book = docs + "/case" + std::to_string(files.size()) + ".xlsx";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(fixture, &bytes));
    ASSERT_TRUE(officina::test::WriteFileBytes(book, bytes));
    uint32_t signature[2] = {0, 0};
    ASSERT_EQ(0u, cel_open_file(file, U16(officina::test::Wide(book)), nullptr, signature));
    c.edit(file, signature);
    ASSERT_EQ(0u, cel_save_file(file, signature));
    cel_close_file(file);
    files.push_back(book);
    pairs.push_back(fixture);
    pairs.push_back(book);
  }
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  // The other sheets' comments and drawings must come through byte for byte; only the last case
  // changes the second sheet's.
  std::vector<std::string> first_sheet{"--rewritten", R"(xl/(comments[13]\.xml|drawings/vmlDrawing[13]\.vml)$)"};
  first_sheet.insert(first_sheet.end(), pairs.begin(), pairs.end() - 2);
  const std::vector<std::string> second_sheet{"--rewritten", R"(xl/(comments2\.xml|drawings/vmlDrawing2\.vml)$)",
                                              pairs[pairs.size() - 2], pairs.back()};
  std::string checks, second_checks, extras, shapes, office;
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", first_sheet, &checks), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", second_sheet, &second_checks), 0);
  checks += second_checks;
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_extras.py", files, &extras), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "vml_notes.py", files, &shapes), 0);
  const bool with_office = officina::test::LibreOfficeAvailable();
  if (with_office) ASSERT_EQ(officina::test::RunPython(tests + "lo_read.py", files, &office), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(Block(extras, files[k], "SMW"), cases[k].comments);
    EXPECT_EQ(Block(shapes, files[k], "SNOD"), cases[k].shapes);
    if (with_office) EXPECT_EQ(Block(office, files[k], "SM"), AsLibreOffice(cases[k].comments));
  }
  if (!with_office) std::printf("comments saved: LibreOffice not checked: %s\n", officina::test::kLibreOfficeAbsent);
}

// The digest of each entry of a package, by name.
std::map<std::string, std::string> Digests(const std::string& output, const std::string& file) {
  std::map<std::string, std::string> out;
  std::istringstream in(Block(output, file, "0123456789abcdef"));
  std::string digest;
  std::string name;
  while (in >> digest >> name) out[name] = digest;
  return out;
}

cel_result Enter(cel_file* file, int32_t sheet, int32_t column, int32_t row, const std::string& text) {
  const cel_cell_reference at{column, row};
  cel_result rc = cel_set_active_sheet(file, sheet);
  if (rc == 0) rc = cel_select_cell(file, &at);
  const std::u16string wide = officina::test::Wide(text);
  return rc == 0 ? cel_set_cell_contents(file, U16(wide), static_cast<int32_t>(wide.size()), nullptr) : rc;
}

// A save writes only the sheets whose content changed, by edit or by recalculation: the others'
// parts are the bytes they were.
TEST_F(CommentsSaved, UnchangedSheetsAreCarriedOverByteForByte) {
  const std::string fixture = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/comments.xlsx";
  const std::string book = docs + "/book.xlsx";
  const std::string first = docs + "/first.xlsx";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(fixture, &bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(book, bytes));
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_open_file(file, U16(officina::test::Wide(book)), nullptr, signature));
  ASSERT_EQ(0u, Enter(file, 2, 1, 1, "7"));
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  ASSERT_TRUE(officina::test::ReadFileBytes(book, &bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(first, bytes));
  // Only the first sheet is edited; the second one's formula follows it.
  ASSERT_EQ(0u, Enter(file, 0, 0, 0, "5"));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string digests, second_sheet;
  ASSERT_EQ(officina::test::RunPython(tests + "entry_digests.py", {fixture, first, book}, &digests), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "package_entry.py", {"xl/worksheets/sheet2.xml", book}, &second_sheet),
            0);
  const auto original = Digests(digests, fixture);
  const auto once = Digests(digests, first);
  const auto twice = Digests(digests, book);
  const char* notes = "xl/worksheets/sheet1.xml";
  const char* more = "xl/worksheets/sheet2.xml";
  const char* plain = "xl/worksheets/sheet3.xml";
  EXPECT_EQ(once.at(notes), original.at(notes)) << "sheets the first save did not change";
  EXPECT_EQ(once.at(more), original.at(more));
  EXPECT_NE(once.at(plain), original.at(plain));
  EXPECT_NE(twice.at(notes), original.at(notes));
  EXPECT_NE(twice.at(more), original.at(more)) << "recalculated after the edit on the first sheet";
  EXPECT_EQ(twice.at(plain), once.at(plain)) << "unchanged since the first save";
  for (const char* part : {"xl/comments1.xml", "xl/comments2.xml", "xl/drawings/vmlDrawing1.vml"}) {
    EXPECT_EQ(twice.at(part), original.at(part)) << part;
  }
  EXPECT_NE(Block(second_sheet, book, "<").find("!A1*2</f><v>10</v>"), std::string::npos) << second_sheet;
}

}  // namespace
