// Non-editable ranges: what a story scan records around content controls and fields, how the ranges
// follow typing, removals and marking (each undone and redone through the change file), and damaged
// stored ranges and change entries refused with a result code.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/store/tests/PlexBench.h"
#include "testsupport/TestSupport.h"

namespace story_test {
namespace {

using lettrino::DXmlEditablePlex;
using lettrino::test::PlexBench;
using lettrino::test::Positions;
using lettrino::test::StoredPlex;
using lettrino::test::Values;

// EditableSpans as boundaries and flags.
struct EditableSpans {
  // Range i runs from cps[i] up to but not including cps[i + 1], so there is one boundary more
  // than there are flags; both are empty when nothing is recorded.
  std::vector<uint32_t> cps;
  // 1 is editable and 0 is locked: {0, 10, 20} with {1, 0} leaves CPs 0 to 9 open and locks 10 to
  // 19.
  std::vector<uint16_t> flags;
};

// Flags are stored as two bytes, low byte first, so 1 becomes 01 00.
std::vector<uint8_t> EditableFlagBytes(const std::vector<uint16_t>& flags) {
  std::vector<uint8_t> out;
  for (uint16_t flag : flags) out.push_back(uint8_t(flag)), out.push_back(uint8_t(flag >> 8));
  return out;
}

void ExpectEditableSpans(DXmlEditablePlex& plex, const EditableSpans& expected, const std::string& what) {
  EXPECT_EQ(Positions(plex), expected.cps) << what;
  EXPECT_EQ(Values(plex), expected.flags) << what;
}

// The alias and the run properties sit outside w:sdtContent and must add no CPs: only the content
// counts towards the locked range.
std::string ContentControl(const std::string& content) {
  return "<w:sdt><w:sdtPr><w:alias w:val=\"Name\"/><w:rPr><w:b/></w:rPr></w:sdtPr><w:sdtContent>" + content +
         "</w:sdtContent></w:sdt>";
}

// Expected ranges follow from counting CPs: each character, field character, paragraph mark and
// row end mark takes one. The plex stops at the end of the last locked range, so text behind it
// has no entry.
TEST(EditableRanges, ScanMarksContentControlsAndFields) {
  const std::string ten = WRun(WT("0123456789"));
  // Takes 8 CPs: begin, the four letters of PAGE, separate, the result and end. After "ab" it
  // therefore locks [2, 10).
  const std::string field = WRun("<w:fldChar w:fldCharType=\"begin\"/>") + WRun("<w:instrText>PAGE</w:instrText>") +
                            WRun("<w:fldChar w:fldCharType=\"separate\"/>") + WRun(WT("1")) +
                            WRun("<w:fldChar w:fldCharType=\"end\"/>");
  struct Case {
    const char* name;
    std::string body;
    EditableSpans ranges;
  };
  // A hyperlink or simple field counts three field characters besides its content, so "cd" after
  // "ab" locks [2, 7), while the instruction of the simple field adds nothing. In the row case the
  // three CPs are "a", its paragraph mark and the row end mark. Neighbouring controls stay
  // separate ranges, but a nested one disappears into the outermost.
  const std::vector<Case> cases = {
      {"no control", WPara(ten), {{}, {}}},
      {"control inside the first paragraph", WPara(ten + ContentControl(WRun(WT("abcdefghij")))), {{0, 10, 20}, {1, 0}}},
      {"control at the story start", WPara(ContentControl(WRun(WT("abc"))) + ten), {{0, 3}, {0}}},
      {"control around a paragraph", WPara(WRun(WT("abcde"))) + ContentControl(WPara(WRun(WT("xyz")))) + WPara(""),
       {{0, 6, 10}, {1, 0}}},
      {"nested controls give the outermost", WPara(ten + ContentControl(WRun(WT("ab")) + ContentControl(WRun(WT("cd"))) + WRun(WT("ef")))),
       {{0, 10, 16}, {1, 0}}},
      {"control around paragraphs with one nested", ContentControl(WPara(ContentControl(WRun(WT("a")))) + WPara(WRun(WT("b")))),
       {{0, 4}, {0}}},
      {"two controls side by side", WPara(WRun(WT("a")) + ContentControl(WRun(WT("bc"))) + ContentControl(WRun(WT("de")))),
       {{0, 1, 3, 5}, {1, 0, 0}}},
      {"empty control records nothing", WPara(ten + ContentControl("") + "<w:sdt><w:sdtPr/></w:sdt>"), {{}, {}}},
      {"hyperlink from its begin to its end", WPara(WRun(WT("ab")) + "<w:hyperlink r:id=\"rId4\">" + WRun(WT("cd")) +
                                                   "</w:hyperlink>" + WRun(WT("e"))),
       {{0, 2, 7}, {1, 0}}},
      {"field characters", WPara(WRun(WT("ab")) + field), {{0, 2, 10}, {1, 0}}},
      {"simple field", WPara("<w:fldSimple w:instr=\" DATE \">" + WRun(WT("x")) + "</w:fldSimple>"), {{0, 4}, {0}}},
      {"hyperlink inside a control", WPara(WRun(WT("ab")) + ContentControl(WRun(WT("c")) + "<w:hyperlink>" + WRun(WT("d")) +
                                                                "</w:hyperlink>")),
       {{0, 2, 7}, {1, 0}}},
      {"field across paragraphs", WPara(WRun(WT("a")) + WRun("<w:fldChar w:fldCharType=\"begin\"/>")) +
                                      WPara(WRun("<w:fldChar w:fldCharType=\"end\"/>")),
       {{0, 1, 4}, {1, 0}}},
      {"an end without its begin keeps later ranges",
       WPara(WRun("<w:fldChar w:fldCharType=\"end\"/>") + WRun(WT("ab")) + ContentControl(WRun(WT("c")))), {{0, 3, 4}, {1, 0}}},
      {"control holding a table row", "<w:tbl>" + ContentControl("<w:tr><w:tc>" + WPara(WRun(WT("a"))) + "</w:tc></w:tr>") +
                                          "</w:tbl>" + WPara(""),
       {{0, 3}, {0}}},
  };
  for (const Case& c : cases) {
    StoryPart story(Body(c.body), false);
    DXmlEditablePlex plex;
    // Has to be attached before ParseFile, which records the ranges while it scans.
    story.objects.editable = &plex;
    ASSERT_EQ(story.part.ParseFile(&story.objects, &story.finished), NO_ERROR) << c.name;
    ExpectEditableSpans(plex, c.ranges, c.name);
    // Every start has been closed, and an end without a start has not disturbed the depth.
    EXPECT_EQ(plex.GetOpenDepth(), 0u) << c.name;
  }
}

// The plex over a table stream with its change file, as the model loads it.
struct EditableBench {
  // The stored bytes must be placed before LoadChecked reads them. A failure is reported with
  // EXPECT because gtest's ASSERT macros cannot be used in a constructor.
  explicit EditableBench(const EditableSpans& ranges) {
    bench.Place(DXmlEditablePlex::kKind, StoredPlex(ranges.cps, EditableFlagBytes(ranges.flags)));
    EXPECT_EQ(plex.LoadChecked(&bench.fib, &bench.params), NO_ERROR);
  }
  ~EditableBench() { plex.UnLoad(true); }
  // Declared before the plex, so the streams and change file outlive the plex that uses them.
  PlexBench bench;
  DXmlEditablePlex plex;
};

// Each case runs one edit as one change, then undoes and redoes it. Comparing serialized bytes
// means undo has to restore the exact split into ranges, not merely the same flag for every CP.
TEST(EditableRanges, EditsFollowTheRangesThroughUndoAndRedo) {
  using Edit = std::function<BrmResult(DXmlEditablePlex&)>;
  // These build edits that run later, inside the loop, so the arguments are captured by value.
  auto type = [](uint32_t cp, int32_t n) { return [=](DXmlEditablePlex& p) { return p.AddText(cp, n); }; };
  auto remove = [](uint32_t a, uint32_t b) { return [=](DXmlEditablePlex& p) { return p.RemoveText(a, b); }; };
  auto mark = [](uint32_t a, uint32_t b) { return [=](DXmlEditablePlex& p) { return p.CreateNonEditableRange(a, b); }; };
  const EditableSpans locked = {{0, 10, 20, 30}, {1, 0, 1}};
  struct Case {
    const char* name;
    EditableSpans before;
    Edit edit;
    bool insert;  // the change log's record: insertion or removal of [from, from + count)
    // A count of 0 stands for marking, which changes flags but moves no text.
    uint32_t from, count;
    EditableSpans after;
  };
  // Text typed on the edge of a locked range must stay editable. At 10 the boundary moves to 13
  // and the range before grows; at 20 the boundary stays and the range after grows. With no
  // editable range in front, a new one is made. Removal shrinks each range by its own share:
  // removing [5, 15) takes 5 from the first and 5 from the second, giving {0, 5, 10, 20}. Editable
  // ranges that come to touch are not merged, and removing everything leaves one empty range.
  const std::vector<Case> cases = {
      {"typing at a locked start joins the text before", locked, type(10, 3), true, 10, 3, {{0, 13, 23, 33}, {1, 0, 1}}},
      {"typing inside a locked range stays locked", locked, type(15, 3), true, 15, 3, {{0, 10, 23, 33}, {1, 0, 1}}},
      {"typing at a locked end joins the text after", locked, type(20, 3), true, 20, 3, {{0, 10, 20, 33}, {1, 0, 1}}},
      {"typing at a locked start at CP 0 makes a range", {{0, 10, 20}, {0, 1}}, type(0, 4), true, 0, 4,
       {{0, 4, 14, 24}, {1, 0, 1}}},
      {"typing at a locked start after locked text makes a range", {{0, 5, 10, 20}, {0, 0, 1}}, type(5, 2), true, 5, 2,
       {{0, 5, 7, 12, 22}, {0, 1, 0, 1}}},
      {"typing before every range", {{4, 10}, {0}}, type(1, 2), true, 1, 2, {{6, 12}, {0}}},
      {"removing inside a locked range", locked, remove(12, 15), false, 12, 3, {{0, 10, 17, 27}, {1, 0, 1}}},
      {"removing across into a locked range", locked, remove(5, 15), false, 5, 10, {{0, 5, 10, 20}, {1, 0, 1}}},
      {"removing across out of a locked range", locked, remove(15, 25), false, 15, 10, {{0, 10, 15, 20}, {1, 0, 1}}},
      {"removing a locked range whole", locked, remove(10, 20), false, 10, 10, {{0, 10, 20}, {1, 1}}},
      {"removing over a locked range", locked, remove(5, 25), false, 5, 20, {{0, 5, 10}, {1, 1}}},
      {"removing from inside the last range to its end", locked, remove(25, 30), false, 25, 5, {{0, 10, 20, 25}, {1, 0, 1}}},
      {"removing everything", locked, remove(0, 30), false, 0, 30, {{0, 0}, {1}}},
      {"marking inside an editable range", {{0, 20}, {1}}, mark(5, 8), false, 0, 0, {{0, 5, 8, 20}, {1, 0, 1}}},
      {"marking across ranges", locked, mark(5, 25), false, 0, 0, {{0, 5, 25, 30}, {1, 0, 1}}},
      {"marking to the final CP", locked, mark(25, 30), false, 0, 0, {{0, 10, 20, 25, 30}, {1, 0, 1, 0}}},
      {"marking a locked range again", locked, mark(10, 20), false, 0, 0, locked},
  };
  for (const Case& c : cases) {
    EditableBench b(c.before);
    const std::vector<uint8_t> original = b.plex.Serialize();
    ASSERT_EQ(b.bench.Change({&b.plex}, [&] { return c.edit(b.plex); }), NO_ERROR) << c.name;
    ExpectEditableSpans(b.plex, c.after, c.name);
    const std::vector<uint8_t> edited = b.plex.Serialize();
    // Undo and Redo work from this log record, so it has to be entered before they are called;
    // marking is entered as a format change.
    if (c.count == 0) b.bench.Record(false, 0, 0, lettrino::kChangeFormat);
    else b.bench.Record(c.insert, c.from, c.count);
    ASSERT_EQ(b.bench.Undo({&b.plex}), NO_ERROR) << c.name;
    EXPECT_EQ(b.plex.Serialize(), original) << c.name << ": undo";
    ASSERT_EQ(b.bench.Redo({&b.plex}), NO_ERROR) << c.name;
    EXPECT_EQ(b.plex.Serialize(), edited) << c.name << ": redo";
  }
}

TEST(EditableRanges, ChangesUndoneAndRedoneInTurn) {
  // Typing at a locked start, removing across it, then marking: three changes back to the start and
  // forward again, each state exact.
  EditableBench b({{0, 10, 20, 30}, {1, 0, 1}});
  // states[i] holds the bytes before step i and states[i + 1] those after it; undo and redo are
  // checked against these.
  std::vector<std::vector<uint8_t>> states = {b.plex.Serialize()};
  struct Step {
    std::function<BrmResult()> edit;
    bool insert;
    uint32_t from, count;
  };
  // Boundaries after each step: typing at 10 gives {0, 14, 24, 34}; removing [12, 16) takes 2 from
  // each side of 14 and gives {0, 12, 20, 30}; marking [2, 6) splits the first range into {0, 2,
  // 6, 12, 20, 30}; typing at 2, now a locked start, moves that boundary and all later ones by 1.
  const std::vector<Step> steps = {
      {[&] { return b.plex.AddText(10, 4); }, true, 10, 4},
      {[&] { return b.plex.RemoveText(12, 16); }, false, 12, 4},
      {[&] { return b.plex.CreateNonEditableRange(2, 6); }, false, 0, 0},
      {[&] { return b.plex.AddText(2, 1); }, true, 2, 1},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(b.bench.Change({&b.plex}, step.edit), NO_ERROR);
    states.push_back(b.plex.Serialize());
  }
  ExpectEditableSpans(b.plex, {{0, 3, 7, 13, 21, 31}, {1, 0, 1, 0, 1}}, "after the steps");
  // Undo goes from the newest step to the oldest; the test before the decrement lets the unsigned
  // index reach 0 without wrapping.
  for (size_t i = steps.size(); i-- > 0;) {
    const Step& step = steps[i];
    if (step.count == 0) b.bench.Record(false, 0, 0, lettrino::kChangeFormat);
    else b.bench.Record(step.insert, step.from, step.count);
    ASSERT_EQ(b.bench.Undo({&b.plex}), NO_ERROR) << i;
    EXPECT_EQ(b.plex.Serialize(), states[i]) << "undo of step " << i;
  }
  // Redo goes forward again, and each step's record is entered anew before it.
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.count == 0) b.bench.Record(false, 0, 0, lettrino::kChangeFormat);
    else b.bench.Record(step.insert, step.from, step.count);
    ASSERT_EQ(b.bench.Redo({&b.plex}), NO_ERROR) << i;
    EXPECT_EQ(b.plex.Serialize(), states[i + 1]) << "redo of step " << i;
  }
}

TEST(EditableRanges, ArgumentsAndScanEdges) {
  DXmlEditablePlex plex;
  EXPECT_EQ(plex.GetDataKind(), DXmlEditablePlex::kKind);
  EXPECT_EQ(plex.CreateNonEditableRange(5, 4), generalErrInvalidParameter);
  // An empty range is accepted without looking at the plex; the next call, with a real range,
  // fails because there is nothing to split.
  EXPECT_EQ(plex.CreateNonEditableRange(5, 5), NO_ERROR);
  EXPECT_EQ(plex.CreateNonEditableRange(1, 3), wdmErrEntryIndexOutOfRange);  // no ranges yet
  // An end without a start, a range that would be empty, and an end that leaves a range open.
  EXPECT_EQ(plex.EndNonEditableRange(4), NO_ERROR);
  EXPECT_EQ(plex.GetOpenDepth(), 0u);
  // Start and end on the same CP would lock nothing, so no range is recorded.
  plex.StartNonEditableRange(3);
  EXPECT_EQ(plex.EndNonEditableRange(3), NO_ERROR);
  // Only the outermost pair counts: the end at 7 closes the start at 6 and records nothing, then
  // the end at 9 closes the start at 5 and records [5, 9), with [0, 5) filled in as editable.
  plex.StartNonEditableRange(5);
  plex.StartNonEditableRange(6);
  EXPECT_EQ(plex.EndNonEditableRange(7), NO_ERROR);
  EXPECT_FALSE(plex.HasPositions());
  EXPECT_EQ(plex.EndNonEditableRange(9), NO_ERROR);
  ExpectEditableSpans(plex, {{0, 5, 9}, {1, 0}}, "outermost recorded");
  // A start before the recorded end counts from that end.
  plex.StartNonEditableRange(8);
  EXPECT_EQ(plex.EndNonEditableRange(12), NO_ERROR);
  ExpectEditableSpans(plex, {{0, 5, 9, 12}, {1, 0, 0}}, "overlapping start");
  EXPECT_EQ(plex.CreateNonEditableRange(10, 13), wdmErrEntryIndexOutOfRange);  // past the final CP
}

TEST(EditableRanges, DamagedStoredRangesAndChangeEntriesAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t kind;
    BrmResult expected;
  };
  const std::vector<Case> cases = {
      {"sound ranges", StoredPlex({0, 10, 20}, EditableFlagBytes({1, 0})), 99, NO_ERROR},
      {"no ranges", {}, 99, NO_ERROR},
      {"boundaries going back", StoredPlex({0, 20, 10}, EditableFlagBytes({1, 0})), 99, wdmErrUnknown},
      {"a flag that is neither", StoredPlex({0, 10, 20}, EditableFlagBytes({1, 7})), 99, wdmErrUnknown},
      {"another kind", StoredPlex({0, 10}, EditableFlagBytes({1})), 98, generalErrInvalidParameter},
  };
  for (const Case& c : cases) {
    PlexBench bench;
    bench.Place(c.kind, c.bytes);
    DXmlEditablePlex plex;
    // A copy without the file information: plain Load refuses it even for sound ranges, and the
    // plex must still load properly afterwards.
    lettrino::DataLoadParams params = bench.params;
    EXPECT_EQ(plex.Load(&params, c.kind), generalErrInvalidParameter) << c.name << ": no file information";
    // Kind 99 goes through LoadChecked with the file information; the other kind goes to plain
    // Load, which refuses it.
    EXPECT_EQ(c.kind == 99 ? plex.LoadChecked(&bench.fib, &bench.params) : plex.Load(&params, c.kind), c.expected)
        << c.name;
    // A refused load must not leave part of the ranges behind.
    if (c.expected != NO_ERROR) EXPECT_EQ(plex.GetCount(), 0u) << c.name;
    plex.UnLoad(true);
  }
  // A shift entry in the change file: {type 5, u32 boundary index, i32 amount, type 5} after the
  // record's {number, count}. Damaged indexes and amounts end the undo with a result code.
  struct Damage {
    const char* name;
    // Byte offset in the change file: the header takes bytes 0 to 7 and the type byte 8, so the
    // index starts at 9 and the amount at 13.
    size_t at;
    uint32_t value;
  };
  // The plex has 4 boundaries, so index 40 is outside. 0x80000000 is the one 32-bit amount whose
  // negation does not fit, and undo has to reverse the amount. A shift by 0 changes nothing and is
  // refused as well.
  const std::vector<Damage> damages = {
      {"index past the boundaries", 9, 40},
      {"amount that reorders the boundaries", 13, 0x7FFFFFF0},
      {"the smallest amount", 13, 0x80000000},
      {"no amount", 13, 0},
  };
  for (const Damage& d : damages) {
    EditableBench b({{0, 10, 20, 30}, {1, 0, 1}});
    // Typing inside the locked range moves the boundaries from 20 on by 3, which writes the one
    // shift entry that is damaged below.
    ASSERT_EQ(b.bench.Change({&b.plex}, [&] { return b.plex.AddText(15, 3); }), NO_ERROR);
    // Entries may still be buffered in the plex; the file is read directly below, so they must be
    // written out first.
    ASSERT_EQ(b.plex.FlushChangeFile(), NO_ERROR);
    VFile* file = b.plex.GetChangeFile();
    unsigned size = 0;
    ASSERT_EQ(file->GetFileSize(&size), NO_ERROR);
    // The fixed offsets above hold only for this layout, so the size is checked before any byte is
    // overwritten.
    ASSERT_EQ(size, 8u + 1 + 8 + 1 + 8) << d.name;
    std::vector<uint8_t> record(size);
    unsigned got = 0;
    ASSERT_EQ(file->ReadAt(0, size, record.data(), &got), NO_ERROR);
    EXPECT_EQ(record[8], 5);
    // Written low byte first, as the entry stores its numbers.
    for (int i = 0; i < 4; ++i) record[d.at + i] = uint8_t(d.value >> (8 * i));
    unsigned written = 0;
    // Write continues from the file position, so it is set back to 0 to replace the record instead
    // of adding to it.
    ASSERT_EQ(file->Seek(0u), NO_ERROR);
    ASSERT_EQ(file->Write(size, record.data(), &written), NO_ERROR);
    b.bench.Record(true, 15, 3);
    EXPECT_EQ(b.bench.Undo({&b.plex}), wdmErrUnknown) << d.name;
  }
}

}  // namespace
}  // namespace story_test
