/*
 * Opens each presentation of the shared corpus with DPowerPointFile and compares what the model
 * holds with what a Python walker printed for the same file. The parsers turn the script output
 * into maps keyed by path, while the small formatters write the model's state in the walker's own
 * text form, so that each comparison is a plain string equality. Files the model refuses must be
 * refused by the walker too. When LibreOffice is available its slide counts are a second check,
 * and a summary is printed at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

// What the published-format walker read of one file.
struct Walked {
  std::string status;  // "ok" or "refused <reason>"
  std::string directory;
  std::vector<std::string> rows;  // "slide|master|notes <atom> <persist id> <slide id> <flags> <texts>"
  // Four stream positions in the order slide list, master list, notes list, document.
  std::string lists;
  // Hex digits, or "none", as HexOrNone writes them; slideshowInfo has the same form.
  std::string documentAtom;
  std::string slideshowInfo;
};

// Splits each line at its first space into a key and the rest. A "file" line opens an entry and
// the lines after it fill that entry until the next "file" line; anything before the first one is
// dropped.
std::map<std::string, Walked> ParseWalker(const std::string& output) {
  std::map<std::string, Walked> files;
  std::istringstream lines(output);
  std::string line;
  Walked* current = nullptr;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    // The pointer stays valid while later files are added, because a std::map does not move its
    // elements.
    if (key == "file") current = &files[rest];
    if (current == nullptr) continue;
    if (key == "status") current->status = rest;
    if (key == "directory") current->directory = rest;
    // Keeps the whole line, key included, since Row writes the kind as its first word.
    if (key == "slide" || key == "master" || key == "notes") current->rows.push_back(line);
    if (key == "lists") current->lists = rest;
    if (key == "documentatom") current->documentAtom = rest;
    if (key == "ssdocinfo") current->slideshowInfo = rest;
  }
  return files;
}

// An "F " line names the file and an "S " line gives its count. A file with no "S " line gets no
// entry, which the test takes as not opened by LibreOffice.
std::map<std::string, int> ParseSlideCounts(const std::string& output) {
  std::map<std::string, int> counts;
  std::istringstream lines(output);
  std::string line;
  std::string file;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) file = line.substr(2);
    if (line.rfind("S ", 0) == 0) counts[file] = std::stoi(line.substr(2));
  }
  return counts;
}

std::string Hex(const uint8_t* bytes, unsigned size) {
  std::string text;
  // Two hex digits and the terminating zero.
  char digits[3];
  for (unsigned k = 0; k < size; ++k) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[k]);
    text += digits;
  }
  return text;
}

// Writes id and offset pairs in the directory's own order: persist id 1 at 512 and id 2 at 2048
// give "1 512 2 2048".
std::string Directory(const DPowerPointFile& model) {
  std::string text;
  for (unsigned k = 0; k < model.PersistDirectory().GetCount(); ++k) {
    if (k > 0) text += " ";
    text += std::to_string(model.PersistDirectory()[k].persistId) + " " +
            std::to_string(model.PersistDirectory()[k].offset);
  }
  return text;
}

// The fields follow the order of the walker's rows: a slide atom at 300 with persist id 4, slide
// id 256, flags 0 and 2 texts gives "slide 300 4 256 0 2".
std::string Row(const char* kind, uint32_t offset, const PSR_SlidePersistAtom& atom) {
  return std::string(kind) + " " + std::to_string(offset) + " " + std::to_string(atom.persistIdRef) + " " +
         std::to_string(atom.slideId) + " " + std::to_string(atom.flags) + " " + std::to_string(atom.numberTexts);
}

// The rows are compared as a vector, so order counts: slides, then masters, then notes, each in
// list order.
std::vector<std::string> Rows(const DPowerPointFile& model) {
  std::vector<std::string> rows;
  for (unsigned k = 0; k < model.SlideList().GetCount(); ++k)
    rows.push_back(Row("slide", model.SlideList()[k].atomOffset, model.SlideList()[k].atom));
  for (unsigned k = 0; k < model.MasterList().GetCount(); ++k)
    rows.push_back(Row("master", model.MasterList()[k].atomOffset, model.MasterList()[k].atom));
  for (unsigned k = 0; k < model.NotesList().GetCount(); ++k)
    rows.push_back(Row("notes", model.NotesList()[k].atomOffset, model.NotesList()[k].atom));
  return rows;
}

// Tells an atom that was not read by comparing it with the same field of a model that opened
// nothing. The strings are built with an explicit size, so zero bytes are compared too and do not
// end them.
std::string HexOrNone(const uint8_t* bytes, unsigned size, const uint8_t* unread) {
  return std::string(reinterpret_cast<const char*>(bytes), size) ==
                 std::string(reinterpret_cast<const char*>(unread), size)
             ? "none"
             : Hex(bytes, size);
}

// For a path without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path
// is returned.
std::string Name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

TEST(PowerPointFileCorpus, EveryPresentationOpensAsTheWalkerAndLibreOfficeReadIt) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> files = test::CorpusPresentations(corpus);
  ASSERT_FALSE(files.empty());
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/ppt/tests/ppt_walker.py", files, &output),
            0);
  const std::map<std::string, Walked> walked = ParseWalker(output);
  std::map<std::string, int> slideCounts;
  const bool office = officina::test::LibreOfficeAvailable();
  if (office) {
    std::string counted;
    ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_slides.py", files,
                                              &counted),
              0);
    slideCounts = ParseSlideCounts(counted);
  }

  // Never opens a file: its fields are the unread state HexOrNone compares with.
  DPowerPointFile fresh;
  unsigned opened = 0;
  unsigned counted = 0;
  std::string refusals;
  std::string unread;
  for (const std::string& path : files) {
    SCOPED_TRACE(Name(path));
    // Checked first because at() throws for a missing key, which would end the test for all the
    // remaining files.
    ASSERT_EQ(walked.count(path), 1u);
    const Walked& expected = walked.at(path);
    officina::test::FakeExtender extender;
    DPowerPointFile model;
    VFile file;
    ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
    const BrmResult rc = model.OpenFile(&file, &extender);
    if (rc != NO_ERROR) {
      // The model may refuse only what the walker refuses; for the two reasons below the exact
      // code is checked as well.
      EXPECT_EQ(expected.status.rfind("refused", 0), 0u) << std::hex << rc;
      if (expected.status == "refused encrypted") EXPECT_EQ(rc, ssdmErrPasswordProtectedUnsupported);
      if (expected.status.find("not recognized") != std::string::npos) EXPECT_EQ(rc, ssdmErrFileNotRecognized);
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", rc);
      refusals += "\n  " + Name(path) + " (" + code + ", " + expected.status.substr(8) + ")";
    } else {
      ++opened;
      EXPECT_EQ(expected.status, "ok");
      EXPECT_EQ(Directory(model), expected.directory);
      EXPECT_EQ(Rows(model), expected.rows);
      EXPECT_EQ(std::to_string(model.SlideListPosition()) + " " + std::to_string(model.MasterListPosition()) + " " +
                    std::to_string(model.NotesListPosition()) + " " + std::to_string(model.DocumentPosition()),
                expected.lists);
      EXPECT_EQ(HexOrNone(model.DocumentAtom(), kDocumentAtomSize, fresh.DocumentAtom()), expected.documentAtom);
      EXPECT_EQ(HexOrNone(model.SlideshowInfo(), kSlideshowInfoSize, fresh.SlideshowInfo()), expected.slideshowInfo);
      // A file LibreOffice gave no count for is listed in the summary, not failed.
      if (office && slideCounts.count(path) == 1) {
        EXPECT_EQ(static_cast<int>(model.SlideList().GetCount()), slideCounts.at(path));
        ++counted;
      } else if (office) {
        unread += " " + Name(path);
      }
    }
    // Runs after a refused open too, and before the folder check, which expects no working files
    // to be left in either case.
    model.CloseFile();
    EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
  }
  std::printf("PowerPoint corpus: %u of %zu presentations open, %u with LibreOffice's slide count%s%s; refused %zu:%s\n",
              opened, files.size(), counted, unread.empty() ? "" : " (LibreOffice opens not:", 
              unread.empty() ? "" : (unread + ")").c_str(), files.size() - opened, refusals.c_str());
}

}  // namespace
}  // namespace lanternarium
