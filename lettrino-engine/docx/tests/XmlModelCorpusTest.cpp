// Every word-processing package of the corpus opened through the word model's open: every read of the
// load runs over every story and position, and the main story's text is the one python3-docx's reading
// gives (story_text_oracle.py, one cached run), with the font of every run whose font the oracle resolves
// through the styles cascade and the theme.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "testsupport/OracleCache.h"

namespace xml_model_test {

struct FontCounts {
  long runs = 0;        // runs whose font the model gave as the oracle names it
  long characters = 0;  // their characters
  long absent = 0;      // runs whose named font the package's font list lacks (the default font is used)
};

// The main story's runs of the oracle's R line ("first:end:bold:italic:size:font") beside the model's
// font of each of their characters; a font the oracle cannot tell ("-") is passed over.
void CheckRunFonts(lettrino::DXmlWordModel& model, const std::vector<std::string>& answer, const std::string& name,
                   FontCounts* counts) {
  std::string runs;
  for (const std::string& line : answer) {
    if (line.rfind("R ", 0) == 0) {
      runs = story_test::Rest(line);
      break;
    }
  }
  if (runs.empty() || runs == "-") return;
  unsigned count = 0;
  ASSERT_EQ(NO_ERROR, model.GetNumFonts(&count)) << name;
  std::set<std::string> table;
  for (unsigned i = 0; i < count; ++i) table.insert(FontName(model, i));
  for (const std::string& run : story_test::Words(runs)) {
    unsigned first = 0, end = 0, bold = 0, italic = 0, size = 0;
    char font[512] = "";
    ASSERT_EQ(std::sscanf(run.c_str(), "%u:%u:%u:%u:%u:%511s", &first, &end, &bold, &italic, &size, font), 6) << name;
    const std::string expected = Unquoted(font);
    if (expected == "-") continue;
    if (table.count(expected) == 0) {
      ++counts->absent;
      continue;
    }
    for (unsigned cp = first; cp < end; ++cp) {
      unsigned start = 0, stop = 0;
      lettrino::wdSmallCHP chp;
      ASSERT_EQ(NO_ERROR, model.GetCharacterFormat(lettrino::kDomainMain, cp, &start, &stop, &chp)) << name << " " << cp;
      EXPECT_EQ(expected, FontName(model, chp.ftcAscii)) << name << " cp " << cp;
      ++counts->characters;
    }
    ++counts->runs;
  }
}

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
  FontCounts fonts;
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
        if (ours == story_test::Rest(answer[0])) CheckRunFonts(package.model, answer, name, &fonts);
      }
    }
    EXPECT_TRUE(FolderEntries(folder).empty()) << name << ": working files left after the close";
  }
  std::printf("word packages through the model: %ld opened, %ld main stories beside python3-docx, %ld stories, "
              "%ld characters, %ld paragraphs, %ld cell positions read\n",
              opened, compared, counts.stories, counts.characters, counts.paragraphs, counts.cells);
  std::printf("fonts beside the oracle's cascade: %ld runs, %ld characters; %ld runs name a font the package's list "
              "lacks\n",
              fonts.runs, fonts.characters, fonts.absent);
  EXPECT_GT(fonts.runs, 1000);
  EXPECT_GT(opened, 50);
}

}  // namespace xml_model_test
