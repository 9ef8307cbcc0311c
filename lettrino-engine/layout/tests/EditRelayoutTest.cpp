/*
 * Checks that a layout updated after an edit equals a layout built from nothing over the same
 * edited text. A test fills a fake document, lays it out, applies the edit to the document first
 * and then passes the resulting change to the pagination, which answers with update commands.
 * Snapshots of the updated and the fresh layout are compared, along with the commands sent: kind 0
 * shifts a band of the view by a delta, kind 1 has a band drawn again. The last test carries those
 * commands out on real pixels and compares the picture with a full render. Random scripts start
 * from fixed seeds, so a failing seed and step can be run again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/DPaginationRender.h"
#include "lettrino-engine/tests/support/PaginationSnapshot.h"
#include "lettrino-engine/tests/support/PixelShift.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/ViewLayout.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {
namespace editrelayouttest {

using testing::FakeDataProvider;
using testing::Laid;
using testing::LayoutHarness;
using testing::Snapshot;
using testing::Take;

// Bit n of the mask turns on view mode n: 1 is the main text alone, 16 the text boxes alone, 31
// all five modes.
ltn_pagination_settings Settings(int32_t mask) { return testing::NarrowLayoutSettings(static_cast<uint32_t>(mask)); }

// Short words mixed with a long one, so that lines break at varying places. Words() draws an index
// below 14, the number of entries here; the two have to change together.
const char* const kWords[] = {"a", "layout", "of", "words", "breaking", "where", "lines", "end",
                              "extraordinarily", "in", "the", "column", "x", "paragraph"};

// Puts a space before each word but the first, so the result has no space at either end; a count
// of 0 gives an empty string.
std::string Words(std::mt19937& random, int count) {
  std::string text;
  for (int w = 0; w < count; ++w) text += std::string(w != 0 ? " " : "") + kWords[random() % 14];
  return text;
}

// Each paragraph holds 1 to 30 words and ends in its own mark, so none is empty and the last
// character of the text is always a paragraph mark. RandomEdit and the text box setup rely on that
// final mark.
std::string Paragraphs(std::mt19937& random, int paragraphs) {
  std::string text;
  for (int p = 0; p < paragraphs; ++p) text += Words(random, 1 + static_cast<int>(random() % 30)) + "\r";
  return text;
}

// One random edit of a story: a character, a word, a paragraph mark, several words with marks, or
// a deletion of up to 60 characters (within a paragraph or across several); the story's last
// paragraph mark stays.
struct Edit {
  // Offset in the story before the edit. The removed characters start here, and the new text goes
  // in at the same place.
  unsigned at;
  unsigned removed;
  std::string text;
};

// Takes the story's length with its final mark, so the length must be at least 1. Four of the six
// draws insert and two delete, which keeps the text growing on the whole while still joining
// paragraphs now and then.
Edit RandomEdit(std::mt19937& random, unsigned length) {
  // The offset lies between 0 and length - 1, so an insertion lands before the final mark at the
  // latest and never behind it.
  const unsigned at = length <= 1 ? 0 : static_cast<unsigned>(random() % length);
  switch (random() % 6) {
    case 0: return {at, 0, std::string(1, static_cast<char>('a' + random() % 26))};
    case 1: return {at, 0, " " + Words(random, 1)};
    case 2: return {at, 0, "\r"};
    case 3: return {at, 0, Words(random, 3) + "\r" + Words(random, 12)};
    default: {
      // Counts the characters between the offset and the final mark. With length 10 and offset 7,
      // room is 9 - 7 = 2: characters 7 and 8 may go and the mark at 9 stays. At offset 9 room is
      // 0, and the edit changes nothing.
      const unsigned room = length - 1 - std::min(at, length - 1);
      return {at, std::min<unsigned>(room, 1 + static_cast<unsigned>(random() % 60)), ""};
    }
  }
}

// After every step of random edit scripts over all five view modes' stories, by both roads, the
// edited layout equals a fresh layout of the edited document, and the view's height moved by the
// shift commands' delta.
TEST(EditRelayout, IncrementalEqualsFresh) {
  static const DomainType kStories[] = {kDomainMain, kDomainFootnote, kDomainComment, kDomainEndnote, kDomainTextbox};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    FakeDataProvider doc(Paragraphs(random, 12));
    for (DomainType story : {kDomainFootnote, kDomainComment, kDomainEndnote})
      doc.SetStory(story, Paragraphs(random, 3));
    // Builds three boxes in one story, with 1, 2 and 3 paragraphs. A box's range stops before its
    // closing mark: if the first box holds "a b", its range is 0 to 3, the mark sits at 3 and the
    // next box starts at 4.
    std::string boxes;
    for (int box = 0; box < 3; ++box) {
      const std::string content = Paragraphs(random, 1 + box);
      const auto start = static_cast<unsigned>(boxes.size());
      boxes += content.substr(0, content.size() - 1);  // its last paragraph ends at the closing mark
      doc.AddTextbox(start, static_cast<unsigned>(boxes.size()));
      boxes += "\r";
    }
    doc.SetStory(kDomainTextbox, boxes);
    // The header story has text here but is not among the edited stories; the test for changes
    // without commands edits one.
    doc.SetStory(kDomainHeader, Paragraphs(random, 2));
    // This one layout lives through all 30 steps and takes each edit on top of the earlier ones,
    // so a small error left by one update would show up in a later comparison.
    Laid edited(&doc, Settings(31), 200);
    ASSERT_GT(edited.Run(), 0);
    for (int step = 0; step < 30; ++step) {
      SCOPED_TRACE(step);
      // Every third step picks one of the five stories at random, which may again be the main one;
      // the other steps edit the main text.
      const DomainType story = step % 3 == 0 ? kStories[random() % 5] : kDomainMain;
      Edit edit = RandomEdit(random, static_cast<unsigned>(doc.StoryText(story).size()));
      // The deletion is cut at the end of the box that holds the offset: in a box from 0 to 9, an
      // edit at 5 removes at most 4 characters. The subtraction is unsigned, so it needs a range
      // whose end is not before the offset.
      unsigned boxStart = 0, boxEnd = 0;
      // A text box keeps its closing mark.
      if (story == kDomainTextbox && doc.GetTextboxRangeByOffset(story, edit.at, &boxStart, &boxEnd) == NO_ERROR)
        edit.removed = std::min(edit.removed, boxEnd - edit.at);
      DataChange change;
      // The document has to change before the layout is told. EditText fills in the change that
      // UpdateAfterEdit then works from, and the update reads the text as it is after the edit.
      ASSERT_EQ(NO_ERROR, doc.EditText(story, edit.at, edit.removed, edit.text, &change));
      const uint32_t mode = MapDomainToViewMode(story);
      int32_t before = 0, after = 0;
      // The height has to be read before the update, since the shift commands are checked against
      // the difference between the old and the new height.
      ASSERT_EQ(NO_ERROR, edited.pagination.GetViewHeight(mode, &before));
      DPagination::UpdateCommands commands;
      // About one step in three takes the bounded road, the others the re-wrapping one. Both have
      // to end in the same layout.
      const bool bounded = random() % 3 == 0;
      ASSERT_EQ(NO_ERROR, edited.pagination.UpdateAfterEdit(change, kChangeText, &commands, bounded, false));
      ASSERT_EQ(NO_ERROR, edited.pagination.GetViewHeight(mode, &after));
      // A shift moves what lies below the change by the view's change of height.
      for (unsigned i = 0; i < commands.GetCount(); ++i) {
        // A command with an empty band must not be sent at all; an edit with nothing below it to
        // move therefore has no shift command.
        EXPECT_GT(commands[i].rect.height, 0);
        if (commands[i].kind == 0)
          EXPECT_EQ(after - before, commands[i].delta) << "story " << story << " at " << edit.at << " removed " << edit.removed
                                           << " inserted " << edit.text.size() << (bounded ? " bounded" : " re-wrapped");
      }
      // Built from the edited document with the same settings and chunk argument as the edited
      // layout, so that only the way the layout came about differs.
      Laid fresh(&doc, Settings(31), 200);
      ASSERT_GT(fresh.Run(), 0);
      const Snapshot want = Take(fresh.pagination), got = Take(edited.pagination);
      // Runs only when the snapshots differ, to name the first differing line and block of each
      // mode. An entry that one side lacks is printed as zeros. The assertion after the loop then
      // ends the test, since later steps would build on a wrong layout.
      for (uint32_t m = 0; m < kNumViewModes && !(want == got); ++m) {
        for (size_t i = 0; i < std::max(want.lines[m].size(), got.lines[m].size()); ++i) {
          if (i < want.lines[m].size() && i < got.lines[m].size() && want.lines[m][i] == got.lines[m][i]) continue;
          ADD_FAILURE() << "mode " << m << " line " << i << " want "
                        << (i < want.lines[m].size() ? want.lines[m][i].first : 0) << "/"
                        << (i < want.lines[m].size() ? want.lines[m][i].second : 0) << " got "
                        << (i < got.lines[m].size() ? got.lines[m][i].first : 0) << "/"
                        << (i < got.lines[m].size() ? got.lines[m][i].second : 0);
          break;
        }
        for (size_t i = 0; i < std::max(want.blocks[m].size(), got.blocks[m].size()); ++i) {
          if (i < want.blocks[m].size() && i < got.blocks[m].size() && want.blocks[m][i] == got.blocks[m][i]) continue;
          ADD_FAILURE() << "mode " << m << " block " << i << " want "
                        << (i < want.blocks[m].size() ? std::get<0>(want.blocks[m][i]) : 0) << "-"
                        << (i < want.blocks[m].size() ? std::get<1>(want.blocks[m][i]) : 0) << "/"
                        << (i < want.blocks[m].size() ? std::get<2>(want.blocks[m][i]) : 0) << " got "
                        << (i < got.blocks[m].size() ? std::get<0>(got.blocks[m][i]) : 0) << "-"
                        << (i < got.blocks[m].size() ? std::get<1>(got.blocks[m][i]) : 0) << "/"
                        << (i < got.blocks[m].size() ? std::get<2>(got.blocks[m][i]) : 0);
          break;
        }
        if (want.chars[m] != got.chars[m]) ADD_FAILURE() << "chars " << want.chars[m] << " " << got.chars[m];
      }
      ASSERT_TRUE(want == got)
          << "story " << story << " at " << edit.at << " removed " << edit.removed << " inserted " << edit.text.size()
          << (bounded ? " bounded" : " re-wrapped");
    }
  }
}

using Command = std::tuple<uint32_t, int32_t, int32_t, int32_t>;  // kind, delta, y, height

// Reduces the commands to tuples that can be compared as a list. The view, the left edge and the
// width are checked here because they are the same for every command: each band covers the view
// from 0 to 320.
std::vector<Command> Commands(const DPagination::UpdateCommands& commands, uint32_t viewMode) {
  std::vector<Command> out;
  for (unsigned i = 0; i < commands.GetCount(); ++i) {
    const ltn_update_command& c = commands[i];
    EXPECT_EQ(viewMode, static_cast<uint32_t>(c.view));
    EXPECT_EQ(0, c.rect.x);
    EXPECT_EQ(320, c.rect.width);
    out.emplace_back(c.kind, c.delta, c.rect.y, c.rect.height);
  }
  return out;
}

// What one edit of a small laid-out document sends: "one two" in a line of its own (h pixels),
// then two paragraphs; H is the view's height before the edit.
TEST(EditRelayout, CommandsOfOneEdit) {
  // One edit with the commands it must send, in order. The expected list is a plain function
  // pointer, so its lambdas capture nothing and get the measured heights as arguments.
  struct Case {
    const char* name;
    unsigned at, removed;
    std::string text;
    uint32_t flags;
    bool bounded;
    // The expected commands from the line height h and the height H before the edit.
    std::vector<Command> (*expected)(int32_t h, int32_t H);
  };
  // Long enough to push the first paragraph onto a second line. With h = 10 and H = 30, the shift
  // takes the old band from 10 to 30 and moves it down by 10, and then rows 0 to 20 are drawn
  // again. A shift's band is given in positions from before the edit.
  const std::string filler = " three four five six seven eight nine ten eleven twelve";
  const std::vector<Case> cases = {
      {"a letter, the breaks stay: the line redrawn, nothing shifted", 4, 0, "x", 0, false,
       [](int32_t h, int32_t) { return std::vector<Command>{{1, 1, 0, h}}; }},
      {"the same by the bounded road: its paragraph redrawn", 4, 0, "x", 0, true,
       [](int32_t h, int32_t) { return std::vector<Command>{{1, 1, 0, h}}; }},
      {"one line more: the rest moves down by it", 7, 0, filler, 0, false,
       [](int32_t h, int32_t H) { return std::vector<Command>{{0, h, h, H - h}, {1, 1, 0, 2 * h}}; }},
      {"one line more by the bounded road", 7, 0, filler, 0, true,
       [](int32_t h, int32_t H) { return std::vector<Command>{{0, h, h, H - h}, {1, 1, 0, 2 * h}}; }},
      {"a paragraph mark deleted: two lines become one", 7, 1, "", 0, false,
       [](int32_t h, int32_t H) { return std::vector<Command>{{0, -h, 2 * h, H - 2 * h}, {1, 1, 0, h}}; }},
      {"the same by the bounded road", 7, 1, "", 0, true,
       [](int32_t h, int32_t H) { return std::vector<Command>{{0, -h, 2 * h, H - 2 * h}, {1, 1, 0, h}}; }},
      {"a note reference: redrawn to the bottom, nothing shifted", 4, 0, "1", DataChange::kFootnoteReference, false,
       [](int32_t, int32_t H) { return std::vector<Command>{{1, 1, 0, H}}; }},
      {"list numbers changed, bounded road: the same", 9, 0, "1", DataChange::kListParagraphs, true,
       [](int32_t h, int32_t H) { return std::vector<Command>{{1, 1, h, H - h}}; }},
      {"the last paragraph's text deleted: the view shrinks, redrawn to the old end", 13, 4, "", 0, false,
       [](int32_t h, int32_t H) { return std::vector<Command>{{1, 1, H - h, h}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider doc("one two\rfour\rsix seven\r");
    Laid laid(&doc, Settings(1), kLayoutUnset);
    ASSERT_GT(laid.Run(), 0);
    DLineInfo line;
    // The line height is measured rather than written down, so the expected commands do not depend
    // on the font metrics of the harness.
    ASSERT_EQ(NO_ERROR, laid.pagination.GetLineInfoForChar(0, 0, &line));
    int32_t before = 0;
    ASSERT_EQ(NO_ERROR, laid.pagination.GetViewHeight(0, &before));
    // All the expected lists assume three paragraphs of one line each, with equal heights; this
    // stops the case if the starting layout is any different.
    ASSERT_EQ(3 * line.height, before);
    DataChange change;
    ASSERT_EQ(NO_ERROR, doc.EditText(kDomainMain, c.at, c.removed, c.text, &change));
    // Replaces the flags EditText set, so that a case can announce a note reference or changed
    // list numbers without the document holding either.
    change.flags = c.flags;
    DPagination::UpdateCommands commands;
    ASSERT_EQ(NO_ERROR, laid.pagination.UpdateAfterEdit(change, kChangeText, &commands, c.bounded, false));
    EXPECT_EQ(c.expected(line.height, before), Commands(commands, 0));
    Laid fresh(&doc, Settings(1), kLayoutUnset);
    ASSERT_GT(fresh.Run(), 0);
    EXPECT_TRUE(Take(fresh.pagination) == Take(laid.pagination));
  }
}

// Changes that lay nothing out: a header, a view mode the pagination does not show, a story the
// unfinished layout has not reached; the character counts still follow.
TEST(EditRelayout, ChangesWithoutCommands) {
  FakeDataProvider doc("one two\rfour\r");
  doc.SetStory(kDomainHeader, "head\r");
  doc.SetStory(kDomainFootnote, "note\r");
  doc.SetStory(kDomainEndnote, "end\r");
  // Only the main text and the footnotes are shown, so the endnotes have a story in the document
  // but no lines in this layout.
  Laid laid(&doc, Settings(1 | 2), kLayoutUnset);
  ASSERT_GT(laid.Run(), 0);
  const Snapshot before = Take(laid.pagination);
  struct Case {
    const char* name;
    DomainType story;
  };
  for (const Case& c : {Case{"header", kDomainHeader}, Case{"endnotes not shown", kDomainEndnote}}) {
    SCOPED_TRACE(c.name);
    DataChange change;
    ASSERT_EQ(NO_ERROR, doc.EditText(c.story, 1, 0, "xyz", &change));
    DPagination::UpdateCommands commands;
    EXPECT_EQ(NO_ERROR, laid.pagination.UpdateAfterEdit(change, kChangeText, &commands, false, false));
    EXPECT_EQ(0u, commands.GetCount());
  }
  Snapshot after = Take(laid.pagination);
  EXPECT_EQ(before.lines[0], after.lines[0]);
  EXPECT_EQ(before.blocks[1], after.blocks[1]);
  // The endnotes "end" and their mark are 4 characters, and "xyz" makes 7: the count follows the
  // edit although this view mode is not laid out.
  EXPECT_EQ(7u, after.chars[MapDomainToViewMode(kDomainEndnote)]);

  // An unfinished layout: an edit past where it stands is laid out when the layout gets there.
  FakeDataProvider longer(std::string(40, 'a') + "\r" + std::string(40, 'b') + "\r" + std::string(40, 'c') + "\r");
  // Each paragraph takes 41 characters with its mark, so they start at 0, 41 and 82. After a
  // single chunk the layout must still stand before offset 90, which lies in the third paragraph;
  // otherwise the edit would send commands.
  Laid partial(&longer, Settings(1), 41);
  ASSERT_EQ(NO_ERROR, partial.pagination.PaginateNextChunk(nullptr));
  DataChange change;
  ASSERT_EQ(NO_ERROR, longer.EditText(kDomainMain, 90, 0, " and more words to wrap on a second line", &change));
  DPagination::UpdateCommands commands;
  EXPECT_EQ(NO_ERROR, partial.pagination.UpdateAfterEdit(change, kChangeText, &commands, false, false));
  EXPECT_EQ(0u, commands.GetCount());
  // Finishing the layout must pick up the edited text, which the comparison with a fresh layout
  // then shows.
  ASSERT_GT(partial.Run(), 0);
  Laid fresh(&longer, Settings(1), kLayoutUnset);
  ASSERT_GT(fresh.Run(), 0);
  EXPECT_TRUE(Take(fresh.pagination) == Take(partial.pagination));
}

// Typing in a text box re-wraps its own paragraphs only: no line of the boxes after it is built.
TEST(EditRelayout, TextBoxEditsStayInTheirBox) {
  FakeDataProvider doc("main\r");
  std::string boxes = "first box";
  doc.AddTextbox(0, static_cast<unsigned>(boxes.size()));
  boxes += "\r";
  // The first box is 9 characters long and its mark sits at 9, so the second box starts at 10.
  const auto second = static_cast<unsigned>(boxes.size());
  boxes += "second box with several words\rand a paragraph";
  doc.AddTextbox(second, static_cast<unsigned>(boxes.size()));
  boxes += "\r";
  doc.SetStory(kDomainTextbox, boxes);
  Laid laid(&doc, Settings(16), kLayoutUnset);
  ASSERT_GT(laid.Run(), 0);
  DataChange change;
  ASSERT_EQ(NO_ERROR, doc.EditText(kDomainTextbox, 5, 0, " more", &change));
  // The counter is read right before the update, so the difference covers the update alone.
  const uint64_t built = laid.pagination.LayoutEngine()->LinesBuilt();
  DPagination::UpdateCommands commands;
  ASSERT_EQ(NO_ERROR, laid.pagination.UpdateAfterEdit(change, kChangeText, &commands, false, false));
  // "first more box" still fits on one line, so exactly one line is built. Wrapping the second box
  // again would add at least two, one for each of its paragraphs.
  EXPECT_EQ(1u, laid.pagination.LayoutEngine()->LinesBuilt() - built);
  Laid fresh(&doc, Settings(16), kLayoutUnset);
  ASSERT_GT(fresh.Run(), 0);
  EXPECT_TRUE(Take(fresh.pagination) == Take(laid.pagination));
}

// Tables: a change inside one cell redraws from its row down without a shift; a change over a row
// end takes the bounded road; both equal a fresh layout.
TEST(EditRelayout, TableChanges) {
  // The first row covers offsets 6 to 11: "x", its cell mark, "y", its cell mark and the row's end
  // mark at 10. The second row covers 11 to 16 in the same way, and "below" starts at 16.
  const std::string text = "above\rx\ay\a\az\aw\a\abelow\r";
  // Gives both rows two cells of 100 pixels each. The boundaries are stored in table units, so the
  // harness must exist before the rows can be added, and the rows must be there before the layout
  // runs.
  auto make = [&](FakeDataProvider* doc, LayoutHarness* harness) {
    const int32_t k = harness->manager->Metrics().tableTwipsPerPixel;
    wdSmallTAP tap;
    tap.itcMac = 2;
    tap.rgdxaCenter[1] = static_cast<int16_t>(100 * k);
    tap.rgdxaCenter[2] = static_cast<int16_t>(200 * k);
    doc->AddRow(6, 11, 1, tap);
    doc->AddRow(11, 16, 1, tap);
  };
  {
    SCOPED_TRACE("typing in a cell");
    FakeDataProvider doc(text);
    Laid laid(&doc, Settings(1), kLayoutUnset);
    make(&doc, &laid.harness);
    ASSERT_GT(laid.Run(), 0);
    int32_t rowTop = 0, height = 0;
    // Block 0 is the paragraph "above", so index 1 is the first table row. Its top is read before
    // the edit; typing inside the row must not move it.
    ASSERT_EQ(NO_ERROR, laid.pagination.Blocks(0)->GetBlockLocationForIndexAtLevelZero(1, &rowTop));
    bool repaginate = false;
    DataChange change;
    // Offset 7 is the first cell's mark, so the letters go in at the end of that cell, which then
    // reads "xyy".
    ASSERT_EQ(NO_ERROR, doc.EditText(kDomainMain, 7, 0, "yy", &change));
    ASSERT_EQ(NO_ERROR, laid.pagination.DetermineIfChangeRequiresRepaginating(change, &repaginate));
    EXPECT_FALSE(repaginate);
    DPagination::UpdateCommands commands;
    ASSERT_EQ(NO_ERROR, laid.pagination.UpdateAfterEdit(change, kChangeText, &commands, false, false));
    ASSERT_EQ(NO_ERROR, laid.pagination.GetViewHeight(0, &height));
    EXPECT_EQ((std::vector<Command>{{1, 1, rowTop, height - rowTop}}), Commands(commands, 0));
    Laid fresh(&doc, Settings(1), kLayoutUnset);
    make(&doc, &fresh.harness);
    ASSERT_GT(fresh.Run(), 0);
    EXPECT_TRUE(Take(fresh.pagination) == Take(laid.pagination));
  }
  {
    SCOPED_TRACE("a deletion over the first row's end");
    FakeDataProvider doc(text);
    Laid laid(&doc, Settings(1), kLayoutUnset);
    make(&doc, &laid.harness);
    ASSERT_GT(laid.Run(), 0);
    // The change is written by hand and the document stays as it is, because only the decision is
    // tested here. Offsets 9 to 12 take in the last cell mark, the row's end mark at 10 and the
    // "z" of the next row.
    DataChange change(kDomainMain);
    change.preStart = change.postStart = change.postEnd = 9;
    change.preEnd = 12;
    bool repaginate = false;
    EXPECT_EQ(NO_ERROR, laid.pagination.DetermineIfChangeRequiresRepaginating(change, &repaginate));
    EXPECT_TRUE(repaginate);
    // Now only the cell mark at 9 is removed, which leaves the row's end mark in place.
    change.preEnd = 10;
    // Reset before each question, so that an answer left over from the call before cannot pass for
    // a new one.
    repaginate = false;
    EXPECT_EQ(NO_ERROR, laid.pagination.DetermineIfChangeRequiresRepaginating(change, &repaginate));
    EXPECT_FALSE(repaginate) << "inside the row";
    // The removed range now runs from 2 to 10, from inside "above" into the first row, without
    // reaching that row's end mark.
    change.preStart = 2;
    repaginate = false;
    EXPECT_EQ(NO_ERROR, laid.pagination.DetermineIfChangeRequiresRepaginating(change, &repaginate));
    EXPECT_TRUE(repaginate) << "from text into the table";
  }
}

// On cairo with real fonts: the picture before each edit, with the edit's shift commands applied
// (the strip a shift leaves behind shows the background) and its invalidated rectangles drawn
// again, equals a full render after the edit.
class EditRelayoutPixels : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kRows = 1000;
  static constexpr uint32_t kWhite = 0xFFFFFFFFu;
  void SetUp() override {
    const char* folder = "/usr/share/fonts/truetype/liberation";
    if (!std::ifstream(std::string(folder) + "/LiberationSerif-Regular.ttf").good())
      GTEST_SKIP() << "Debian's Liberation fonts are not installed";
    setenv("OFFICINA_FALLBACK_FONT_DIR", folder, 1);
    factory = BrmLinuxClassFactory();
    void* fonts = nullptr;
    ASSERT_EQ(NO_ERROR, factory->GetInstance(kClassIdFontManager, &fonts));
    fontManager = static_cast<IBrmFontManager*>(fonts);
  }
  // Also runs when SetUp skipped the test or failed halfway, when either pointer may still be
  // null. The font manager came from the factory and is released before it.
  void TearDown() override {
    if (fontManager != nullptr) fontManager->ReleaseFontManager();
    if (factory != nullptr) factory->Release();
  }
  ILinuxClassFactory* factory = nullptr;
  IBrmFontManager* fontManager = nullptr;
};

TEST_F(EditRelayoutPixels, UpdateCommandsGiveTheFreshPicture) {
  // A 4 by 4 buffer that serves only to initialise the manager; all the drawing goes to the
  // picture buffers handed over in draw. It is declared before the manager because the manager is
  // given a pointer to its pixels.
  std::vector<uint32_t> screen(16, kWhite);
  auto* manager = new DMaemoCanvasManager();
  ASSERT_EQ(NO_ERROR, manager->Init(screen.data(), kPixelFormatARGB32, DRect{0, 0, 4, 4}, fontManager, factory));
  for (uint32_t seed = 11; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    FakeDataProvider doc(Paragraphs(random, 6));
    DPagination pagination;
    ASSERT_EQ(NO_ERROR, pagination.Init(this, &doc, nullptr, manager));
    ltn_pagination_settings settings = Settings(1);
    settings.width = kWidth;
    settings.textWidth = kWidth - 20;
    settings.margin = 1;
    ASSERT_EQ(NO_ERROR, pagination.SetWordWrapLayout(settings));
    BrmResult laid = NO_ERROR;
    // NO_ERROR means that more chunks are to come, and the end is reported by a code of its own.
    // The limit of 100 keeps a layout that never finishes from hanging the test.
    for (int i = 0; i < 100 && laid == NO_ERROR; ++i) laid = pagination.PaginateNextChunk(nullptr);
    ASSERT_EQ(wpViewErrPaginationComplete, laid);
    DPaginationRender render(&pagination, &doc);
    // Points the manager at the given pixels, renders the rectangle and detaches again, so one
    // manager serves both pictures in turn. A failed assertion in here leaves only the lambda, not
    // the test.
    auto draw = [&](std::vector<uint32_t>* pixels, const ofc_rect& rect) {
      ASSERT_EQ(NO_ERROR, manager->InitRenderingCanvas(pixels->data(), kPixelFormatARGB32, DRect{0, 0, kWidth, kRows}));
      EXPECT_EQ(NO_ERROR, render.Render(0, 0, 0, &rect));
      manager->UnInitRenderingCanvas();
    };
    // Kept from step to step and changed only by the commands, so a region that some edit failed
    // to invalidate stays wrong and is found.
    std::vector<uint32_t> picture(kWidth * kRows, 0u);
    draw(&picture, ofc_rect{0, 0, kWidth, kRows});
    for (int step = 0; step < 25; ++step) {
      SCOPED_TRACE(step);
      const Edit edit = RandomEdit(random, static_cast<unsigned>(doc.Text().size()));
      DataChange change;
      ASSERT_EQ(NO_ERROR, doc.EditText(kDomainMain, edit.at, edit.removed, edit.text, &change));
      DPagination::UpdateCommands commands;
      ASSERT_EQ(NO_ERROR, pagination.UpdateAfterEdit(change, kChangeText, &commands, step % 3 == 0, false));
      int32_t height = 0;
      ASSERT_EQ(NO_ERROR, pagination.GetViewHeight(0, &height));
      // Rows beyond the buffer would be lost, and a later shift upwards could not bring them back.
      ASSERT_LT(height, kRows) << "the document outgrew the picture";
      // Holds even for an edit that changes nothing, such as a deletion drawn at the final mark:
      // one invalidation is still expected.
      ASSERT_GE(commands.GetCount(), 1u);
      ASSERT_LE(commands.GetCount(), 2u);
      EXPECT_EQ(1u, commands[commands.GetCount() - 1].kind) << "the invalidation comes last";
      // The order matters. The shift moves pixels of the old picture, so it has to be applied
      // before the invalidated band is drawn; the other way round it could move lines that are
      // already in their new place.
      for (unsigned i = 0; i < commands.GetCount(); ++i) {
        const ltn_update_command& command = commands[i];
        EXPECT_EQ(0, command.rect.x);
        EXPECT_EQ(kWidth, command.rect.width);
        EXPECT_GT(command.rect.height, 0);
        if (command.kind == 0) test::ShiftRows(&picture, kWidth, kRows, command.rect, command.delta, kWhite);
        if (command.kind == 1) draw(&picture, command.rect);
      }
      std::vector<uint32_t> fresh(kWidth * kRows, 0u);
      draw(&fresh, ofc_rect{0, 0, kWidth, kRows});
      int differing = 0, firstRow = -1;
      // The pixels are stored row by row, so the index divided by the width gives the row: index
      // 645 is in row 2.
      for (size_t i = 0; i < fresh.size(); ++i) {
        if (fresh[i] == picture[i]) continue;
        if (firstRow < 0) firstRow = static_cast<int>(i / kWidth);
        ++differing;
      }
      // Lists the commands in the failure message, since a wrong picture comes from a wrong band
      // or a wrong delta.
      std::string listed;
      for (unsigned i = 0; i < commands.GetCount(); ++i)
        listed += " {" + std::to_string(commands[i].kind) + " " + std::to_string(commands[i].delta) + " y" +
                  std::to_string(commands[i].rect.y) + " h" + std::to_string(commands[i].rect.height) + "}";
      ASSERT_EQ(0, differing) << "commands" << listed << " view " << height << "; first differing row " << firstRow << "; edit at " << edit.at << " removed "
                              << edit.removed << " inserted " << edit.text.size();
    }
  }
  // Comes after the loop because each pagination inside it was given this manager; by now all of
  // them are destroyed.
  manager->Release();
}

}  // namespace editrelayouttest
}  // namespace lettrino
