// The change file as change_file.py reads it: merged diffs, long edits in pieces, the undo order, the
// redo history cut or unlinked, parts untouched by a change, abandoned lines dropped on reload,
// untracked parts, and damaged change files refused before any byte of the part changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/parts/DXmlChangeTracker.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"

namespace {

using lanternarium::DXmlChangeTracker;
using lanternarium::DXmlStream;
using lanternarium::parts_test::Lines;
using lanternarium::parts_test::NotingPart;
using lanternarium::parts_test::PartBench;
using lanternarium::parts_test::PartBytes;
using lanternarium::parts_test::ReadChangeFiles;
using Shifts = std::vector<std::pair<uint32_t, int32_t>>;

constexpr const char* kSlide = "ppt/slides/slide1.xml";

// Two lower-case digits a byte, high half first, as the diff lines show them: "abc" gives 616263.
// The loop variable is unsigned because a negative char would give an index outside the digits.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Steps through the alphabet by 7, so the text repeats only after 26 letters. Pieces cut at 0,
// 1024 and 2048 therefore start with different letters (b, t and l for seed 1), and a swapped or
// misplaced piece shows up in a comparison.
std::string Filler(size_t n, char seed) {
  std::string text;
  for (size_t k = 0; k < n; ++k) text += static_cast<char>('a' + (seed + k * 7) % 26);
  return text;
}

// The edit happens at the buffer's position, so that is set first; if it cannot be set, nothing is
// inserted and the error is returned.
BrmResult InsertAt(NotingPart* part, uint32_t at, const std::string& bytes) {
  BrmResult result = part->GetStreamBuffer()->SetPosition(0, at);
  if (result == NO_ERROR) result = part->InsertAndTrack(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return result;
}

BrmResult RemoveAt(NotingPart* part, uint32_t at, uint32_t n) {
  BrmResult result = part->GetStreamBuffer()->SetPosition(0, at);
  if (result == NO_ERROR) result = part->RemoveAndTrack(n);
  return result;
}

// The size on disk, or -1 if there is no file, which keeps a file that was never created apart
// from an empty one.
long FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// A bench with the slide checked out and loaded as a part.
struct Slide {
  // The member order matters: the stream is checked out from the bench, and the part is destroyed
  // before the bench it was loaded from.
  PartBench bench;
  DXmlStream* stream = bench.CheckOut(kSlide);
  std::unique_ptr<NotingPart> part = std::make_unique<NotingPart>();
  std::string original;
  Slide() {
    EXPECT_EQ(bench.Load(part.get(), stream, kSlide), NO_ERROR);
    original = PartBytes(part.get(), stream);
  }
  std::string Reading() { return ReadChangeFiles({bench.ChangeFilePath(stream)}); }
  // The journal's id is lowered after the part's undo, while Redo raises it before. In both cases
  // the part works with the id of the change in hand: undoing change 2 runs at 2 and then leaves
  // 1, and redoing it goes back to 2 first. A test that undoes a second part calls that part
  // directly, so the id does not move twice.
  BrmResult Undo(bool* changed = nullptr) {
    const BrmResult result = part->Undo(changed);
    bench.journal.active -= 1;
    return result;
  }
  BrmResult Redo(bool* changed = nullptr) {
    bench.journal.active += 1;
    return part->Redo(changed);
  }
  // A new part object over the same stream, as after the slide cache let it go.
  void Reload() {
    // Edits may still sit in the old part's buffer; the new part reads the stream, so they must be
    // written before the old object goes.
    EXPECT_EQ(part->Flush(), NO_ERROR);
    part = std::make_unique<NotingPart>();
    EXPECT_EQ(bench.Load(part.get(), stream, kSlide), NO_ERROR);
  }
};

}  // namespace

TEST(PartChangeFile, OneByteInsertionsMergeIntoOneDiff) {
  Slide s;
  s.bench.Change(s.part.get());
  // Each byte goes in right behind the last one, at 10, 11 and 12, which is what lets the three
  // become one diff.
  for (uint32_t k = 0; k < 3; ++k) ASSERT_EQ(InsertAt(s.part.get(), 10 + k, std::string(1, 'a' + k)), NO_ERROR);
  // Position 2 does not continue the run that ends at 13, so this byte needs a diff of its own.
  ASSERT_EQ(InsertAt(s.part.get(), 2, "Z"), NO_ERROR);
  s.bench.End(s.part.get());
  const std::string reading = s.Reading();
  EXPECT_EQ(Lines(reading, "size").at(0).find("name ppt/slides/slide1.xml") != std::string::npos, true) << reading;
  // The first record starts at 260. Its length is 20 header bytes, diffs of 9 + 3 and 9 + 1 bytes,
  // and 4 end bytes: 46 in all, so it ends at 306.
  EXPECT_EQ(Lines(reading, "record"), std::vector<std::string>{"record 260 id 1 guid 1001 next 0 prev 0 end 306"});
  EXPECT_EQ(Lines(reading, "diff"), (std::vector<std::string>{"diff I 10 3 616263", "diff I 2 1 5a"}));
  EXPECT_EQ(Lines(reading, "chain"), std::vector<std::string>{"chain 260"});
  EXPECT_EQ(Lines(reading, "size").at(0).substr(0, 19), "size 306 current 26");
}

TEST(PartChangeFile, LongEditsAreJournalledInPiecesAndUndoneInOrder) {
  Slide s;
  const std::string block = Filler(3000, 1);
  s.bench.Change(s.part.get());
  ASSERT_EQ(InsertAt(s.part.get(), 100, block.substr(0, 2500)), NO_ERROR);
  s.bench.End(s.part.get());
  s.bench.Change(s.part.get());
  ASSERT_EQ(RemoveAt(s.part.get(), 100, 2500), NO_ERROR);
  s.bench.End(s.part.get());
  const std::string reading = s.Reading();
  const std::vector<std::string> diffs = Lines(reading, "diff");
  ASSERT_EQ(diffs.size(), 6u) << reading;
  const std::string inserted = block.substr(0, 2500);
  // 2500 bytes are split into 1024, 1024 and 452, each piece placed where the one before it ends:
  // 100, 1124 and 2148.
  EXPECT_EQ(diffs[0], "diff I 100 1024 " + Hex(inserted.substr(0, 1024)));
  EXPECT_EQ(diffs[1], "diff I 1124 1024 " + Hex(inserted.substr(1024, 1024)));
  EXPECT_EQ(diffs[2], "diff I 2148 452 " + Hex(inserted.substr(2048)));
  // Removal pieces from the end of the span towards its start.
  EXPECT_EQ(diffs[3], "diff D 1576 1024 " + Hex(inserted.substr(1476)));
  // The span runs from 100 to 2600. The last 1024 bytes start at 1576, the next 1024 at 552, and
  // the 452 left over at 100. Taken from the end, no piece moves the position of those still to be
  // removed.
  EXPECT_EQ(diffs[4], "diff D 552 1024 " + Hex(inserted.substr(452, 1024)));
  EXPECT_EQ(diffs[5], "diff D 100 452 " + Hex(inserted.substr(0, 452)));
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
  bool changed = false;
  ASSERT_EQ(s.Undo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  // Undo walks the diffs backwards, so the piece removed last returns first. A positive shift is
  // bytes put in, a negative one bytes taken out.
  EXPECT_EQ(s.part->shifts, (Shifts{{100, 452}, {552, 1024}, {1576, 1024}}));
  std::string edited = s.original;
  edited.insert(100, inserted);
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), edited);
  // The part keeps adding to its list of shifts, so it is emptied before each step that is checked
  // separately.
  s.part->shifts.clear();
  ASSERT_EQ(s.Undo(), NO_ERROR);
  // The pieces of the insertion leave in reverse order too; starting at 100 would move the two
  // later pieces away from their recorded positions.
  EXPECT_EQ(s.part->shifts, (Shifts{{2148, -452}, {1124, -1024}, {100, -1024}}));
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
  s.part->shifts.clear();
  ASSERT_EQ(s.Redo(), NO_ERROR);
  ASSERT_EQ(s.Redo(), NO_ERROR);
  // Both redos are collected here: the insertion's three pieces and then the removal's, each in
  // the order in which they were recorded.
  EXPECT_EQ(s.part->shifts, (Shifts{{100, 1024}, {1124, 1024}, {2148, 452}, {1576, -1024}, {552, -1024}, {100, -452}}));
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
}

// A diff longer than the diff buffer (written by a tracker with a larger one) is read whole on replay.
TEST(PartChangeFile, ADiffLongerThanTheBufferIsReplayedWhole) {
  Slide s;
  const std::string block = Filler(3000, 5);
  // With room for 4096 bytes the insertion stays one diff; the usual pieces would be 1024, 1024
  // and 952.
  ASSERT_EQ(s.part->GetChangeTracker()->SetBufferSize(4096), NO_ERROR);
  s.bench.Change(s.part.get());
  ASSERT_EQ(InsertAt(s.part.get(), 60, block), NO_ERROR);
  s.bench.End(s.part.get());
  EXPECT_EQ(Lines(s.Reading(), "diff"), std::vector<std::string>{"diff I 60 3000 " + Hex(block)});
  const std::string edited = PartBytes(s.part.get(), s.stream);
  // The new part has a tracker of its own, for which the larger buffer was not set, so the replay
  // meets a diff that does not fit.
  s.Reload();
  ASSERT_EQ(s.Undo(), NO_ERROR);
  // A single shift: however the diff is read, it is applied in one go.
  EXPECT_EQ(s.part->shifts, (Shifts{{60, -3000}}));
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
  ASSERT_EQ(s.Redo(), NO_ERROR);
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), edited);
}

TEST(PartChangeFile, UndoReinsertsTheLaterRemovalFirst) {
  Slide s;
  s.bench.Change(s.part.get());
  ASSERT_EQ(InsertAt(s.part.get(), 100, "0123456789"), NO_ERROR);
  ASSERT_EQ(RemoveAt(s.part.get(), 50, 3), NO_ERROR);
  s.bench.End(s.part.get());
  ASSERT_EQ(s.Undo(), NO_ERROR);
  // After the removal at 50, the inserted digits lie at 97. Putting the 3 bytes back first returns
  // them to 100, where the recorded position is right again; in the other order, the undo would
  // take out the wrong 10 bytes.
  EXPECT_EQ(s.part->shifts, (Shifts{{50, 3}, {100, -10}}));
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
}

TEST(PartChangeFile, ARecordAfterAnUndoCutsTheFileUnlessTruncatedFirst) {
  for (const bool truncate : {false, true}) {
    SCOPED_TRACE(truncate ? "truncated" : "cut");
    Slide s;
    for (const char* text : {"one", "two"}) {
      s.bench.Change(s.part.get());
      ASSERT_EQ(InsertAt(s.part.get(), 20, text), NO_ERROR);
      s.bench.End(s.part.get());
    }
    ASSERT_EQ(s.Undo(), NO_ERROR);
    // Unlinks the undone record before the next change, which decides whether its bytes are
    // overwritten or kept.
    if (truncate) ASSERT_EQ(s.part->TruncateChangeFile(), NO_ERROR);
    s.bench.journal.guids[2] = 77;  // the new change 2
    s.bench.Change(s.part.get());
    ASSERT_EQ(InsertAt(s.part.get(), 30, "three"), NO_ERROR);
    s.bench.End(s.part.get());
    const std::string reading = s.Reading();
    // Each record: 20 header bytes, one diff of 9 + n bytes, 4 end bytes.
    if (!truncate) {
      // "one" makes a record of 20 + 12 + 4 = 36 bytes, 260 to 296. The new record takes the place
      // of the undone one at 296 and, with its 5 bytes of text, ends at 334.
      EXPECT_EQ(Lines(reading, "record"),
                (std::vector<std::string>{"record 260 id 1 guid 1001 next 296 prev 0 end 296",
                                          "record 296 id 2 guid 77 next 0 prev 260 end 334"}));
      EXPECT_EQ(Lines(reading, "chain"), std::vector<std::string>{"chain 260 296"});
    } else {
      // The undone record still lies at 296 with its old GUID, but the new one is appended at 332
      // and record 260 now leads there. The chain therefore passes over the old record.
      EXPECT_EQ(Lines(reading, "record"),
                (std::vector<std::string>{"record 260 id 1 guid 1001 next 332 prev 0 end 296",
                                          "record 296 id 2 guid 1002 next 0 prev 260 end 332",
                                          "record 332 id 2 guid 77 next 0 prev 260 end 370"}));
      EXPECT_EQ(Lines(reading, "chain"), std::vector<std::string>{"chain 260 332"});
    }
    // Needs the new record's link back to 260 in both cases, as the second undo finds "one"
    // through it.
    ASSERT_EQ(s.Undo(), NO_ERROR);
    ASSERT_EQ(s.Undo(), NO_ERROR);
    EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
  }
}

TEST(PartChangeFile, APartUntouchedByAChangeKeepsItsFileAndLowersItsCounter) {
  Slide s;
  DXmlStream* otherStream = s.bench.CheckOut("ppt/presentation.xml");
  NotingPart other;
  ASSERT_EQ(s.bench.Load(&other, otherStream, "ppt/presentation.xml"), NO_ERROR);
  s.bench.Change(s.part.get(), &other);
  ASSERT_EQ(InsertAt(s.part.get(), 5, "x"), NO_ERROR);
  ASSERT_EQ(InsertAt(&other, 5, "y"), NO_ERROR);
  s.bench.End(s.part.get(), &other);
  // Both parts are in change 2, but only the slide is edited, so the other part's file must get no
  // record for it.
  s.bench.Change(s.part.get(), &other);
  ASSERT_EQ(InsertAt(s.part.get(), 5, "z"), NO_ERROR);
  s.bench.End(s.part.get(), &other);
  const std::string path = s.bench.ChangeFilePath(otherStream);
  const std::string before = ReadChangeFiles({path});
  EXPECT_EQ(Lines(before, "record").size(), 1u) << before;
  const std::string otherBytes = PartBytes(&other, otherStream);
  // Starts as true, so that finding false below proves the undo has set it.
  bool changed = true;
  // Undone directly, while the journal still stands at change 2; the slide's undo after it lowers
  // the id for both.
  ASSERT_EQ(other.Undo(&changed), NO_ERROR);
  ASSERT_EQ(s.Undo(), NO_ERROR);
  EXPECT_FALSE(changed);
  // The counter follows the document's changes and not the part's records: it goes from 2 to 1
  // although nothing was replayed.
  EXPECT_EQ(other.GetChangeTracker()->GetChangeCounter(), 1u);
  EXPECT_EQ(PartBytes(&other, otherStream), otherBytes);
  EXPECT_EQ(ReadChangeFiles({path}), before);
  // Change 1 is undone in both.
  ASSERT_EQ(other.Undo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  EXPECT_EQ(other.GetChangeTracker()->GetChangeCounter(), 0u);
}

TEST(PartChangeFile, AReloadedPartDropsRedoRecordsOfAnAbandonedLine) {
  for (const bool abandoned : {false, true}) {
    SCOPED_TRACE(abandoned ? "abandoned" : "kept");
    Slide s;
    for (const char* text : {"one", "two"}) {
      s.bench.Change(s.part.get());
      ASSERT_EQ(InsertAt(s.part.get(), 20, text), NO_ERROR);
      s.bench.End(s.part.get());
    }
    // Leaves change 2 as a redo record, with the journal at change 1.
    ASSERT_EQ(s.Undo(), NO_ERROR);
    ASSERT_EQ(s.part->Flush(), NO_ERROR);
    if (abandoned) s.bench.journal.guids[2] = 4242;  // the journal's change 2 is another one now
    s.Reload();
    // The reading is taken from the file on disk, so what the reload did to the change file must
    // be written first.
    ASSERT_EQ(s.part->FlushChangeFile(), NO_ERROR);
    EXPECT_EQ(s.part->GetChangeTracker()->GetChangeCounter(), 1u);
    EXPECT_EQ(s.part->GetChangeTracker()->GetCurrentChange(), 260u);
    const std::string reading = s.Reading();
    // The record holds GUID 1002, but the journal now answers 4242 for change 2. The record
    // belongs to a line that no longer exists, so it is dropped and the first record's next link
    // is back to 0.
    if (abandoned) {
      EXPECT_EQ(Lines(reading, "record"),
                std::vector<std::string>{"record 260 id 1 guid 1001 next 0 prev 0 end 296"});
    } else {
      EXPECT_EQ(Lines(reading, "chain"), std::vector<std::string>{"chain 260 296"});
    }
    bool changed = false;
    // With nothing left to redo, the call still succeeds and reports no change.
    ASSERT_EQ(s.Redo(&changed), NO_ERROR);
    EXPECT_EQ(changed, !abandoned);
  }
}

TEST(PartChangeFile, AReloadedPartFindsItsPlaceAtTheJournalsChange) {
  Slide s;
  DXmlStream* otherStream = s.bench.CheckOut("ppt/presentation.xml");
  NotingPart other;
  ASSERT_EQ(s.bench.Load(&other, otherStream, "ppt/presentation.xml"), NO_ERROR);
  // Change 2 touches the other part only.
  for (NotingPart* part : {s.part.get(), &other, s.part.get()}) {
    // Each change is opened on both parts, though only one of them is edited in it. The slide thus
    // gets records for changes 1 and 3 only.
    s.bench.Change(s.part.get(), &other);
    ASSERT_EQ(InsertAt(part, 20, "edit"), NO_ERROR);
    s.bench.End(s.part.get(), &other);
  }
  const std::string edited = PartBytes(s.part.get(), s.stream);
  s.Reload();
  // Each record takes 20 + 9 + 4 + 4 = 37 bytes, so the slide's second one starts at 297. It
  // belongs to change 3, which is why the counter is 3 with only two records.
  EXPECT_EQ(s.part->GetChangeTracker()->GetCurrentChange(), 297u);
  EXPECT_EQ(s.part->GetChangeTracker()->GetChangeCounter(), 3u);
  ASSERT_EQ(s.Undo(), NO_ERROR);
  // Called on the part itself, because the slide's undo has already lowered the journal's id to 2.
  ASSERT_EQ(other.Undo(nullptr), NO_ERROR);
  // The journal at change 2, which the part took no part in: the record of change 1 is its place,
  // change 3 its redo.
  s.Reload();
  EXPECT_EQ(s.part->GetChangeTracker()->GetCurrentChange(), 260u);
  // The counter takes the journal's 2, although the current record is that of change 1. Without
  // this gap, the next undo would take back change 1 too early.
  EXPECT_EQ(s.part->GetChangeTracker()->GetChangeCounter(), 2u);
  bool changed = false;
  ASSERT_EQ(s.Redo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), edited);
  // Changes 3, 2 and 1; the middle one does nothing to the slide and only lowers its counter.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(s.Undo(), NO_ERROR);
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
}

TEST(PartChangeFile, APartLoadedDuringAChangeJoinsItAndTruncationWithoutChangesCutsAtTheFirstRecord) {
  Slide s;
  s.bench.Change(s.part.get());
  ASSERT_EQ(InsertAt(s.part.get(), 20, "one"), NO_ERROR);
  s.bench.End(s.part.get());
  // Change 2 is open when the part is loaded again.
  s.bench.journal.active = 2;
  s.bench.journal.highest = 2;
  // Makes the journal answer that a new change is open, which the part has to find out while it
  // loads.
  s.bench.journal.open = true;
  EXPECT_EQ(s.part->Flush(), NO_ERROR);
  s.part = std::make_unique<NotingPart>();
  PartBench::Loaded loaded = s.bench.Params(s.stream, kSlide);
  // The context still names change 1, the last finished one, while the journal is already at 2.
  // The params are built by hand here to set this difference.
  loaded.data.activeChangeId = 1;
  // Points at the data of this local object, which was returned by value.
  loaded.xml.dataLoadParams = &loaded.data;
  ASSERT_EQ(s.part->Load(&loaded.xml), NO_ERROR);
  s.bench.journal.open = false;
  // The part counts change 2 as its own although StartChange was not called on it, so the
  // insertion below is journalled.
  EXPECT_EQ(s.part->GetChangeTracker()->GetChangeCounter(), 2u);
  ASSERT_EQ(InsertAt(s.part.get(), 20, "two"), NO_ERROR);
  ASSERT_EQ(s.part->EndChange(), NO_ERROR);
  ASSERT_EQ(s.part->FlushChangeFile(), NO_ERROR);
  EXPECT_EQ(Lines(s.Reading(), "chain"), std::vector<std::string>{"chain 260 296"});
  ASSERT_EQ(s.Undo(), NO_ERROR);
  ASSERT_EQ(s.Undo(), NO_ERROR);
  EXPECT_EQ(PartBytes(s.part.get(), s.stream), s.original);
  // Both changes are undone, so there is no current record to keep. The cut falls where the first
  // record began, leaving 260 bytes.
  ASSERT_EQ(s.part->TruncateChangeFile(), NO_ERROR);
  ASSERT_EQ(s.part->FlushChangeFile(), NO_ERROR);
  EXPECT_EQ(FileSize(s.bench.ChangeFilePath(s.stream)), 260);
}

TEST(PartChangeFile, EditsOutsideAChangeAndUntrackedPartsAreNotJournalled) {
  Slide s;
  // No change has been started, so the bytes reach the part but no change file is created for
  // them.
  ASSERT_EQ(InsertAt(s.part.get(), 7, "loose"), NO_ERROR);
  EXPECT_FALSE(s.part->GetChangeTracker()->HasChangeFile());
  DXmlStream* otherStream = s.bench.CheckOut("ppt/presentation.xml");
  NotingPart untracked;
  // The last argument turns tracking off, and the part then has no tracker at all.
  ASSERT_EQ(s.bench.Load(&untracked, otherStream, "ppt/presentation.xml", false), NO_ERROR);
  EXPECT_EQ(untracked.GetChangeTracker(), nullptr);
  const std::string before = PartBytes(&untracked, otherStream);
  s.bench.Change(&untracked);
  ASSERT_EQ(InsertAt(&untracked, 7, "kept"), NO_ERROR);
  s.bench.End(&untracked);
  std::string edited = before;
  edited.insert(7, "kept");
  EXPECT_EQ(PartBytes(&untracked, otherStream), edited);
  bool changed = true;
  // Undo on an untracked part succeeds, reports no change and leaves the insertion in place.
  ASSERT_EQ(untracked.Undo(&changed), NO_ERROR);
  EXPECT_FALSE(changed);
  EXPECT_EQ(PartBytes(&untracked, otherStream), edited);
  EXPECT_EQ(FileSize(s.bench.ChangeFilePath(otherStream)), -1);
}

TEST(PartChangeFile, ResetEmptiesTheFileAndAChangeStartsAgainAtTheFirstRecord) {
  Slide s;
  s.bench.Change(s.part.get());
  ASSERT_EQ(InsertAt(s.part.get(), 20, "one"), NO_ERROR);
  s.bench.End(s.part.get());
  ASSERT_EQ(s.part->ResetChangeFile(), NO_ERROR);
  ASSERT_EQ(s.part->FlushChangeFile(), NO_ERROR);
  // A reset leaves 4 bytes, less than the 260 that truncation keeps. The next record nevertheless
  // starts at 260 again.
  EXPECT_EQ(FileSize(s.bench.ChangeFilePath(s.stream)), 4);
  // Set back so that the next change gets id 1 once more, as the reading below expects.
  s.bench.journal.active = 0;
  s.bench.Change(s.part.get());
  ASSERT_EQ(InsertAt(s.part.get(), 20, "two"), NO_ERROR);
  s.bench.End(s.part.get());
  EXPECT_EQ(Lines(s.Reading(), "record"), std::vector<std::string>{"record 260 id 1 guid 1001 next 0 prev 0 end 296"});
}

// Damaged change files: the replay stops with 0x07372C10 before any byte of the part changes, and the
// file does not grow.
TEST(PartChangeFile, ADamagedChangeFileStopsTheReplayBeforeAnyByteChanges) {
  struct Damage {
    const char* what;
    // Where the bytes are written over the file. In the second record, the link to the previous
    // record is at 322; its first diff has its kind at 326, its position at 327 and its length at
    // 331, and its second diff has its position at 339. Offset 0 holds the current change.
    long offset;
    // Overwrites without changing the file's size; empty means no overwriting. Values with zero
    // bytes are given with their length, as a string built from the literal alone would end at the
    // first zero.
    std::string bytes;
    long cut;  // bytes cut off the end
  };
  // Two records of two diffs each: 260-306 and 306-352; the second's first diff at 326.
  const Damage cases[] = {
      {"a diff of another kind", 326, "X", 0},
      {"a length beyond the file", 331, std::string("\xff\xff\x00\x00", 4), 0},
      {"a length beyond the record", 331, std::string("\x08\x00\x00\x00", 4), 0},
      {"no end marker", 0, "", 4},
      {"a later diff beyond the part", 339, std::string("\xff\xff\x00\x00", 4), 0},
      {"an earlier diff beyond the part", 327, std::string("\xff\xff\x00\x00", 4), 0},
      {"a previous record beyond the file", 322, std::string("\x00\x10\x00\x00", 4), 0},
      {"a previous record after the record", 322, std::string("\x40\x01\x00\x00", 4), 0},
      {"a current change beyond the file", 0, std::string("\x00\x00\x01\x00", 4), 0},
  };
  // Each record is 20 + (9 + 3) + (9 + 1) + 4 = 46 bytes long, which gives the boundaries 260, 306
  // and 352 that the offsets rely on.
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    Slide s;
    for (const char* text : {"one", "two"}) {
      s.bench.Change(s.part.get());
      ASSERT_EQ(InsertAt(s.part.get(), 20, text), NO_ERROR);
      ASSERT_EQ(InsertAt(s.part.get(), 40, "+"), NO_ERROR);
      s.bench.End(s.part.get());
    }
    const std::string edited = PartBytes(s.part.get(), s.stream);
    // The part goes before its change file is altered, so the damage is met by a part that loads
    // afterwards.
    s.part.reset();
    const std::string path = s.bench.ChangeFilePath(s.stream);
    ASSERT_EQ(Lines(ReadChangeFiles({path}), "record").size(), 2u);
    VFile* file = nullptr;
    ASSERT_EQ(s.bench.files.GetChangeFile(s.stream, &file), NO_ERROR);
    unsigned size = 0;
    ASSERT_EQ(file->GetFileSize(&size), NO_ERROR);
    // The offsets of the cases hold only for this exact layout, so any other size ends the test
    // here.
    ASSERT_EQ(size, 352u);
    if (!damage.bytes.empty()) {
      ASSERT_EQ(file->Seek(static_cast<unsigned>(damage.offset)), NO_ERROR);
      ASSERT_EQ(file->Write(static_cast<unsigned>(damage.bytes.size()), damage.bytes.data(), nullptr), NO_ERROR);
    }
    if (damage.cut > 0) {
      // The end marker is the last 4 bytes of the second record, so cutting 4 leaves the diffs
      // whole but the record unfinished.
      size -= damage.cut;
      ASSERT_EQ(file->SetFileSize(size), NO_ERROR);
    }
    ASSERT_EQ(file->FlushBuffer(), NO_ERROR);
    auto part = std::make_unique<NotingPart>();
    const BrmResult loaded = s.bench.Load(part.get(), s.stream, kSlide);
    // Some damage may already be refused by the load and the rest by the undo; either way the code
    // ends up here for one check.
    BrmResult undone = loaded;
    if (loaded == NO_ERROR) {
      const uint32_t counter = part->GetChangeTracker()->GetChangeCounter();
      const uint32_t current = part->GetChangeTracker()->GetCurrentChange();
      undone = part->Undo(nullptr);
      // A refused undo must not move the part's place in the history, or a later step would start
      // from the wrong record.
      EXPECT_EQ(part->GetChangeTracker()->GetChangeCounter(), counter);
      EXPECT_EQ(part->GetChangeTracker()->GetCurrentChange(), current);
    }
    EXPECT_EQ(undone, ssdmErrInvalidChangeData);
    // Undo begins with the later diff, which is sound when only the earlier one is damaged. An
    // empty list therefore shows that the whole record was checked before its first diff was
    // applied.
    EXPECT_TRUE(part->shifts.empty());
    EXPECT_EQ(PartBytes(part.get(), s.stream), edited);
    EXPECT_EQ(part->FlushChangeFile(), NO_ERROR);
    // Compared with the size after any cut, so the failed replay has neither added to the file nor
    // shortened it.
    EXPECT_EQ(FileSize(path), static_cast<long>(size));
  }
}
