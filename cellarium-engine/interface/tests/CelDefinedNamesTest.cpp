// Defined names of one text with different scopes, typed on each sheet of an .xls and of its .xlsx
// twin, both stored by LibreOffice (fixtures/make_name_fixtures.py): the workbook's Rate is First!A1
// (10), Second and "My Third" own a Rate of their own A1 (20, 30), and LibreOffice lists the
// workbook's first. A formula finds its own sheet's name before the workbook's and another sheet's
// own name through that sheet's name; both stay so after saving and reopening, and LibreOffice
// computes the saved formulas to the same values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace {

using entry_test::ShownCell;
using xlx_test::Block;
using xlx_test::Enter;
using xlx_test::Hex;

constexpr int32_t kFirst = 0, kSecond = 1, kThird = 2;

struct Typed {
  int32_t sheet;
  int32_t column;
  const char* text;
  const char* shown;  // formula-bar text and value after typing, saving and reopening
};

// Row 1 of each sheet; column A holds the sheet's own number.
const std::vector<Typed> kTyped = {
    {kFirst, 1, "=Rate", "=Rate|10"},
    {kSecond, 1, "=Rate", "=Rate|20"},
    {kThird, 1, "=Rate", "=Rate|30"},
    {kFirst, 2, "=Second!Rate+'My Third'!Rate", "='Second'!Rate+'My Third'!Rate|50"},
    {kThird, 2, "=second!rate*2", "='Second'!Rate*2|40"},
    {kSecond, 2, "=Second!Rate+1", "=Rate+1|21"},
};

// A sheet's name before '!' names that sheet's own name only: not the workbook's, not a text.
const std::vector<const char*> kRefused = {"=First!Rate", "=Nowhere!Rate", "=\"Second\"!Rate", "=Second!Rate(1)",
                                           "='My Third'!Nothing", "=Second!"};

std::string Hex16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return Hex(bytes);
}

std::string Computed() {
  auto n = [](int column, const char* number) { return "C 0 " + std::to_string(column) + " N " + number + "\n"; };
  return "S " + Hex16("First") + "\n" + n(0, "10.0") + n(1, "10.0") + n(2, "50.0") + "S " + Hex16("Second") + "\n" +
         n(0, "20.0") + n(1, "20.0") + n(2, "21.0") + "S " + Hex16("My Third") + "\n" + n(0, "30.0") +
         n(1, "30.0") + n(2, "40.0");
}

class ScopedNames : public xlx_test::SavedBook, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string Shown(int32_t sheet, int32_t column) {
    EXPECT_EQ(0u, cel_set_active_sheet(file, sheet));
    return ShownCell(file, column, 0);
  }
};

TEST_P(ScopedNames, AFormulaFindsItsSheetsOwnNameAndOtherSheetsOwnNamesByTheirSheet) {
  const std::string extension = GetParam();
  std::string book;
  OpenCopy(officina::test::SourceDir() + "/cellarium-engine/interface/tests/fixtures/scoped_names." + extension,
           "scoped." + extension, &book);
  for (const char* text : kRefused) {
    EXPECT_NE(0u, Enter(file, kFirst, 3, 0, text)) << text;
    EXPECT_EQ("|", Shown(kFirst, 3)) << text;
  }
  for (const Typed& t : kTyped) {
    ASSERT_EQ(0u, Enter(file, t.sheet, t.column, 0, t.text)) << t.text;
    EXPECT_EQ(t.shown, Shown(t.sheet, t.column)) << t.text;
  }
  ASSERT_EQ(0u, cel_set_active_sheet(file, kFirst));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(book)), nullptr, signature));
  for (const Typed& t : kTyped) EXPECT_EQ(t.shown, Shown(t.sheet, t.column)) << t.text << " reopened";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string office;
  ASSERT_EQ(0, officina::test::RunPython(xlx_test::Script("lo_read.py"), {"--computed", book}, &office));
  EXPECT_EQ(Computed(), Block(office, book, "SC"));
}

// A formula naming another sheet's own name through its sheet shows #REF! for it, and computes
// #REF!, once that sheet is deleted: the bare name would read back as the workbook's name of that
// text. (.xlsx workbooks refuse to delete a sheet that a formula using names reaches.)
TEST_P(ScopedNames, AnotherSheetsNameGoesWithItsSheet) {
  const std::string extension = GetParam();
  std::string book;
  OpenCopy(officina::test::SourceDir() + "/cellarium-engine/interface/tests/fixtures/scoped_names." + extension,
           "deleted." + extension, &book);
  ASSERT_EQ(0u, Enter(file, kFirst, 2, 0, "=Second!Rate+'My Third'!Rate"));
  const cel_result deleted = cel_delete_sheet(file, kSecond);
  if (extension == "xlsx") {
    EXPECT_EQ(deleted, 0x073700FFu);
    EXPECT_EQ(Shown(kFirst, 2), "='Second'!Rate+'My Third'!Rate|50");
    return;
  }
  ASSERT_EQ(deleted, 0u);
  EXPECT_EQ(Shown(kFirst, 2), "=#REF!+'My Third'!Rate|#REF!");
}

INSTANTIATE_TEST_SUITE_P(Formats, ScopedNames, ::testing::Values("xls", "xlsx"));

}  // namespace
