/*
 * Holds what the engine reads from the corpus presentations against the answers of independent
 * readers: slide texts, titles, notes, fonts, slideshow settings and document properties. Python
 * scripts each take the whole file list, and their line-based output is parsed into maps keyed by
 * file path. Each presentation is then opened, read slide by slide and compared with those maps.
 * Text mismatches gather in a problem list per file, which is judged against a table of known
 * differences, while the other checks fail directly. Master text styles have no outside answer;
 * they are checked for decoding exactly to the end of their atoms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/PptMasterStyles.h"
#include "package/docprops/DocProps.h"
#include "package/tests/FakeExtender.h"
#include "package/tests/PropertyText.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

// What LibreOffice reads of one slide.
struct OfficeSlide {
  std::vector<std::string> shapes;  // every shape text
  std::vector<std::string> placeholders;  // title and body placeholder texts
  std::string title;
  std::string notes;
};

// opened turns true at the file's "F" line and false again if "R not opened" follows, so a refused
// file still has an entry and callers must test the flag.
struct OfficeFile {
  bool opened = false;
  std::vector<OfficeSlide> slides;
};

// Undoes the escaping that keeps a text on one output line: backslash and n become a newline, and
// a backslash before another character yields that character. Both characters are consumed
// together, so two backslashes followed by n give one backslash and a plain n. A lone backslash at
// the very end is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\' || k + 1 == text.size()) {
      out += text[k];
      continue;
    }
    out += text[k + 1] == 'n' ? '\n' : text[k + 1];
    ++k;
  }
  return out;
}

// Paragraph and line breaks as newlines, none at either end; other control characters and the
// object replacement character dropped.
std::string Normalise(const std::string& text) {
  // Both sides of a LibreOffice comparison pass through here, or different break characters would
  // count as differences. Spaces at the ends go as well, so " a\r" becomes "a", and a text of
  // nothing but spaces and breaks becomes empty.
  std::string out;
  for (unsigned char c : text) out += c == '\r' || c == '\v' ? '\n' : static_cast<char>(c);
  size_t first = out.find_first_not_of("\n ");
  if (first == std::string::npos) return "";
  size_t last = out.find_last_not_of("\n ");
  return out.substr(first, last - first + 1);
}

// Reads a small line format in which each line belongs to the latest "F" file and, for texts and
// notes, to its latest "S" slide. Lines before the first file, and texts or notes before the first
// slide, are ignored. The file pointer stays valid while further files are added because std::map
// does not move its elements.
std::map<std::string, OfficeFile> ParseOffice(const std::string& output) {
  std::map<std::string, OfficeFile> files;
  std::istringstream lines(output);
  std::string line;
  OfficeFile* file = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) {
      file = &files[line.substr(2)];
      file->opened = true;
    } else if (file == nullptr) {
      continue;
    } else if (line == "R not opened") {
      file->opened = false;
    } else if (line.rfind("S ", 0) == 0) {
      file->slides.emplace_back();
    } else if (line.rfind("T ", 0) == 0 && !file->slides.empty()) {
      // The line is "T <kind> <text>". Without a second space the rest of the line is the kind and
      // the text is empty.
      const size_t space = line.find(' ', 2);
      const std::string kind = line.substr(2, space - 2);
      const std::string text = Normalise(Unescape(space == std::string::npos ? "" : line.substr(space + 1)));
      OfficeSlide& slide = file->slides.back();
      slide.shapes.push_back(text);
      if (kind != "other") slide.placeholders.push_back(text);
      // The first title that is not empty wins; later title shapes still count as shapes and
      // placeholders.
      if (kind == "title" && slide.title.empty()) slide.title = text;
    } else if (line.rfind("N ", 0) == 0 && !file->slides.empty()) {
      file->slides.back().notes = Normalise(Unescape(line.substr(2)));
    }
  }
  return files;
}

// File to catppt's output, one string with a newline after each line; refused files left out.
std::map<std::string, std::string> ParseCatppt(const std::string& output) {
  std::map<std::string, std::string> files;
  std::istringstream lines(output);
  std::string line;
  std::string* text = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) {
      text = &files[line.substr(2)];
    } else if (line == "R refused" && text != nullptr) {
      text = nullptr;
    } else if (line.rfind("L ", 0) == 0 && text != nullptr) {
      *text += line.substr(2) + "\n";
    }
  }
  return files;
}

// length counts UTF-16 units, not bytes, and the text needs no terminating zero.
std::string Utf8(const uint16_t* text, uint32_t length) {
  return officina::test::Utf8(std::u16string(reinterpret_cast<const char16_t*>(text), length));
}

// What the published-format walker prints of a file: its font lines ("<set> <pitch> <family> <name
// hex>"), each slide's SlideShowSlideInfoAtom (hex or "none") by slide id, and the SSDocInfoAtom.
struct WalkedFile {
  std::vector<std::string> fonts;
  std::map<uint32_t, std::string> slideInfos;
  std::string slideshowInfo;
};

// Splits the walker's output by line prefix, crediting each line to the latest "file" line. Lines
// before the first one are dropped.
std::map<std::string, WalkedFile> ParseWalker(const std::string& output) {
  std::map<std::string, WalkedFile> files;
  std::istringstream lines(output);
  std::string line;
  WalkedFile* file = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("file ", 0) == 0) file = &files[line.substr(5)];
    if (file == nullptr) continue;
    if (line.rfind("font ", 0) == 0) file->fonts.push_back(line.substr(5));
    if (line.rfind("ssdocinfo ", 0) == 0) file->slideshowInfo = line.substr(10);
    if (line.rfind("slideinfo ", 0) == 0) {
      // "slideinfo 256 none" is stored as "none" under id 256: the search starts at 10, just past
      // the prefix, and so finds the space after the id.
      const size_t space = line.find(' ', 10);
      file->slideInfos[static_cast<uint32_t>(std::stoul(line.substr(10, space - 10)))] = line.substr(space + 1);
    }
  }
  return files;
}

// The little-endian word of that many bytes at a byte offset of a hex text.
uint32_t HexWord(const std::string& hex, size_t at, size_t bytes) {
  uint32_t value = 0;
  // Goes from the highest byte down, so "3412" read as two bytes gives 0x12 and then 0x1234.
  // Offsets are in bytes, two digits each; a text too short for the word makes substr or stoul
  // throw, so "none" has to be ruled out first.
  for (size_t k = bytes; k-- > 0;) value = value << 8 | static_cast<uint32_t>(std::stoul(hex.substr(2 * (at + k), 2), nullptr, 16));
  return value;
}

// The slideshow range, auto-run and every slide's timing as the walker's atoms give them.
void ExpectSlideshowQueries(DPowerPointFile* model, const WalkedFile& walked) {
  for (const auto& [id, info] : walked.slideInfos) {
    uint32_t milliseconds = 0;
    const BrmResult rc = model->GetSlideTiming(id, &milliseconds);
    // A timing is expected only when bit 0x400 of the word at byte 10 is set. A slide without the
    // atom and one with the bit clear must both give the same error code.
    if (info == "none" || (HexWord(info, 10, 2) & 0x400) == 0) {
      EXPECT_EQ(rc, 0x07372C2Du) << id;
    } else {
      EXPECT_EQ(rc, NO_ERROR) << id;
      EXPECT_EQ(milliseconds, HexWord(info, 0, 4)) << id;
    }
  }
  // Without the atom neither the range nor auto-run is checked.
  if (walked.slideshowInfo == "none") return;
  const uint32_t flags = HexWord(walked.slideshowInfo, 76, 2);
  const uint32_t start = HexWord(walked.slideshowInfo, 8, 2);
  const uint32_t end = HexWord(walked.slideshowInfo, 10, 2);
  uint16_t count = 0;
  model->GetSlideCount(&count, false);
  uint16_t first = 0;
  uint16_t last = 0;
  ASSERT_EQ(model->GetSlideshowRange(&first, &last), NO_ERROR);
  const bool ranged = (flags & 4) != 0;
  // The atom numbers slides from 1 and the model from 0. With ten slides, a stored range of 3 to 5
  // is expected as 2 to 4. If bit 4 is clear the whole show is expected, 0 to 9, and a bound of
  // 0x7FFE likewise falls back to the first or last slide.
  EXPECT_EQ(first, static_cast<uint16_t>(ranged && start != 0x7FFE ? start - 1 : 0));
  EXPECT_EQ(last, static_cast<uint16_t>(ranged && end != 0x7FFE ? end - 1 : count - 1));
  EXPECT_EQ(model->IsAutoRunEnabled(), (flags & 1) != 0);
}

// Our fonts as the walker prints them.
std::vector<std::string> OurFonts(DPowerPointFile* model) {
  std::vector<std::string> out;
  for (uint32_t k = 0; k < model->Fonts().Count(); ++k) {
    // Room for 34 units; the size handed to GetFontInfo below is in bytes, 68.
    uint16_t name[34] = {};
    uint16_t set = 0;
    uint16_t pitch = 0;
    uint16_t family = 0;
    EXPECT_EQ(model->GetFontInfo(k, &set, &pitch, &family, name, sizeof name), NO_ERROR);
    std::string hex;
    char digits[5];
    for (uint16_t unit : name) {
      if (unit == 0) break;
      // Low byte first, as the units stand in the file: the letter A, 0x0041, prints as "4100".
      // Four digits and the terminator fill the buffer exactly.
      std::snprintf(digits, sizeof digits, "%02x%02x", unit & 0xFF, unit >> 8);
      hex += digits;
    }
    out.push_back(std::to_string(set) + " " + std::to_string(pitch) + " " + std::to_string(family) + " " + hex);
  }
  return out;
}

// What we read of one slide.
struct OurSlide {
  // The two counts only feed the printed summary. blocks, kinds and listed run in parallel, one
  // element per text block.
  unsigned outlineReferences = 0;
  unsigned animationTargets = 0;
  std::vector<std::string> blocks;
  std::vector<std::string> kinds;  // "<where found> <text type>" of each block
  std::vector<bool> listed;        // the block is a text of the slide list
  std::string title;
  std::string notes;
};

// Fills one OurSlide for a slide or a master. Each step runs only while rc is still NO_ERROR, so
// the first failure is what gets returned and out keeps whatever was read before it. The buffers
// and the slide reference are released on the failing paths too.
BrmResult ReadSlide(DPowerPointFile* model, uint32_t id, OurSlide* out) {
  ISlide* slide = nullptr;
  BrmResult rc = model->GetSlide(id, &slide);
  // Has to come before GetTextBlockCount, so that the text boxes are among the blocks counted and
  // read below.
  if (rc == NO_ERROR) rc = slide->AddTextboxesAsTextBlocks();
  if (rc == NO_ERROR) {
    out->outlineReferences = static_cast<DPowerPointSlide*>(slide)->OutlineReferences().GetCount();
    out->animationTargets = static_cast<DPowerPointSlide*>(slide)->AnimationTargets().GetCount();
  }
  uint32_t count = 0;
  if (rc == NO_ERROR) rc = slide->GetTextBlockCount(&count);
  for (uint32_t k = 0; rc == NO_ERROR && k < count; ++k) {
    uint16_t* text = nullptr;
    uint32_t length = 0;
    // The caller owns the returned buffer and frees it with delete[] at the end of each round. It
    // may be null, which is taken as an empty text.
    rc = slide->GetTextBlockText(k, &text, &length);
    if (rc == NO_ERROR) out->blocks.push_back(Normalise(text != nullptr ? Utf8(text, length) : ""));
    const PrvTextBlockInfo* block = static_cast<DPowerPointSlide*>(slide)->TextBlock(k);
    if (rc == NO_ERROR) out->kinds.push_back(std::to_string(block->containerKind) + " " + std::to_string(block->textType));
    // Only these blocks are later looked for in catppt's output; a slide-list block that carries a
    // shape id is not marked.
    if (rc == NO_ERROR) out->listed.push_back(block->containerKind == kBlockOfSlideList && block->shapeId == 0);
    delete[] text;
  }
  uint16_t* notes = nullptr;
  uint32_t length = 0;
  if (rc == NO_ERROR) rc = slide->GetNote(&notes, &length);
  if (rc == NO_ERROR) out->notes = Normalise(notes != nullptr ? Utf8(notes, length) : "");
  delete[] notes;
  // GetSlide may have failed and left the pointer null. The title is asked of the model, so the
  // slide is no longer needed.
  if (slide != nullptr) slide->Release();
  VString title;
  if (rc == NO_ERROR) rc = model->GetSlideTitle(id, &title);
  const unsigned short* wide = title.GetWideStringPointer();
  if (rc == NO_ERROR && wide != nullptr)
    out->title = Normalise(Utf8(reinterpret_cast<const uint16_t*>(wide), title.GetNumChars()));
  return rc;
}

// Exact match of whole texts. One candidate can answer for several equal texts, so neither order
// nor repetition is compared.
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& candidate : texts)
    if (candidate == text) return true;
  return false;
}

// Every word of the text is in catppt's output. catppt prints the texts of the slide list (and the names
// of masters and documents), not those of drawings, masters' placeholders or notes pages: only the slide
// list's texts are looked for there.
bool InCatppt(const std::string& catppt, const std::string& text) {
  // Words are sought one by one, so differing line breaks and spacing do not matter. A word also
  // counts when it is part of a longer one, and a text without words is always found.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    while (words >> word)
      if (catppt.find(word) == std::string::npos) return false;
  }
  return true;
}

// Every TextMasterStyleAtom of the stream, decoded: how many, and how many took exactly their bodies.
void ReadMasterStyles(DPowerPointFile* model, unsigned* atoms, unsigned* exact) {
  // The counters are added to and not reset, which lets the caller total them over the whole
  // corpus.
  VFile* stream = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(model->GetFilePowerPointStream(&stream), NO_ERROR);
  ASSERT_EQ(model->GetStreamSize(&size), NO_ERROR);
  const PptRecordWalker walker(stream, size, nullptr);
  bool stopped = false;
  // Damaged streams end the walk with an error where they break; the atoms before count.
  walker.WalkSequence(
      0,
      [&](const PptRecord& record, WalkStep* step) {
        *step = record.header.IsContainer() ? WalkStep::kDescend : WalkStep::kSkip;
        // Other records need no work here; the step set above already decides whether the walk
        // enters them.
        if (record.header.type != kRecordTextMasterStyleAtom) return NO_ERROR;
        void* body = nullptr;
        uint32_t length = 0;
        const BrmResult rc = ReadRecordData(stream, record.offset, &body, &length);
        // An atom whose body cannot be read adds to neither counter.
        if (rc != NO_ERROR) return rc;
        PowerPointParaFormat paras[kMasterStyleLevels] = {};
        PowerPointCharFormat chars[kMasterStyleLevels] = {};
        ++*atoms;
        // The decoder returns how many bytes it used. Using fewer than the body holds would mean
        // the layout was misread somewhere, even if no error showed.
        if (DecodeTxMasterStyleBody(static_cast<uint8_t*>(body), length, record.header.Instance(), paras, chars) ==
            length)
          ++*exact;
        // The body is released with std::free, unlike the text buffers of ReadSlide, which need
        // delete[].
        std::free(body);
        return NO_ERROR;
      },
      &stopped);
}

// Presentations whose summary properties the shared reader and python3-olefile read differently, with why.
const std::map<std::string, std::string>& KnownPropertyDifferences() {
  // Keyed by bare file name. A presentation listed here skips the property comparison entirely;
  // its texts, fonts and slideshow settings are still checked.
  static const std::map<std::string, std::string> known = {
      {"44770.ppt", "its title, \"PowerPoint Presentation\", is a property the shared reader reads as empty"},
      {"bug57820-initTableNullRefrenceException.ppt",
       "its property set is in code page 932, which neither reader decodes: they differ in the bytes Windows-1252 "
       "leaves undefined"},
      {"missing-moveto.ppt", "python3-olefile reads none of its properties; the shared reader a creation time in 1973"},
  };
  return known;
}

// A path without a slash comes back whole, because npos + 1 wraps to 0.
std::string Name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Presentations whose text differs from LibreOffice's, with why.
const std::map<std::string, std::string>& KnownDifferences() {
  // One static map returned by reference, so an iterator from one call can be compared with end()
  // from another. Files listed here are still compared in full, and the reason is printed.
  static const std::map<std::string, std::string> known = {
      {"53446.ppt",
       "the titles of slides 2, 13 and 14 stand in shapes LibreOffice takes for no title placeholder, and ten "
       "one-letter text boxes of slide 10 in a symbol font ('p', 'x') LibreOffice reads as that font's "
       "private-use characters"},
      {"54332a.ppt", "catppt prints 'pdf2', the title of an older edit; the newest edit (ours and LibreOffice's) says 'ppt2'"},
      {"datetime.ppt", "13 date and time fields read as their stand-in character '*' here, as dates in LibreOffice"},
  };
  return known;
}

// Runs the outside readers first, then takes the presentations one at a time and totals the
// results. Per-file checks are mostly non-fatal, so one bad presentation does not hide the rest.
TEST(SlideTextCorpus, EverySlideReadsAsLibreOfficeAndCatpptReadIt) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  std::vector<std::string> files;
  // The length test keeps the compare offset in range and leaves out a file named just ".ppt".
  for (const std::string& name : officina::test::FilesIn(corpus + "/slideshow"))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ppt") == 0) files.push_back(corpus + "/slideshow/" + name);
  ASSERT_FALSE(files.empty());
  std::string catpptOutput;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/ppt-slide/tests/catppt_text.py", files,
                &catpptOutput),
            0);
  const std::map<std::string, std::string> catppt = ParseCatppt(catpptOutput);
  std::string propertiesOutput;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/doc_props_oracle.py", files,
                &propertiesOutput),
            0);
  const std::map<std::string, std::vector<std::string>> properties = officina::test::ParsePropertyAnswers(propertiesOutput);
  unsigned propertiesCompared = 0;
  std::string walkerOutput;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/ppt/tests/ppt_walker.py", files, &walkerOutput),
            0);
  const std::map<std::string, WalkedFile> walked = ParseWalker(walkerOutput);
  unsigned fontsCompared = 0;
  unsigned timings = 0;
  // LibreOffice is optional. Without it officeFiles stays empty, and the catppt, walker and
  // property comparisons still run.
  const bool office = officina::test::LibreOfficeAvailable();
  std::map<std::string, OfficeFile> officeFiles;
  if (office) {
    std::string output;
    ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_slide_texts.py", files,
                                              &output),
              0);
    officeFiles = ParseOffice(output);
  }

  unsigned opened = 0;
  unsigned styleAtoms = 0;
  unsigned exactStyleAtoms = 0;
  unsigned agreed = 0;
  unsigned slides = 0;
  unsigned texts = 0;
  unsigned outlineReferences = 0;
  unsigned animationTargets = 0;
  std::string differing;
  std::string unread;
  for (const std::string& path : files) {
    const std::string name = Name(path);
    SCOPED_TRACE(name);
    officina::test::FakeExtender extender;
    DPowerPointFile model;
    VFile file;
    ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
    // Presentations the engine refuses are passed over and left out of the opened total.
    if (model.OpenFile(&file, &extender) != NO_ERROR) continue;
    ++opened;
    std::vector<std::string> problems;
    // Sized up front with one element per slide-list entry, so index k means the same slide here
    // and in LibreOffice's list.
    std::vector<OurSlide> ours(model.SlideList().GetCount());
    for (unsigned k = 0; k < model.SlideList().GetCount(); ++k) {
      const BrmResult rc = ReadSlide(&model, model.SlideList()[k].atom.slideId, &ours[k]);
      EXPECT_EQ(rc, NO_ERROR) << "slide " << k;
    }
    ReadMasterStyles(&model, &styleAtoms, &exactStyleAtoms);
    // Fatal, because at() below would throw for a file the walker did not report.
    ASSERT_EQ(walked.count(path), 1u);
    EXPECT_EQ(OurFonts(&model), walked.at(path).fonts);
    ExpectSlideshowQueries(&model, walked.at(path));
    timings += static_cast<unsigned>(walked.at(path).slideInfos.size());
    fontsCompared += model.Fonts().Count();
    doc_props_t props{};
    const BrmResult propsRead = model.GetDocProperties(&props);
    if (properties.count(path) == 1 && KnownPropertyDifferences().count(name) == 0) {
      const std::vector<std::string>& theirs = properties.at(path);
      EXPECT_EQ(propsRead, NO_ERROR);
      EXPECT_EQ(officina::test::PropertyText(props.title), theirs[0]);
      EXPECT_EQ(officina::test::PropertyText(props.author), theirs[1]);
      // Dates are compared as decimal text, the form in which the script's answers are kept. The
      // four answers are title, author, creation time and last save.
      EXPECT_EQ(std::to_string(props.created), theirs[2]);
      EXPECT_EQ(std::to_string(props.last_saved), theirs[3]);
      ++propertiesCompared;
    }
    // Masters are read whole, though neither oracle shows their placeholders.
    for (unsigned k = 0; k < model.MasterList().GetCount(); ++k) {
      OurSlide master;
      EXPECT_EQ(ReadSlide(&model, model.MasterList()[k].atom.slideId, &master), NO_ERROR) << "master " << k;
    }
    slides += static_cast<unsigned>(ours.size());
    for (const OurSlide& slide : ours) {
      outlineReferences += slide.outlineReferences;
      animationTargets += slide.animationTargets;
    }
    // Compared with end() further down, once all the problems of this file are known.
    const auto known = KnownDifferences().find(name);
    if (catppt.count(path) == 1) {
      const std::string& printed = catppt.at(path);
      // Collects instead of failing, since the file may be one of the known differences.
      auto check = [&](const std::string& text, const char* what) {
        ++texts;
        if (!InCatppt(printed, text)) problems.push_back(std::string("catppt lacks ") + what + " \"" + text + "\"");
      };
      for (const OurSlide& slide : ours) {
        for (size_t k = 0; k < slide.blocks.size(); ++k)
          if (slide.listed[k]) check(slide.blocks[k], ("block (" + slide.kinds[k] + ")").c_str());
      }
    }
    if (office && officeFiles.count(path) == 1 && officeFiles.at(path).opened) {
      const OfficeFile& theirs = officeFiles.at(path);
      if (theirs.slides.size() != ours.size()) problems.push_back("slide count");
      // Stops at the shorter list; a differing slide count has already been noted as a problem.
      for (size_t k = 0; k < ours.size() && k < theirs.slides.size(); ++k) {
        const OurSlide& our = ours[k];
        const OfficeSlide& their = theirs.slides[k];
        const std::string at = " on slide " + std::to_string(k);
        // The two text loops ask different things. Each non-empty block of ours must be some shape
        // text of LibreOffice's, while each of its title and body placeholders must be among our
        // blocks. An empty placeholder text therefore needs an empty block on our side.
        for (const std::string& block : our.blocks)
          if (!block.empty() && !Contains(their.shapes, block)) problems.push_back("block \"" + block + "\"" + at);
        for (const std::string& text : their.placeholders)
          if (!Contains(our.blocks, text)) problems.push_back("placeholder \"" + text + "\"" + at);
        if (our.title != their.title) problems.push_back("title \"" + our.title + "\" against \"" + their.title + "\"" + at);
        if (our.notes != their.notes) problems.push_back("notes \"" + our.notes + "\" against \"" + their.notes + "\"" + at);
      }
    } else if (office) {
      // A presentation LibreOffice gives no slides for is only named in the summary; it can still
      // agree on catppt's output alone.
      unread += " " + name;
    }
    if (problems.empty()) {
      ++agreed;
      // A listed file must really differ. Once it agrees, its entry has to be removed, which keeps
      // the table from covering later regressions.
      EXPECT_TRUE(known == KnownDifferences().end()) << "listed as differing but agrees";
    } else if (known != KnownDifferences().end()) {
      differing += "\n  " + name + ": " + known->second;
    } else {
      std::string all;
      for (const std::string& problem : problems) all += "\n    " + problem;
      // Reports all differences of the file in one failure and goes on to the next presentation.
      ADD_FAILURE() << problems.size() << " differences:" << all;
    }
    model.CloseFile();
  }
  std::string propertyDifferences;
  for (const auto& [file, why] : KnownPropertyDifferences()) propertyDifferences += "\n  " + file + ": " + why;
  std::printf("Document properties: %u presentations' title, author and dates as python3-olefile reads them; "
              "differing:%s\n",
              propertiesCompared, propertyDifferences.c_str());
  std::printf("Fonts: %u as the published-format walker reads them; slide timings: %u, and every opened "
              "presentation's slideshow range and auto-run, from the walker's atoms\n",
              fontsCompared, timings);
  std::printf("Placeholders of slide-list texts: %u outline references, %u of their texts animated\n",
              outlineReferences, animationTargets);
  std::printf("Master text styles: %u of %u TextMasterStyleAtoms read exactly to their ends\n", exactStyleAtoms,
              styleAtoms);
  // Checked once over the whole corpus, after the counts are printed, so the totals show how many
  // atoms fell short.
  EXPECT_EQ(exactStyleAtoms, styleAtoms);
  std::printf("Slide text corpus: %u of %u opened presentations (%u slides, %u slide-list texts in catppt's output) "
              "agree with LibreOffice and catppt%s%s; differing:%s\n",
              agreed, opened, slides, texts, unread.empty() ? "" : "; LibreOffice opens not:", unread.c_str(),
              differing.empty() ? " none" : differing.c_str());
}

}  // namespace
}  // namespace lanternarium
