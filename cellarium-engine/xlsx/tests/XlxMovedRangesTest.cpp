// Rows and columns inserted and deleted move the ranges of the elements a sheet part carries over as
// read (hyperlinks, conditional formats, validations, the auto-filter and the columns it filters on)
// as they move cells; a range wholly deleted goes with its element, one partly deleted is cut.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxMovedRanges.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "testsupport/LibreOffice.h"

namespace {

// The list of moves of the table's cases, in a plain array of the model's element type.
struct Moves {
  explicit Moves(const std::vector<cel_sheet_move_t>& list) {
    array.memory = &memory;
    array.element_size = sizeof(cel_sheet_move_t);
    for (const cel_sheet_move_t& m : list) EXPECT_EQ(xls_array_insert(&array, array.count, &m), 0u);
  }
  ~Moves() { xls_array_free(&array); }
  brm_mem memory = officina::test::SystemMem();
  xls_array array{};
};

std::string Moved(const std::vector<cel_sheet_move_t>& moves, const std::string& list) {
  Moves m(moves);
  string_builder_t out{};
  EXPECT_EQ(cel_xlx_move_range_list(&m.array, list.c_str(), static_cast<uint32_t>(list.size()), &out), 0u);
  std::string text(out.data != nullptr ? out.data : "", out.length);
  sb_free(&out);
  return text;
}

constexpr uint32_t kRowsIn = XLS_EDIT_INSERT_ROWS;
constexpr uint32_t kColumnsIn = XLS_EDIT_INSERT_COLUMNS;
constexpr uint32_t kRowsOut = XLS_EDIT_DELETE_ROWS;
constexpr uint32_t kColumnsOut = XLS_EDIT_DELETE_COLUMNS;

TEST(MovedRanges, ListsMoveLikeMergedRanges) {
  struct Case {
    const char* what;
    std::vector<cel_sheet_move_t> moves;
    const char* list;
    const char* moved;
  };
  const Case cases[] = {
      {"rows inserted at row 3: before stays, after moves, across grows",
       {{kRowsIn, 2, 2}}, "A1 B3 C2:D4 E5:E6", "A1 B5 C2:D6 E7:E8"},
      {"columns inserted at B", {{kColumnsIn, 1, 1}}, "A1 B2 A3:C3", "A1 C2 A3:D3"},
      {"rows 4 and 5 deleted: inside goes, across is cut, after moves back",
       {{kRowsOut, 3, 2}}, "A4 A5:B5 C2:C4 D4:D9 E8", "C2:C3 D4:D7 E6"},
      {"every range deleted leaves nothing", {{kColumnsOut, 0, 3}}, "A1 B2:C9", ""},
      {"edits in order", {{kRowsIn, 0, 1}, {kColumnsOut, 0, 1}}, "B1 A5", "A2"},
      {"cut at the package's last row", {{kRowsIn, 1048570, 2}}, "A1048560:A1048576", "A1048560:A1048576"},
      {"pushed to the package's last row", {{kRowsIn, 0, 2}}, "A1048560:A1048575", "A1048562:A1048576"},
      {"whole columns and rows stay whole", {{kRowsIn, 0, 4}, {kColumnsIn, 0, 2}}, "A1:A1048576 A1:XFD1",
       "C1:C1048576 A5:XFD5"},
      {"pushed off the package: gone", {{kRowsIn, 10, 10}}, "A1048570:A1048575 B1048570", ""},
      {"words that are no reference stay as read", {{kRowsIn, 0, 1}}, "A1 #REF! $A$1", "A2 #REF! $A$1"},
      {"reversed corners are ordered", {{kRowsIn, 0, 1}}, "C4:A2", "A3:C5"},
      {"blanks between words", {{kRowsIn, 0, 1}}, "  A1   B2 ", "A2 B3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Moved(c.moves, c.list), c.moved) << c.what;
}

// The fixture's two sheets as both readers list them, after each edit.
const char kOther[] = "S Other\nL B3\nK B2:B4\n";

struct RangeEdit {
  const char* what;
  std::function<cel_result(cel_file*)> first;
  std::function<cel_result(cel_file*)> second;  // made after a save, or null
  const char* ranges;                            // the "Ranges" sheet's lines
};

std::vector<RangeEdit> Edits() {
  return {
      {"two rows inserted at row 3", [](cel_file* f) { return cel_insert_rows(f, 2, 2); }, nullptr,
       "S Ranges\nL B5\nL B7\nL D10\nK B2:B11\nK C7\nV A11 whole\nV C2 whole\nV C3 whole\nV C4 whole\n"
       "V C5 whole\nV C6 whole\nV D7 list\nA A1:D12 1 2\n"},
      {"rows 4 and 5 deleted", [](cel_file* f) { return cel_delete_rows(f, 3, 2); }, nullptr,
       "S Ranges\nL B3\nL D6\nK B2:B7\nV A7 whole\nV C2 whole\nV C3 whole\nA A1:D8 1 2\n"},
      {"a column inserted at B", [](cel_file* f) { return cel_insert_cols(f, 1, 1); }, nullptr,
       "S Ranges\nL C3\nL C5\nL E8\nK C2:C9\nK D5\nV A9 whole\nV D2 whole\nV D3 whole\nV D4 whole\nV E5 list\n"
       "A A1:E10 2 3\n"},
      {"column B deleted", [](cel_file* f) { return cel_delete_cols(f, 1, 1); }, nullptr,
       "S Ranges\nL C8\nK B5\nV A9 whole\nV B2 whole\nV B3 whole\nV B4 whole\nV C5 list\nA A1:C10 1\n"},
      {"rows inserted, saved, then column B deleted", [](cel_file* f) { return cel_insert_rows(f, 2, 2); },
       [](cel_file* f) { return cel_delete_cols(f, 1, 1); },
       "S Ranges\nL C10\nK B7\nV A11 whole\nV B2 whole\nV B3 whole\nV B4 whole\nV B5 whole\nV B6 whole\n"
       "V C7 list\nA A1:C12 1\n"},
  };
}

class MovedRangesSaved : public xlx_test::SavedBook {};

// Each edit of the table on the fixture's first sheet, saved over the document (twice where the
// case edits again after the first save): openpyxl and LibreOffice read every range and filtered
// column where the edit put it (a filter on a deleted column gone), the second sheet's as they were,
// and the saved parts are sound.
TEST_F(MovedRangesSaved, HyperlinksFormatsValidationsAndFilterFollowTheCells) {
  const std::vector<RangeEdit> edits = Edits();
  std::vector<std::string> saved, pairs;
  for (size_t k = 0; k < edits.size(); ++k) {
    std::string path;
    OpenCopy(xlx_test::Fixture("ranges.xlsx"), "ranges-" + std::to_string(k) + ".xlsx", &path);
    ASSERT_EQ(cel_set_active_sheet(file, 0), 0u);
    ASSERT_EQ(edits[k].first(file), 0u) << edits[k].what;
    ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    if (edits[k].second) {
      ASSERT_EQ(edits[k].second(file), 0u) << edits[k].what;
      ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    }
    cel_close_file(file);
    saved.push_back(path);
    pairs.insert(pairs.end(), {xlx_test::Fixture("ranges.xlsx"), path});
  }
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  EXPECT_EQ(checks.find("\nX "), std::string::npos) << checks;
  std::vector<std::string> readers = {"--openpyxl"};
  if (officina::test::LibreOfficeAvailable()) {
    readers.push_back("--libreoffice");
  } else {
    std::printf("%s: LibreOffice not asked\n", officina::test::kLibreOfficeAbsent);
  }
  for (const std::string& reader : readers) {
    std::vector<std::string> args = {reader};
    args.insert(args.end(), saved.begin(), saved.end());
    std::string output;
    ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), args, &output), 0) << output;
    for (size_t k = 0; k < edits.size(); ++k) {
      EXPECT_EQ(xlx_test::Block(output, saved[k], "SLKVAR"), std::string(edits[k].ranges) + kOther)
          << reader << ": " << edits[k].what;
    }
  }
}

// The fixture as both readers list it, so that the cases above start from what the table says.
TEST_F(MovedRangesSaved, TheFixtureReadsAsTheCasesAssume) {
  std::string output;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), {"--openpyxl", xlx_test::Fixture("ranges.xlsx")},
                                      &output),
            0);
  EXPECT_EQ(xlx_test::Block(output, xlx_test::Fixture("ranges.xlsx"), "SLKVAR"),
            std::string("S Ranges\nL B3\nL B5\nL D8\nK B2:B9\nK C5\nV A9 whole\nV C2 whole\nV C3 whole\nV C4 whole\n"
                        "V D5 list\nA A1:D10 1 2\n") +
                kOther);
}

}  // namespace
