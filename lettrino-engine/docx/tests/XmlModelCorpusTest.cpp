// Every word-processing package of the corpus opened through the word model's open: every read of the
// load runs over every story and position, and the main story's text is the one python3-docx's reading
// gives (story_text_oracle.py, one cached run).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "testsupport/OracleCache.h"

namespace xml_model_test {

TEST(XmlModelCorpus, OpenAndReadEveryPackage) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> packages = story_test::StoryCorpusPackages(corpus + "/document");
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-story/tests/story_text_oracle.py", packages,
                   &output));
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);
  long opened = 0, compared = 0;
  ReadCounts counts;
  for (const std::string& path : packages) {
    const std::string name = path.substr(path.rfind('/') + 1);
    ASSERT_EQ(0u, line.rfind("F ", 0)) << name << ": " << line;
    const std::string head = story_test::Rest(line);
    std::vector<std::string> answer;
    while (std::getline(lines, line) && line.rfind("F ", 0) != 0) answer.push_back(line);
    VFile probe;
    probe.Init(path.c_str());
    if (lettrino::DXmlWordModel::RecognizeWordXMLFile(&probe) != NO_ERROR) continue;
    std::string folder;
    {
      OpenedPackage package(path);
      folder = package.folder;
      ASSERT_EQ(NO_ERROR, package.Open()) << name;
      ++opened;
      EXPECT_EQ("", ReadEverything(&package.model, &counts)) << name;
      if (head.rfind("- ", 0) != 0 && !answer.empty()) {
        const std::string ours = story_test::HexUnits(package.Text(lettrino::kDomainMain));
        EXPECT_EQ(ours, story_test::Rest(answer[0])) << name;
        ++compared;
      }
    }
    EXPECT_TRUE(FolderEntries(folder).empty()) << name << ": working files left after the close";
  }
  std::printf("word packages through the model: %ld opened, %ld main stories beside python3-docx, %ld stories, "
              "%ld characters, %ld paragraphs, %ld cell positions read\n",
              opened, compared, counts.stories, counts.characters, counts.paragraphs, counts.cells);
  EXPECT_GT(opened, 50);
}

}  // namespace xml_model_test
