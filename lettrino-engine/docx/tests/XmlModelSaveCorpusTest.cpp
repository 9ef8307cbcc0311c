// Saving copies of the corpus's word packages: every package the model opens is saved twice without
// edits and reopened. Python's zipfile finds every entry the save does not write with its compressed
// bytes, CRC and method unchanged, no name twice and no damaged entry; the written parts pass xmllint;
// python3-docx and the story text oracle read what they read before (one run of each over the set), and
// so does LibreOffice in a sample of the copies.
// The password-protected package stays encrypted under its EncryptionInfo through save, copy and save-as.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "package/filereplace/FileReplace.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace xml_save_test {

using lettrino::DXmlWordModel;

// One file's report of package_save_oracle.py: tag letter to lines, entries by name.
struct PackageReport {
  std::string encryption, zip, xml, paragraphs;
  std::vector<std::string> order;
  std::map<std::string, std::string> entries;  // name -> "method crc sha1"
};

std::vector<PackageReport> ReadReports(const std::string& output) {
  std::vector<PackageReport> reports;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 2) continue;
    if (line[0] == 'F') reports.emplace_back();
    if (reports.empty()) continue;
    PackageReport& r = reports.back();
    const std::string rest = story_test::Rest(line);
    switch (line[0]) {
      case 'I': r.encryption = rest; break;
      case 'Z': r.zip = rest; break;
      case 'L': r.xml = rest; break;
      case 'D': r.paragraphs = rest; break;
      case 'E': {
        const size_t space = rest.find(' ');
        const std::string name = xml_model_test::Unquoted(rest.substr(0, space));
        r.order.push_back(name);
        r.entries[name] = rest.substr(space + 1);
        break;
      }
      default: break;
    }
  }
  return reports;
}

// The oracle's answer for each file in a single run.
std::vector<PackageReport> AskPackageOracle(const std::vector<std::string>& args) {
  std::string output;
  EXPECT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/package_save_oracle.py", args, &output));
  return ReadReports(output);
}

// The names of the entries a save of this model writes.
std::set<std::string> WrittenEntries(const DXmlWordModel& model) {
  std::set<std::string> names = {"[Content_Types].xml"};
  for (DXmlWordModel::SupportingPart part :
       {DXmlWordModel::kMainDocumentPart, DXmlWordModel::kFootnotesPart, DXmlWordModel::kEndnotesPart,
        DXmlWordModel::kCommentsPart}) {
    const std::string& name = model.GetSupportingPartName(part);
    if (name.empty()) continue;
    names.insert(name);
    names.insert(lettrino::GetRelationshipPartName(name));
  }
  for (DXmlWordModel::SupportingPart part :
       {DXmlWordModel::kStylesPart, DXmlWordModel::kFontTablePart, DXmlWordModel::kNumberingPart})
    names.insert(model.GetSupportingPartName(part));
  return names;
}

// The saved package beside the one it was saved from.
void ExpectKeptEntries(const PackageReport& before, const PackageReport& after, const std::set<std::string>& written,
                       const std::string& what) {
  EXPECT_EQ("ok 0", after.zip) << what;
  EXPECT_TRUE(after.xml == "ok" || after.xml == before.xml) << what << ": xmllint refuses " << after.xml;
  EXPECT_EQ(before.paragraphs, after.paragraphs) << what;
  for (const auto& entry : before.entries) {
    auto found = after.entries.find(entry.first);
    ASSERT_NE(found, after.entries.end()) << what << ": " << entry.first << " is gone";
    if (written.count(entry.first) == 0) EXPECT_EQ(entry.second, found->second) << what << ": " << entry.first;
  }
  for (const auto& entry : after.entries)
    EXPECT_TRUE(before.entries.count(entry.first) != 0 || written.count(entry.first) != 0)
        << what << ": " << entry.first << " is new";
}

// What lo_package_text.py prints for each file, in order: its lines after the "F" line.
std::vector<std::vector<std::string>> AskOffice(const std::vector<std::string>& files) {
  std::string output;
  EXPECT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/lo_package_text.py", files, &output));
  std::vector<std::vector<std::string>> blocks;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0)
      blocks.emplace_back();
    else if (!blocks.empty())
      blocks.back().push_back(line);
  }
  return blocks;
}

// LibreOffice reads in the saved copies the main text and the counts of notes, tables and comments it
// reads in the originals. The originals' answers are kept between runs; the copies, new in each run,
// are a sample: every second package. They keep the originals' names in a folder of their own, as a
// field may show the file's name.
void ExpectOfficeReadsAlike(const std::vector<std::string>& originals, const std::vector<std::string>& saved) {
  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("LibreOffice's reading of the saved packages not compared: %s\n", officina::test::kLibreOfficeAbsent);
    return;
  }
  // Packages the office goes away on while opening them, which would end the run for the rest: two
  // with comments, one with an embedded package.
  const std::set<std::string> kLeftOut = {"comment.docx", "testComment.docx", "WordWithAttachments.docx"};
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> inputs, copies;
  for (size_t i = 0; i < originals.size(); ++i) {
    const std::string name = originals[i].substr(originals[i].rfind('/') + 1);
    if (kLeftOut.count(name) != 0) continue;
    inputs.push_back(originals[i]);
    if (inputs.size() % 2 == 0) continue;
    copies.push_back(folder + "/" + name);
    ASSERT_TRUE(officina::test::WriteFileBytes(copies.back(), Bytes(saved[i])));
  }
  const std::vector<std::vector<std::string>> before = AskOffice(inputs), after = AskOffice(copies);
  ASSERT_EQ(inputs.size(), before.size());
  ASSERT_EQ(copies.size(), after.size());
  size_t read = 0;
  for (size_t k = 0; k < copies.size(); ++k) {
    const std::vector<std::string>& original = before[2 * k];
    if (original.empty() || original[0].rfind("R ", 0) == 0) continue;
    ++read;
    EXPECT_EQ(original, after[k]) << copies[k];
  }
  EXPECT_GT(read, copies.size() / 2);
  std::printf("saved packages LibreOffice reads as their originals: %zu of a sample of %zu\n", read, copies.size());
}

TEST(XmlModelSaveCorpus, UnchangedPackagesSaveAndReopenAlike) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string results = officina::test::MakeTempDir();
  std::vector<std::string> originals, once, twice;
  std::vector<std::set<std::string>> written;
  for (const std::string& path : story_test::StoryCorpusPackages(corpus + "/document")) {
    const std::string name = path.substr(path.rfind('/') + 1);
    VFile probe;
    probe.Init(path.c_str());
    if (DXmlWordModel::RecognizeWordXMLFile(&probe) != NO_ERROR) continue;
    SavedPackage p(Bytes(path), name);
    if (p.Open() != NO_ERROR) continue;
    const std::u16string text = p.MainText();
    p.MarkEdited();
    ASSERT_EQ(NO_ERROR, p.model.SaveFile()) << name;
    const std::string first = results + "/1-" + name, second = results + "/2-" + name;
    ASSERT_TRUE(officina::test::WriteFileBytes(first, Bytes(p.path)));
    p.MarkEdited();
    ASSERT_EQ(NO_ERROR, p.model.SaveFile()) << name;
    ASSERT_TRUE(officina::test::WriteFileBytes(second, Bytes(p.path)));
    EXPECT_EQ(std::vector<std::string>{name}, SortedEntries(p.folder)) << name;
    EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft()) << name;
    EXPECT_EQ(text, p.MainText()) << name;
    originals.push_back(path);
    once.push_back(first);
    twice.push_back(second);
    written.push_back(WrittenEntries(p.model));
    SavedPackage reopened(Bytes(second), name);
    ASSERT_EQ(NO_ERROR, reopened.Open()) << name;
    EXPECT_EQ(text, reopened.MainText()) << name;
  }
  ASSERT_GT(originals.size(), 50u);

  std::vector<std::string> args = originals;
  args.insert(args.end(), once.begin(), once.end());
  args.insert(args.end(), twice.begin(), twice.end());
  const std::vector<PackageReport> reports = AskPackageOracle(args);
  ASSERT_EQ(args.size(), reports.size());
  const size_t n = originals.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string name = originals[i].substr(originals[i].rfind('/') + 1);
    ExpectKeptEntries(reports[i], reports[n + i], written[i], name + " saved once");
    // A second save writes the same parts again: the same entries in the same order.
    EXPECT_EQ(reports[n + i].order, reports[2 * n + i].order) << name;
    EXPECT_EQ(reports[n + i].entries, reports[2 * n + i].entries) << name;
    EXPECT_EQ("ok 0", reports[2 * n + i].zip) << name;
  }

  std::vector<std::string> storyArgs = originals;
  storyArgs.insert(storyArgs.end(), twice.begin(), twice.end());
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-story/tests/story_text_oracle.py", storyArgs,
                   &output));
  // The answers for the two halves, file by file, are the same; the runs' formats only where the package
  // had a styles part to resolve them through (a saved package has one).
  std::vector<std::vector<std::string>> blocks;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0) blocks.emplace_back();
    if (!blocks.empty()) blocks.back().push_back(line);
  }
  ASSERT_EQ(2 * n, blocks.size());
  for (size_t i = 0; i < n; ++i) {
    std::vector<std::string> saved = blocks[n + i];
    ASSERT_EQ(blocks[i].size(), saved.size()) << originals[i];
    for (size_t k = 0; k < saved.size(); ++k)
      if (blocks[i][k] == "R -" && saved[k].rfind("R", 0) == 0) saved[k] = "R -";
    EXPECT_EQ(blocks[i], saved) << originals[i];
  }
  std::printf("word packages saved twice and reopened: %zu\n", n);
  ExpectOfficeReadsAlike(originals, twice);
}

TEST(XmlModelSaveCorpus, EncryptedPackageStaysEncryptedThroughSaveCopyAndSaveAs) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string source = corpus + "/document/bug53475-password-is-solrcell.docx";
  const std::vector<uint8_t> original = Bytes(source);
  ASSERT_FALSE(original.empty());
  SavedPackage p(original, "locked.docx");
  ASSERT_EQ(NO_ERROR, p.Open("solrcell"));
  const std::u16string text = p.MainText();
  p.MarkEdited();
  // A save whose replacement fails leaves the document and the model as they were.
  for (file_replace_step step : {kReplaceStepCreate, kReplaceStepFlush, kReplaceStepRename}) {
    file_replace_fail_at(step, vfileErrFileAccesDenied);
    EXPECT_EQ(vfileErrFileAccesDenied, p.model.SaveFile()) << step;
    file_replace_fail_at(kReplaceStepNone, NO_ERROR);
    EXPECT_EQ(p.original, Bytes(p.path)) << step;
    EXPECT_EQ(std::vector<std::string>{"locked.docx"}, SortedEntries(p.folder)) << step;
    EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft()) << step;
    EXPECT_TRUE(p.Edited()) << step;
  }
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  EXPECT_NE(p.original, Bytes(p.path));
  const std::string results = officina::test::MakeTempDir();
  const std::string saved = results + "/saved.docx";
  ASSERT_TRUE(officina::test::WriteFileBytes(saved, Bytes(p.path)));

  // A copy leaves the model on its file, still edited.
  p.MarkEdited();
  const std::string copyPath = p.folder + "/copy.docx";
  VFile copy;
  copy.Init(copyPath.c_str());
  ASSERT_EQ(NO_ERROR, p.model.CopyFileAs(&copy));
  EXPECT_TRUE(p.Edited());
  bool same = false;
  ASSERT_EQ(NO_ERROR, p.model.GetFile()->IsFileLocationEqual(&p.file, &same));
  EXPECT_TRUE(same);
  EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft());

  // A failed save-as leaves the document, no target and the decrypted copy as it was.
  const std::string asPath = p.folder + "/renamed.docx";
  VFile as;
  as.Init(asPath.c_str());
  const std::vector<uint8_t> current = Bytes(p.path);
  file_replace_fail_at(kReplaceStepRename, vfileErrFileAccesDenied);
  EXPECT_EQ(vfileErrFileAccesDenied, p.model.SaveFileAs(&as, true));
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  EXPECT_EQ(current, Bytes(p.path));
  EXPECT_EQ((std::vector<std::string>{"copy.docx", "locked.docx"}), SortedEntries(p.folder));
  EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft());
  EXPECT_EQ(text, p.MainText());
  ASSERT_EQ(NO_ERROR, p.model.SaveFileAs(&as, true));
  EXPECT_EQ((std::vector<std::string>{"copy.docx", "renamed.docx"}), SortedEntries(p.folder));
  EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft());
  // Later saves go to the new file.
  p.MarkEdited();
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());

  const std::vector<PackageReport> reports =
      AskPackageOracle({"--password", "solrcell", source, saved, copyPath, asPath});
  ASSERT_EQ(4u, reports.size());
  const std::set<std::string> written = WrittenEntries(p.model);
  ASSERT_NE("-", reports[0].encryption);
  const char* what[] = {"original", "saved", "copy", "saved as"};
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(reports[0].encryption, reports[i].encryption) << what[i];
    ExpectKeptEntries(reports[0], reports[i], written, what[i]);
  }
  // python3-docx reads the model's text.
  std::u16string joined;
  for (const std::string& paragraph : story_test::Words(reports[1].paragraphs)) {
    if (paragraph != "-") joined += officina::test::Wide(xml_model_test::Unquoted(paragraph));
    joined += u'\r';
  }
  EXPECT_EQ(text, joined);

  SavedPackage reopened(Bytes(asPath), "reopened.docx");
  ASSERT_EQ(NO_ERROR, reopened.Open("solrcell"));
  EXPECT_EQ(text, reopened.MainText());
}

}  // namespace xml_save_test
