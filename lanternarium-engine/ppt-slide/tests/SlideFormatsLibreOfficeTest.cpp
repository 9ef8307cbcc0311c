/*
 * Checks the text formats stored in PowerPoint slides against what LibreOffice reports for the
 * same files. A Python script's line output becomes pages of LoBlock; the records, or in the
 * second test the slide objects, become OurBlock. Claim pairs the two by equal text, and
 * CompareBlock then parses the block's run atom and counts agreeing and differing fields in a
 * Tally. Differences are gathered over the whole corpus and turned into test failures at the end,
 * so one run shows each differing kind with its first place. Blocks whose text finds no partner
 * are counted but not compared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt-slide/SlideColorScheme.h"
#include "lanternarium-engine/ppt-slide/SlideShapeDecoders.h"
#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

// One character as LibreOffice formats it; separator marks the place of a paragraph break.
struct LoChar {
  bool separator = true;
  // The height is compared with ten times the stored size, so size 18 must read 180; the colour is
  // 0xRRGGBB.
  int bold = 0, italic = 0, underline = 0, height = 0, colour = 0;
};

// A negative adjust or level leaves that field of the paragraph out of the comparison.
struct LoParagraph {
  int adjust = 0;
  int level = 0;
};

// The entries of chars run parallel to text: chars[k] is the format of text[k], with a separator
// standing where text has its paragraph break. CompareBlock indexes both with one counter, so a
// missing separator would shift the formats of the later paragraphs.
struct LoBlock {
  std::u16string text;
  std::vector<LoParagraph> paragraphs;
  std::vector<LoChar> chars;
  bool used = false;
};

using LoPages = std::map<int, std::vector<LoBlock>>;

// Four hex digits make one UTF-16 unit, low byte first: "4100" is read as 00 then 41 and gives
// U+0041. One to three digits left at the end are dropped.
std::u16string FromHex(const std::string& hex) {
  std::u16string text;
  for (size_t k = 0; k + 4 <= hex.size(); k += 4)
    text += static_cast<char16_t>(std::stoul(hex.substr(k + 2, 2) + hex.substr(k, 2), nullptr, 16));
  return text;
}

// Reads the script's answer line by line, the first word choosing the action: F starts a file, R
// withdraws it, B adds a block to a page, p a paragraph and r a run of equally formatted
// characters. Lines p and r belong to the latest B, and whatever comes before the first F is
// passed over.
std::map<std::string, LoPages> ParseLibreOffice(const std::string& output) {
  std::map<std::string, LoPages> files;
  std::istringstream lines(output);
  std::string line;
  LoPages* pages = nullptr;
  LoBlock* block = nullptr;
  std::string file;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    // The path is the rest of the line after "F ", not the next word, so a path with spaces stays
    // whole and equals the key the tests look up.
    if (key == "F") file = line.substr(2), pages = &files[file], block = nullptr;
    if (key == "R") files.erase(file), pages = nullptr, block = nullptr;
    if (pages == nullptr) continue;
    if (key == "B") {
      int page = 0;
      std::string hex;
      words >> page >> hex;
      (*pages)[page].push_back({FromHex(hex), {}, {}, false});
      block = &(*pages)[page].back();
    } else if (key == "p" && block != nullptr) {
      LoParagraph paragraph;
      words >> paragraph.adjust >> paragraph.level;
      // Paragraphs after the first put a separator in front. "ab\rc" comes as p, r 2, p, r 1 and
      // gives 2 + 1 + 1 = 4 entries, as many as the text has units.
      if (!block->paragraphs.empty()) block->chars.push_back(LoChar());
      block->paragraphs.push_back(paragraph);
    } else if (key == "r" && block != nullptr) {
      int length = 0;
      LoChar c;
      words >> length >> c.bold >> c.italic >> c.underline >> c.height >> c.colour;
      c.separator = false;
      block->chars.insert(block->chars.end(), length, c);
    }
  }
  return files;
}

// A text block of a slide as the records hold it.
struct OurBlock {
  std::u16string text;
  uint32_t style = 0;  // StyleTextPropAtom header
  std::vector<std::pair<uint32_t, uint32_t>> links;  // [begin, end) of each TxInteractiveInfoAtom
};

constexpr uint16_t kTxInteractiveInfo = 0x0FDF;

constexpr uint16_t kSlideAtomType = 0x03EF;

// Takes either form of text atom: two bytes a character in a TextCharsAtom, otherwise one byte,
// widened with a zero high byte. An odd last byte of the two-byte form is ignored. On a failed
// read the code is returned and text keeps its old value.
BrmResult ReadText(VFile* stream, const PptRecord& record, std::u16string* text) {
  AtomBody body;
  BrmResult rc = body.Read(stream, record.offset);
  if (rc != NO_ERROR) return rc;
  const DByteView view = body.View();
  text->clear();
  if (record.header.type == kRecordTextCharsAtom) {
    for (size_t k = 0; k + 1 < view.Size(); k += 2) text->push_back(static_cast<char16_t>(view.U16(k)));
  } else {
    for (size_t k = 0; k < view.Size(); ++k) text->push_back(static_cast<char16_t>(view.U8(k)));
  }
  // The line break within a paragraph is stored as 0x0B; Claim wants equal texts, so it is turned
  // into the newline of LibreOffice's text.
  for (char16_t& c : *text)
    if (c == 0x0B) c = u'\n';
  return NO_ERROR;
}

// Blocks in records walked from offset: each TextHeaderAtom starts one, its text and runs follow.
// With a slide list, each SlidePersistAtom starts the blocks of the next slide.
BrmResult CollectBlocks(VFile* stream, uint32_t size, uint32_t offset, bool slideList,
                        std::vector<std::vector<OurBlock>>* slides) {
  const PptRecordWalker walker(stream, size, nullptr);
  // Without a slide list the one group exists from the start, so a drawing without text gives an
  // empty group and drawn[0] can be read.
  if (!slideList && slides->empty()) slides->emplace_back();
  return walker.WalkRecord(offset, [&](const PptRecord& record, WalkStep* step) {
    *step = record.header.IsContainer() ? WalkStep::kDescend : WalkStep::kSkip;
    // A slide without text still gets its empty group; only so does group k stay the text of slide
    // k in the list.
    if (slideList && record.header.type == kRecordSlidePersistAtom) slides->emplace_back();
    if (slides->empty()) return NO_ERROR;
    std::vector<OurBlock>& blocks = slides->back();
    if (record.header.type == kRecordTextHeaderAtom) blocks.push_back(OurBlock());
    if (blocks.empty()) return NO_ERROR;
    if (record.header.type == kRecordTextCharsAtom || record.header.type == kRecordTextBytesAtom)
      return ReadText(stream, record, &blocks.back().text);
    if (record.header.type == kRecordStyleTextPropAtom) blocks.back().style = record.offset;
    if (record.header.type == kTxInteractiveInfo && record.header.length >= 8) {
      uint8_t range[8];
      if (ReadBytesAt(stream, record.offset + kRecordHeaderSize, range, sizeof range) == NO_ERROR)
        blocks.back().links.push_back({DByteView(range, 8).U32(0), DByteView(range, 8).U32(4)});
    }
    return NO_ERROR;
  });
}

// Returns the offset of the container's first direct child of the type, or 0 if there is none.
// Only depth 0 is entered, so a record of the same type deeper inside another child is not taken
// for it.
uint32_t FindChild(VFile* stream, uint32_t size, uint32_t container, uint16_t type) {
  uint32_t found = 0;
  const PptRecordWalker walker(stream, size, nullptr);
  walker.WalkRecord(container, [&](const PptRecord& record, WalkStep* step) {
    *step = record.depth == 0 ? WalkStep::kDescend : WalkStep::kSkip;
    if (record.depth == 1 && record.header.type == type && found == 0) found = record.offset;
    return NO_ERROR;
  });
  return found;
}

class MasterScheme final : public IMasterColorSchemeSource {
 public:
  BrmResult GetMasterColorScheme(PowerPointColorScheme* out, bool* has) override {
    *has = scheme != nullptr;
    if (scheme != nullptr) scheme->GetColorScheme(out);
    return NO_ERROR;
  }
  DSlideColorScheme* scheme = nullptr;
};

// Counts comparisons by kind of field, and for a kind that differs keeps the first place only.
// Nothing fails while counting; ExpectNoDifference reports at the end.
struct Tally {
  std::map<std::string, unsigned> compared;
  std::map<std::string, unsigned> differing;
  std::map<std::string, std::string> firstDifference;
  unsigned links = 0;
  void Note(const std::string& what, bool same, const std::string& where) {
    ++compared[what];
    if (same) return;
    if (differing[what]++ == 0) firstDifference[what] = where;
  }
  // One line per kind compared.
  std::string Summary() {
    std::string summary;
    for (const auto& [what, count] : compared) {
      // Looking up a kind that never differed adds it to the map with 0, which ExpectNoDifference
      // accepts; for this reason the method cannot be const.
      summary += "\n  " + what + ": " + std::to_string(count) + " compared, " + std::to_string(differing[what]) +
                 " differ";
      if (differing[what] > 0) summary += " (first: " + firstDifference[what] + ")";
    }
    return summary;
  }
  void ExpectNoDifference() {
    for (const auto& [what, count] : differing) EXPECT_EQ(count, 0u) << what << ": " << firstDifference[what];
  }
};

// The first block of the page not yet matched whose text is this one, marked matched; none: null.
const LoBlock* Claim(std::vector<LoBlock>* page, const std::u16string& text) {
  // Marking keeps repeated texts apart: of two shapes that both read "Agenda", the first call gets
  // the first and the second call the other. The pointer stays good while the page's vector is not
  // changed.
  for (LoBlock& theirs : *page) {
    if (theirs.used || theirs.text != text) continue;
    theirs.used = true;
    return &theirs;
  }
  return nullptr;
}

// LibreOffice's text portions of every page, asked once for the file set.
void LoadLibreOffice(const std::vector<std::string>& files, std::map<std::string, LoPages>* office) {
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/ppt-slide/tests/lo_slide_formats.py", files, &output),
            0);
  *office = ParseLibreOffice(output);
}

// Where a character run's colour lies after its count and mask: past the fields the mask sets before it.
uint32_t CharColourAt(uint32_t mask) {
  // For mask 0x60001 a style bit and the size bit are set: 2 + 2 = 4, so the colour starts four
  // bytes in. The fourteen style bits share one field and add 2 once, however many are set.
  uint32_t at = 0;
  for (const uint32_t bits : {0x3FFFu, 0x10000u, 0x200000u, 0x400000u, 0x800000u, 0x20000u})
    if (mask & bits) at += 2;
  return at;
}

// The stored order is left, centre, right, justified; LibreOffice numbers them 0, 3, 1, 2. A
// stored 1 (centre) gives 3. Values from 4 up give -2, which equals no adjust that gets compared,
// so they count as a difference.
int LoAdjust(uint16_t alignment) {
  const int adjust[] = {0, 3, 1, 2};
  return alignment < 4 ? adjust[alignment] : -2;
}

// Compares the explicit formats of one block's runs with LibreOffice's.
// A colour word as 0xRRGGBB.
using ColourResolver = std::function<int(uint32_t)>;

// The function keeps both pointers, so it must not be called after the scheme or master is gone.
// It packs the channels as 0xRRGGBB: 0x12, 0x34, 0x56 become 0x123456.
ColourResolver SchemeResolver(DSlideColorScheme* scheme, MasterScheme* master) {
  return [scheme, master](uint32_t word) {
    uint8_t flag = 0, r = 0, g = 0, b = 0;
    scheme->GetRGB(master, word, &flag, &r, &g, &b);
    return (int(r) << 16) | (int(g) << 8) | b;
  };
}

// The atom holds its paragraph runs first and the character runs after them, with no offset to the
// second part, so the paragraph runs must be parsed through to find it. A run that cannot be
// parsed ends the comparison of this block without a failure.
void CompareBlock(VFile* stream, const OurBlock& ours, const LoBlock& theirs, const ColourResolver& resolve,
                  const std::string& where, Tally* tally) {
  AtomBody body;
  ASSERT_EQ(body.Read(stream, ours.style), NO_ERROR);
  const DByteView atom = body.View();
  // Runs count one character more than the text, the closing paragraph mark: for "ab" either kind
  // of run adds up to 3.
  const uint64_t covered = ours.text.size() + 1;
  std::vector<std::pair<uint32_t, uint32_t>> paragraphRuns;  // first character, offset
  uint32_t offset = 0;
  uint64_t sum = 0;
  while (sum < covered && offset < atom.Size()) {
    PowerPointParaFormat format = {};
    uint32_t count = 0, size = 0;
    uint16_t level = 0;
    if (ParseStyleTextPropAtomParaAtts(1, atom, offset, &count, &level, &format, &size) != NO_ERROR) return;
    paragraphRuns.push_back({static_cast<uint32_t>(sum), offset});
    sum += count;
    offset += size;
  }
  // Paragraphs: level always, alignment where the run sets it.
  size_t paragraph = 0;
  // c goes up to the text's length inclusive, so that an empty last paragraph is met: in "a\r"
  // paragraphs start at 0 and 2.
  for (uint32_t c = 0; c <= ours.text.size() && paragraph < theirs.paragraphs.size(); ++c) {
    if (c > 0 && ours.text[c - 1] != u'\r') continue;
    // Finds the last run starting at or before c: with runs from 0 and 5, character 4 takes the
    // first and character 5 the second.
    size_t run = 0;
    while (run + 1 < paragraphRuns.size() && paragraphRuns[run + 1].first <= c) ++run;
    if (run >= paragraphRuns.size()) break;
    const uint32_t at = paragraphRuns[run].second;
    PowerPointParaFormat format = {};
    uint32_t count = 0, size = 0;
    uint16_t level = 0;
    ParseStyleTextPropAtomParaAtts(1, atom, at, &count, &level, &format, &size);
    const std::string here = where + " paragraph " + std::to_string(paragraph);
    if (theirs.paragraphs[paragraph].level >= 0)
      tally->Note("indent level", theirs.paragraphs[paragraph].level == level, here);
    // The mask follows the 4-byte count and the 2-byte level, hence at + 6; bit 0x800 tells that
    // the run sets the alignment. Without it the run says nothing about the alignment and the
    // field is not compared.
    if ((atom.U32(at + 6) & 0x800) != 0 && theirs.paragraphs[paragraph].adjust >= 0)
      tally->Note("alignment", theirs.paragraphs[paragraph].adjust == LoAdjust(format.alignment), here);
    ++paragraph;
  }
  // Characters where the run sets a field.
  uint64_t first = 0;
  while (first < covered && offset < atom.Size()) {
    PowerPointCharFormat format = {};
    uint32_t count = 0, size = 0;
    if (ParseStyleTextPropAtomCharAtts(atom, offset, &count, &format, &size) != NO_ERROR) return;
    const uint32_t mask = atom.U32(offset + 4);
    const int rgb = (mask & 0x40000) ? resolve(format.color) : 0;
    // The last run reaches past the text to the closing mark, and LibreOffice may give fewer
    // characters, so both lengths bound the loop.
    for (uint64_t c = first; c < first + count && c < ours.text.size() && c < theirs.chars.size(); ++c) {
      const LoChar& lo = theirs.chars[c];
      if (lo.separator || ours.text[c] == u'\r') continue;
      char values[128];
      std::snprintf(values, sizeof values, " (U+%04X mask %X style %X colour word %08X = %06X: LibreOffice bold %d colour %06X)",
                    unsigned(ours.text[c]), mask, format.style, format.color, rgb, lo.bold, lo.colour);
      const std::string here = where + " character " + std::to_string(c) + values;
      bool link = false;
      for (const auto& range : ours.links) link = link || (c >= range.first && c < range.second);
      // LibreOffice draws hyperlink text as a field in the scheme's hyperlink colour, underlined.
      if (link) {
        ++tally->links;
        continue;
      }
      if (mask & 0x1) tally->Note("bold", lo.bold == int(format.style & kStyleBold), here);
      if (mask & 0x2) tally->Note("italic", lo.italic == int((format.style & kStyleItalic) != 0), here);
      if (mask & 0x4) tally->Note("underline", lo.underline == int((format.style & kStyleUnderline) != 0), here);
      if (mask & 0x20000) tally->Note("size", lo.height == format.size * 10, here);
      // A stored index byte 0 names scheme colour 0 (the background colour), as LibreOffice reads it.
      if ((mask & 0x40000) && (atom.U32(offset + 8 + CharColourAt(mask)) >> 24) == 0)
        tally->Note("colour of index byte 0", lo.colour == resolve(0x08000000u), here);
      if (mask & 0x40000) tally->Note("colour", lo.colour == rgb, here);
    }
    first += count;
    offset += size;
  }
}

// For every text block of every slide LibreOffice opens whose text it shows in one shape, the fields its
// runs set equal LibreOffice's text portions: bold, italic, underline, size and colour per character,
// alignment per paragraph, and every paragraph's indent level. Left out, with why: hyperlink text
// (LibreOffice draws it as a field in the hyperlink colour, underlined). Colours stored with index byte
// 0 are counted apart too: GetRGB gives them as scheme colour 0, as LibreOffice does.
TEST(SlideFormatsLibreOffice, ExplicitRunFormatsEqualWhatLibreOfficeReads) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<std::string> files = test::CorpusPresentations(corpus);
  std::map<std::string, LoPages> office;
  ASSERT_NO_FATAL_FAILURE(LoadLibreOffice(files, &office));
  Tally tally;
  unsigned blocks = 0, matched = 0;
  for (const std::string& path : files) {
    if (office.count(path) == 0) continue;
    SCOPED_TRACE(path);
    test::OpenedPresentation presentation;
    if (presentation.Open(path) != NO_ERROR) continue;
    const DPowerPointFile& model = presentation.model;
    VFile* stream = presentation.stream;
    const uint32_t size = presentation.size;
    std::vector<std::vector<OurBlock>> outline;
    // Text can be held in the document's slide list instead of the slide's own drawing, so blocks
    // are gathered from both.
    if (model.SlideListPosition() != 0) CollectBlocks(stream, size, model.SlideListPosition(), true, &outline);
    LoPages& pages = office[path];
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (unsigned index = 0; index < model.SlideList().GetCount(); ++index) {
      uint32_t container = 0;
      if (model.GetPersistObjStreamPos(model.SlideList()[index].atom.persistIdRef, &container, nullptr) != NO_ERROR)
        continue;
      std::vector<std::vector<OurBlock>> drawn;
      const uint32_t drawing = FindChild(stream, size, container, kRecordDrawing);
      if (drawing != 0) CollectBlocks(stream, size, drawing, false, &drawn);
      std::vector<OurBlock> slideBlocks = index < outline.size() ? outline[index] : std::vector<OurBlock>();
      if (!drawn.empty()) slideBlocks.insert(slideBlocks.end(), drawn[0].begin(), drawn[0].end());
      // The slide's scheme, or its master's.
      DSlideColorScheme scheme, masterScheme;
      MasterScheme master;
      uint32_t own = 0;
      DSlideColorScheme::FindColorSchemeAtom(stream, size, container, &own);
      if (own != 0) scheme.ReadColorSchemeAtom(stream, own);
      const uint32_t slideAtom = FindChild(stream, size, container, kSlideAtomType);
      AtomBody atomBody;
      if (slideAtom != 0 && atomBody.Read(stream, slideAtom) == NO_ERROR) {
        const DByteView view = atomBody.View();
        // Bit 0x2 of the slide's flags says that it follows its master's scheme, which the
        // resolver supplies through master.
        scheme.SetUsesMasterScheme((view.U16(20) & 0x2) != 0);
        for (unsigned m = 0; m < model.MasterList().GetCount(); ++m) {
          uint32_t masterContainer = 0;
          if (model.MasterList()[m].atom.slideId != view.U32(12) ||
              model.GetPersistObjStreamPos(model.MasterList()[m].atom.persistIdRef, &masterContainer, nullptr) !=
                  NO_ERROR)
            continue;
          uint32_t at = 0;
          DSlideColorScheme::FindColorSchemeAtom(stream, size, masterContainer, &at);
          if (at != 0 && masterScheme.ReadColorSchemeAtom(stream, at) == NO_ERROR) master.scheme = &masterScheme;
        }
      }
      for (const OurBlock& block : slideBlocks) {
        if (block.style == 0 || block.text.empty()) continue;
        ++blocks;
        // LibreOffice's pages are keyed by the same zero-based index as the slide list. A page it
        // did not give is created empty and matches nothing.
        const LoBlock* theirs = Claim(&pages[int(index)], block.text);
        if (theirs == nullptr) continue;
        ++matched;
        CompareBlock(stream, block, *theirs, SchemeResolver(&scheme, &master), name + " slide " + std::to_string(index),
                     &tally);
      }
    }
  }
  std::printf("Slide formats against LibreOffice: %u of %u text blocks with runs found among its shapes; %u hyperlink "
              "characters left out%s\n", matched, blocks, tally.links, tally.Summary().c_str());
  // Were no text to match, no field would be compared and the check below would pass with nothing
  // tested.
  EXPECT_GT(matched, 0u);
  tally.ExpectNoDifference();
}

// A block of a model's slide as CompareBlock reads it: its text, its run atom and its hyperlink ranges.
OurBlock SlideBlock(DPowerPointSlide* slide, uint32_t block) {
  OurBlock ours;
  uint16_t* text = nullptr;
  uint32_t length = 0;
  // The caller owns the text buffer, hence the delete[] below, which does nothing when the pointer
  // is still null.
  if (slide->GetTextBlockText(block, &text, &length) == NO_ERROR && text != nullptr)
    for (uint32_t k = 0; k < length; ++k) ours.text.push_back(text[k] == 0x0B ? u'\n' : char16_t(text[k]));
  delete[] text;
  const PrvTextBlockInfo* info = slide->TextBlock(block);
  ours.style = info->stylePosition;
  for (uint32_t k = 0; k < info->interactiveCount; ++k) {
    uint8_t range[8];
    if (info->interactive[k].range != 0 &&
        ReadBytesAt(slide->Stream(), info->interactive[k].range + kRecordHeaderSize, range, sizeof range) == NO_ERROR)
      ours.links.push_back({DByteView(range, 8).U32(0), DByteView(range, 8).U32(4)});
  }
  return ours;
}

// The slide's character runs over its master styles against the atom's own: the same counts, and the
// fields the atom sets as it sets them.
void CompareSlideRuns(DPowerPointSlide* slide, uint32_t block, const OurBlock& ours, const std::string& where,
                      Tally* tally) {
  AtomBody body;
  ASSERT_EQ(body.Read(slide->Stream(), ours.style), NO_ERROR);
  const DByteView atom = body.View();
  const uint64_t covered = ours.text.size() + 1;
  uint32_t offset = 0;
  for (uint64_t sum = 0; sum < covered && offset < atom.Size();) {
    PowerPointParaFormat format = {};
    uint32_t count = 0, size = 0;
    uint16_t level = 0;
    if (ParseStyleTextPropAtomParaAtts(1, atom, offset, &count, &level, &format, &size) != NO_ERROR) return;
    sum += count;
    offset += size;
  }
  uint64_t sum = 0;
  for (uint16_t run = 0; sum < covered && offset < atom.Size(); ++run) {
    PowerPointCharFormat raw = {};
    uint32_t count = 0, size = 0;
    if (ParseStyleTextPropAtomCharAtts(atom, offset, &count, &raw, &size) != NO_ERROR) return;
    PowerPointCharFormat laid = {};
    uint32_t length = 0;
    const BrmResult rc = slide->GetTextBlockCharFmtRun(block, 0xFFFFFFFF, run, &length, &laid);
    // Only what the atom sets is demanded; the slide's run may have more flags, filled in from the
    // master styles. Font, size and colour are compared by value, the style bits only by their
    // flag.
    const uint32_t set = raw.flags & (kCharStyle | kCharFont | kCharSize | kCharColor);
    tally->Note("character runs through the slide",
                rc == NO_ERROR && length == count && (laid.flags & set) == set &&
                    (!(set & kCharSize) || laid.size == raw.size) && (!(set & kCharColor) || laid.color == raw.color) &&
                    (!(set & kCharFont) || laid.font == raw.font),
                where + " run " + std::to_string(run));
    sum += count;
    offset += size;
  }
}

// The same comparison through the model's slide objects: their blocks (text boxes added), their runs'
// atoms and their GetRGB, which finds the slide's scheme or its master's itself.
TEST(SlideFormatsLibreOffice, TheModelsSlidesGiveTheSameFormats) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<std::string> files = test::CorpusPresentations(corpus);
  // Parsed afresh, since Claim marks the blocks it hands out; marks left by the other test would
  // leave no partner here.
  std::map<std::string, LoPages> office;
  ASSERT_NO_FATAL_FAILURE(LoadLibreOffice(files, &office));
  Tally tally;
  unsigned blocks = 0, matched = 0;
  for (const std::string& path : files) {
    if (office.count(path) == 0) continue;
    SCOPED_TRACE(path);
    test::OpenedPresentation presentation;
    if (presentation.Open(path) != NO_ERROR) continue;
    DPowerPointFile& model = presentation.model;
    LoPages& pages = office[path];
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (unsigned index = 0; index < model.SlideList().GetCount(); ++index) {
      ISlide* made = nullptr;
      if (model.GetSlide(model.SlideList()[index].atom.slideId, &made) != NO_ERROR) continue;
      auto* slide = static_cast<DPowerPointSlide*>(made);
      // Must come before the count, since it adds the drawing's text boxes to the blocks.
      EXPECT_EQ(slide->AddTextboxesAsTextBlocks(), NO_ERROR);
      uint32_t count = 0;
      EXPECT_EQ(slide->GetTextBlockCount(&count), NO_ERROR);
      // Uses the slide, so it must not be called after Release below.
      const ColourResolver resolve = [slide](uint32_t word) {
        uint8_t flag = 0, r = 0, g = 0, b = 0;
        EXPECT_EQ(slide->GetRGB(word, &flag, &r, &g, &b), NO_ERROR);
        return (int(r) << 16) | (int(g) << 8) | b;
      };
      for (uint32_t k = 0; k < count; ++k) {
        const OurBlock block = SlideBlock(slide, k);
        if (block.style == 0 || block.text.empty()) continue;
        ++blocks;
        const LoBlock* theirs = Claim(&pages[int(index)], block.text);
        if (theirs == nullptr) continue;
        ++matched;
        CompareBlock(slide->Stream(), block, *theirs, resolve, name + " slide " + std::to_string(index), &tally);
        CompareSlideRuns(slide, k, block, name + " slide " + std::to_string(index) + " block " + std::to_string(k),
                         &tally);
      }
      slide->Release();
    }
  }
  std::printf("Slide formats through the model's slides: %u of %u blocks with runs found among LibreOffice's shapes%s\n",
              matched, blocks, tally.Summary().c_str());
  EXPECT_GT(matched, 0u);
  tally.ExpectNoDifference();
}

}  // namespace
}  // namespace lanternarium
