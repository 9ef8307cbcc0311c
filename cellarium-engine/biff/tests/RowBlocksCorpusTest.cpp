#include <gtest/gtest.h>

#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/biff/tests/BiffTestWorkbook.h"
#include "cellarium-engine/biff/tests/RowBlocksCheck.h"

namespace officina::test {

namespace {

struct Tally {
  int files = 0, sheets = 0, kept = 0, rebuilt = 0, refused = 0, compared = 0;
};

// The worksheets of a workbook stream (BOUNDSHEET type 0 whose position holds a worksheet BOF).
std::vector<size_t> Worksheets(TestWorkbook* wb, const Bytes& b) {
  std::vector<size_t> out;
  for (size_t k = 0; k < wb->boundsheets.size(); ++k) {
    uint32_t at = wb->boundsheets[k];
    if (GetU16(b, at + 2) < 6 || b[at + 9] != 0) continue;
    uint32_t bof = GetU32(b, at + 4);
    if (bof + 8 > b.size() || GetU16(b, bof) != 0x0809 || GetU16(b, bof + 6) != 0x0010) continue;
    out.push_back(k);
  }
  return out;
}

bool Encrypted(const Bytes& b) {
  for (uint32_t at = 0; at + 4 <= b.size(); at += 4 + GetU16(b, at + 2)) {
    if (GetU16(b, at) == 0x002F) return true;
    if (GetU16(b, at) == 0x000A) break;
  }
  return false;
}

// Every worksheet of the corpus: INDEX checked and, where rebuilt, the blocks laid out right; a few
// rebuilt workbooks are read by xlrd before and after with the same cells.
TEST(RowBlocksCorpus, IndexCheckedOnEveryWorksheet) {
  if (CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  Tally t;
  xls_pool pool = TestPool();
  for (const std::string& path : CorpusFiles({".xls"})) {
    Bytes stream;
    if (!ReadWorkbookStream(path, &stream) || stream.size() > (8u << 20) || Encrypted(stream)) continue;
    ++t.files;
    TestWorkbook wb(stream);
    bool changed = false, failed = false;
    for (size_t k : Worksheets(&wb, stream)) {
      ++t.sheets;
      uint32_t index = wb.IndexOf(k);
      uint32_t had = index;
      size_t reports = wb.reports.size();
      BrmResult rc = xls_verify_INDEX(&pool, wb.io(), nullptr, nullptr, wb.SheetBof(k), &index, TestWorkbook::Shift, &wb);
      if (rc != NO_ERROR) {
        ++t.refused;
        failed = true;
        break;
      }
      if (wb.reports.size() == reports) {
        ++t.kept;
        EXPECT_NE(0u, had) << path;
        continue;
      }
      ++t.rebuilt;
      changed = true;
      // A sheet whose cells all come before DIMENSIONS gets an INDEX without blocks.
      Bytes now = wb.All();
      if (GetU16(now, index + 2) > 16) EXPECT_EQ("", CheckBlocks(now, index, true)) << path << " sheet " << k;
    }
    if (!changed || failed || t.compared >= 3) continue;
    std::string dir = MakeTempDir();
    std::string before = OracleCells(path);
    if (before.rfind("sheets ", 0) != 0) continue;
    ASSERT_TRUE(wb.Save(dir + "/after.xls"));
    EXPECT_EQ(before, OracleCells(dir + "/after.xls")) << path;
    ++t.compared;
  }
  std::printf("%d workbooks, %d worksheets: %d INDEX kept, %d rebuilt, %d refused; %d compared with xlrd\n", t.files,
              t.sheets, t.kept, t.rebuilt, t.refused, t.compared);
  EXPECT_GT(t.kept, t.sheets / 2);
}

}  // namespace
}  // namespace officina::test
