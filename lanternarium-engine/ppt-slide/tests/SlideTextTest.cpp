/*
 * Writes a small presentation to a temporary folder, opens it through the file model and checks
 * what its slides report: text blocks, notes, titles, paragraph bounds, fonts, timing and
 * animation targets. OpenDeck holds the built deck, the extender and the model, and hands out
 * slides whose references the tests give back with Release. The later tests are about keeping
 * cached slides right: the extender owns the listener manager on whose channel shift, reload and
 * delete messages are broadcast, and slides must adjust their stored stream positions.
 * ShiftedParent lets a newly built slide read the moved stream, as the standard against which a
 * cached one is compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt-slide/tests/support/SlideBytes.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/IPowerPointParentFile.h"
#include "lanternarium-engine/ppt/PptRecord.h"
#include "package/messages/DListenerManager.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using test::SlideDeck;

// Supplies a real listener manager, so that a test can broadcast on the same channel on which the
// model's slides listen. The other two services are absent.
class ListeningExtender final : public officina::test::BasicFakeExtender<IPlatformModelExtender> {
 public:
  DListenerManager* GetListenerManager() override { return &listeners; }
  DAppStateBase* GetAppState() override { return nullptr; }
  DResourceManagerBase* GetResourceManager() override { return nullptr; }
  DListenerManager listeners;
};

struct OpenDeck {
  // Failures in here do not stop the test, since gtest's ASSERT macros cannot be used in a
  // constructor. The result of opening is kept instead, and a test must check it before it touches
  // the model.
  explicit OpenDeck(const test::SlideDeckSpec& spec = test::StandardDeckSpec())
      : deck(test::BuildSlideDeck(spec)), folder(officina::test::MakeTempDir()) {
    const std::string path = folder + "/deck.ppt";
    EXPECT_TRUE(test::WritePresentation(path, deck.fixture.document, deck.fixture.currentUser));
    VFile file;
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    opened = model.OpenFile(&file, &extender);
  }
  ~OpenDeck() { model.CloseFile(); }

  // The caller owns one reference to the slide and must release it before the deck goes out of
  // scope. On failure the pointer stays null.
  DPowerPointSlide* Slide(uint32_t id) {
    ISlide* slide = nullptr;
    EXPECT_EQ(model.GetSlide(id, &slide), NO_ERROR);
    return static_cast<DPowerPointSlide*>(slide);
  }

  SlideDeck deck;
  std::string folder;
  // Declared before the model and therefore destroyed after it, so the listener manager is still
  // there while the model goes away.
  ListeningExtender extender;
  DPowerPointFile model;
  BrmResult opened = NO_ERROR;
};

// The slide hands over a buffer that the caller must free with delete[]. A null buffer is read as
// an empty text, whatever the length says.
std::u16string Text(ISlide* slide, uint32_t block) {
  uint16_t* text = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(slide->GetTextBlockText(block, &text, &length), NO_ERROR);
  std::u16string out(text != nullptr ? reinterpret_cast<const char16_t*>(text) : u"", text != nullptr ? length : 0);
  delete[] text;
  return out;
}

std::u16string Note(ISlide* slide) {
  uint16_t* text = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(slide->GetNote(&text, &length), NO_ERROR);
  std::u16string out(text != nullptr ? reinterpret_cast<const char16_t*>(text) : u"", text != nullptr ? length : 0);
  delete[] text;
  return out;
}

// What the tests compare of a text block. Shape ids depend on how the deck was built, so only the
// presence of one is kept.
struct ExpectedBlock {
  uint32_t type;
  uint32_t flags;
  std::u16string text;
  bool hasShape;
};

std::vector<ExpectedBlock> Blocks(DPowerPointSlide* slide) {
  uint32_t count = 0;
  EXPECT_EQ(slide->GetTextBlockCount(&count), NO_ERROR);
  std::vector<ExpectedBlock> out;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t type = 0;
    uint32_t flags = 0;
    EXPECT_EQ(slide->GetTextBlockType(k, &type), NO_ERROR);
    EXPECT_EQ(slide->GetTextBlockFlags(k, &flags), NO_ERROR);
    out.push_back({type, flags, Text(slide, k), slide->TextBlock(k)->shapeId != 0});
  }
  return out;
}

void ExpectBlocks(const std::vector<ExpectedBlock>& got, const std::vector<ExpectedBlock>& want, const char* name) {
  // On a mismatch this returns from the helper, before the loop can index past the end of the
  // shorter list; the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got[k].type, want[k].type) << name << " block " << k;
    EXPECT_EQ(got[k].flags, want[k].flags) << name << " block " << k;
    EXPECT_TRUE(got[k].text == want[k].text) << name << " block " << k;
    EXPECT_EQ(got[k].hasShape, want[k].hasShape) << name << " block " << k;
  }
}

// Each slide is read three times: as opened, after its text boxes were added, and after they were
// asked for again. The second request must not append them twice.
TEST(SlideText, BlocksOfEveryKindOfSlide) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  struct Case {
    const char* name;
    uint32_t slideId;
    std::vector<ExpectedBlock> before;  // as Init finds them
    std::vector<ExpectedBlock> after;   // with the drawing's text boxes
  };
  // Characters up to 0xFF have to arrive with the same value; U+0080 in particular must not turn
  // into the character that a Windows code page has at 0x80.
  const std::u16string narrow = u"Caf\u00e9 \u00ff\u0080";
  const std::vector<ExpectedBlock> listed = {{0, 0, u"Listed title", false},
                                             {1, 0, u"First point\rSecond point\vline", false}};
  // Text boxes are appended after the listed texts, so the indexes of the earlier blocks stay
  // valid.
  std::vector<ExpectedBlock> listedAfter = listed;
  listedAfter.push_back({4, 1, u"A text box", true});
  listedAfter.push_back({4, 1, narrow, true});
  // Container-only text: each with its shape, the second title and third and fourth bodies made type 4;
  // the text box is not a placeholder and comes only with the text boxes.
  const std::vector<ExpectedBlock> contained = {{0, 0, u"Own title", true},  {4, 1, u"Second title", true},
                                                {1, 0, u"Body one", true},   {1, 0, u"Body two", true},
                                                {4, 1, u"Body three", true}, {4, 1, u"Centred", true}};
  std::vector<ExpectedBlock> containedAfter = contained;
  containedAfter.push_back({4, 1, u"Box", true});
  // This slide has no text boxes, which is why its list is the same before and after.
  const std::vector<ExpectedBlock> untitled = {{1, 0, u"Only a body", false}};
  // The master's placeholders are text boxes of its drawing and keep their types.
  const std::vector<ExpectedBlock> master = {{0, 0, u"Master title", true}, {1, 0, u"Master body", true}};
  const Case cases[] = {
      {"slide-list text", open.deck.slideIds[0], listed, listedAfter},
      {"container text", open.deck.slideIds[1], contained, containedAfter},
      {"no title", open.deck.slideIds[2], untitled, untitled},
      {"no text", open.deck.slideIds[3], {}, {}},
      {"master", open.deck.masterId, {}, master},
  };
  for (const Case& c : cases) {
    DPowerPointSlide* slide = open.Slide(c.slideId);
    ASSERT_NE(slide, nullptr) << c.name;
    ExpectBlocks(Blocks(slide), c.before, c.name);
    ASSERT_EQ(slide->AddTextboxesAsTextBlocks(), NO_ERROR);
    ExpectBlocks(Blocks(slide), c.after, c.name);
    // Text boxes are added once.
    ASSERT_EQ(slide->AddTextboxesAsTextBlocks(), NO_ERROR);
    ExpectBlocks(Blocks(slide), c.after, c.name);
    uint32_t type = 0;
    // The number of blocks is the first index out of range, and both calls must refuse it rather
    // than return an empty block.
    EXPECT_EQ(slide->GetTextBlockType(static_cast<uint32_t>(c.after.size()), &type), ssdmErrInvalidTextBlockIndex);
    uint16_t* text = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(slide->GetTextBlockText(static_cast<uint32_t>(c.after.size()), &text, &length),
              ssdmErrInvalidTextBlockIndex);
    if (!c.after.empty()) {
      // A null text pointer asks for the length alone. The length pointer, on the other hand, is
      // required.
      EXPECT_EQ(slide->GetTextBlockText(0, nullptr, &length), NO_ERROR);
      EXPECT_EQ(length, c.after[0].text.size());
      EXPECT_EQ(slide->GetTextBlockText(0, &text, nullptr), generalErrNULLPointer);
    }
    slide->Release();
  }
}

TEST(SlideText, TitlesNotesAndSlideNumberFields) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  // The first title comes from the slide list and the second from the slide's own container.
  // Slides without a title succeed with an empty string.
  const std::u16string titles[] = {u"Listed title", u"Own title", u"", u""};
  for (size_t k = 0; k < 4; ++k) {
    VString title;
    ASSERT_EQ(open.model.GetSlideTitle(open.deck.slideIds[k], &title), NO_ERROR) << k;
    // An empty title may have no wide buffer at all, so the pointer is tested before a string is
    // made of it.
    const unsigned short* wide = title.GetWideStringPointer();
    const std::u16string got = wide != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(wide), title.GetNumChars()) : u"";
    EXPECT_TRUE(got == titles[k]) << k;
  }
  DPowerPointSlide* untitled = open.Slide(open.deck.slideIds[2]);
  uint32_t block = 0;
  EXPECT_EQ(untitled->GetTitleTextBlock(&block), ssdmErrTextBlockNotFound);
  // When there is no title the index is set to 0xFFFFFFFF rather than left alone, so it cannot be
  // mistaken for block 0.
  EXPECT_EQ(block, 0xFFFFFFFFu);
  // Starts as true so that the answer false has to be written, not just left over. The 9s below
  // serve the same end.
  bool has = true;
  ASSERT_EQ(untitled->HasNote(&has), NO_ERROR);
  EXPECT_FALSE(has);
  EXPECT_TRUE(Note(untitled).empty());
  uint32_t start = 9;
  uint32_t end = 9;
  // Without notes the bounds are an empty range and the call succeeds; a caller need not ask
  // HasNote first.
  EXPECT_EQ(untitled->GetNoteBlockParagraphBounds(kNotesTextBlock, 0, &start, &end), NO_ERROR);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  untitled->Release();

  DPowerPointSlide* slide = open.Slide(open.deck.slideIds[0]);
  ASSERT_EQ(slide->HasNote(&has), NO_ERROR);
  EXPECT_TRUE(has);
  // The slide-number field at character 14 reads as a space in the notes and in their parts.
  EXPECT_TRUE(Note(slide) == u"Note of slide   here");
  uint16_t buffer[8] = {};
  uint32_t copied = 0;
  ASSERT_EQ(slide->GetNoteInParts(12, buffer, 4, &copied), NO_ERROR);
  // Character 12 is the last letter of "slide", and 13 to 15 are a space, the field and a space,
  // so four characters from 12 read as "e" and three spaces.
  EXPECT_EQ(copied, 4u);
  EXPECT_TRUE(std::u16string(reinterpret_cast<char16_t*>(buffer), 4) == u"e   ");
  // With no buffer the call gives the whole length, which a caller can use to size one.
  ASSERT_EQ(slide->GetNoteInParts(0, nullptr, 0, &copied), NO_ERROR);
  EXPECT_EQ(copied, 20u);
  // At the end only the terminating 0; past it nothing.
  ASSERT_EQ(slide->GetNoteInParts(20, buffer, 8, &copied), NO_ERROR);
  // The text has 20 characters, so position 20 holds its terminator and that counts as one
  // character copied.
  EXPECT_EQ(copied, 1u);
  // A marker to show that a start past the end leaves the buffer untouched as well as reporting 0.
  buffer[0] = 0x1234;
  ASSERT_EQ(slide->GetNoteInParts(400, buffer, 8, &copied), NO_ERROR);
  EXPECT_EQ(copied, 0u);
  EXPECT_EQ(buffer[0], 0x1234);
  // The bounds call serves the notes block only; a slide's text block has
  // GetTextBlockParagraphBoundaries for that.
  EXPECT_EQ(slide->GetNoteBlockParagraphBounds(0, 0, &start, &end), ssdmErrNotImplemented);
  EXPECT_EQ(slide->GetNoteBlockParagraphBounds(kNotesTextBlock, 21, &start, &end), ssdmErrTextBlockNotFound);
  ASSERT_EQ(slide->GetNoteBlockParagraphBounds(kNotesTextBlock, 3, &start, &end), NO_ERROR);
  EXPECT_EQ(start, 0u);
  // The notes are one paragraph of 20 characters, and the end includes the implied mark: 20 + 1.
  EXPECT_EQ(end, 21u);
  uint32_t flags = 7;
  EXPECT_EQ(slide->GetTextBlockFlags(kNotesTextBlock, &flags), NO_ERROR);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(slide->GetTextBlockFlags(0, nullptr), generalErrInvalidParameter);
  bool editable = false;
  ASSERT_EQ(slide->GetNoteEditSupport(&editable), NO_ERROR);
  EXPECT_TRUE(editable);
  // In "First point\rSecond point\vline" the mark is at 11, so the second paragraph starts at 12.
  // The vertical tab breaks the line but not the paragraph, which runs to the end of the 29
  // characters plus the implied mark, 30.
  ASSERT_EQ(slide->GetTextBlockParagraphBoundaries(1, 14, &start, &end), NO_ERROR);
  EXPECT_EQ(start, 12u);
  EXPECT_EQ(end, 30u);
  slide->Release();
}

// A range starts after the previous mark and ends just past its own, so neighbouring ranges meet
// without a gap. The last paragraph is treated as if a mark followed the text: "abc" gives 0 to 4
// and an empty text 0 to 1. For "ab\rcd\ref" at 4, the marks at 2 and 5 give 3 to 6. A position
// past the end counts as being at the end.
TEST(SlideText, ParagraphBoundaries) {
  struct Case {
    std::u16string text;
    uint32_t pos;
    uint32_t start;
    uint32_t end;
  };
  const Case cases[] = {
      {u"\rabc", 2, 1, 5},       // an empty first paragraph
      {u"ab\rcd\ref", 4, 3, 6},  // a middle paragraph
      {u"ab\rcd", 2, 0, 3},      // at a paragraph mark
      {u"ab\rcd", 3, 3, 6},      // just after one
      {u"abc", 3, 0, 4},         // at the end
      {u"abc", 9, 0, 4},         // past it
      {u"", 0, 0, 1},
      {u"a\r\r", 0, 0, 2},
  };
  for (const Case& c : cases) {
    uint32_t start = 99;
    uint32_t end = 99;
    ASSERT_EQ(FindParagraphBoundaries(reinterpret_cast<const uint16_t*>(c.text.c_str()),
                                      static_cast<uint32_t>(c.text.size()), c.pos, &start, &end),
              NO_ERROR);
    EXPECT_EQ(start, c.start) << c.pos;
    EXPECT_EQ(end, c.end) << c.pos;
  }
  uint32_t start = 7;
  uint32_t end = 7;
  EXPECT_EQ(FindParagraphBoundaries(nullptr, 3, 0, &start, &end), ssdmErrMemoryError);
  // On a null text the outputs keep what they held, so callers must look at the result first.
  EXPECT_EQ(start, 7u);
}

TEST(SlideText, SlideAtomsTimingAndRange) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  DPowerPointSlide* slide = open.Slide(open.deck.slideIds[0]);
  uint32_t value = 0;
  ASSERT_EQ(slide->GetMasterSlideID(&value), NO_ERROR);
  EXPECT_EQ(value, test::kMasterSlideId);
  ASSERT_EQ(slide->GetSlideLayout(&value), NO_ERROR);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(slide->GetLayoutPlaceholderType(1, &value), NO_ERROR);
  EXPECT_EQ(value, 14u);
  // An index beyond the layout's placeholders succeeds but writes nothing, which the 77 makes
  // visible. A caller has to set its variable beforehand.
  value = 77;
  ASSERT_EQ(slide->GetLayoutPlaceholderType(8, &value), NO_ERROR);
  EXPECT_EQ(value, 77u);
  bool flag = false;
  ASSERT_EQ(slide->UsesMasterSlideBackground(&flag), NO_ERROR);
  EXPECT_TRUE(flag);
  ASSERT_EQ(slide->UsesMasterSlideColorScheme(&flag), NO_ERROR);
  EXPECT_TRUE(flag);
  ASSERT_EQ(slide->HasDrawing(&flag), NO_ERROR);
  EXPECT_TRUE(flag);
  uint32_t width = 0;
  ASSERT_EQ(slide->GetDimensions(&width, &value), NO_ERROR);
  EXPECT_EQ(width, 5760u);
  slide->Release();
  ASSERT_EQ(open.model.GetSlideTiming(open.deck.slideIds[0], &value), NO_ERROR);
  EXPECT_EQ(value, 2500u);
  EXPECT_EQ(open.model.GetSlideTiming(open.deck.slideIds[1], &value), 0x07372C2D);
  EXPECT_EQ(open.model.GetSlideTiming(12345, &value), ssdmErrSlideNotFound);
  uint16_t first = 9;
  uint16_t last = 9;
  ASSERT_EQ(open.model.GetSlideshowRange(&first, &last), NO_ERROR);
  // The range is given in indexes that start at 0; the whole deck of four slides would be 0 to 3.
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 2u);
  EXPECT_FALSE(open.model.IsAutoRunEnabled());
  uint16_t count = 0;
  ASSERT_EQ(open.model.GetSlideCount(&count, false), NO_ERROR);
  EXPECT_EQ(count, 4u);
  uint32_t id = 0;
  // With four slides the valid indexes are 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(open.model.GetSlideID(4, &id, false), ssdmErrSlideNotFound);
  ASSERT_EQ(open.model.GetSlideID(3, &id, false), NO_ERROR);
  EXPECT_EQ(id, open.deck.slideIds[3]);
  uint16_t index = 0;
  // Looking up the index of the id just fetched must lead back to 3.
  ASSERT_EQ(open.model.GetSlideIndex(id, &index), NO_ERROR);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(open.model.GetSlideIndex(7, &index), ssdmErrSlideNotFound);
  uint32_t possible = 0;
  // Asked with every bit set, the model answers with the single bit that it can act on.
  ASSERT_EQ(open.model.GetOptionalDataActions(0xFFFFFFFF, &possible), NO_ERROR);
  EXPECT_EQ(possible, 0x20000000u);
}

TEST(SlideText, SlideshowRangeWithoutTheRangeFlag) {
  test::SlideDeckSpec spec = test::StandardDeckSpec();
  // Replaces the standard deck's flags. The stored range is then ignored in favour of all four
  // slides, 0 to 3, and automatic running is on, the reverse of what the standard deck gives.
  spec.slideshowFlags = 1;
  OpenDeck open(spec);
  ASSERT_EQ(open.opened, NO_ERROR);
  uint16_t first = 9;
  uint16_t last = 9;
  ASSERT_EQ(open.model.GetSlideshowRange(&first, &last), NO_ERROR);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 3u);
  EXPECT_TRUE(open.model.IsAutoRunEnabled());
}

TEST(SlideText, FontsAndTheirBufferEdges) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  struct Case {
    std::u16string name;
    uint16_t characterSet;
    uint16_t pitch;
    uint16_t family;
  };
  const Case cases[] = {{u"Arial", 0, 2, 2}, {u"Times New Roman", 0, 2, 1}, {u"Wingdings", 2, 2, 0},
                        // A body of 20 bytes: its name as far as it goes, the missing bytes as 0.
                        {u"Cut", 0, 0, 0}};
  ASSERT_EQ(open.model.Fonts().Count(), 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    uint16_t name[34] = {};
    uint16_t characterSet = 9;
    uint16_t pitch = 9;
    uint16_t family = 9;
    // The size is in bytes, not characters: 34 units are 68 bytes.
    ASSERT_EQ(open.model.GetFontInfo(k, &characterSet, &pitch, &family, name, sizeof name), NO_ERROR);
    EXPECT_TRUE(std::u16string(reinterpret_cast<char16_t*>(name)) == cases[k].name) << k;
    EXPECT_EQ(characterSet, cases[k].characterSet) << k;
    EXPECT_EQ(pitch, cases[k].pitch) << k;
    EXPECT_EQ(family, cases[k].family) << k;
  }
  uint16_t name[34];
  // The pattern shows later how far the call wrote.
  for (uint16_t& unit : name) unit = 0xAAAA;
  uint16_t characterSet = 9;
  // A buffer of 40 bytes is reported as too small although the 15 characters of the name fit. The
  // name and the character set are filled in all the same, so this result does not mean that the
  // outputs are unusable. Null pointers for pitch and family are accepted.
  EXPECT_EQ(open.model.GetFontInfo(1, &characterSet, nullptr, nullptr, name, 40), ssdmErrBufferTooSmall);
  EXPECT_TRUE(std::u16string(reinterpret_cast<char16_t*>(name), 15) == u"Times New Roman");
  // The 40 bytes are 20 units: the last of them, 19, is cleared, and 20 lies outside the buffer
  // and must keep its pattern.
  EXPECT_EQ(name[19], 0);
  EXPECT_EQ(name[20], 0xAAAA);
  EXPECT_EQ(characterSet, 0);
  // Four fonts have indexes 0 to 3. The index is refused even when no output but the name is
  // wanted.
  EXPECT_EQ(open.model.GetFontInfo(4, nullptr, nullptr, nullptr, name, sizeof name), ssdmErrInvalidFontIndex);
}

TEST(SlideText, TheSlideCacheHandsOutOneObjectPerSlide) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  const uint32_t id = open.deck.slideIds[1];
  // Both requests return the same object, and each adds a reference of its own; releasing the
  // second leaves the first one valid.
  DPowerPointSlide* first = open.Slide(id);
  DPowerPointSlide* second = open.Slide(id);
  EXPECT_EQ(first, second);
  second->Release();
  // Held here: ReleaseMemory keeps it.
  ASSERT_EQ(open.model.ReleaseMemory(), NO_ERROR);
  DPowerPointSlide* third = open.Slide(id);
  // The pointers can be compared because the first is still held, so its address cannot have been
  // used again.
  EXPECT_EQ(third, first);
  third->Release();
  // Held elsewhere, the slide outlives its slot.
  open.model.RemoveSlideFromCache(id);
  // Leaving the cache drops the cache's reference only. The holder can still read texts from the
  // stream through the old object.
  EXPECT_TRUE(Text(first, 0) == u"Own title");
  DPowerPointSlide* fresh = open.Slide(id);
  // The old object is still alive at this point, so a different address proves that a new one was
  // built.
  EXPECT_NE(fresh, first);
  first->Release();
  fresh->Release();
  // Held by the cache alone, it goes with ReleaseMemory; the next request builds a new one.
  ASSERT_EQ(open.model.ReleaseMemory(), NO_ERROR);
  DPowerPointSlide* again = open.Slide(id);
  ASSERT_NE(again, nullptr);
  // One reference is the cache's and one the caller's. The count is checked instead of the
  // address, since a new object may well be placed where the freed one was.
  EXPECT_EQ(again->References(), 2);
  again->Release();
  ISlide* none = nullptr;
  EXPECT_EQ(open.model.GetSlide(0x7000, &none), ssdmErrSlideNotFound);
  // A failed request must leave the output null, so that nobody releases something that was not
  // handed out.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(open.model.GetSlide(0x80000077, &none), ssdmErrSlideNotFound);
}

// Every stored position of the slide, in one list.
std::vector<uint32_t> Positions(DPowerPointSlide* slide) {
  // The order is fixed: slide, notes block, animation targets, text blocks. Two lists of the same
  // slide can therefore be compared item by item, as long as the number of blocks did not change
  // between them.
  std::vector<uint32_t> out = {slide->ContainerPosition(), slide->DrawingPosition()};
  auto add = [&out](const PrvTextBlockInfo& b) {
    for (uint32_t p : {b.headerPosition, b.textPosition, b.stylePosition, b.rulerPosition, b.specialPosition,
                       b.extendedStylePosition})
      out.push_back(p);
    // Only the first slideNumberCount entries of the array are in use; the rest would bring
    // meaningless values into the list.
    for (uint32_t k = 0; k < b.slideNumberCount; ++k) out.push_back(b.slideNumbers[k]);
  };
  add(slide->NotesBlock());
  for (unsigned k = 0; k < slide->AnimationTargets().GetCount(); ++k) {
    const PrvAnimationTarget& t = slide->AnimationTargets()[k];
    // The shape id of a target is left out because it is not a stream offset and must not move.
    for (uint32_t p : {t.visualShapeAtom, t.timeNode2, t.timeNode4}) out.push_back(p);
  }
  uint32_t count = 0;
  slide->GetTextBlockCount(&count);
  for (uint32_t k = 0; k < count; ++k) add(*slide->TextBlock(k));
  return out;
}

TEST(SlideText, SlidesFollowTheMessagesOfTheirChannel) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  DPowerPointSlide* slide = open.Slide(open.deck.slideIds[0]);
  DPowerPointSlide* other = open.Slide(open.deck.slideIds[1]);
  ASSERT_EQ(slide->AddTextboxesAsTextBlocks(), NO_ERROR);
  // Taken after the text boxes were added, so that their positions are checked along with the
  // listed texts.
  const std::vector<uint32_t> before = Positions(slide);
  const std::u16string title = Text(slide, 0);
  // A shift at one of the positions moves it and every later one, and leaves the earlier ones.
  const uint32_t at = slide->TextBlock(0)->textPosition;
  auto* shift = new DPowerPointDataShiftMessage();
  // The message states that what lay at the offset or after it has moved by delta. The sender
  // keeps its own reference and releases it once the broadcast returns.
  shift->offset = at;
  shift->delta = 16;
  ASSERT_EQ(open.extender.listeners.BroadcastMessage(kPptModelChannel, shift), NO_ERROR);
  shift->Release();
  const std::vector<uint32_t> after = Positions(slide);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < before.size(); ++k) {
    // A position equal to the offset moves too, since the bytes went in before it. A 0 means that
    // there is no such atom, and it must stay 0 or the slide would start reading at a wrong place.
    const uint32_t expected = before[k] != 0 && before[k] >= at ? before[k] + 16 : before[k];
    EXPECT_EQ(after[k], expected) << k;
  }
  // Moved back, the slide reads what it read before.
  shift = new DPowerPointDataShiftMessage();
  // The undo has to name the place where the moved data is now, at + 16. The stream itself was not
  // changed, so texts are read again only after the positions are back.
  shift->offset = at + 16;
  shift->delta = -16;
  ASSERT_EQ(open.extender.listeners.BroadcastMessage(kPptModelChannel, shift), NO_ERROR);
  shift->Release();
  EXPECT_EQ(Positions(slide), before);
  EXPECT_TRUE(Text(slide, 0) == title);

  // Reload and delete act on their slide only.
  const std::vector<uint32_t> otherBefore = Positions(other);
  auto* reload = new DPowerPointSlideReloadMessage(open.deck.slideIds[0], open.deck.fixture.slideAtoms[0], nullptr);
  ASSERT_EQ(open.extender.listeners.BroadcastMessage(kPptModelChannel, reload), NO_ERROR);
  reload->Release();
  // The other slide received the same broadcast and must have ignored it because of the id.
  EXPECT_EQ(Positions(other), otherBefore);
  uint32_t count = 0;
  ASSERT_EQ(slide->GetTextBlockCount(&count), NO_ERROR);
  EXPECT_EQ(count, 2u);  // the text boxes come again when asked
  EXPECT_TRUE(Text(slide, 0) == title);
  auto* deleted = new DPowerPointSlideKeyMessage(kPptSlideDeleteMessage, open.deck.slideIds[0]);
  ASSERT_EQ(open.extender.listeners.BroadcastMessage(kPptModelChannel, deleted), NO_ERROR);
  deleted->Release();
  uint32_t id = 0;
  // The test still holds the deleted slide, so the object exists and answers with an error instead
  // of its id. It must be released like any other.
  EXPECT_EQ(slide->GetSlideID(&id), ssdmErrSlideNotFound);
  ASSERT_EQ(other->GetSlideID(&id), NO_ERROR);
  EXPECT_EQ(id, open.deck.slideIds[1]);
  slide->Release();
  other->Release();
}

// The file model's answers as they are once bytes were inserted at a position of the stream: every
// stream offset at or after it moved by the count. A fresh slide bound to it reads the shifted stream.
class ShiftedParent final : public IPowerPointParentFile {
 public:
  ShiftedParent(DPowerPointFile* model, uint32_t at, uint32_t count) : model(model), at(at), count(count) {}
  // With at = 100 and count = 24, offset 99 stays, 100 becomes 124, and 0 stays 0 because it means
  // no position.
  uint32_t Moved(uint32_t offset) const { return offset != 0 && offset >= at ? offset + count : offset; }
  // The reverse of Moved: 124 goes back to 100. An offset inside the inserted bytes, such as 110,
  // matches no old one and is returned as it is.
  uint32_t Unmoved(uint32_t offset) const { return offset != 0 && offset >= at + count ? offset - count : offset; }

  BrmResult GetFilePowerPointStream(VFile** file) const override { return model->GetFilePowerPointStream(file); }
  BrmResult GetDefaultSlideDimensions(uint32_t* w, uint32_t* h) const override {
    return model->GetDefaultSlideDimensions(w, h);
  }
  BrmResult GetPersistObjStreamPos(uint32_t id, uint32_t* offset, uint32_t* isNew) const override {
    const BrmResult rc = model->GetPersistObjStreamPos(id, offset, isNew);
    // The position is translated on the way out, after success only, as on a failure it may hold
    // nothing useful.
    if (rc == NO_ERROR) *offset = Moved(*offset);
    return rc;
  }
  BrmResult GetSlidePersistAtom(uint32_t atomOffset, PSR_SlidePersistAtom** atom) const override {
    // The slide asks with an offset of the shifted stream while the model looks it up by the old
    // one, so here the translation goes the other way.
    return model->GetSlidePersistAtom(Unmoved(atomOffset), atom);
  }
  BrmResult GetNotePersistAtom(uint32_t slideId, uint32_t* atomOffset, PSR_NotePersistAtom** atom) const override {
    return model->GetNotePersistAtom(slideId, atomOffset, atom);
  }
  BrmResult FindWatchedContainer(uint32_t, uint32_t*, bool* watched) override {
    *watched = false;
    return NO_ERROR;
  }
  BrmResult GetStreamSize(uint32_t* size) const override { return model->GetStreamSize(size); }
  BrmResult SetMasterStyleAtomReference(uint16_t, uint32_t) override { return NO_ERROR; }
  BrmResult GetMasterStyleAtomReference(uint16_t, uint32_t* offset) const override {
    *offset = 0;
    return NO_ERROR;
  }
  BrmResult SetMasterExtendedStyleAtomReference(uint16_t, uint32_t) override { return NO_ERROR; }
  // Master styles are not needed for the texts and positions that the comparison covers, so these
  // answer with an error.
  BrmResult GetMasterParaStyle(uint16_t, uint16_t, PowerPointParaFormat*) override { return ssdmErrNotImplemented; }
  BrmResult GetMasterCharStyle(uint16_t, uint16_t, PowerPointCharFormat*) override { return ssdmErrNotImplemented; }
  BrmResult GetMasterExtendedParaStyle(uint16_t, uint16_t, PowerPointExtendedParaFormat*) override {
    return ssdmErrNotImplemented;
  }
  BrmResult GetSlideFromParent(uint32_t, ISlide**) override { return ssdmErrSlideNotFound; }

 private:
  DPowerPointFile* model;
  uint32_t at;
  uint32_t count;
};

// Inserts count bytes of 0 at offset of the working stream.
void InsertIntoStream(VFile* stream, uint32_t offset, uint32_t count) {
  unsigned size = 0;
  ASSERT_EQ(stream->GetFileSize(&size), NO_ERROR);
  // The tail is read whole before anything is written, because the new bytes overwrite its start.
  // For an insertion at the very end it is empty and only the zeros are written.
  std::vector<uint8_t> tail(size - offset);
  ASSERT_EQ(ReadBytesAt(stream, offset, tail.data(), static_cast<uint32_t>(tail.size())), NO_ERROR);
  // Putting the zeros in front of the tail lets one write both fill the gap and move the rest, and
  // makes the stream longer by count.
  tail.insert(tail.begin(), count, 0);
  ASSERT_EQ(stream->Seek(offset), NO_ERROR);
  unsigned written = 0;
  ASSERT_EQ(stream->Write(static_cast<unsigned>(tail.size()), tail.data(), &written), NO_ERROR);
  ASSERT_EQ(written, tail.size());
}

// Every text, count and stored position of a slide, as one list of lines.
std::vector<std::string> Reading(DPowerPointSlide* slide) {
  // Positions and contents are both listed: a slide could otherwise pass with right offsets and
  // stale text, or with cached text and wrong offsets.
  std::vector<std::string> out;
  for (uint32_t p : Positions(slide)) out.push_back(std::to_string(p));
  for (const ExpectedBlock& b : Blocks(slide))
    out.push_back(std::to_string(b.type) + " " + std::to_string(b.flags) + " " + officina::test::Utf8(b.text));
  out.push_back(officina::test::Utf8(Note(slide)));
  return out;
}

TEST(SlideText, CachedSlidesFollowBytesInsertedIntoTheStream) {
  struct Case {
    const char* name;
    // A function rather than a number, because the offsets are known only after the deck of that
    // case was built.
    uint32_t (*where)(const test::PptFixture&);
  };
  const Case cases[] = {
      {"before the first slide's container", [](const test::PptFixture& f) { return f.slideContainers[0]; }},
      {"before the second slide's container", [](const test::PptFixture& f) { return f.slideContainers[1]; }},
      {"before the first notes page", [](const test::PptFixture& f) { return f.notesContainers[0]; }},
      {"before the document and its slide list", [](const test::PptFixture& f) { return f.documentContainer; }},
      {"after everything", [](const test::PptFixture& f) { return static_cast<uint32_t>(f.document.size()); }},
  };
  for (const Case& c : cases) {
    // Each case opens a deck of its own, since the insertion changes the stream for good.
    OpenDeck open;
    ASSERT_EQ(open.opened, NO_ERROR);
    std::vector<DPowerPointSlide*> slides;
    for (uint32_t id : open.deck.slideIds) {
      slides.push_back(open.Slide(id));
      ASSERT_EQ(slides.back()->AddTextboxesAsTextBlocks(), NO_ERROR);
      Note(slides.back());  // the text cache holds the notes
    }
    const uint32_t at = c.where(open.deck.fixture);
    VFile* stream = nullptr;
    ASSERT_EQ(open.model.GetFilePowerPointStream(&stream), NO_ERROR);
    // The bytes go in before the message, so that a slide which reads in answer to the broadcast
    // finds the data where the message says it is.
    InsertIntoStream(stream, at, 24);
    auto* shift = new DPowerPointDataShiftMessage();
    shift->offset = at;
    shift->delta = 24;
    ASSERT_EQ(open.extender.listeners.BroadcastMessage(kPptModelChannel, shift), NO_ERROR);
    shift->Release();
    ShiftedParent parent(&open.model, at, 24);
    for (size_t k = 0; k < slides.size(); ++k) {
      // This slide is built from the shifted stream after the insertion, outside the model's
      // cache. It has no stale positions, so whatever it reads is what the cached slide must read
      // as well.
      auto* fresh = new DPowerPointSlide();
      // Init expects the place of the slide's entry in the stream as it is now, not as the fixture
      // recorded it.
      const uint32_t entry = parent.Moved(open.deck.fixture.slideAtoms[k]);
      ASSERT_EQ(fresh->Init(&parent, nullptr, entry, nullptr), NO_ERROR) << c.name << " slide " << k;
      ASSERT_EQ(fresh->AddTextboxesAsTextBlocks(), NO_ERROR);
      // Exact equality also covers the case after everything, where no position may change at all.
      EXPECT_EQ(Reading(slides[k]), Reading(fresh)) << c.name << " slide " << k;
      fresh->Release();
      slides[k]->Release();
    }
  }
}

TEST(SlideText, OutlineReferencesAndAnimationTargets) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  DPowerPointSlide* slide = open.Slide(open.deck.slideIds[0]);
  const std::vector<uint32_t>& shapes = open.deck.placeholderShapes[0];
  ASSERT_EQ(shapes.size(), 2u);
  ASSERT_EQ(slide->OutlineReferences().GetCount(), 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    // The references come in the order of the listed texts and tie text k to the shape that shows
    // it: 0 to the title's shape, 1 to the body's.
    EXPECT_EQ(slide->OutlineReferences()[k].textIndex, k);
    EXPECT_EQ(slide->OutlineReferences()[k].shapeId, shapes[k]);
  }
  // The body's placeholder is animated: its VisualShapeAtom with the time node two levels down.
  ASSERT_EQ(slide->AnimationTargets().GetCount(), 1u);
  // A copy, so it stays good when the container reload further down rebuilds the slide's list of
  // targets.
  const PrvAnimationTarget target = slide->AnimationTargets()[0];
  EXPECT_EQ(target.visualShapeAtom, open.deck.visualShapeAtoms[0]);
  EXPECT_EQ(target.shapeId, shapes[1]);
  EXPECT_EQ(target.timeNode2, open.deck.timeNodes2[0]);
  // The deck has no such node for this shape, and a missing one is stored as 0.
  EXPECT_EQ(target.timeNode4, 0u);
  // Placeholders of slide-list texts add no text box.
  ASSERT_EQ(slide->AddTextboxesAsTextBlocks(), NO_ERROR);
  uint32_t count = 0;
  ASSERT_EQ(slide->GetTextBlockCount(&count), NO_ERROR);
  // Two listed texts and two text boxes; the two placeholder shapes would make it 6 if they were
  // added as well.
  EXPECT_EQ(count, 4u);
  // A container reload of another slide changes nothing; of this one, reads the same again.
  auto* reload = new DPowerPointSlideKeyMessage(kPptSlideContainerReloadMessage, open.deck.slideIds[1]);
  ASSERT_EQ(open.extender.listeners.BroadcastMessage(kPptModelChannel, reload), NO_ERROR);
  reload->Release();
  EXPECT_EQ(slide->AnimationTargets().GetCount(), 1u);
  reload = new DPowerPointSlideKeyMessage(kPptSlideContainerReloadMessage, open.deck.slideIds[0]);
  ASSERT_EQ(open.extender.listeners.BroadcastMessage(kPptModelChannel, reload), NO_ERROR);
  reload->Release();
  // A reload has to replace the list, not add to it, so the count must still be 1.
  ASSERT_EQ(slide->AnimationTargets().GetCount(), 1u);
  EXPECT_EQ(slide->AnimationTargets()[0].visualShapeAtom, open.deck.visualShapeAtoms[0]);
  // Slides without placeholders of their list's texts have neither.
  DPowerPointSlide* other = open.Slide(open.deck.slideIds[1]);
  // The texts of this slide are in its own container, so there is nothing in the slide list to
  // refer to.
  EXPECT_EQ(other->OutlineReferences().GetCount(), 0u);
  EXPECT_EQ(other->AnimationTargets().GetCount(), 0u);
  other->Release();
  slide->Release();
}

TEST(SlideText, FormatsAndDrawingGoThroughTheModelsReader) {
  OpenDeck open;
  ASSERT_EQ(open.opened, NO_ERROR);
  DPowerPointSlide* slide = open.Slide(open.deck.slideIds[0]);
  uint32_t length = 0;
  uint16_t level = 0;
  PowerPointParaFormat para{};
  PowerPointCharFormat character{};
  // The model's slides read their runs and walk their drawing.
  EXPECT_EQ(slide->GetTextBlockParaFmtRun(0, 0xFFFFFFFF, 0, &length, &level, &para), NO_ERROR);
  // The length is checked as well as the result, because a run of 0 characters would keep a caller
  // that steps from run to run in place.
  EXPECT_GT(length, 0u);
  EXPECT_EQ(slide->GetTextBlockCharFmtRun(0, 0xFFFFFFFF, 0, &length, &character), NO_ERROR);
  // With a reader present the missing output is what gets refused; compare the same call once the
  // reader is gone.
  EXPECT_EQ(slide->GetTextBlockParaFmtRun(0, 0xFFFFFFFF, 0, &length, &level, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(slide->RenderSlideObjects(nullptr, true), NO_ERROR);
  // Without a reader they wait for one.
  slide->SetFormatting(nullptr);
  // The lack of a reader is noticed before the null format, so the result is ssdmErrNotImplemented
  // and not generalErrInvalidParameter.
  EXPECT_EQ(slide->GetTextBlockParaFmtRun(0, 0xFFFFFFFF, 0, &length, &level, nullptr), ssdmErrNotImplemented);
  EXPECT_EQ(slide->GetTextBlockCharFmtRun(0, 0xFFFFFFFF, 0, &length, nullptr), ssdmErrNotImplemented);
  EXPECT_EQ(slide->RenderSlideObjects(nullptr, true), ssdmErrNotImplemented);
  // Setting the cache does not depend on the reader and succeeds without one.
  EXPECT_EQ(slide->SetBackgroundRenderCache(nullptr), NO_ERROR);
  slide->Release();
}

}  // namespace
}  // namespace lanternarium
