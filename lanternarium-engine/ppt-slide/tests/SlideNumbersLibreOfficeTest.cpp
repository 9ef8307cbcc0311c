/*
 * Checks the automatic paragraph numbers of a six-slide fixture presentation in two ways.
 * TextBoxes collects each text box's text and run records from a slide's drawing,
 * GetTextBlockAutoNumber turns them into number strings, and these must equal a fixed list and
 * then turn up in order in the text LibreOffice prints for that page. The second test asks the
 * model's slide objects for the same numbers and needs no LibreOffice. Both ask once a paragraph,
 * at its first character.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt-slide/DSlideDrawing.h"
#include "lanternarium-engine/ppt-slide/SlideAutoNumber.h"
#include "lanternarium-engine/ppt-slide/tests/support/TextParagraphs.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

constexpr uint16_t kExtendedAtom = 0x0FAC;
constexpr uint16_t kTagDataBlob = 0x138B;

// A text box of the drawing with the run records of its shape.
struct NumberedBox {
  std::u16string text;
  TextBlockRuns runs = {};
};

// The text boxes of a drawing: each ClientTextbox with its text, runs and ruler, and the
// StyleTextProp9Atom its shape's tags hold (the first record of a tag's data blob).
std::vector<NumberedBox> TextBoxes(VFile* stream, uint32_t size, uint32_t drawing) {
  std::vector<NumberedBox> boxes;
  // The latest extended atom of the current shape. It is handed to the box when the ClientTextbox
  // is met, so the tags must come before the text box within the shape.
  uint32_t extended = 0;
  const PptRecordWalker walker(stream, size, nullptr);
  walker.WalkRecord(drawing, [&](const PptRecord& record, WalkStep* step) {
    *step = record.header.IsContainer() ? WalkStep::kDescend : WalkStep::kSkip;
    const uint16_t type = record.header.type;
    // A new shape forgets the last one's atom; otherwise a box without tags would be numbered by
    // its neighbour's.
    if (type == kArtSpContainer) extended = 0;
    PptRecordHeader inner;
    // The blob must hold at least a record header before one is read inside it, and that check
    // also keeps the subtraction for the inner length from wrapping below zero.
    if (type == kTagDataBlob && record.header.length >= kRecordHeaderSize &&
        ReadRecordHeader(stream, record.offset + kRecordHeaderSize, &inner) == NO_ERROR &&
        inner.type == kExtendedAtom && inner.length <= record.header.length - kRecordHeaderSize)
      extended = record.offset + kRecordHeaderSize;
    if (type == kArtClientTextbox) {
      boxes.push_back(NumberedBox());
      boxes.back().runs.stream = stream;
      boxes.back().runs.extended = extended;
    }
    if (boxes.empty()) return NO_ERROR;
    NumberedBox& box = boxes.back();
    if (type == kRecordTextHeaderAtom && record.header.length >= 4) {
      uint8_t word[4];
      if (ReadBytesAt(stream, record.offset + kRecordHeaderSize, word, 4) == NO_ERROR)
        box.runs.textType = DByteView(word, 4).U32(0);
    }
    // Only the two-byte text form is read; characters then counts UTF-16 units, not bytes.
    if (type == kRecordTextCharsAtom) {
      AtomBody body;
      if (body.Read(stream, record.offset) != NO_ERROR) return NO_ERROR;
      for (size_t k = 0; k + 1 < body.View().Size(); k += 2) box.text.push_back(char16_t(body.View().U16(k)));
      box.runs.characters = static_cast<uint32_t>(box.text.size());
    }
    if (type == kRecordStyleTextPropAtom) box.runs.styleTextProp = record.offset;
    if (type == kRecordTextRulerAtom) box.runs.ruler = record.offset;
    return NO_ERROR;
  });
  return boxes;
}

// Stands in for the master text styles, which give the bullet character these runs leave out.
class BulletMasters final : public IMasterTextStyles {
 public:
  // Gives U+2022 whatever the text type and level, and adds its flag to those already set in the
  // format.
  BrmResult GetMasterParaStyle(uint16_t, uint16_t, PowerPointParaFormat* format) override {
    format->flags |= kParaBulletChar;
    format->bulletChar = 0x2022;
    return NO_ERROR;
  }
  // Succeeds without touching the format, so nothing but the bullet character comes from a master.
  BrmResult GetMasterCharStyle(uint16_t, uint16_t, PowerPointCharFormat*) override { return NO_ERROR; }
  BrmResult GetMasterExtendedParaStyle(uint16_t, uint16_t, PowerPointExtendedParaFormat*) override { return NO_ERROR; }
};

// The pages of the oracle's answer, each page's lines joined without white space.
std::vector<std::string> Pages(const std::string& output) {
  // A "P " line opens a page and "F " lines are skipped. Spaces are taken out so that a number
  // printed with gaps still matches: "( IV )" becomes "(IV)".
  std::vector<std::string> pages;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("P ", 0) == 0) {
      pages.emplace_back();
    } else if (!pages.empty() && line.rfind("F ", 0) != 0) {
      for (char c : line)
        if (c != ' ') pages.back() += c;
    }
  }
  return pages;
}

// On a presentation LibreOffice stored from numbered lists (make_number_fixtures.py), the number text of
// every paragraph occurs, in order, in the text LibreOffice prints on the slide's page.
TEST(SlideNumbersLibreOffice, NumbersOccurInOrderOnTheSlidesPrintedPage) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string fixture = officina::test::SourceDir() + "/lanternarium-engine/ppt-slide/tests/fixtures/numbers.ppt";
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/ppt-slide/tests/lo_slide_pdf_text.py", {fixture},
                &output),
            0);
  const std::vector<std::string> pages = Pages(output);
  test::OpenedPresentation presentation;
  ASSERT_EQ(presentation.Open(fixture), NO_ERROR);
  const DPowerPointFile& model = presentation.model;
  // Both counts are asserted before the loop, which indexes the slides, pages and expected lists
  // by the same six positions.
  ASSERT_EQ(model.SlideList().GetCount(), 6u);
  ASSERT_EQ(pages.size(), 6u);
  const std::vector<std::vector<std::string>> expected = {
      {"c)", "I.", "d)"}, {"1.", "2.", "3."}, {"(IV)", "(V)"}, {"7)", "8)", "I.", "9)"},
      {"i.", "ii.", "iii."}, {"A.", "B."}};
  BulletMasters masters;
  for (unsigned index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    uint32_t container = 0, drawing = 0;
    ASSERT_EQ(model.GetPersistObjStreamPos(model.SlideList()[index].atom.persistIdRef, &container, nullptr), NO_ERROR);
    ASSERT_EQ(DSlideDrawing::FindDrawingRecord(presentation.stream, presentation.size, container, &drawing), NO_ERROR);
    std::vector<std::string> numbers;
    for (const NumberedBox& box : TextBoxes(presentation.stream, presentation.size, drawing)) {
      // Offset 0 means the record was not met; a box without both has no automatic numbers to ask
      // for.
      if (box.runs.styleTextProp == 0 || box.runs.extended == 0) continue;
      test::TextParagraphs bounds(box.text);
      // Asks only at paragraph starts: position 0 and behind each '\r'. In "a\rb" these are 0 and
      // 2.
      for (uint32_t c = 0; c < box.text.size(); ++c) {
        if (c > 0 && box.text[c - 1] != u'\r') continue;
        VString number;
        bool bullet = false;
        ASSERT_EQ(GetTextBlockAutoNumber(box.runs, &masters, &bounds, c, &number, &bullet), NO_ERROR);
        EXPECT_FALSE(bullet);
        numbers.push_back(test::Narrow(number));
      }
    }
    EXPECT_EQ(numbers, expected[index]);
    // Each search starts behind the number found before, which is what proves the order: with "7)"
    // found at 10, "8)" is looked for from 12. A number not found leaves from as it is, so that
    // the later ones are still checked.
    size_t from = 0;
    for (const std::string& number : numbers) {
      const size_t at = pages[index].find(number, from);
      EXPECT_NE(at, std::string::npos) << number << " after " << from << " in " << pages[index];
      if (at != std::string::npos) from = at + number.size();
    }
  }
}

// The model's slides number the same paragraphs of their text boxes themselves: the extended runs
// the shapes' tags hold, over the document's own master styles.
TEST(SlideNumbersLibreOffice, TheModelsSlidesNumberTheirTextBoxes) {
  const std::string fixture = officina::test::SourceDir() + "/lanternarium-engine/ppt-slide/tests/fixtures/numbers.ppt";
  test::OpenedPresentation presentation;
  ASSERT_EQ(presentation.Open(fixture), NO_ERROR);
  DPowerPointFile& model = presentation.model;
  ASSERT_EQ(model.SlideList().GetCount(), 6u);
  const std::vector<std::vector<std::string>> expected = {
      {"c)", "I.", "d)"}, {"1.", "2.", "3."}, {"(IV)", "(V)"}, {"7)", "8)", "I.", "9)"},
      {"i.", "ii.", "iii."}, {"A.", "B."}};
  for (unsigned index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    ISlide* made = nullptr;
    ASSERT_EQ(model.GetSlide(model.SlideList()[index].atom.slideId, &made), NO_ERROR);
    auto* slide = static_cast<DPowerPointSlide*>(made);
    // Adds the text boxes to the slide's blocks, so it has to run before the count is taken.
    ASSERT_EQ(slide->AddTextboxesAsTextBlocks(), NO_ERROR);
    uint32_t count = 0;
    ASSERT_EQ(slide->GetTextBlockCount(&count), NO_ERROR);
    std::vector<std::string> numbers;
    for (uint32_t block = 0; block < count; ++block) {
      const PrvTextBlockInfo* info = slide->TextBlock(block);
      // Keeps to text boxes that have extended runs, as the first test does, so that the same
      // expected lists apply.
      if (info->containerKind != kBlockOfTextBox || info->extendedStylePosition == 0) continue;
      uint16_t* text = nullptr;
      uint32_t length = 0;
      ASSERT_EQ(slide->GetTextBlockText(block, &text, &length), NO_ERROR);
      for (uint32_t c = 0; c < length; ++c) {
        if (c > 0 && text[c - 1] != u'\r') continue;
        VString number;
        // Starts as true, so the check below shows that the call itself clears it for a numbered
        // paragraph.
        bool bullet = true;
        EXPECT_EQ(slide->GetTextBlockAutoNumber(block, 0xFFFFFFFF, c, &number, &bullet), NO_ERROR);
        EXPECT_FALSE(bullet);
        numbers.push_back(test::Narrow(number));
      }
      // The text was allocated for the caller, who frees it once its paragraphs are numbered.
      delete[] text;
    }
    EXPECT_EQ(numbers, expected[index]);
    slide->Release();
  }
}

}  // namespace
}  // namespace lanternarium
