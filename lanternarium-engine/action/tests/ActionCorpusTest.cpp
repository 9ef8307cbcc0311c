// Every presentation of the shared corpus recognised as python's olefile and zipfile see it, and every
// file no model reads refused through the entry with nothing left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/action/tests/ActionFixture.h"
#include "platform/core/VFile.h"
#include "testsupport/OracleCache.h"

namespace lanternarium::action_test {
namespace {

bool EndsWith(const std::string& name, const std::string& end) {
  return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

TEST(ActionCorpus, EveryPresentationIsRecognisedAsOtherReadersSeeIt) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  std::vector<std::string> files;
  for (const std::string& name : officina::test::FilesIn(corpus + "/slideshow")) {
    if (EndsWith(name, ".ppt") || EndsWith(name, ".pptx")) files.push_back(corpus + "/slideshow/" + name);
  }
  ASSERT_FALSE(files.empty());
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lanternarium-engine/action/tests/recognise_oracle.py", files, &out));
  std::map<std::string, int> expected;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2) expected[line.substr(2)] = line[0] - '0';
  }

  // Where the readers differ, and why.
  const std::map<std::string, std::string> known = {
      {"clusterfuzz-testcase-minimized-POIHSLFFuzzer-6032591399288832.ppt",
       "a damaged compound file: olefile lists its streams, the platform's reader refuses the file"},
  };
  Presentation p;
  std::map<std::string, std::map<int, int>> counts;  // extension -> format -> files
  for (const std::string& path : files) {
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
    FileFormatType format = kFormatBinary;
    EXPECT_EQ(NO_ERROR, DActionManager::RecognizeFile(&file, &format)) << path;
    const auto difference = known.find(path.substr(path.rfind('/') + 1));
    if (difference == known.end()) {
      EXPECT_EQ(expected[path], static_cast<int>(format)) << path;
    } else {
      EXPECT_NE(expected[path], static_cast<int>(format)) << path << " now agrees: " << difference->second;
    }
    ++counts[path.substr(path.rfind('.'))][format];
    if (format != kFormatUnknown) continue;
    lntr_file_signature signature{};
    lntr_file_format_type opened = LNTR_FORMAT_PPT;
    const std::u16string wide = Wide(path);
    EXPECT_EQ(ssdmErrFileNotRecognized, lntr_file_open_file(p.file, P16(wide), nullptr, &signature, &opened)) << path;
    EXPECT_FALSE(p.IsOpen()) << path;
  }
  for (const auto& extension : counts) {
    std::printf("%s: %d binary, %d package, %d encrypted package, %d not recognised\n", extension.first.c_str(),
                extension.second.count(0) ? extension.second.at(0) : 0,
                extension.second.count(1) ? extension.second.at(1) : 0,
                extension.second.count(2) ? extension.second.at(2) : 0,
                extension.second.count(3) ? extension.second.at(3) : 0);
  }
}

TEST(ActionCorpus, EveryPresentationOpensAndClosesThroughTheEntry) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string scratch = officina::test::MakeTempDir();
  lntr_file_instance file = nullptr;
  ASSERT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, P16(Wide(scratch)), &file));
  const std::string working = scratch + "/Lanternarium";
  std::map<std::string, int> opened;                           // extension -> files
  std::map<std::string, std::map<BrmResult, int>> refusals;  // extension -> code -> files
  for (const std::string& name : officina::test::FilesIn(corpus + "/slideshow")) {
    if (!EndsWith(name, ".ppt") && !EndsWith(name, ".pptx")) continue;
    const std::string extension = name.substr(name.rfind('.'));
    const std::u16string path = Wide(corpus + "/slideshow/" + name);
    lntr_file_signature signature{};
    lntr_file_format_type format = LNTR_FORMAT_PPT;
    const BrmResult result = lntr_file_open_file(file, P16(path), nullptr, &signature, &format);
    if (result == NO_ERROR) {
      ++opened[extension];
      EXPECT_EQ(extension == ".ppt" ? LNTR_FORMAT_PPT : LNTR_FORMAT_PPTX, format) << name;
      EXPECT_NE(0u, signature.id) << name;
      lntr_file_close_file(file);
    } else {
      ++refusals[extension][result];
    }
    bool open = true;
    EngineOf(file)->GetActionManager()->IsPresentationOpen(&open);
    EXPECT_FALSE(open) << name;
    EXPECT_TRUE(officina::test::IsFolderEmpty(working)) << name;
  }
  lntr_release_file_instance(&file);
  for (const auto& extension : refusals) {
    std::string codes;
    for (const auto& code : extension.second) {
      char text[32];
      std::snprintf(text, sizeof text, " 0x%08X: %d", code.first, code.second);
      codes += text;
    }
    std::printf("%s: %d opened and closed; refused%s\n", extension.first.c_str(), opened[extension.first],
                codes.c_str());
  }
  // The binary file model opens 58 of the 72 .ppt files (the others: encrypted, older formats, damaged
  // files and compound files holding an encrypted package); every .pptx the package recogniser accepts.
  EXPECT_EQ(58, opened[".ppt"]);
  EXPECT_EQ(4, refusals[".ppt"][ssdmErrPasswordProtectedUnsupported]) << "the encrypted .ppt files";
  EXPECT_EQ(46, opened[".pptx"]);
}

}  // namespace
}  // namespace lanternarium::action_test
