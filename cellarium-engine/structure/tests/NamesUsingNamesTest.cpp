// Names that use other names, as LibreOffice wrote them in both formats (fixtures/make_name_fixtures.py).
// name_loops: Ping and Pong name each other, Tick and Tock each use the other twice and Tock also
// reads Sheet1!$A$5, Base reads it alone. name_diamonds: Level01 to Level29 each use the next twice,
// Level30 reads Sheet1!$A$5, so following every use would take 2^29 steps. Opening, computing, every
// structure edit and saving end, and each name's own reference follows an edit once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/structure/tests/StructureTestOps.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "testsupport/TestText.h"

namespace {

using namespace structure_test;  // NOLINT: the row and column edits by name

using officina::test::Narrow;

std::string Fixture(const char* stem, cel_format_t format) {
  return officina::test::SourceDir() + "/cellarium-engine/structure/tests/fixtures/" + stem +
         (format == CEL_FORMAT_XLS ? ".xls" : ".xlsx");
}

struct Opened {
  open_test::Document document;
  xls_file* wb = nullptr;
  BrmResult rc = NO_ERROR;

  Opened(const char* stem, cel_format_t format) {
    if (!document.Load(Fixture(stem, format))) {
      rc = generalErrItemNotFound;
      return;
    }
    rc = xls_open(&document.pool, &wb, 1, nullptr, format, nullptr);
  }
  // A workbook saved into memory, opened again.
  Opened(const std::vector<uint8_t>& bytes, cel_format_t format) {
    document.file.bytes = bytes;
    document.pool.document = document.file.Io(false);
    rc = xls_open(&document.pool, &wb, 1, nullptr, format, nullptr);
  }
  ~Opened() { xls_open_release(&wb); }

  xls_sheet_t* Sheet(uint32_t k) { return xls_sheet_handle(wb, static_cast<int32_t>(k)); }

  // Each workbook-wide name as "Name =formula", in the workbook's order.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    current_wb_scope scope(wb);
    const uint32_t count = xls_is_xlx(wb) ? cel_cache_get(wb)->defined_names.count : wb->name_info.count;
    for (uint32_t k = 1; k <= count; ++k) {
      const xls_expr_named_t* named = xls_is_xlx(wb)                ? cel_get_named_expr_by_index(wb, k)
                                      : wb->names[k - 1].decoded != 0 ? &wb->names[k - 1].named
                                                                      : nullptr;
      if (named == nullptr) {
        out.push_back("(not decoded)");
        continue;
      }
      uint16_t* text = nullptr;
      std::string formula = "(unprintable)";
      if (xls_expr_to_input_str(Sheet(0), 0, 0, &named->expr, &text, nullptr) == NO_ERROR) formula = Narrow(text);
      std::free(text);
      out.push_back(Narrow(named->text) + " " + formula);
    }
    return out;
  }

  // A cell as "formula | result" ("(empty)" without a cell).
  std::string Cell(uint32_t sheet, uint32_t column, uint32_t row) {
    current_wb_scope scope(wb);
    auto_value_t value{};
    if (xls_get_cell_value(Sheet(sheet), column, row, &value) != NO_ERROR || value.cell == nullptr) return "(empty)";
    std::string formula = "(value)";
    if (value.cell->value.kind == XLS_KIND_FORMULA) {
      uint16_t* text = nullptr;
      if (xls_expr_to_input_str(Sheet(sheet), static_cast<int32_t>(row), static_cast<int32_t>(column),
                                &value.cell->value.formula.expr, &text, nullptr) == NO_ERROR) {
        formula = Narrow(text);
      }
      std::free(text);
    }
    const std::string out = formula + " | " + open_test::OracleForm(value.cell->value);
    auto_value_release(&value);
    return out;
  }
};

const char kLoopName[] = "E 29";  // a name that names itself computes #NAME?

// A package's edits refuse a formula that reaches the edited sheet through names (0x073700FF, nothing
// changed): there the walk through the loop has to end before the refusal can come.
constexpr BrmResult kPackageRefuses = 0x073700FF;

TEST(NameLoops, StructureEditsEndAndMoveEachNamesReferenceOnce) {
  struct Step {
    const char* what;
    Op op;
    uint32_t first, count;
    const char* cell;  // the names' reference to Sheet1's five
  };
  const Step steps[] = {
      {"two rows inserted above", kInsertRows, 0, 2, "'Sheet1'!$A$7"},
      {"a column inserted before", kInsertColumns, 0, 1, "'Sheet1'!$B$7"},
      {"a row deleted above", kDeleteRows, 0, 1, "'Sheet1'!$B$6"},
      {"the named cell's row deleted", kDeleteRows, 5, 1, "#REF!"},
  };
  auto names = [](const std::string& five) {
    return std::vector<std::string>{"Base =" + five, "Ping =Pong", "Pong =Ping", "Tick =Tock+Tock",
                                    "Tock =Tick+Tick+" + five};
  };
  for (cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    const bool refused = format == CEL_FORMAT_XLSX;
    Opened book("name_loops", format);
    ASSERT_EQ(book.rc, NO_ERROR) << Fixture("name_loops", format);
    std::string five = "'Sheet1'!$A$5";
    EXPECT_EQ(book.Names(), names(five));
    EXPECT_EQ(book.Cell(1, 0, 0), std::string("=Ping | ") + kLoopName);
    EXPECT_EQ(book.Cell(1, 0, 1), std::string("=Tick | ") + kLoopName);
    EXPECT_EQ(book.Cell(1, 0, 2), "=Base | N 5");
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      ASSERT_EQ(Apply(book.Sheet(0), step.op, step.first, step.count), refused ? kPackageRefuses : NO_ERROR);
      if (!refused) five = step.cell;
      EXPECT_EQ(book.Names(), names(five));
      EXPECT_EQ(book.Cell(1, 0, 0), std::string("=Ping | ") + kLoopName);
      EXPECT_EQ(book.Cell(1, 0, 3), std::string("=Tock | ") + kLoopName);
      EXPECT_EQ(book.Cell(1, 0, 2), five == "#REF!" ? "=Base | E 23" : "=Base | N 5");
      EXPECT_EQ(book.Cell(1, 0, 4), five == "#REF!" ? "=Base*2 | E 23" : "=Base*2 | N 10");
    }
    // The third sheet holds nothing the names reach; Sheet1's deletion takes their reference.
    ASSERT_EQ(xls_sheet_delete(book.wb, book.Sheet(2), nullptr), NO_ERROR);
    ASSERT_EQ(xls_sheet_delete(book.wb, book.Sheet(0), nullptr), refused ? kPackageRefuses : NO_ERROR);
    const uint32_t second = refused ? 1 : 0;  // where the second sheet now stands
    EXPECT_EQ(book.Names(), names(refused ? five : "#REF!"));
    EXPECT_EQ(book.Cell(second, 0, 1), std::string("=Tick | ") + kLoopName);
    EXPECT_EQ(book.Cell(second, 0, 3), std::string("=Tock | ") + kLoopName);
  }
}

// The values the diamond's cells compute: Level01 is 5 * 2^29, Level28 is 20.
const char* const kDiamondCells[] = {"=Level01 | N 2684354560", "=Level28*2 | N 40",
                                     "=SUM(Level01,Level02) | N 4026531840"};

TEST(NameDiamonds, OpenComputeSurviveARowInsertedAndSave) {
  for (cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    const bool refused = format == CEL_FORMAT_XLSX;
    Opened book("name_diamonds", format);
    ASSERT_EQ(book.rc, NO_ERROR) << Fixture("name_diamonds", format);
    std::vector<std::string> names = book.Names();
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names[0], "Level01 =Level02+Level02");
    EXPECT_EQ(names[29], "Level30 ='Sheet1'!$A$5");
    for (uint32_t row = 0; row < 3; ++row) EXPECT_EQ(book.Cell(1, 0, row), kDiamondCells[row]);
    ASSERT_EQ(Apply(book.Sheet(0), kInsertRows, 0, 2), refused ? kPackageRefuses : NO_ERROR);
    EXPECT_EQ(book.Names()[29], refused ? "Level30 ='Sheet1'!$A$5" : "Level30 ='Sheet1'!$A$7");
    for (uint32_t row = 0; row < 3; ++row) EXPECT_EQ(book.Cell(1, 0, row), kDiamondCells[row]);
    officina::test::MemStream target;
    brm_io io = target.Io(true);
    ASSERT_EQ(xls_save_as(book.wb, &io, false), NO_ERROR);
    Opened saved(target.bytes, format);
    ASSERT_EQ(saved.rc, NO_ERROR);
    EXPECT_EQ(saved.Names(), book.Names());
    for (uint32_t row = 0; row < 3; ++row) EXPECT_EQ(saved.Cell(1, 0, row), kDiamondCells[row]);
  }
}

}  // namespace
