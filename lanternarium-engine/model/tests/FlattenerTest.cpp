// The outline and notes flows over scripted slides: their entries, lookups at the edges and updates.
#include <gtest/gtest.h>

#include <vector>

#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"

namespace lanternarium {
namespace {

using test::FakeModel;
using test::FakeSlideData;
using test::FakeTextBlock;

// Holds the test's reference to the model and gives it back through Release, since the model
// deletes itself at zero. Copying a FlatModel would release the same reference twice.
struct FlatModel {
  FakeModel* model = new FakeModel();
  ~FlatModel() { model->Release(); }
  FakeModel* operator->() { return model; }
};

// An empty note also clears hasNote, so this helper cannot build a slide that has a note without
// text.
FakeSlideData NotesSlide(uint32_t id, std::vector<FakeTextBlock> blocks, const std::u16string& note = u"") {
  FakeSlideData slide;
  slide.id = id;
  slide.blocks = std::move(blocks);
  slide.hasNote = !note.empty();
  slide.note = note;
  return slide;
}

struct Entry {
  uint16_t slide, block;
  uint32_t column, count;
  bool operator==(const Entry& o) const {
    return slide == o.slide && block == o.block && column == o.column && count == o.count;
  }
};
// Lets gtest print an entry when a comparison fails. It must stay in Entry's namespace to be found
// by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "(" << e.slide << "," << e.block << "," << e.column << "," << e.count << ")";
}

std::vector<Entry> Entries(DPowerPointFlattener* flattener) {
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < flattener->GetBlocks()->GetCount(); ++i) {
    CharacterBlock* b = nullptr;
    EXPECT_EQ(flattener->GetBlocks()->GetItem(i, &b), NO_ERROR);
    entries.push_back(Entry{b->slideIndex, b->textBlock, b->column, b->characterCount});
  }
  return entries;
}

// The column of an entry that is not laid out in columns. A failed offset lookup leaves the same
// value in its column output.
constexpr uint32_t kNone = 0x7FFF7FFF;

// An entry counts its text plus one: u"body" gives 5 and an empty body still gives 1. The
// placeholder, block 0x4000, counts 1. The title entry leads even when its block comes later,
// while the block index keeps naming the block's place on the slide.
TEST(Flattener, OutlineEntriesByTheTypeRules) {
  const struct {
    std::vector<FakeTextBlock> blocks;
    std::vector<Entry> entries;
  } cases[] = {
      // no title: the placeholder before the body blocks
      {{{1, 0, u"body"}, {5, 0, u"c"}}, {{0, 0x4000, kNone, 1}, {0, 0, kNone, 5}, {0, 1, kNone, 2}}},
      // text boxes and notes only: just the placeholder
      {{{1, 1, u"box"}, {2, 0, u"note"}, {4, 0, u"x"}}, {{0, 0x4000, kNone, 1}}},
      // a title after a body, a second title skipped
      {{{1, 0, u"b"}, {0, 0, u"tt"}, {6, 0, u"t2"}}, {{0, 1, kNone, 3}, {0, 0, kNone, 2}}},
      // two half bodies numbered 1 and 2, a third left out, a later body keeps the columns on
      {{{0, 0, u"T"}, {7, 0, u"a"}, {7, 0, u"bb"}, {7, 0, u"c"}, {1, 0, u""}},
       {{0, 0, kNone, 2}, {0, 1, 1, 2}, {0, 2, 2, 3}, {0, 4, 2, 1}}},
      // one half body alone is not laid out in columns
      {{{7, 0, u"a"}}, {{0, 0x4000, kNone, 1}, {0, 0, kNone, 2}}},
  };
  for (const auto& c : cases) {
    FlatModel model;
    model->slides.push_back(NotesSlide(7, c.blocks));
    ASSERT_EQ(model->InitializeFlatteners(), NO_ERROR);
    EXPECT_EQ(Entries(reinterpret_cast<DPowerPointFlattener*>(model->GetOutlineViewFlattener())), c.entries);
  }
}

// The three notes start at offsets 0, 1 and 5: a slide without a note still takes one character,
// and u"abc" takes four.
TEST(Flattener, NotesHaveOneEntryPerSlide) {
  FlatModel model;
  model->slides = {NotesSlide(1, {}), NotesSlide(2, {}, u"abc"), NotesSlide(3, {})};
  ASSERT_EQ(model->InitializeFlatteners(), NO_ERROR);
  EXPECT_EQ(Entries(reinterpret_cast<DPowerPointFlattener*>(model->GetNotesViewFlattener())),
            (std::vector<Entry>{{0, 0x8000, kNone, 1}, {1, 0x8000, kNone, 4}, {2, 0x8000, kNone, 1}}));
  // With the slide's paragraph lookup made to fail, offset 1 still succeeds because it is where
  // the second entry starts. Offset 2 lies inside that entry and needs the slide, so the lookup
  // does not succeed.
  model->script.Fail("slide.GetNoteBlockParagraphBounds", ssdmErrNotImplemented);
  uint32_t start = 0;
  EXPECT_EQ(model->GetNotesViewFlattener()->MapCharOffsetToParaStartOffset(1, &start), NO_ERROR);  // an entry start
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(model->GetNotesViewFlattener()->MapCharOffsetToParaStartOffset(2, &start), 0x07372AFE);
}

TEST(Flattener, LookupsAtTheEdgesAndAnUpdate) {
  FlatModel model;
  model->slides = {NotesSlide(1, {{0, 0, u"ab"}, {1, 0, u"cde"}}), NotesSlide(2, {{1, 0, u"f"}})};
  ASSERT_EQ(model->InitializeFlatteners(), NO_ERROR);
  DOutlineViewFlattener* outline = model->GetOutlineViewFlattener();
  // entries: (0,0) [0,3), (0,1) [3,7), (1,0x4000) [7,8), (1,0) [8,10)
  const struct {
    uint32_t offset;
    BrmResult result;
    uint16_t slide, block;
  } cases[] = {{0, NO_ERROR, 0, 0},  {2, NO_ERROR, 0, 0},       {3, NO_ERROR, 0, 1}, {6, NO_ERROR, 0, 1},
               {7, NO_ERROR, 1, 0x4000}, {9, NO_ERROR, 1, 0},   {10, ssViewErrInvalidParam, 0x7FFF, 0x7FFF}};
  for (const auto& c : cases) {
    // Starting from 1 shows that a failed lookup overwrites the outputs rather than leaving them
    // alone.
    uint16_t slide = 1, block = 1;
    uint32_t column = 1;
    EXPECT_EQ(outline->MapCharOffsetToSlideId(c.offset, &slide, &block, &column), c.result) << c.offset;
    EXPECT_EQ(slide, c.slide) << c.offset;
    EXPECT_EQ(block, c.block) << c.offset;
    if (c.result != NO_ERROR) EXPECT_EQ(column, kNone);
  }
  uint32_t first = 0, end = 0;
  // The qualified name bypasses FakeModel's own override, which answers ten characters per slide.
  // Slide 1 covers its placeholder [7,8) and its body [8,10).
  EXPECT_EQ(model->DLNTRModelBase::GetSlideCharacterRange(1, 1, &first, &end), NO_ERROR);
  EXPECT_EQ(first, 7u);
  EXPECT_EQ(end, 10u);
  EXPECT_EQ(model->DLNTRModelBase::GetSlideCharacterRange(2, 5, &first, &end), ssViewErrInvalidParam);
  EXPECT_EQ(model->DLNTRModelBase::GetSlideCharacterRange(0, 1, &first, &end), ssActionErrInvalidParam);
  // typing 3 characters into the first body moves every later entry by 3
  model->slides[0].blocks[1].text += u"xyz";
  int32_t delta = 0;
  // The second entry grows from [3,7) to [3,10), so the placeholder moves to [10,11) and the last
  // body to [11,13). The edit to the slide data reaches the entries through this call.
  ASSERT_EQ(outline->UpdateFromDataChange(model.model, 0, 1, &delta), NO_ERROR);
  EXPECT_EQ(delta, 3);
  ASSERT_EQ(outline->MapSlideIdToCharOffset(1, 0, &first, &end), NO_ERROR);
  EXPECT_EQ(first, 11u);
  EXPECT_EQ(end, 13u);
  EXPECT_EQ(outline->GetEndCharOffset(&end), NO_ERROR);
  EXPECT_EQ(end, 13u);
  // Slide 1 has a single block, so block 7 has no entry to update.
  EXPECT_EQ(outline->UpdateFromDataChange(model.model, 1, 7, &delta), ssViewErrInvalidParam);
}

}  // namespace
}  // namespace lanternarium
