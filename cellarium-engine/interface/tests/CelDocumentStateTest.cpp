// The document's state and properties: refusals of every entry point, the states right after
// opening, and the properties of a corpus workbook against python3-olefile's reading of them.
#include <string>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace {

using namespace entry_test;

using Getter = cel_result (*)(cel_file*, uint16_t*, uint32_t, int32_t*);
using DateGetter = cel_result (*)(cel_file*, uint32_t*);

class DocumentState : public EntryTest {};

TEST_F(DocumentState, Refusals) {
  // The rows hold lambdas that capture these locals by reference and run only inside RunTable at
  // the end, so the locals must stay in this scope and not move into a narrower block.
  uint32_t u = 0;
  uint8_t byte = 0;
  int32_t i = 0;
  cel_cell_info* cells = nullptr;
  uint16_t buffer[4];
  // The answer to a missing document differs by function and is pinned as such: the changed and
  // locked queries give kNull, the write-protection and unsupported-formula queries give
  // kNoDocument. Null outputs differ too. The first pair refuses them with kNull, the second pair
  // accepts them and returns 0.
  std::vector<Row> rows = {
      {"changed null file", [&] { return cel_file_is_file_changed(nullptr, &u); }, kNull},
      {"changed null out", [&] { return cel_file_is_file_changed(file, nullptr); }, kNull},
      {"changed no document", [&] { return cel_file_is_file_changed(empty, &u); }, kNull},
      {"write protected null file", [&] { return cel_file_is_write_protected(nullptr, &byte); }, kNull},
      {"write protected no document", [&] { return cel_file_is_write_protected(empty, &byte); }, kNoDocument},
      {"write protected null out", [&] { return cel_file_is_write_protected(file, nullptr); }, 0},
      {"locked null file", [&] { return cel_locked_by_unsupported_feature(nullptr, &i); }, kNull},
      {"locked null out", [&] { return cel_locked_by_unsupported_feature(file, nullptr); }, kNull},
      {"locked no document", [&] { return cel_locked_by_unsupported_feature(empty, &i); }, kNull},
      {"unsupported null file", [&] { return cel_list_of_unsupported_formulas(nullptr, &i, &cells); }, kNull},
      {"unsupported no document", [&] { return cel_list_of_unsupported_formulas(empty, &i, &cells); }, kNoDocument},
      {"unsupported null outs", [&] { return cel_list_of_unsupported_formulas(file, nullptr, nullptr); }, 0},
  };
  const Getter getters[] = {cel_get_document_name, cel_get_document_author, cel_get_document_description};
  // The getter is captured by value because the loop variable is gone when RunTable calls the
  // lambda. Three getters with three rows apiece add nine rows.
  for (Getter get : getters) {
    rows.push_back({"property null file", [&, get] { return get(nullptr, buffer, 4, &i); }, kNull});
    rows.push_back({"property no document", [&, get] { return get(empty, buffer, 4, &i); }, kNoDocument});
    // A null buffer with capacity 0 and a null length is accepted, unlike the null output of the
    // date getters below.
    rows.push_back({"property null outs", [&, get] { return get(file, nullptr, 0, nullptr); }, 0});
  }
  const DateGetter dates[] = {cel_get_document_creation_date, cel_get_document_last_saved_date};
  for (DateGetter get : dates) {
    rows.push_back({"date null file", [&, get] { return get(nullptr, &u); }, kNull});
    rows.push_back({"date null out", [&, get] { return get(file, nullptr); }, kNull});
    rows.push_back({"date no document", [&, get] { return get(empty, &u); }, kNoDocument});
  }
  RunTable(rows);
}

TEST_F(DocumentState, RightAfterOpening) {
  // The outputs start at values the test does not expect, so a call that returned 0 without
  // writing its output would fail the checks below.
  uint32_t changed = 1;
  uint8_t write_protected = 1;
  int32_t locked = 1, count = -1;
  // Any non-null address will do here, as it is only compared and not read through. It shows that
  // an empty list sets the pointer to null and does not merely leave it alone.
  cel_cell_info* cells = reinterpret_cast<cel_cell_info*>(&count);
  ASSERT_EQ(0u, cel_file_is_file_changed(file, &changed));
  ASSERT_EQ(0u, cel_file_is_write_protected(file, &write_protected));
  ASSERT_EQ(0u, cel_locked_by_unsupported_feature(file, &locked));
  ASSERT_EQ(0u, cel_list_of_unsupported_formulas(file, &count, &cells));
  EXPECT_EQ(0u, changed);
  EXPECT_EQ(0, write_protected);
  EXPECT_EQ(0, locked);
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, cells);
}

TEST_F(DocumentState, UnsupportedCellsAreListedWithTheirBounds) {
  {
    // The block keeps the workbook current just for the direct xls_ calls. The scope ends before
    // the first entry point is called.
    current_wb_scope scope(file->workbook);
    // xls_apos takes the row first, so {2, 1} is row 2, column 1, which is B3. The list reports
    // the same cell below as column 1, row 2.
    const xls_apos_sheet merged_cell{xls_sheet_handle(file->workbook, 1), xls_apos{2, 1}};
    const xls_apos_sheet frozen_cell{xls_sheet_handle(file->workbook, 3), xls_apos{0, 0}};
    ASSERT_EQ(0u, xls_add_unsupported_cell(file->workbook, &merged_cell));
    ASSERT_EQ(0u, xls_add_unsupported_cell(file->workbook, &frozen_cell));
  }
  int32_t locked = 0, count = 0;
  cel_cell_info* cells = nullptr;
  ASSERT_EQ(0u, cel_locked_by_unsupported_feature(file, &locked));
  EXPECT_EQ(1, locked);
  ASSERT_EQ(0u, cel_list_of_unsupported_formulas(file, &count, &cells));
  ASSERT_EQ(2, count);
  int32_t left = 0, top = 0, width = 0, height = 0;
  // Ref takes the column first, so this is B3 again. The expected rectangle comes from the bounds
  // entry point, which keeps the test free of fixed pixel numbers and makes the two functions
  // agree.
  const cel_cell_reference c3 = Ref(1, 2);
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kMerged, &c3, &left, &top, &width, &height));
  EXPECT_EQ(kMerged, cells[0].sheet);
  EXPECT_EQ(1, cells[0].column);
  EXPECT_EQ(2, cells[0].row);
  EXPECT_EQ(left, cells[0].x) << "B3 lies in the merged B2:C3";
  EXPECT_EQ(top, cells[0].y);
  EXPECT_EQ(width, cells[0].width);
  EXPECT_EQ(height, cells[0].height);
  EXPECT_EQ(kFrozen, cells[1].sheet) << "workbook sheet 3 is listed sheet 2";
  // The listed cells lie on two other sheets, and working out their rectangles must not leave
  // either of those sheets active.
  EXPECT_EQ(0, Active());
  const std::u16string name = u"Other";
  // Sheet 0 holds neither of the two unsupported cells, yet its edits are refused: a single such
  // cell locks the workbook as a whole.
  EXPECT_EQ(kLocked, cel_rename_sheet(file, 0, U16(name), 5)) << "the lock comes first";
  EXPECT_EQ(kLocked, cel_resize_row(file, 0, 5));
  EXPECT_EQ(kLocked, cel_autofit_column(file, 0));
}

// The properties of a corpus workbook as python3-olefile reads them.
TEST(DocumentProperties, AsTheSummaryStreamHoldsThem) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent: skipped";
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile absent: skipped";
  const std::string source = corpus + "/spreadsheet/SampleSS.xls";
  // The engine opens a copy in a temporary directory, so the corpus file stays untouched. Python
  // reads the source, which has the same bytes.
  const std::string docs = officina::test::MakeTempDir();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(source, &bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(docs + "/sample.xls", bytes));
  std::string oracle;
  // The script prints title, author and comments, then the two times. timegm reads the time fields
  // as UTC, so the seconds do not depend on the machine's time zone.
  ASSERT_EQ(0, officina::test::RunCommand(
                   {"/usr/bin/python3", "-c",
                   "import calendar, olefile, sys\n"
                   "m = olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
                   "for text in (m.title, m.author, m.comments):\n"
                   "    print(text.decode('cp1252'))\n"
                   "print(calendar.timegm(m.create_time.timetuple()))\n"
                   "print(calendar.timegm(m.last_saved_time.timetuple()))\n",
                   source},
                   &oracle));
  std::vector<std::string> lines;
  // Only text ended by a newline becomes a line. For "a\nb\n" the loop takes "a" at 0, "b" at 2,
  // then finds no newline from 4 and stops, so no empty sixth entry follows the last print.
  for (size_t at = 0, end; (end = oracle.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(oracle.substr(at, end - at));
  }
  // Exactly five lines are needed before lines[3] and lines[4] are read as times. A newline inside
  // a property would shift them and is caught here.
  ASSERT_EQ(5u, lines.size()) << oracle;
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(officina::test::MakeTempDir())), &file));
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(docs + "/sample.xls")), nullptr, nullptr));
  // The order must match the script's first three prints, since k indexes both the getters and the
  // lines.
  const Getter getters[] = {cel_get_document_name, cel_get_document_author, cel_get_document_description};
  for (int k = 0; k < 3; ++k) {
    uint16_t buffer[256] = {};
    int32_t length = 0;
    ASSERT_EQ(0u, getters[k](file, buffer, 256, &length));
    EXPECT_EQ(Wide(lines[k]), std::u16string(reinterpret_cast<const char16_t*>(buffer))) << k;
    // The reported length counts the terminator, so "Ann" would give 4. Comparing it with a byte
    // count holds as long as the text is ASCII, one byte to a UTF-16 unit.
    EXPECT_EQ(static_cast<int32_t>(lines[k].size()) + 1, length) << k;
  }
  // Capacity 5 leaves room for four characters and the terminator. The non-zero filling means the
  // text compares equal only if the terminator was really written, while the length still tells
  // the full size needed.
  uint16_t small[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  int32_t length = 0;
  ASSERT_EQ(0u, cel_get_document_author(file, small, 5, &length));
  EXPECT_EQ(Wide(lines[1].substr(0, 4)), std::u16string(reinterpret_cast<const char16_t*>(small)));
  EXPECT_EQ(static_cast<int32_t>(lines[1].size()) + 1, length);
  uint32_t created = 0, saved = 0;
  ASSERT_EQ(0u, cel_get_document_creation_date(file, &created));
  ASSERT_EQ(0u, cel_get_document_last_saved_date(file, &saved));
  EXPECT_EQ(std::stoul(lines[3]), created);
  EXPECT_EQ(std::stoul(lines[4]), saved);
  cel_close_file(file);
  cel_release_file_instance(&file);
}

// The properties of a package as its core part holds them: the UTF-8 texts reach the dialog as the
// same characters.
TEST(DocumentProperties, AsThePackageCorePartHoldsThem) {
  const std::string docs = officina::test::MakeTempDir();
  // The prefixes are bound to the short names c, d and t, so the values arrive only if the reader
  // does not insist on the standard namespace URIs.
  const std::string core =
      "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\" xmlns:dcterms=\"t\"><dc:title>B\xC3\xBCro \xE2\x82\xAC"
      "</dc:title><dc:creator>Ann</dc:creator><dc:description>Plan</dc:description>"
      "<dcterms:created>2009-03-12T08:30:00Z</dcterms:created><dcterms:modified>2010-01-02T03:04:05Z"
      "</dcterms:modified></cp:coreProperties>";
  ASSERT_TRUE(officina::test::WriteFileBytes(docs + "/book.xlsx", xlx_test::Package({{"docProps/core.xml", core}})));
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(officina::test::MakeTempDir())), &file));
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(docs + "/book.xlsx")), nullptr, nullptr));
  const Getter getters[] = {cel_get_document_name, cel_get_document_author, cel_get_document_description};
  const std::u16string expected[] = {u"B\u00FCro \u20AC", u"Ann", u"Plan"};
  for (int k = 0; k < 3; ++k) {
    uint16_t buffer[64] = {};
    int32_t length = 0;
    ASSERT_EQ(0u, getters[k](file, buffer, 64, &length));
    EXPECT_EQ(expected[k], std::u16string(reinterpret_cast<const char16_t*>(buffer))) << k;
    // The length is in UTF-16 units, not in the bytes of the part: the title has 9 bytes of UTF-8
    // but 6 units, so 7 is reported with the terminator.
    EXPECT_EQ(static_cast<int32_t>(expected[k].size()) + 1, length) << k;
  }
  uint32_t created = 0, saved = 0;
  ASSERT_EQ(0u, cel_get_document_creation_date(file, &created));
  ASSERT_EQ(0u, cel_get_document_last_saved_date(file, &saved));
  // Both times are seconds since 1970 in UTC. 2009-03-12 is day 14315, and 14315 * 86400 + 30600
  // for 08:30 gives 1236846600.
  EXPECT_EQ(1236846600u, created);
  EXPECT_EQ(1262401445u, saved);
  // The document is closed first, while the instance that holds it still exists.
  cel_close_file(file);
  cel_release_file_instance(&file);
}

}  // namespace
