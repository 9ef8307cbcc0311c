/*
 * Checks how DPagination lays out a document's stories in chunks and keeps the result as line and
 * block tables for each view mode. Several tests fill a CountingProvider with seeded random text,
 * let Laid::Run lay it out to the end and compare Snapshots of the tables. A layout done in one go
 * is the reference: chunked, interrupted and edited layouts have to reach the same tables, and a
 * saved record has to restore them. The other tests fix result codes, progress values, a table row
 * that fails and the bytes of the saved record.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/PaginationSnapshot.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "lettrino-engine/model/tests/TestBytes.h"
#include "platform/core/VFile.h"

namespace lettrino {
namespace {

using testing::FakeDataProvider;
using testing::LayoutHarness;

// Remembers which stories layout read.
class CountingProvider : public FakeDataProvider {
 public:
  using FakeDataProvider::FakeDataProvider;
  // The story is noted before the call is passed on, so a read that fails counts as well.
  BrmResult GetText(DomainType story, unsigned start, unsigned count, VString* out) override {
    storiesRead.insert(story);
    return FakeDataProvider::GetText(story, start, count, out);
  }
  // Asking for paragraph bounds counts as a read too, so a story that layout only probed for its
  // extent, without fetching text, still shows up.
  BrmResult GetVisibleParagraphBounds(DomainType story, unsigned cp, unsigned* start, unsigned* end) override {
    storiesRead.insert(story);
    return FakeDataProvider::GetVisibleParagraphBounds(story, cp, start, end);
  }
  // Nothing empties this set, so it adds up over every layout that uses the same document. A check
  // after several layouts therefore covers all of them.
  std::set<unsigned> storiesRead;
};

// Builds paragraphs that each end in "\r". Everything random comes from the caller's generator, so
// the same seed and paragraph count give the same text, and each call moves the generator on for
// the next one.
std::string Words(std::mt19937& random, int paragraphs) {
  static const char* const kWords[] = {"a", "layout", "of", "words", "breaking", "where", "lines", "end",
                                       "extraordinarily", "in", "the", "column", "x", "paragraph"};
  std::string text;
  for (int p = 0; p < paragraphs; ++p) {
    // The remainder is 0 to 39, so a paragraph has 1 to 40 words and is never just its mark.
    // MakeDocument relies on this when it cuts the last mark off a textbox's text.
    const int n = 1 + static_cast<int>(random() % 40);
    for (int w = 0; w < n; ++w) {
      if (w != 0) text += random() % 9 == 0 ? "\t" : " ";
      text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    // About one paragraph in eleven gets a forced line break right before its mark, which puts a
    // break and a paragraph end side by side.
    text += random() % 11 == 0 ? "\v" : "";
    text += "\r";
  }
  return text;
}

// A document with text in all five view modes' stories, headers, hidden ranges and textboxes.
void MakeDocument(CountingProvider* doc, uint32_t seed) {
  // The generator is local, so the stories and boxes follow from the seed alone, whatever the
  // caller has drawn from its own generator before.
  std::mt19937 random(seed);
  doc->SetStory(kDomainFootnote, Words(random, 4));
  doc->SetStory(kDomainComment, Words(random, 3));
  doc->SetStory(kDomainEndnote, Words(random, 2));
  doc->SetStory(kDomainHeader, Words(random, 2));
  doc->SetStory(kDomainHeaderTextbox, Words(random, 2));
  std::string boxes;
  // The boxes hold one, two and three paragraphs. Each is registered as [start, end) with its
  // closing mark at end, outside the range: if the first box holds "a", it is [0, 1), its mark is
  // at 1 and the next box starts at 2.
  for (int box = 0; box < 3; ++box) {
    const std::string content = Words(random, 1 + box);
    const auto start = static_cast<unsigned>(boxes.size());
    boxes += content.substr(0, content.size() - 1);  // its last paragraph ends at the closing mark
    doc->AddTextbox(start, static_cast<unsigned>(boxes.size()));
    boxes += "\r";
  }
  doc->SetStory(kDomainTextbox, boxes);
  // The main story has to be set and not empty before this function is called, because its size is
  // the divisor for the random positions below.
  const std::u16string& main = doc->Text();
  const auto size = static_cast<unsigned>(main.size());
  for (int h = 0; h < 6; ++h) {
    const unsigned start = random() % size;
    // A hidden range is 1 to 30 characters long and is cut at the end of the text. The six ranges
    // may overlap and need not respect paragraph borders, so hiding can join or split what layout
    // sees.
    doc->Hide(start, std::min<unsigned>(size, start + 1 + random() % 30));
  }
  doc->Hide(kDomainFootnote, 3, 9);
}

// Bit m of the mask asks for view mode m: 31 asks for all five, 2 | 16 for modes 1 and 4. The
// other values stay fixed, so layouts made with the same mask and text width can be compared
// directly.
ltn_pagination_settings Settings(int32_t mask, int32_t textWidth = 300) {
  ltn_pagination_settings s{};
  s.layout = 0;
  s.width = 320;
  s.viewModeMask = mask;
  s.height = 480;
  s.textWidth = textWidth;
  s.margin = 4;
  s.dpi = 72;
  s.graphicCacheBytes = 0;
  return s;
}

using testing::BlockRow;
using testing::Laid;
using testing::LineRow;
using testing::Snapshot;
using testing::Take;


// Chunk size may change only how many calls a layout takes, never its tables.
TEST(PaginationTest, ChunkedEqualsOneShot) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    CountingProvider doc("");
    std::mt19937 random(seed);
    doc.SetStory(kDomainMain, Words(random, 30));
    MakeDocument(&doc, seed);
    unsigned total = 0;
    doc.GetTotalNumChars(&total);
    // The masks cover all modes, single ones and pairs. -1 also sets bits beyond the five modes,
    // which is accepted as long as known modes are among them; a mask with only an unknown bit is
    // refused, as SettingsStatesAndEdgeCases shows.
    for (int32_t mask : {31, 1, 2 | 16, 4 | 8, 16, -1}) {
      // The reference gets the character count of the whole document as its chunk size, so size
      // gives it no reason to stop early.
      Laid whole(&doc, Settings(mask), total);
      whole.Run();
      const Snapshot expected = Take(whole.pagination);
      // The check works both ways: a mode in the mask must have lines, and a mode left out must
      // have none. Without it, two equally empty snapshots would pass the comparison below.
      for (uint32_t m = 0; m < kNumViewModes; ++m) {
        EXPECT_EQ(IsViewSpecified(mask, m), !expected.lines[m].empty()) << "mask " << mask << " mode " << m;
      }
      for (uint32_t chunk : {1u, 7u, kLayoutUnset}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " mask " + std::to_string(mask) + " chunk " + std::to_string(chunk));
        Laid chunked(&doc, Settings(mask), chunk);
        const int calls = chunked.Run();
        EXPECT_TRUE(Take(chunked.pagination) == expected);
        // Guards the test itself: if a chunk of 1 ran through in a few calls, the comparison would
        // say nothing about stopping and resuming.
        if (chunk == 1) EXPECT_GT(calls, 5);
        // Asking again after the end is allowed and keeps answering with completion and 100.
        uint32_t progress = 0;
        EXPECT_EQ(wpViewErrPaginationComplete, chunked.pagination.PaginateNextChunk(&progress));
        EXPECT_EQ(100u, progress);
      }
    }
    // Headers and header textboxes are never laid out.
    EXPECT_EQ(0u, doc.storiesRead.count(kDomainHeader));
    EXPECT_EQ(0u, doc.storiesRead.count(kDomainHeaderTextbox));
  }
}

TEST(PaginationTest, LinesAndBlocksAgree) {
  CountingProvider doc("");
  std::mt19937 random(9);
  doc.SetStory(kDomainMain, Words(random, 12));
  MakeDocument(&doc, 9);
  Laid laid(&doc, Settings(31), kLayoutUnset);
  laid.Run();
  for (uint32_t m = 0; m < kNumViewModes; ++m) {
    SCOPED_TRACE(m);
    const Snapshot s = Take(laid.pagination);
    // The same height is reached in three ways: summed over lines, summed over blocks, and as the
    // total the tables report. A paragraph's lines must therefore add up to its block's height.
    int64_t lineTotal = 0, blockTotal = 0;
    for (const LineRow& l : s.lines[m]) lineTotal += l.second;
    for (const BlockRow& b : s.blocks[m]) blockTotal += std::get<2>(b);
    EXPECT_EQ(lineTotal, blockTotal);
    EXPECT_EQ(blockTotal, s.heights[m]);
    int32_t height = 0;
    EXPECT_EQ(NO_ERROR, laid.pagination.GetViewHeight(m, &height));
    EXPECT_EQ(s.heights[m], height);
    // Blocks are whole paragraphs: each starts a line, and blocks tile the story.
    uint32_t expectedStart = 0;
    // Each block must start where the one before it ended, beginning at 0, so a gap or an overlap
    // fails at the first wrong block. After the loop expectedStart is the last block's end, which
    // has to be the end of the story.
    for (const BlockRow& b : s.blocks[m]) {
      EXPECT_EQ(expectedStart, std::get<0>(b));
      expectedStart = std::get<1>(b);
      EXPECT_EQ(uint32_t{kBlockParagraph}, std::get<4>(b));
    }
    uint32_t start = 0, end = 0;
    doc.GetDomainRange(MapViewModeToDomain(m), &start, &end);
    EXPECT_EQ(end, expectedStart);
  }
  // Textbox paragraphs end at their box's closing mark, which is a paragraph of its own.
  const Snapshot s = Take(laid.pagination);
  std::set<uint32_t> starts;
  for (const BlockRow& b : s.blocks[4]) starts.insert(std::get<0>(b));
  const std::u16string& boxes = doc.StoryText(kDomainTextbox);
  // Tries every offset and keeps those that are their own box's end, which is where the closing
  // mark stands. For a box [0, 1) that is offset 1, and a block must start there instead of the
  // mark being joined to the text before it.
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    unsigned boxStart = 0, boxEnd = 0;
    if (doc.GetTextboxRangeByOffset(kDomainTextbox, i, &boxStart, &boxEnd) == NO_ERROR && i == boxEnd) {
      EXPECT_EQ(1u, starts.count(boxEnd)) << boxEnd;
    }
  }
}

TEST(PaginationTest, LaidOutParagraphsAreNotMeasuredAgain) {
  CountingProvider doc("");
  std::mt19937 random(4);
  doc.SetStory(kDomainMain, Words(random, 10));
  Laid laid(&doc, Settings(1), kLayoutUnset);
  laid.Run();
  // LinesBuilt counts the lines the engine has built. If it stays the same across Repaginate, the
  // heights came from the tables and not from a new measurement.
  const uint64_t built = laid.pagination.LayoutEngine()->LinesBuilt();
  const Snapshot before = Take(laid.pagination);
  const auto end = static_cast<uint32_t>(doc.Text().size());
  ASSERT_EQ(NO_ERROR, laid.pagination.Repaginate(kDomainMain, 0, end));
  EXPECT_EQ(built, laid.pagination.LayoutEngine()->LinesBuilt());
  EXPECT_TRUE(Take(laid.pagination) == before);
  EXPECT_TRUE(laid.pagination.IsComplete());
  // A paragraph whose height was forgotten is measured again, and only it.
  const BlockRow third = before.blocks[0][2];
  uint32_t after = 0;
  // A range of one character at the paragraph's start is enough to pick out its block.
  ASSERT_EQ(NO_ERROR, laid.pagination.Blocks(0)->InvalidateViewBlockHeights(kDomainMain, std::get<0>(third),
                                                                             std::get<0>(third) + 1, &after, true));
  // The caches are emptied so that the lines of the forgotten paragraph really have to be built
  // again and show up in the count.
  laid.pagination.ClearCaches(false);
  ASSERT_EQ(NO_ERROR, laid.pagination.Repaginate(kDomainMain, 0, end));
  size_t linesOfThird = 0;
  // Adds 1 for each line that starts inside the third paragraph [start, end), which gives the
  // exact number of lines that may be built again.
  for (const LineRow& l : before.lines[0]) linesOfThird += l.first >= std::get<0>(third) && l.first < std::get<1>(third);
  EXPECT_EQ(built + linesOfThird, laid.pagination.LayoutEngine()->LinesBuilt());
  EXPECT_TRUE(Take(laid.pagination) == before);
  // Equal start and end: nothing happens.
  EXPECT_EQ(NO_ERROR, laid.pagination.Repaginate(kDomainMain, 5, 5));
}

TEST(PaginationTest, RepaginateKeepsAnUnfinishedLayoutGoing) {
  CountingProvider doc("");
  std::mt19937 random(5);
  doc.SetStory(kDomainMain, Words(random, 20));
  MakeDocument(&doc, 5);
  Laid whole(&doc, Settings(31), kLayoutUnset);
  whole.Run();
  Laid partial(&doc, Settings(31), 1);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(NO_ERROR, partial.pagination.PaginateNextChunk(nullptr));
  // Laying out a range again in the middle of an unfinished layout must neither mark it complete
  // nor lose the position from which the next chunk continues.
  ASSERT_EQ(NO_ERROR, partial.pagination.Repaginate(kDomainMain, 0, 3));
  EXPECT_FALSE(partial.pagination.IsComplete());
  partial.Run();
  EXPECT_TRUE(Take(partial.pagination) == Take(whole.pagination));
  // Before the first chunk too.
  Laid fresh(&doc, Settings(31), 7);
  ASSERT_EQ(NO_ERROR, fresh.pagination.Repaginate(kDomainEndnote, 0, 4));
  EXPECT_FALSE(fresh.pagination.IsComplete());
  fresh.Run();
  EXPECT_TRUE(Take(fresh.pagination) == Take(whole.pagination));
}

// Edits before the position of an unfinished layout: the tables follow the edit, the edited
// paragraph is laid out again, and the layout carries on from its moved position to the same
// tables as a layout of the edited text from scratch. (A deletion leaves the old position inside
// a paragraph not laid out yet: without the move, its lines would start in the middle.)
TEST(PaginationTest, EditsBeforeAnUnfinishedLayoutPosition) {
  std::mt19937 random(21);
  const std::string base = Words(random, 15);
  const std::string words = "inserted words ";
  // The inserted text has 15 characters, so delta is 15 for the insertion and -15 for the
  // deletion.
  const auto length = static_cast<int32_t>(words.size());
  struct Case {
    const char* name;
    std::string before, after;
    int32_t delta;
  } cases[] = {{"insertion", base, words + base, length}, {"deletion", words + base, base, -length}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingProvider doc(c.before);
    Laid partial(&doc, Settings(1), 1);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(NO_ERROR, partial.pagination.PaginateNextChunk(nullptr));
    ASSERT_FALSE(partial.pagination.IsComplete());

    // The text changes first, because everything after it reads the new text. Then the line and
    // block tables are shifted by delta, the edited paragraph's height is dropped, the layout
    // position is moved, the caches are emptied, and only then is the range laid out again.
    doc.SetStory(kDomainMain, c.after);
    DPagination& p = partial.pagination;
    int32_t change = 0;
    ASSERT_EQ(NO_ERROR, p.Lines(0)->ApplyCharacterDelta(0, c.delta, &change));
    ASSERT_EQ(NO_ERROR, p.Blocks(0)->InvalidateViewBlocks(0, c.delta));
    uint32_t after = 0;
    // The edit is at 0, so [0, 1) picks the first paragraph. The call sets after, which serves as
    // the end of the range to lay out again.
    ASSERT_EQ(NO_ERROR, p.Blocks(0)->InvalidateViewBlockHeights(kDomainMain, 0, 1, &after, true));
    // The position counts characters of the old text: if it was 200, the same place is at 215
    // after the insertion.
    p.ShiftLayoutPosition(kDomainMain, 0, c.delta);
    p.ClearCaches(false);
    ASSERT_EQ(NO_ERROR, p.Repaginate(kDomainMain, 0, after));
    EXPECT_FALSE(p.IsComplete());
    partial.Run();

    Laid whole(&doc, Settings(1), kLayoutUnset);
    whole.Run();
    EXPECT_TRUE(Take(partial.pagination) == Take(whole.pagination));
  }
}

TEST(PaginationTest, SettingsStatesAndEdgeCases) {
  CountingProvider doc("Short\r");
  LayoutHarness harness;
  DPagination pagination;
  uint32_t progress = 7;
  EXPECT_FALSE(pagination.IsInitialized());
  // A refused Init leaves the object usable: the next call, with a provider and a canvas manager,
  // succeeds on the same instance.
  EXPECT_EQ(generalErrInvalidParameter, pagination.Init(nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, pagination.Init(nullptr, &doc, nullptr, harness.manager));
  // Init alone is not enough, since chunks can be laid out only once SetWordWrapLayout has
  // accepted settings.
  EXPECT_EQ(wpViewErrPaginationNotInitialized, pagination.PaginateNextChunk(&progress));
  EXPECT_EQ(NO_ERROR, pagination.SetPaginationId(&doc));
  EXPECT_EQ(wpViewErrPaginationAlreadyInitialized, pagination.SetPaginationId(&harness));
  EXPECT_EQ(&doc, pagination.GetPaginationId());
  ASSERT_EQ(NO_ERROR, pagination.SetWordWrapLayout(Settings(1)));
  ltn_pagination_settings refused = Settings(1, 500);
  refused.width = 480;
  // Refused settings must not replace those in force: the text width read back is still 300, not
  // 500.
  EXPECT_EQ(wpViewErrInvalidParam, pagination.SetWordWrapLayout(refused));
  ltn_pagination_settings kept{};
  pagination.GetWordWrapLayout(&kept);
  EXPECT_EQ(300, kept.textWidth);
  EXPECT_EQ(1, harness.manager->margin);  // the device canvas keeps its margin at 1
  // A mask naming no view mode.
  DPagination none;
  ASSERT_EQ(NO_ERROR, none.Init(nullptr, &doc, nullptr, harness.manager));
  // The mask is judged when a chunk is asked for, not when it is set. Mask 0 then counts as not
  // initialized, while 32, a bit past the five modes, is an invalid parameter.
  EXPECT_EQ(NO_ERROR, none.SetWordWrapLayout(Settings(0)));
  EXPECT_EQ(wpViewErrPaginationNotInitialized, none.PaginateNextChunk(&progress));
  EXPECT_EQ(NO_ERROR, none.SetWordWrapLayout(Settings(32)));
  EXPECT_EQ(wpViewErrInvalidParam, none.PaginateNextChunk(&progress));
  // Fewer than ten characters: one chunk, then completion.
  EXPECT_EQ(NO_ERROR, pagination.PaginateNextChunk(&progress));
  // The chunk that lays out the last text still returns NO_ERROR and stops at 99. Only the
  // following call reports completion and 100, so a caller has to loop until the result changes.
  EXPECT_EQ(99u, progress);
  EXPECT_EQ(wpViewErrPaginationComplete, pagination.PaginateNextChunk(&progress));
  EXPECT_EQ(100u, progress);
  EXPECT_TRUE(pagination.IsOffsetPaginated(kDomainEndnote, 3));
  int32_t height = -1;
  EXPECT_EQ(NO_ERROR, pagination.GetViewHeight(0, &height));
  EXPECT_EQ(13, height);
  // A view outside the mask gives an error and sets the height to 0. An empty story inside the
  // mask, tested further down, also has height 0 but returns NO_ERROR.
  EXPECT_EQ(wpViewErrViewNotPaginated, pagination.GetViewHeight(1, &height));
  EXPECT_EQ(0, height);
  DLineInfo info;
  EXPECT_EQ(NO_ERROR, pagination.GetLineInfoForChar(0, 2, &info));
  // The end is exclusive and includes the paragraph mark: five letters and "\r" make 6.
  EXPECT_EQ(6u, info.end);
  // Stories in the mask that are empty: height 0.
  DPagination all;
  ASSERT_EQ(NO_ERROR, all.Init(nullptr, &doc, nullptr, harness.manager));
  ASSERT_EQ(NO_ERROR, all.SetWordWrapLayout(Settings(31)));
  EXPECT_EQ(wpViewErrViewIsEmpty, all.IsViewValid(2));
  EXPECT_EQ(NO_ERROR, all.GetViewHeight(2, &height));
  EXPECT_EQ(0, height);
  EXPECT_FALSE(all.IsOffsetPaginated(kDomainNone, 0));
  EXPECT_TRUE(all.IsOffsetPaginated(kDomainMain, 0));  // before the first chunk every story counts
  // Nothing at all to lay out: complete at once with 100.
  CountingProvider empty("");
  DPagination nothing;
  ASSERT_EQ(NO_ERROR, nothing.Init(nullptr, &empty, nullptr, harness.manager));
  ASSERT_EQ(NO_ERROR, nothing.SetWordWrapLayout(Settings(31)));
  nothing.SetCharacterRange(10);
  EXPECT_EQ(wpViewErrPaginationComplete, nothing.PaginateNextChunk(&progress));
  EXPECT_EQ(100u, progress);
  // A chunk size of 0.
  DPagination zero;
  ASSERT_EQ(NO_ERROR, zero.Init(nullptr, &doc, nullptr, harness.manager));
  ASSERT_EQ(NO_ERROR, zero.SetWordWrapLayout(Settings(1)));
  zero.SetCharacterRange(0);
  EXPECT_EQ(wpViewErrInvalidParam, zero.PaginateNextChunk(&progress));
  // Displayable ranges.
  CountingProvider hidden("abcdefgh\r");
  hidden.Hide(0, 4);
  DPagination shown;
  ASSERT_EQ(NO_ERROR, shown.Init(nullptr, &hidden, nullptr, harness.manager));
  bool displayable = true;
  // Characters 0 to 3 are hidden, so [0, 4) shows nothing. [1, 6) still contains the visible
  // characters 4 and 5, and one visible character is enough. The query needs Init but no layout
  // settings.
  EXPECT_EQ(NO_ERROR, shown.IsRangeAtAllDisplayable(kDomainMain, 0, 4, &displayable));
  EXPECT_FALSE(displayable);
  EXPECT_EQ(NO_ERROR, shown.IsRangeAtAllDisplayable(kDomainMain, 1, 6, &displayable));
  EXPECT_TRUE(displayable);
}

// A table row the model cannot describe (here every row query fails) ends the chunk with the
// failure; nothing is marked complete and the next call tries the same row again.
TEST(PaginationTest, AFailingTableRowStopsTheChunk) {
  class WithTable : public CountingProvider {
   public:
    using CountingProvider::CountingProvider;
    // Claims a two-character table at whatever position is asked about and ignores the limits. No
    // row is ever added to the document, so layout enters the table path and then fails on the row
    // itself.
    BrmResult GetDataRange(DomainType, unsigned cp, unsigned, unsigned* start, unsigned* end, DDataType* type) override {
      *start = cp;
      *end = cp + 2;
      *type = kDataTable;
      return NO_ERROR;
    }
  } doc("a\ab\a\r");
  Laid laid(&doc, Settings(1), kLayoutUnset);
  uint32_t progress = 0;
  const BrmResult first = laid.pagination.PaginateNextChunk(&progress);
  EXPECT_NE(NO_ERROR, first);
  // Completion also differs from NO_ERROR, so it has to be ruled out separately to show that this
  // is a real failure.
  EXPECT_NE(wpViewErrPaginationComplete, first);
  EXPECT_FALSE(laid.pagination.IsComplete());
  EXPECT_EQ(first, laid.pagination.PaginateNextChunk(&progress));
  EXPECT_LE(progress, 99u);
}

TEST(PaginationTest, SuspendRecord) {
  CountingProvider doc("Hi\r");
  doc.SetStory(kDomainFootnote, "Note\r");
  Laid laid(&doc, Settings(3), kLayoutUnset);
  laid.Run();
  VFile file;
  ASSERT_EQ(NO_ERROR, file.OpenTemp());
  // The expected bytes are written with the low byte first, so the file has to use the same order.
  file.SetEndianness(VFile::kLittleEndian);
  ASSERT_EQ(NO_ERROR, laid.pagination.SerializeOut(&file));
  test::Bytes expected;
  // Eight words make 32 bytes, which is why the reads further down that want only the tables seek
  // to 32.
  for (uint32_t v : {0u, 320u, 480u, 300u, 4u, 72u, 3u, 0u}) test::PutU32(&expected, v);  // kind and settings
  // The second word is the end of the list, 3 for "Hi\r" and 5 for "Note\r", the third the number
  // of blocks, and the fourth the block's start. 13 is the height of one line.
  for (uint32_t v : {1u, 3u, 1u, 0u, 13u, 300u, 1u}) test::PutU32(&expected, v);          // main text's blocks
  for (uint32_t v : {1u, 5u, 1u, 0u, 13u, 300u, 1u}) test::PutU32(&expected, v);          // footnotes' blocks
  for (uint32_t v : {3u, 1u, 0u, 13u}) test::PutU32(&expected, v);                        // main text's lines
  for (uint32_t v : {5u, 1u, 0u, 13u}) test::PutU32(&expected, v);                        // footnotes' lines
  EXPECT_EQ(expected, test::FileContent(&file));

  // Read back into a fresh pagination: the same tables.
  file.Seek(0u);
  LayoutHarness harness;
  DPagination back;
  ASSERT_EQ(NO_ERROR, back.Init(nullptr, &doc, nullptr, harness.manager));
  uint32_t kind = 9;
  ASSERT_EQ(NO_ERROR, DPagination::SerializeInLayoutKind(&file, &kind));
  ltn_pagination_settings settings{};
  ASSERT_EQ(NO_ERROR, DPagination::SerializeInPaginationSettings(&file, &settings));
  EXPECT_EQ(3, settings.viewModeMask);
  EXPECT_EQ(300, settings.textWidth);
  ASSERT_EQ(NO_ERROR, back.SetWordWrapLayout(settings));
  ASSERT_EQ(NO_ERROR, back.SerializeIn(&file));
  EXPECT_TRUE(Take(back) == Take(laid.pagination));

  // A bigger document round-trips too.
  CountingProvider big("");
  std::mt19937 random(12);
  big.SetStory(kDomainMain, Words(random, 25));
  MakeDocument(&big, 12);
  Laid bigLaid(&big, Settings(31), kLayoutUnset);
  bigLaid.Run();
  VFile bigFile;
  ASSERT_EQ(NO_ERROR, bigFile.OpenTemp());
  ASSERT_EQ(NO_ERROR, bigLaid.pagination.SerializeOut(&bigFile));
  bigFile.Seek(32u);
  DPagination bigBack;
  ASSERT_EQ(NO_ERROR, bigBack.Init(nullptr, &big, nullptr, harness.manager));
  ASSERT_EQ(NO_ERROR, bigBack.SetWordWrapLayout(Settings(31)));
  ASSERT_EQ(NO_ERROR, bigBack.SerializeIn(&bigFile));
  EXPECT_TRUE(Take(bigBack) == Take(bigLaid.pagination));

  // Damage: a record that does not hold together keeps what the pagination had.
  struct Damage {
    const char* name;
    size_t at;
    uint32_t value;
  } damages[] = {{"line count beyond the bytes", 92, 1000},
                 {"line start beyond the characters", 96, 7},
                 {"negative line height", 100, 0xFFFFFFFFu},
                 {"list end below a block start", 36, 0},
                 {"block count beyond the bytes", 40, 70000}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    test::Bytes bytes = expected;
    // Writes the value with the low byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) bytes[d.at + static_cast<size_t>(i)] = static_cast<uint8_t>(d.value >> (8 * i));
    VFile damaged;
    ASSERT_EQ(NO_ERROR, damaged.OpenTemp());
    unsigned count = 0;
    damaged.Write(static_cast<unsigned>(bytes.size()), bytes.data(), &count);
    damaged.Seek(32u);
    // The tables already held are the yardstick: SerializeIn has to replace them completely or not
    // at all, even if part of the record was readable before the damaged word.
    const Snapshot held = Take(back);
    EXPECT_EQ(wpViewErrInvalidParam, back.SerializeIn(&damaged));
    EXPECT_TRUE(Take(back) == held);
  }
  VFile otherKind;
  ASSERT_EQ(NO_ERROR, otherKind.OpenTemp());
  // The record above carries kind 0; a kind of 1 is refused before any settings are read.
  otherKind.WriteUInt32(1);
  otherKind.Seek(0u);
  EXPECT_EQ(wpViewErrInvalidParam, DPagination::SerializeInLayoutKind(&otherKind, &kind));
}

}  // namespace
}  // namespace lettrino
