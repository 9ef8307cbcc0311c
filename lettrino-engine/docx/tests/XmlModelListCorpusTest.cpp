// The list paragraphs of the corpus's word packages that have a numbering part, numbered as LibreOffice
// numbers them: the labels of the main story's numbered paragraphs outside tables in order (the list oracle, one cached
// run over those packages). Lists that come from a paragraph's style count as well.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/lists/tests/oracle/ListLabelOracle.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace xml_list_corpus_test {

// The labels of the main story's numbered paragraphs outside tables, in order.
std::vector<std::string> OurLabels(const std::string& path, BrmResult* opened) {
  std::vector<std::string> labels;
  xml_model_test::OpenedPackage package(path);
  *opened = package.Open();
  if (*opened != NO_ERROR) return labels;
  lettrino::DLvc* cache = nullptr;
  if (package.model.GetLvcPointer(&cache) != NO_ERROR || cache == nullptr) {
    *opened = generalErrNotInitialized;
    return labels;
  }
  const std::u16string text = package.Text(lettrino::kDomainMain);
  unsigned start = 0;
  for (unsigned i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') continue;
    uint32_t index = 0;
    // The oracle walks the body's paragraphs, not those of tables.
    const bool inTable = cache->GetRangeIndex(start, &index) == NO_ERROR && cache->Entry(index).depth != 0;
    if (inTable) {
      start = i + 1;
      continue;
    }
    VString number;
    const BrmResult rc =
        package.model.GetAutoNumber(lettrino::kDomainMain, start, &number, nullptr, nullptr, nullptr, nullptr);
    if (rc != NO_ERROR) labels.push_back("error " + std::to_string(rc));
    if (rc == NO_ERROR && number.GetNumChars() > 0) labels.push_back(list_label_oracle::Units(number));
    start = i + 1;
  }
  return labels;
}

TEST(XmlModelListCorpus, NumberedAsLibreOfficeShowsThem) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  std::vector<std::string> packages;
  for (const char* folder : {"/document", "/integration", "/xmldsign"})
    for (const std::string& path : story_test::StoryCorpusPackages(corpus + folder)) {
      std::string entry, bytes, numbering;
      if (story_test::RecognisedMainPart(path, &entry, &bytes, "word/numbering.xml", &numbering) && !numbering.empty())
        packages.push_back(path);
    }
  ASSERT_FALSE(packages.empty());
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(list_label_oracle::ListOracle("lo_list_labels.py"), packages, &out));
  const auto shown = list_label_oracle::ParseLabels(out);
  size_t compared = 0;
  for (const std::string& path : packages) {
    const auto theirs = shown.find(path);
    if (theirs == shown.end()) continue;  // LibreOffice could not open it
    BrmResult opened = NO_ERROR;
    const std::vector<std::string> ours = OurLabels(path, &opened);
    if (opened != NO_ERROR) continue;  // refused packages are the open tests' concern
    std::vector<std::string> labels;
    for (const list_label_oracle::Label& label : theirs->second) labels.push_back(label.units);
    EXPECT_EQ(ours, labels) << path;
    compared += labels.size();
  }
  EXPECT_GT(compared, 100u) << "numbered paragraphs compared";
}

}  // namespace xml_list_corpus_test
