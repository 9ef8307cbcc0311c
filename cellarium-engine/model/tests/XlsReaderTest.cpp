#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/tests/BiffTestStream.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/chart/ChartReader.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsReadFile.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/model/XlsSharedStrings.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::MemStream;
using officina::test::Rec;

std::string Utf8(const uint16_t* text) {
  if (text == nullptr) return "";
  return officina::test::Utf8(reinterpret_cast<const char16_t*>(text));
}

struct SheetSummary {
  long cells = 0;
  long numbers = 0;
  double sum = 0;
};

SheetSummary Summarise(xls_sheet_t* sheet) {
  SheetSummary s;
  cel_cell_cache_it_t it;
  cel_cell_cache_init_it(&sheet->cells, &it);
  while (xls_cell_t* cell = cel_cell_cache_next_cell(&it, nullptr)) {
    const xls_basic_value_t* basic = nullptr;
    if (xls_basic_value(&cell->value, &basic) == NO_ERROR && basic != nullptr && basic->type != XLS_VALUE_EMPTY) {
      ++s.cells;
      if (basic->type == XLS_VALUE_NUMBER || basic->type == XLS_VALUE_INTEGER) {
        ++s.numbers;
        s.sum += xls_basic_value_todouble(basic);
      }
    }
    cel_cell_cache_release(cell);
  }
  return s;
}

// Reads every chart of the workbook, embedded or a chart sheet, into the chart model.
void ReadCharts(xls_file* wb, int* read, int* failed) {
  static uint8_t buffer[kBiffRecordBufferSize];
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    xls_sheet_t* sheet = wb->sheets[i];
    std::vector<uint32_t> bofs(sheet->charts, sheet->charts + sheet->chart_info.count);
    if (sheet->type == 2) bofs.push_back(sheet->bof_offset);
    for (uint32_t bof : bofs) {
      cel_chart_t chart{};
      cel_chart_init(&chart, &wb->pool);
      BrmResult rc = cel_xls_read_chart_records(sheet, &wb->pool, wb->stream, bof + 20, buffer, &chart);
      ++*(rc == NO_ERROR ? read : failed);
      if (rc == NO_ERROR && chart.family != CHART_FAMILY_PIE) {
        EXPECT_NE(nullptr, find_axis_from_type(&chart, CHART_AXIS_VALUE, 0));
      }
      xls_free_chart(&chart);
    }
  }
}

BrmResult ReadFile(const std::string& path, MemStream* file, xls_file** wb) {
  if (!officina::test::ReadFileBytes(path, &file->bytes)) return generalErrFileNotOpen;
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  pool.document = file->Io(false);
  return xls_read_document(&pool, wb);
}

TEST(XlsReader, DamagedInputsGiveResultCodes) {
  MemStream file;
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  pool.document = file.Io(false);
  xls_file* wb = nullptr;
  EXPECT_NE(NO_ERROR, xls_read_document(&pool, &wb));
  EXPECT_EQ(nullptr, wb);
  file.bytes.assign(4096, 0xD0);
  EXPECT_NE(NO_ERROR, xls_read_document(&pool, &wb));
  EXPECT_EQ(nullptr, wb);
}

using Records = std::vector<std::vector<uint8_t>>;

constexpr uint16_t kGlobalsSubstream = 0x0005;
constexpr uint16_t kWorksheetSubstream = 0x0010;

// A substream of the given type: a BIFF8 BOF, the records, an EOF.
Records Substream(uint16_t type, const Records& records) {
  Records out = {Rec(BIFF_BOF, {0x00, 0x06, uint8_t(type), uint8_t(type >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
  out.insert(out.end(), records.begin(), records.end());
  out.push_back(Rec(BIFF_EOF, {}));
  return out;
}

// The first bytes of a cell record: row, column, XF.
std::vector<uint8_t> CellStart(uint16_t row, uint16_t column, uint16_t xf) {
  return {uint8_t(row), uint8_t(row >> 8), uint8_t(column), uint8_t(column >> 8), uint8_t(xf), uint8_t(xf >> 8)};
}

// A workbook whose stream is the given records, for the reader's steps; closed with the object.
class BuiltWorkbook {
 public:
  explicit BuiltWorkbook(const Records& records) {
    for (const auto& r : records) stream_.bytes.insert(stream_.bytes.end(), r.begin(), r.end());
    pool_.mem = officina::test::SystemMem();
    io_ = stream_.Io(false);
    wb = xls_file_create(&pool_);
    if (wb != nullptr) wb->stream = &io_;
  }
  ~BuiltWorkbook() {
    if (wb == nullptr) return;
    wb->stream = nullptr;
    xls_close(&wb);
  }
  BuiltWorkbook(const BuiltWorkbook&) = delete;
  BuiltWorkbook& operator=(const BuiltWorkbook&) = delete;

  xls_file* wb = nullptr;

 private:
  MemStream stream_;
  xls_pool pool_{};
  brm_io io_{};
};

// A NAME record: options 0, one-character name, the formula tokens.
std::vector<uint8_t> NameBody(char name, const std::vector<uint8_t>& tokens) {
  std::vector<uint8_t> b = {0, 0, 0, 1, uint8_t(tokens.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(name)};
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}

TEST(XlsReader, NamesPointAtTheFinalTable) {
  Records records = {Rec(BIFF_DATEMODE, {1, 0}),
                     // Name 1 uses name 2, defined after it; name 2 is the number 5.
                     Rec(BIFF_NAME, NameBody('A', {0x23, 2, 0, 0, 0})), Rec(BIFF_NAME, NameBody('B', {0x1E, 5, 0})),
                     Rec(BIFF_NAME, NameBody('C', {0x23, 2, 0, 0, 0}))};
  // Enough names after them for the table to move.
  for (char c = 'd'; c < 'w'; ++c) records.push_back(Rec(BIFF_NAME, NameBody(c, {0x1E, 1, 0})));
  BuiltWorkbook book(Substream(kGlobalsSubstream, records));
  xls_file* wb = book.wb;
  ASSERT_NE(nullptr, wb);
  ASSERT_EQ(NO_ERROR, xls_read_globals(wb));
  EXPECT_EQ(1, wb->date1904);
  ASSERT_EQ(22u, wb->name_info.count);
  EXPECT_EQ(111u, wb->default_digit_width);
  for (uint32_t i : {0u, 2u}) {
    if (!wb->names[i].decoded) continue;  // a reference the reader could not follow keeps the record
    const xls_expr_t& node = wb->names[i].named.expr.nodes[0];
    ASSERT_EQ(uint32_t{EXPR_OP_NAME}, node.op);
    EXPECT_EQ(&wb->names[1].named, node.name.named);
  }
  EXPECT_EQ(1, wb->names[2].decoded);
}

// A second shared-string table is damage: it is refused, and the first table is not lost (leaked).
TEST(XlsReader, SecondSharedStringTableIsRefused) {
  // One string "a": total 1, unique 1, count 1, flags 0, the character.
  const std::vector<uint8_t> sst = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 'a'};
  BuiltWorkbook book(Substream(kGlobalsSubstream, {Rec(BIFF_SST, sst), Rec(BIFF_SST, sst)}));
  xls_file* wb = book.wb;
  ASSERT_NE(nullptr, wb);
  EXPECT_EQ(generalErrUnknownError, xls_read_globals(wb));
  ASSERT_EQ(1u, wb->sst_count);
  EXPECT_EQ("a", Utf8(wb->sst[0]));
}

// LABELSST record body: row, column, XF 0, the string's index.
std::vector<uint8_t> LabelSstBody(uint16_t column, uint32_t index) {
  std::vector<uint8_t> b = CellStart(0, column, 0);
  b.insert(b.end(), {uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16), uint8_t(index >> 24)});
  return b;
}

// The table holds every string the record really has (its count claims more), in one block the
// string cells point into; a string with runs or phonetic data marks its cells, and an index beyond
// the table gives an empty text of the cell's own.
TEST(XlsReader, SharedStringCellsPointIntoOneBlock) {
  std::vector<uint8_t> sst = {5, 0, 0, 0, 0xE8, 0x03, 0, 0};  // 1,000 unique strings claimed
  for (const std::vector<uint8_t>& string : std::vector<std::vector<uint8_t>>{
           {1, 0, 0, 'a'},                                  // plain
           {0, 0, 0},                                       // empty
           {2, 0, 0x08, 1, 0, 'b', 'c', 0, 0, 1, 0},        // one formatting run
           {1, 0, 0x01, 0xE9, 0x00},                        // 16-bit characters
           {1, 0, 0x04, 4, 0, 0, 0, 'p', 1, 2, 3, 4}}) {    // phonetic data
    sst.insert(sst.end(), string.begin(), string.end());
  }
  Records records = Substream(kGlobalsSubstream, {Rec(BIFF_SST, sst)});
  size_t sheet_offset = 0;
  for (const auto& r : records) sheet_offset += r.size();
  Records labels;
  for (uint16_t column = 0; column < 6; ++column) {
    labels.push_back(Rec(BIFF_LABELSST, LabelSstBody(column, column < 5 ? column : 999)));
  }
  const Records sheet_records = Substream(kWorksheetSubstream, labels);
  records.insert(records.end(), sheet_records.begin(), sheet_records.end());
  BuiltWorkbook book(records);
  xls_file* wb = book.wb;
  ASSERT_NE(nullptr, wb);
  ASSERT_EQ(NO_ERROR, xls_read_globals(wb));
  ASSERT_EQ(5u, wb->sst_count);
  EXPECT_EQ(1000u, wb->sst_unique);
  EXPECT_EQ(nullptr, wb->sst[1]);
  EXPECT_EQ(9u, wb->sst_text_units);  // the four non-empty strings, each with its NUL
  xls_sheet_t* sheet = nullptr;
  ASSERT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
  sheet->bof_offset = static_cast<uint32_t>(sheet_offset);
  ASSERT_EQ(NO_ERROR, xls_read_sheet(wb, sheet));
  const struct {
    const char* text;
    uint8_t flags;
    bool in_table;
  } expect[] = {{"a", 0, true},
                {"", 0, false},
                {"bc", XLS_CELL_SST_RICH, true},
                {"\xC3\xA9", 0, true},
                {"p", XLS_CELL_SST_RICH, true},
                {"", XLS_CELL_OWN_VALUE, false}};
  ASSERT_EQ(6u, cel_cell_cache_count(&sheet->cells));
  for (uint32_t column = 0; column < 6; ++column) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_find_cell(&sheet->cells, column, 0, &rc));
    ASSERT_NE(nullptr, cell.get()) << column;
    ASSERT_EQ(uint32_t{XLS_VALUE_TEXT}, cell->value.constant.type) << column;
    const uint16_t* text = cell->value.constant.text;
    EXPECT_EQ(expect[column].text, Utf8(text)) << column;
    EXPECT_EQ(expect[column].flags, cell->flags & (XLS_CELL_SST_RICH | XLS_CELL_OWN_VALUE)) << column;
    EXPECT_EQ(expect[column].in_table, xls_sst_contains(wb, text)) << column;
    if (column < 5) EXPECT_EQ(wb->sst[column], text) << column;
  }
}

// NUMBER record body: row, column, XF 0, the value.
std::vector<uint8_t> NumberBody(uint16_t row, uint16_t column, double value) {
  std::vector<uint8_t> b = CellStart(row, column, 0);
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  for (int k = 0; k < 8; ++k) b.push_back(uint8_t(bits >> (8 * k)));
  return b;
}

// Cells stored out of order, and a cell stored twice, end up sorted with the later value; reading
// the sheet again over a filled cache changes nothing.
TEST(XlsReader, CellsOutOfOrderAndRepeatedKeepTheOrder) {
  const struct {
    uint16_t row, column;
    double value;
  } cells[] = {{1, 1, 11}, {1, 3, 13}, {0, 5, 5}, {1, 2, 12}, {1, 3, 99}, {2, 0, 20}, {0, 0, 0}};
  Records records;
  for (const auto& c : cells) records.push_back(Rec(BIFF_NUMBER, NumberBody(c.row, c.column, c.value)));
  BuiltWorkbook book(Substream(kWorksheetSubstream, records));
  xls_file* wb = book.wb;
  ASSERT_NE(nullptr, wb);
  xls_sheet_t* sheet = nullptr;
  ASSERT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
  const std::vector<std::string> expect = {"0,0=0", "0,5=5", "1,1=11", "1,2=12", "1,3=99", "2,0=20"};
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(NO_ERROR, xls_read_sheet(wb, sheet));
    std::vector<std::string> got;
    cel_cell_cache_it_t it;
    cel_cell_cache_init_it(&sheet->cells, &it);
    while (xls_cell_t* cell = cel_cell_cache_next_cell(&it, nullptr)) {
      const xls_basic_value_t* basic = nullptr;
      ASSERT_EQ(NO_ERROR, xls_basic_value(&cell->value, &basic));
      std::ostringstream text;
      text << cell->row << "," << cell->column << "=" << xls_basic_value_todouble(basic);
      got.push_back(text.str());
      cel_cell_cache_release(cell);
    }
    EXPECT_EQ(expect, got) << "pass " << pass;
  }
}

// A FORMULA record at a cell whose tokens are a reference to the array formula anchored at (row, column).
std::vector<uint8_t> ArrayMember(uint16_t row, uint16_t column, uint16_t anchor_row, uint16_t anchor_column) {
  std::vector<uint8_t> b = CellStart(row, column, 0x0F);
  b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0x14, 0x40});  // the stored result 5
  b.insert(b.end(), {0, 0, 0, 0, 0, 0, 5, 0});        // options, reserved, five bytes of tokens
  b.insert(b.end(), {0x01, uint8_t(anchor_row), uint8_t(anchor_row >> 8), uint8_t(anchor_column), 0});
  return Rec(BIFF_FORMULA, b);
}

// An ARRAY record over rows first..last of columns left..right, its formula the constant 5 (tInt); token_length
// may claim more than the record holds.
std::vector<uint8_t> ArrayRecord(uint16_t first, uint16_t last, uint8_t left, uint8_t right, uint16_t token_length = 3) {
  std::vector<uint8_t> b = {uint8_t(first), uint8_t(first >> 8), uint8_t(last), uint8_t(last >> 8), left, right};
  b.insert(b.end(), {2, 0, 0, 0, 0, 0, uint8_t(token_length), uint8_t(token_length >> 8), 0x1E, 5, 0});
  return Rec(BIFF_ARRAY, b);
}

// Array formulas are kept as read: their cells refer to the formula and keep their stored results.
// A damaged ARRAY record never fails the open nor reaches the model: the cells that would use it are
// listed, which keeps the workbook from being edited and saves it unchanged.
TEST(XlsReader, DamagedArrayRecordsListTheirCells) {
  std::vector<uint8_t> truncated = ArrayRecord(0, 1, 0, 0);
  truncated.resize(4 + 8);
  truncated[2] = 8;
  const struct {
    const char* what;
    Records records;
    std::vector<std::string> listed;  // "row,column"
  } kCases[] = {
      {"sound: A1:A2", {ArrayMember(0, 0, 0, 0), ArrayRecord(0, 1, 0, 0), ArrayMember(1, 0, 0, 0)}, {}},
      {"a range running backwards",
       {ArrayMember(0, 0, 0, 0), ArrayRecord(1, 0, 0, 0), ArrayMember(1, 0, 0, 0)},
       {"0,0", "1,0"}},
      {"columns running backwards", {ArrayMember(0, 1, 0, 1), ArrayRecord(0, 0, 1, 0)}, {"0,1"}},
      {"after a cell that is not its first", {ArrayMember(1, 0, 0, 0), ArrayRecord(0, 1, 0, 0)}, {"1,0"}},
      {"a second ARRAY for the same range",
       {ArrayMember(0, 0, 0, 0), ArrayRecord(0, 1, 0, 0), ArrayMember(0, 0, 0, 0), ArrayRecord(0, 1, 0, 0)},
       {"0,0"}},
      {"a reference pointing nowhere", {ArrayMember(0, 0, 5, 5)}, {"0,0"}},
      {"a member outside the range",
       {ArrayMember(0, 0, 0, 0), ArrayRecord(0, 1, 0, 0), ArrayMember(3, 0, 0, 0)},
       {"3,0"}},
      {"tokens beyond the record", {ArrayMember(0, 0, 0, 0), ArrayRecord(0, 1, 0, 0, 40)}, {"0,0"}},
      {"a record cut short", {ArrayMember(0, 0, 0, 0), truncated}, {"0,0"}},
  };
  for (const auto& c : kCases) {
    BuiltWorkbook book(Substream(kWorksheetSubstream, c.records));
    xls_file* wb = book.wb;
    ASSERT_NE(nullptr, wb);
    xls_sheet_t* sheet = nullptr;
    ASSERT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
    EXPECT_EQ(NO_ERROR, xls_read_sheet(wb, sheet)) << c.what;
    uint32_t count = 0;
    const xls_apos_sheet* cells = xls_unsupported_cells(wb, &count);
    std::vector<std::string> listed;
    for (uint32_t k = 0; k < count; ++k) {
      listed.push_back(std::to_string(cells[k].pos.row) + "," + std::to_string(cells[k].pos.column));
    }
    EXPECT_EQ(c.listed, listed) << c.what;
    if (c.listed.empty()) {
      for (uint32_t row = 0; row < 2; ++row) {
        BrmResult rc = NO_ERROR;
        auto_cell_t cell(cel_cell_cache_find_cell(&sheet->cells, 0, row, &rc));
        ASSERT_NE(nullptr, cell.get()) << c.what << " row " << row;
        EXPECT_TRUE(expr_is_array(&cell->value)) << c.what << " row " << row;
        EXPECT_EQ(5.0, cell->value.formula.cached.number) << c.what << " row " << row;
      }
    }
  }
}

// Every corpus workbook either reads, or gives a result code; what reads agrees with xlrd on the
// sheet names and on the numbers of every worksheet.
TEST(XlsReader, CorpusAgreesWithXlrd) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  std::vector<std::string> files = officina::test::CorpusFiles({".xls"});
  std::map<std::string, std::map<std::string, SheetSummary>> ours;
  std::vector<std::string> read_ok;
  int failed = 0;
  int charts_read = 0, charts_failed = 0;
  for (const std::string& path : files) {
    MemStream file;
    xls_file* wb = nullptr;
    BrmResult rc = ReadFile(path, &file, &wb);
    if (rc != NO_ERROR) {
      std::printf("result code %08x: %s\n", rc, path.c_str());
      ++failed;
      EXPECT_EQ(nullptr, wb);
      continue;
    }
    read_ok.push_back(path);
    ReadCharts(wb, &charts_read, &charts_failed);
    for (uint32_t i = 0; i < xls_sheet_count(wb); ++i) {
      if (wb->sheets[i]->type == 0) ours[path][Utf8(wb->sheets[i]->name)] = Summarise(wb->sheets[i]);
    }
    xls_close(&wb);
  }
  std::printf("%zu workbooks read, %d gave result codes\n", read_ok.size(), failed);
  std::printf("%d charts read, %d gave result codes\n", charts_read, charts_failed);
  EXPECT_GT(charts_read, 20);
  EXPECT_LT(charts_failed, charts_read / 10 + 1);
  EXPECT_GT(read_ok.size(), files.size() * 3 / 4);
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "xlrd missing";
  std::string output;
  ASSERT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/model/tests/xls_cells_oracle.py",
                                         read_ok, &output));
  std::istringstream lines(output);
  std::string line, path;
  int compared = 0, differing = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::stringstream ls(line);
    for (std::string part; std::getline(ls, part, '\t');) f.push_back(part);
    if (f.size() == 2 && f[0] == "FILE") {
      path = f[1];
      continue;
    }
    if (f.size() != 4) continue;
    auto sheets = ours.find(path);
    if (sheets == ours.end()) continue;
    auto sheet = sheets->second.find(f[0]);
    ++compared;
    if (sheet == sheets->second.end()) {
      ++differing;
      ADD_FAILURE() << path << ": no sheet " << f[0];
      continue;
    }
    long numbers = std::stol(f[2]);
    double sum = std::stod(f[3]);
    const SheetSummary& s = sheet->second;
    bool same = s.numbers == numbers && (std::fabs(s.sum - sum) <= 1e-6 * (1 + std::fabs(sum)) ||
                                         (std::isnan(s.sum) && std::isnan(sum)));
    if (!same) {
      ++differing;
      std::printf("differs: %s [%s]: numbers %ld/%ld sum %.17g/%.17g\n", path.c_str(), f[0].c_str(), s.numbers,
                  numbers, s.sum, sum);
    }
  }
  std::printf("%d sheets compared with xlrd, %d differ\n", compared, differing);
  EXPECT_GT(compared, 100);
  EXPECT_EQ(0, differing);
}

}  // namespace
