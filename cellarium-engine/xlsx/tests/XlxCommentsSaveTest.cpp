// Comments of .xlsx workbooks added, changed and deleted through the entry points and saved: the
// comments part and its drawing are written from the model for the sheets whose comments changed,
// keeping the old formatted texts, authors and other shapes; the parts of other sheets travel byte
// for byte. openpyxl reads texts and authors, LibreOffice the texts, and the drawing's note shapes
// are checked against the comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::U16;
using xlx_test::Block;
using xlx_test::Digests;
using xlx_test::Enter;
using xlx_test::Hex;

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

// The lines of each "S" block in sorted order.
std::string SortedWithinSheets(const std::string& block) {
  std::istringstream in(block);
  std::string line;
  std::string out;
  std::vector<std::string> lines;
  auto flush = [&] {
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) out += l + "\n";
    lines.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("S ", 0) == 0) {
      flush();
      out += line + "\n";
    } else {
      lines.push_back(line);
    }
  }
  flush();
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

using CommentsSaved = xlx_test::SavedBook;

std::string Units(const uint16_t* text) {
  std::u16string wide;
  for (const uint16_t* t = text; t != nullptr && *t != 0; ++t) wide.push_back(static_cast<char16_t>(*t));
  return officina::test::Utf8(wide);
}

// The comments of the open workbook as the engine hands them out, in openpyxl_extras.py's "S", "M"
// and "W" lines: sheets in order, comments row by row.
std::string EngineComments(cel_file* file) {
  std::string out;
  xls_file* wb = file->workbook;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_sheet_cache_t* cache = cel_wb_sheet(wb, s);
    auto* sheet = reinterpret_cast<xls_sheet_t*>(cache);
    out += "S " + Units(cache->name) + "\n";
    xls_array list{};
    bool caller_frees = false;
    if (xls_get_notes(sheet, &list, &caller_frees) != NO_ERROR) return out + "(notes unreadable)\n";
    std::vector<std::pair<uint32_t, uint32_t>> cells;
    for (uint32_t k = 0; k < list.count; ++k) {
      const auto* entry = static_cast<const xls_note_entry_t*>(xls_array_slot(&list, k));
      cells.emplace_back(entry->row, entry->column);
    }
    if (caller_frees) xls_array_free(&list);
    std::sort(cells.begin(), cells.end());
    for (const auto& [row, column] : cells) {
      xls_note_t* note = nullptr;
      if (cel_xls_get_note_text(sheet, column, row, &note) != NO_ERROR || note == nullptr) return out + "(unreadable)\n";
      char cell[kXlxRefBuffer];
      cel_xlx_format_cell_ref(cell, column, row);
      const std::string author = Units(note->author);
      out += M(cell, Units(note->text), author.empty() ? kNoAuthor : author);
      xls_note_free(note);
    }
  }
  return out;
}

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
    signature[0] = signature[1] = 0;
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

// Legacy drawings the comments have to live with: one whose tags do not match (old drawings leave
// <br> open) is read as the XML it was meant to be and keeps its other shapes, one of other shapes
// takes the notes (a sheet has one legacy drawing: a second would never be shown), comments beyond
// the engine's grid stay with their notes and move with inserted and deleted rows and columns, and
// a note's box moves with its comment.
TEST_F(CommentsSaved, OldDrawingsTakeTheNotes) {
  const std::string notes = xlx_test::Fixture("notes.xlsx");
  const std::string far = "S Far\n" + M("A1", "Ann: near", "Ann") + M("IW1", "Ann: wide", "Ann") +
                          M("A70000", "Ann: deep", "Ann");
  const std::string broken = "S Broken\nB xl/drawings/vmlDrawing1.vml\n";
  const std::string far_shapes = "S Far\nN A1\nA 1 0\nN IW1\nA 257 0\nN A70000\nA 1 69999\n";
  struct DrawingCase {
    const char* name;
    std::string fixture;
    std::function<void(cel_file*)> edit;
    std::string comments;
    std::string shapes;  // "S", "N", "A", "O", "U", "D" and "B" lines of vml_notes.py
  };
  const DrawingCase cases[] = {
      {"a comment added beside one whose drawing leaves tags open", notes,
       [](cel_file* f) { ASSERT_EQ(0u, SetComment(f, 0, 1, 1, u"added")); },
       "S Broken\n" + M("A1", "Ann: first", "Ann") + M("B2", "added", kNoAuthor) + "S Buttons\n" + far,
       "S Broken\nN A1\nA 1 0\nO Button\nN B2\nA 2 0\nS Buttons\nO Button\n" + far_shapes},
      {"a comment on a sheet whose drawing holds a button", notes,
       [](cel_file* f) { ASSERT_EQ(0u, SetComment(f, 1, 0, 3, u"by the button")); },
       "S Broken\n" + M("A1", "Ann: first", "Ann") + "S Buttons\n" + M("A4", "by the button", kNoAuthor) + far,
       broken + "S Buttons\nO Button\nN A4\nA 1 2\n" + far_shapes},
      {"a comment added on a sheet with comments beyond the grid", notes,
       [](cel_file* f) { ASSERT_EQ(0u, SetComment(f, 2, 1, 1, u"inside")); },
       "S Broken\n" + M("A1", "Ann: first", "Ann") + "S Buttons\nS Far\n" + M("A1", "Ann: near", "Ann") +
           M("IW1", "Ann: wide", "Ann") + M("B2", "inside", kNoAuthor) + M("A70000", "Ann: deep", "Ann"),
       broken + "S Buttons\nO Button\n" + far_shapes + "N B2\nA 2 0\n"},
      {"a row inserted moves the note's box with its comment", xlx_test::Fixture("comments.xlsx"),
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
         ASSERT_EQ(0u, cel_insert_rows(f, 1, 1));
       },
       "S Notes\n" + M("A1", "Ann: first", "Ann") + M("C4", "Bob: second", "Bob") + "S More\n" +
           M("B2", "Ann: third", "Ann") + "S Plain\n",
       "S Notes\nN A1\nA 1 0\nO Button\nN C4\nA 3 3\nS More\nN B2\nA 2 1\nS Plain\n"},
      {"the only comment deleted from a drawing that leaves tags open", notes,
       [](cel_file* f) { ASSERT_EQ(0u, DeleteComment(f, 0, 0, 0)); }, "S Broken\nS Buttons\n" + far,
       "S Broken\nO Button\nS Buttons\nO Button\n" + far_shapes},
      {"a column and rows inserted move the comments beyond the grid", notes,
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_set_active_sheet(f, 2));
         ASSERT_EQ(0u, cel_insert_cols(f, 0, 1));
         ASSERT_EQ(0u, cel_insert_rows(f, 0, 2));
       },
       "S Broken\n" + M("A1", "Ann: first", "Ann") + "S Buttons\nS Far\n" + M("B3", "Ann: near", "Ann") +
           M("IX3", "Ann: wide", "Ann") + M("B70002", "Ann: deep", "Ann"),
       broken + "S Buttons\nO Button\nS Far\nN B3\nA 2 2\nN IX3\nA 258 2\nN B70002\nA 2 70001\n"},
      {"a row deleted takes a comment beyond the grid with it", notes,
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_set_active_sheet(f, 2));
         ASSERT_EQ(0u, cel_delete_rows(f, 0, 1));
       },
       "S Broken\n" + M("A1", "Ann: first", "Ann") + "S Buttons\nS Far\n" + M("A69999", "Ann: deep", "Ann"),
       broken + "S Buttons\nO Button\nS Far\nN A69999\nA 1 69998\n"},
  };
  std::vector<std::string> files;
  std::vector<std::string> pairs{"--rewritten", R"(xl/(comments\d+\.xml|drawings/vmlDrawing\d+\.vml)$)"};
  for (const DrawingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string book;
    signature[0] = signature[1] = 0;
    OpenCopy(c.fixture, "drawing" + std::to_string(files.size()) + ".xlsx", &book);
    c.edit(file);
    ASSERT_EQ(0u, cel_save_file(file, signature));
    cel_close_file(file);
    files.push_back(book);
    pairs.push_back(c.fixture);
    pairs.push_back(book);
  }
  std::string checks, extras, shapes, office, entries;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_extras.py"), files, &extras), 0);
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("vml_notes.py"), files, &shapes), 0);
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("package_entry.py"), {"-", files[1]}, &entries), 0);
  const bool with_office = officina::test::LibreOfficeAvailable();
  if (with_office) ASSERT_EQ(officina::test::RunPython(xlx_test::Script("lo_read.py"), files, &office), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(Block(extras, files[k], "RSMW"), cases[k].comments);
    EXPECT_EQ(Block(shapes, files[k], "RSNAOUDB"), cases[k].shapes);
    // LibreOffice lists a sheet's comments column by column.
    if (with_office) {
      EXPECT_EQ(SortedWithinSheets(Block(office, files[k], "RSM")), SortedWithinSheets(AsLibreOffice(cases[k].comments)));
    }
  }
  const std::string names = Block(entries, files[1], "[_dx");
  size_t drawings = 0;
  for (size_t at = names.find(".vml"); at != std::string::npos; at = names.find(".vml", at + 1)) ++drawings;
  EXPECT_EQ(drawings, 3u) << "a second drawing was made: " << names;
  if (!with_office) std::printf("old drawings: LibreOffice not checked: %s\n", officina::test::kLibreOfficeAbsent);
}

// Authors go with their comments: the engine reads each comment's author as openpyxl does, an edit
// keeps the author of the comment it changes, new comments take the empty author, and the authors
// list keeps the old authors in their order (comments carried over keep their ids) with the model's
// others after them. Each saved file is opened again and read through the engine beside openpyxl.
TEST_F(CommentsSaved, AuthorsAreReadKeptAndWritten) {
  const std::string fixture = xlx_test::Fixture("authors.xlsx");
  const std::string ann = M("A1", "Ann: first", "Ann");
  const std::string row1 = M("B1", " nameless", kNoAuthor) + M("C1", "Bob: co", "Bob & Co") +
                           M("D1", "Zo\u00eb: accent", "Zo\u00eb");
  const std::string again = M("A2", "Ann: again", "Ann");
  struct AuthorCase {
    const char* name;
    std::function<void(cel_file*, uint32_t*)> edit;
    std::string comments;
  };
  const AuthorCase cases[] = {
      {"unedited", [](cel_file*, uint32_t*) {}, "S Authors\n" + ann + row1 + again + "S Plain\n"},
      {"a text changed and a comment added",
       [](cel_file* f, uint32_t*) {
         ASSERT_EQ(0u, SetComment(f, 0, 2, 0, u"changed"));
         ASSERT_EQ(0u, SetComment(f, 0, 1, 2, u"new"));
       },
       "S Authors\n" + ann + M("B1", " nameless", kNoAuthor) + M("C1", "changed", "Bob & Co") +
           M("D1", "Zo\u00eb: accent", "Zo\u00eb") + again + M("B3", "new", kNoAuthor) + "S Plain\n"},
      {"a row inserted above every comment",
       [](cel_file* f, uint32_t*) {
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
         ASSERT_EQ(0u, cel_insert_rows(f, 0, 1));
       },
       "S Authors\n" + M("A2", "Ann: first", "Ann") + M("B2", " nameless", kNoAuthor) + M("C2", "Bob: co", "Bob & Co") +
           M("D2", "Zo\u00eb: accent", "Zo\u00eb") + M("A3", "Ann: again", "Ann") + "S Plain\n"},
      {"the first author's comments deleted, then another changed over a second save",
       [](cel_file* f, uint32_t* signature) {
         ASSERT_EQ(0u, DeleteComment(f, 0, 0, 0));
         ASSERT_EQ(0u, DeleteComment(f, 0, 0, 1));
         ASSERT_EQ(0u, cel_save_file(f, signature));
         ASSERT_EQ(0u, SetComment(f, 0, 3, 0, u"later"));
       },
       "S Authors\n" + M("B1", " nameless", kNoAuthor) + M("C1", "Bob: co", "Bob & Co") + M("D1", "later", "Zo\u00eb") +
           "S Plain\n"},
      {"a comment on a sheet that had none",
       [](cel_file* f, uint32_t*) { ASSERT_EQ(0u, SetComment(f, 1, 0, 0, u"plain")); },
       "S Authors\n" + ann + row1 + again + "S Plain\n" + M("A1", "plain", kNoAuthor)},
      {"a deletion and a change undone give the comments back with their authors",
       [](cel_file* f, uint32_t*) {
         ASSERT_EQ(0u, DeleteComment(f, 0, 0, 0));
         ASSERT_EQ(0u, SetComment(f, 0, 2, 0, u"changed"));
         ASSERT_EQ(0u, DeleteComment(f, 0, 1, 0));
         for (int k = 0; k < 3; ++k) ASSERT_EQ(0u, cel_undo(f));
       },
       "S Authors\n" + ann + row1 + again + "S Plain\n"},
  };
  std::vector<std::string> files{fixture};
  std::vector<std::string> engine;
  for (const AuthorCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string book;
    signature[0] = signature[1] = 0;
    OpenCopy(fixture, "authors" + std::to_string(files.size()) + ".xlsx", &book);
    if (files.size() == 1) engine.push_back(EngineComments(file));
    c.edit(file, signature);
    ASSERT_EQ(0u, cel_save_file(file, signature));
    cel_close_file(file);
    ASSERT_EQ(0u, cel_open_file(file, U16(officina::test::Wide(book)), nullptr, signature));
    engine.push_back(EngineComments(file));
    cel_close_file(file);
    files.push_back(book);
  }
  std::string extras;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_extras.py"), files, &extras), 0);
  EXPECT_EQ(engine[0], Block(extras, fixture, "SMW")) << "the fixture as read at open";
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(Block(extras, files[k + 1], "RSMW"), cases[k].comments);
    EXPECT_EQ(engine[k + 1], cases[k].comments) << "read again by the engine";
  }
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

// The first sheet's comments moved as a sort of the range's rows moves them.
cel_result Reorder(cel_file* file, const xls_orange& range, std::vector<uint16_t> order) {
  return xls_reorder_notes(reinterpret_cast<xls_sheet_t*>(cel_wb_sheet(file->workbook, 0)), &range, order.data());
}

// damaged.xlsx's first sheet has a drawing no XML reader takes (an attribute without quotes) holding
// its note and a button. Nothing can read that drawing to keep the button, so every change of that
// sheet's notes is refused, edits (a sort among them) that would move them too, and the drawing and
// comments travel as they were; the other sheet takes comments as usual. A change that reached the
// model all the same fails the save and leaves the document as it was.
TEST_F(CommentsSaved, ADrawingNoReaderTakesIsNeverWrittenOver) {
  constexpr cel_result kUnreadable = 0x0737174F;
  const std::string fixture = xlx_test::Fixture("damaged.xlsx");
  std::string book;
  OpenCopy(fixture, "damaged.xlsx", &book);
  const struct {
    const char* what;
    std::function<cel_result()> edit;
    cel_result expected;
  } steps[] = {
      {"a comment added", [&] { return SetComment(file, 0, 1, 1, u"new"); }, kUnreadable},
      {"the comment replaced", [&] { return SetComment(file, 0, 0, 0, u"other"); }, kUnreadable},
      {"the comment deleted", [&] { return DeleteComment(file, 0, 0, 0); }, kUnreadable},
      {"no comment deleted", [&] { return DeleteComment(file, 0, 1, 0); }, 0},
      {"a row inserted above the comment", [&] { return cel_insert_rows(file, 0, 1); }, kUnreadable},
      {"a column deleted before it", [&] { return cel_delete_cols(file, 0, 1); }, kUnreadable},
      {"a row inserted below it", [&] { return cel_insert_rows(file, 3, 1); }, 0},
      {"a sort moving the comment", [&] { return Reorder(file, {0, 0, 1, 1}, {1, 0}); }, kUnreadable},
      {"a sort moving no comment", [&] { return Reorder(file, {0, 1, 1, 1}, {1, 0}); }, 0},
      {"a comment on the other sheet", [&] { return SetComment(file, 1, 0, 0, u"plain note"); }, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    EXPECT_EQ(step.edit(), step.expected);
  }
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  // A change past the refusals (as a sort that reorders comments would make) reaches the save.
  const cel_comment_t added{1, 1, ucs2_dup(reinterpret_cast<const uint16_t*>(u"sneaked")), 1, 1, 1, nullptr};
  cel_sheet_cache_t* damaged = cel_wb_sheet(file->workbook, 0);
  ASSERT_EQ(NO_ERROR, xls_array_insert(&damaged->comments, damaged->comments.count, &added));
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(officina::test::ReadFileBytes(book, &before));
  EXPECT_EQ(cel_save_file(file, signature), kUnreadable);
  ASSERT_TRUE(officina::test::ReadFileBytes(book, &after));
  EXPECT_TRUE(before == after) << "the failed save changed the document";
  cel_close_file(file);
  std::string digests, extras;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("entry_digests.py"), {fixture, book}, &digests), 0);
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_extras.py"), {"--comments", book}, &extras), 0);
  const auto original = Digests(digests, fixture);
  const auto saved = Digests(digests, book);
  for (const char* part : {"xl/drawings/vmlDrawing1.vml", "xl/comments1.xml"}) {
    ASSERT_NE(saved.find(part), saved.end()) << part;
    EXPECT_EQ(saved.at(part), original.at(part)) << part;
  }
  EXPECT_EQ(Block(extras, book, "RSMW"), "S Damaged\n" + M("A1", "Ann: first", "Ann") + "S Plain\n" +
                                             M("A1", "plain note", kNoAuthor));
}

// notes.xlsx's Far sheet holds comments on IW1 and A70000, beyond the engine's grid but inside the
// package's. The program's commands never insert past the engine's grid, but the store's own edits
// may reach the package's: an insertion that would push one of those comments past the package's last
// column or row is refused as one that pushes cells off, and leaves every comment where it was; one
// that keeps them inside moves them, and the cells before it (A1, B1) neither refuse it nor leave for
// the rows and columns it inserts beyond the grid.
TEST_F(CommentsSaved, CommentsBeyondTheGridAreNeverPushedOffThePackage) {
  std::string book;
  OpenCopy(xlx_test::Fixture("notes.xlsx"), "far.xlsx", &book);
  cel_sheet_cache_t* far = cel_wb_sheet(file->workbook, 2);
  auto* sheet = reinterpret_cast<xls_sheet_t*>(far);
  auto places = [far] {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t k = 0; k < far->far_comments.count; ++k) {
      const auto* c = static_cast<const cel_far_comment_t*>(xls_array_slot(&far->far_comments, k));
      out.emplace_back(c->column, c->row);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  using Places = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(xls_sheet_insertrows(sheet, 100, 978577, nullptr), kStructErrPushedOff) << "A70000 past the last row";
  EXPECT_EQ(xls_sheet_insertcols(sheet, 2, 16128, nullptr), kStructErrPushedOff) << "IW1 past the last column";
  EXPECT_EQ(places(), (Places{{0, 69999}, {256, 0}})) << "a refusal moved them";
  ASSERT_EQ(xls_sheet_insertrows(sheet, 100, 978576, nullptr), NO_ERROR);
  ASSERT_EQ(xls_sheet_insertcols(sheet, 2, 16127, nullptr), NO_ERROR);
  EXPECT_EQ(places(), (Places{{0, 1048575}, {16383, 0}})) << "the package's last row and column take them";
  EXPECT_EQ(cel_cell_cache_count(&far->cells), 2u) << "A1 and B1 stand before both insertions";
}

// notes.xlsx's Far sheet holds comments on IW1 and A70000, beyond the engine's grid. Deleting a
// column and 4,465 rows brings them inside (IV1, A65535): each is shown and editable at once, as it
// would be after reopening. The save keeps both with their authors and notes: the one left alone with
// its old formatted text, the edited one with its new text; reopened, the engine shows the same.
TEST_F(CommentsSaved, CommentsDeletionsBringInsideTheGridAreShownAtOnce) {
  std::string book;
  OpenCopy(xlx_test::Fixture("notes.xlsx"), "inside.xlsx", &book);
  const std::string others = "S Broken\n" + M("A1", "Ann: first", "Ann") + "S Buttons\nS Far\n";
  ASSERT_EQ(0u, cel_set_active_sheet(file, 2));
  ASSERT_EQ(0u, cel_delete_cols(file, 1, 1));
  EXPECT_EQ(EngineComments(file), others + M("A1", "Ann: near", "Ann") + M("IV1", "Ann: wide", "Ann"));
  ASSERT_EQ(0u, cel_delete_rows(file, 1, 4465));
  EXPECT_EQ(EngineComments(file),
            others + M("A1", "Ann: near", "Ann") + M("IV1", "Ann: wide", "Ann") + M("A65535", "Ann: deep", "Ann"));
  ASSERT_EQ(0u, SetComment(file, 2, 255, 0, u"wider"));
  const std::string edited =
      others + M("A1", "Ann: near", "Ann") + M("IV1", "wider", "Ann") + M("A65535", "Ann: deep", "Ann");
  EXPECT_EQ(EngineComments(file), edited);
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  signature[0] = signature[1] = 0;
  ASSERT_EQ(0u, cel_open_file(file, U16(officina::test::Wide(book)), nullptr, signature));
  EXPECT_EQ(EngineComments(file), edited) << "reopened";
  std::string extras, shapes;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_extras.py"), {book}, &extras), 0);
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("vml_notes.py"), {book}, &shapes), 0);
  EXPECT_EQ(Block(extras, book, "RSMW"), edited);
  EXPECT_EQ(Block(shapes, book, "RSNAOUD"),
            "S Broken\nS Buttons\nO Button\nS Far\nN A1\nA 1 0\nN IV1\nA 256 0\nN A65535\nA 1 65534\n");
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string office;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("lo_read.py"), {book}, &office), 0);
  EXPECT_EQ(SortedWithinSheets(Block(office, book, "RSM")), SortedWithinSheets(AsLibreOffice(edited)));
}

// A comments part and a drawing written from the model alone (as for an old part the writer can not
// walk) keep the comments beyond the grid where they stand now, with their texts and authors, after
// the model's own: notes.xlsx's Far sheet with a row inserted at the top and a comment added on B1.
// openpyxl reads the part.
TEST_F(CommentsSaved, PartsWrittenFromTheModelAloneKeepCommentsBeyondTheGrid) {
  std::string book;
  OpenCopy(xlx_test::Fixture("notes.xlsx"), "alone.xlsx", &book);
  ASSERT_EQ(0u, cel_set_active_sheet(file, 2));
  ASSERT_EQ(0u, cel_insert_rows(file, 0, 1));
  ASSERT_EQ(0u, SetComment(file, 2, 1, 0, u"top"));
  cel_sheet_cache_t* far = cel_wb_sheet(file->workbook, 2);
  auto written = [&](BrmResult (*write)(cel_xlx_writer_t*, cel_zfile_ident_t*, const char*, xls_file*),
                     const char* name) {
    cel_xlx_writer_t writer{};
    writer.current_owner_sheet = static_cast<cel_sheet_ident_t*>(far->ident)->id;
    EXPECT_EQ(NO_ERROR, write(&writer, nullptr, name, file->workbook)) << name;
    std::string out(writer.builder.data == nullptr ? "" : writer.builder.data, writer.builder.length);
    sb_free(&writer.builder);
    return out;
  };
  const std::string part = written(cel_xlx_write_comments_part, "xl/comments2.xml");
  const std::string path = docs + "/comments.xml";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(part.begin(), part.end())));
  std::string read;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_extras.py"), {"--comments-part", path}, &read), 0);
  EXPECT_EQ(Block(read, path, "MW"), M("A2", "Ann: near", "Ann") + M("B1", "top", kNoAuthor) + M("IW2", "Ann: wide", "Ann") +
                                         M("A70001", "Ann: deep", "Ann"));
  const std::string drawing = written(cel_xlx_write_drawing_part, "xl/drawings/vmlDrawing3.vml");
  size_t notes = 0;
  for (size_t at = drawing.find("ObjectType=\"Note\""); at != std::string::npos; at = drawing.find("ObjectType", at + 1)) {
    ++notes;
  }
  EXPECT_EQ(notes, 4u) << drawing;
  for (const char* cell : {"<x:Row>1</x:Row><x:Column>0</x:Column>", "<x:Row>0</x:Row><x:Column>1</x:Column>",
                           "<x:Row>1</x:Row><x:Column>256</x:Column>", "<x:Row>70000</x:Row><x:Column>0</x:Column>"}) {
    EXPECT_NE(drawing.find(cell), std::string::npos) << cell;
  }
}

}  // namespace
