// The document properties of every corpus binary workbook, read as the properties dialog shows them
// (what the summary stream reader gave, even when it stopped early), against python3-olefile.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/model/tests/DocPropsListing.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"

namespace {

using namespace docprops_test;

// Workbooks whose properties we read otherwise than olefile; reported, not failed on.
const KnownDifferences kDifferences = {
    {"42726.xls",
     "the section's size ends before its values: olefile reads none of them, the reader reads them where the "
     "offsets point"},
};

TEST(XlsDocumentProperties, CorpusAgreesWithOlefile) {
  const std::vector<std::string> paths = officina::test::CorpusFiles({".xls"});
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile absent";
  std::string listing;
  ASSERT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/save/tests/summary_oracle.py", paths, &listing),
            0);
  CorpusComparison comparison{"olefile"};
  for (const std::string& path : paths) {
    const std::string theirs = xlx_test::Block(listing, path, "TADCMR");
    if (theirs.rfind("R ", 0) == 0) continue;
    open_test::Document document;
    ASSERT_TRUE(document.Load(path)) << path;
    xls_file* wb = nullptr;
    if (xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr) != NO_ERROR) continue;
    doc_props_t props{};
    const BrmResult rc = xls_get_summary_information(wb, &props);
    xls_open_release(&wb);
    comparison.Add(path, Values(props), theirs, rc, ReasonOf(kDifferences, path));
  }
  comparison.Report("xls corpus properties");
}

}  // namespace
