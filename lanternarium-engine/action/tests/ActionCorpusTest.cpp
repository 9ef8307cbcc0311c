// Every presentation of the shared corpus recognised as python's olefile and zipfile see it, and every
// file no model reads refused through the entry with nothing left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/action/tests/ActionFixture.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/OracleCache.h"

namespace lanternarium::action_test {
namespace {

// The comparison is strict, so a file named just ".ppt" does not count. Case matters, and
// "deck.pptx" does not end with ".ppt", so the two extensions never overlap.
bool EndsWith(const std::string& name, const std::string& end) {
  return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Checks the recogniser alone against the oracle script, then sends the files it does not
// recognise through the open entry. Those must be refused with the one specific code and leave no
// presentation open.
TEST(ActionCorpus, EveryPresentationIsRecognisedAsOtherReadersSeeIt) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  std::vector<std::string> files;
  for (const std::string& name : officina::test::FilesIn(corpus + "/slideshow")) {
    if (EndsWith(name, ".ppt") || EndsWith(name, ".pptx")) files.push_back(corpus + "/slideshow/" + name);
  }
  // Without this check an empty folder would pass, because the loops below would not run.
  ASSERT_FALSE(files.empty());
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lanternarium-engine/action/tests/recognise_oracle.py", files, &out));
  std::map<std::string, int> expected;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Each line is a format digit, a separator and the path: "1 /c/a.pptx" stores 1 under
    // "/c/a.pptx". Lines too short to hold a path are skipped.
    if (line.size() > 2) expected[line.substr(2)] = line[0] - '0';
  }

  // Where the readers differ, and why.
  const std::map<std::string, std::string> known = {
      {"clusterfuzz-testcase-minimized-POIHSLFFuzzer-6032591399288832.ppt",
       "a damaged compound file: olefile lists its streams, the platform's reader refuses the file"},
  };
  // One instance serves all files, so each refusal also has to leave it fit for the next open.
  Presentation p;
  std::map<std::string, std::map<int, int>> counts;  // extension -> format -> files
  for (const std::string& path : files) {
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
    FileFormatType format = kFormatBinary;
    EXPECT_EQ(NO_ERROR, DActionManager::RecognizeFile(&file, &format)) << path;
    // Known differences are keyed by the bare file name, so the place of the corpus does not
    // matter.
    const auto difference = known.find(path.substr(path.rfind('/') + 1));
    if (difference == known.end()) {
      EXPECT_EQ(expected[path], static_cast<int>(format)) << path;
    } else {
      // A listed file must still differ. Once both readers agree this fails, which keeps outdated
      // entries from staying in the list.
      EXPECT_NE(expected[path], static_cast<int>(format)) << path << " now agrees: " << difference->second;
    }
    ++counts[path.substr(path.rfind('.'))][format];
    // Only unrecognised files go on to the entry; opening the others is the next test's work.
    if (format != kFormatUnknown) continue;
    lntr_file_signature signature{};
    lntr_file_format_type opened = LNTR_FORMAT_PPT;
    const std::u16string wide = Wide(path);
    EXPECT_EQ(ssdmErrFileNotRecognized, lntr_file_open_file(p.file, P16(wide), nullptr, &signature, &opened)) << path;
    EXPECT_FALSE(p.IsOpen()) << path;
  }
  for (const auto& extension : counts) {
    // Uses count and at because the map is const inside this loop, and operator[] would need to
    // insert missing formats.
    std::printf("%s: %d binary, %d package, %d encrypted package, %d not recognised\n", extension.first.c_str(),
                extension.second.count(0) ? extension.second.at(0) : 0,
                extension.second.count(1) ? extension.second.at(1) : 0,
                extension.second.count(2) ? extension.second.at(2) : 0,
                extension.second.count(3) ? extension.second.at(3) : 0);
  }
}

// Opens the files one after another in a single instance. After each one, opened or refused, no
// presentation may be open and the working folder must be empty.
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
      // The document is closed before the checks below, which then apply in the same way to opened
      // and refused files.
      lntr_file_close_file(file);
    } else {
      // Refusals are grouped by code and do not fail here; the totals at the end decide whether
      // their number is right.
      ++refusals[extension][result];
    }
    // Starts as true, so a query that never writes its answer fails the check instead of passing
    // it.
    bool open = true;
    EngineOf(file)->GetActionManager()->IsPresentationOpen(&open);
    EXPECT_FALSE(open) << name;
    // Checked inside the loop, so a leftover is reported with the name of the file that caused it.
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

// A null pointer becomes an empty string. The length is passed explicitly, so a zero character
// inside the text does not cut it short.
std::u16string Text(const VString& text) {
  const unsigned short* wide = text.GetWideStringPointer();
  return wide == nullptr ? u"" : std::u16string(reinterpret_cast<const char16_t*>(wide), text.GetNumChars());
}

// The outline tree's texts, depth first, each after its depth.
void Flatten(const lntr_outline_element* elements, int depth, std::vector<std::u16string>* out) {
  // The array ends at the element whose text is null. A null children pointer ends the recursion
  // at once, so leaves need no special case.
  for (const lntr_outline_element* e = elements; e != nullptr && e->text != nullptr; ++e) {
    // The depth becomes a prefix: "Agenda" at depth 2 is stored as ">>Agenda". Comparing the flat
    // lists thus compares nesting as well as text.
    out->push_back(std::u16string(size_t(depth), u'>') + reinterpret_cast<const char16_t*>(e->text));
    Flatten(e->children, depth + 1, out);
  }
}

// What the model itself answers for one slide, read without the entry.
struct ModelSlide {
  std::u16string title;
  std::u16string note;
  std::vector<std::u16string> outline;
  BrmResult outlineResult = NO_ERROR;
};

// Uses EXPECT checks because the function returns a value, and ASSERT macros only work in
// functions returning void. The title and the slide are looked up by id, the outline by index.
ModelSlide ReadDirectly(DPowerPointFile* model, uint16_t index) {
  ModelSlide read;
  uint32_t id = 0;
  EXPECT_EQ(NO_ERROR, model->GetSlideID(index, &id, true));
  VString title;
  EXPECT_EQ(NO_ERROR, model->GetSlideTitle(id, &title));
  read.title = Text(title);
  ISlide* slide = nullptr;
  EXPECT_EQ(NO_ERROR, model->GetSlide(id, &slide));
  uint16_t* note = nullptr;
  uint32_t length = 0;
  if (slide != nullptr && slide->GetNote(&note, &length) == NO_ERROR && note != nullptr)
    read.note.assign(reinterpret_cast<const char16_t*>(note), length);
  // The note is an array the caller owns. The pointer starts as null, so this line also holds when
  // there is no slide or no note.
  delete[] note;
  // GetSlide hands out a reference, which has to be given back here.
  if (slide != nullptr) slide->Release();
  SlideOutlineData* items = nullptr;
  int32_t count = 0;
  // The result is kept, not checked, because some outlines may fail; the test then expects the
  // same code from the entry.
  read.outlineResult = model->GetSlideOutline(index, &items, &count);
  // The tree nests each paragraph under the nearest shallower one before it.
  std::vector<int32_t> levels;
  for (int32_t k = 0; k < count; ++k) {
    while (!levels.empty() && levels.back() >= items[k].level) levels.pop_back();
    // The number of levels left on the stack is the depth. Levels 0, 2, 1 give depths 0, 1, 1: the
    // 2 nests directly under the 0, and the 1 removes the 2 before nesting there as well.
    read.outline.push_back(std::u16string(levels.size(), u'>') +
                           (items[k].text != nullptr ? Text(*items[k].text) : u""));
    levels.push_back(items[k].level);
  }
  // The texts were copied into strings above, so the items can be released before the result is
  // used.
  model->ReleaseSlideOutline(&items);
  return read;
}

// Through the entry: the count, and each slide's title, note and outline as the model answers them.
TEST(ActionCorpus, EveryBinaryPresentationsSlidesReadThroughTheEntry) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string scratch = officina::test::MakeTempDir();
  lntr_file_instance file = nullptr;
  ASSERT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, P16(Wide(scratch)), &file));
  unsigned files = 0, slides = 0, titles = 0, notes = 0, paragraphs = 0;
  for (const std::string& name : officina::test::FilesIn(corpus + "/slideshow")) {
    if (!EndsWith(name, ".ppt")) continue;
    SCOPED_TRACE(name);
    const std::string path = corpus + "/slideshow/" + name;
    const std::u16string wide = Wide(path);
    lntr_file_signature signature{};
    // A refused file is skipped without a failure here; the file total at the end is what notices
    // one refusal too many.
    if (lntr_file_open_file(file, P16(wide), nullptr, &signature, nullptr) != NO_ERROR) continue;
    // The model read directly, beside the one the entry holds, in the same working folder.
    DPowerPointFile model;
    VFile document;
    ASSERT_EQ(NO_ERROR, document.Init(path.c_str()));
    IPlatformExtender* extender = EngineOf(file)->GetExtender();
    ASSERT_EQ(NO_ERROR, model.OpenFile(&document, extender, nullptr, nullptr));
    ++files;
    uint16_t expected = 0;
    ASSERT_EQ(NO_ERROR, model.GetSlideCount(&expected, true));
    int32_t count = -1;
    ASSERT_EQ(NO_ERROR, lntr_get_slide_count(file, &count));
    EXPECT_EQ(int32_t{expected}, count);
    // Slide indexes are 16 bits wide in the model, so the walk stops before 65536, which would
    // turn into 0 and read the first slide again.
    for (int32_t k = 0; k < count && k == int32_t(uint16_t(k)); ++k) {
      const ModelSlide direct = ReadDirectly(&model, static_cast<uint16_t>(k));
      ++slides;
      int32_t needed = 0;
      // The first call passes no buffer and only asks for the size. For titles that size leaves
      // out the terminator, hence the needed + 1 below.
      EXPECT_EQ(NO_ERROR, lntr_get_slide_title(file, k, nullptr, 0, &needed)) << "slide " << k;
      // Filled with 0xFFFF so that a terminator the entry fails to write is not hidden by zeroed
      // memory.
      std::vector<uint16_t> title(size_t(needed) + 1, 0xFFFF);
      EXPECT_EQ(NO_ERROR, lntr_get_slide_title(file, k, title.data(), needed + 1, &needed)) << "slide " << k;
      EXPECT_EQ(direct.title, std::u16string(reinterpret_cast<const char16_t*>(title.data()))) << "slide " << k;
      if (!direct.title.empty()) ++titles;
      EXPECT_EQ(NO_ERROR, lntr_get_slide_note(file, k, nullptr, 0, 0, &needed)) << "slide " << k;
      // Unlike the title's, this size includes the terminator, and the entry adds a carriage
      // return. A note of 5 characters needs 7, and an empty one still needs 2.
      EXPECT_EQ(int32_t(direct.note.size() + 2), needed) << "slide " << k;
      std::vector<uint16_t> note(size_t(needed), 0xFFFF);
      EXPECT_EQ(NO_ERROR, lntr_get_slide_note(file, k, note.data(), needed, 0, &needed)) << "slide " << k;
      if (!direct.note.empty()) {
        ++notes;
        // Compares everything but the last element, which is checked separately as the terminator.
        EXPECT_EQ(direct.note + u"\r", std::u16string(reinterpret_cast<const char16_t*>(note.data()), note.size() - 1))
            << "slide " << k;
        EXPECT_EQ(0, note.back()) << "slide " << k;
      }
      lntr_outline_element* tree = nullptr;
      const BrmResult outlineResult = lntr_get_slide_outline(file, k, &tree);
      EXPECT_EQ(direct.outlineResult, outlineResult) << "slide " << k;
      std::vector<std::u16string> outline;
      // Flatten copies the texts, so the tree can be freed before the lists are compared. A null
      // tree gives an empty list.
      Flatten(tree, 0, &outline);
      lntr_free_slide_outline(file, &tree);
      EXPECT_EQ(direct.outline, outline) << "slide " << k;
      paragraphs += static_cast<unsigned>(outline.size());
    }
    model.CloseFile();
    lntr_file_close_file(file);
  }
  lntr_release_file_instance(&file);
  std::printf(".ppt through the entry: %u files, %u slides, %u titles, %u notes, %u outline paragraphs\n", files,
              slides, titles, notes, paragraphs);
  // Has to match the number of .ppt files the previous test opens, which shows that no file was
  // skipped unnoticed in the loop.
  EXPECT_EQ(58u, files);
}

}  // namespace
}  // namespace lanternarium::action_test
