// Tracked-change plexes: stored data checked at load, building from revision runs with the closing
// untracked range past the text, the revision searches and the date layout, typing and removals
// inside, before and across revisions, each undone and redone through the change file byte for byte,
// and damaged shift entries refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/tests/PlexBench.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using test::PlexBench;
using test::Positions;
using test::StoredPlex;

// Short, so that the rows of runs and expected authors below stay readable.
constexpr int32_t U = kUntrackedAuthor;
constexpr uint32_t kTotal = 1000;  // the bench's document

struct TrackRun {
  uint32_t first;
  int32_t author;
  uint32_t dateTime;
};

// A stored plex from the runs' starts, ending at end.
std::vector<uint8_t> StoredRuns(const std::vector<TrackRun>& runs, uint32_t end) {
  // With n runs the stored form has n + 1 positions of 4 bytes, followed by n entries of 8 bytes:
  // the author and then the date, each low byte first.
  std::vector<uint32_t> cps;
  std::vector<uint8_t> entries;
  for (const TrackRun& run : runs) {
    cps.push_back(run.first);
    for (uint32_t value : {static_cast<uint32_t>(run.author), run.dateTime})
      for (int i = 0; i < 4; ++i) entries.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  cps.push_back(end);
  return StoredPlex(cps, entries);
}

// Reads the author of each range in order. Adjacent ranges of one author show up separately, so a
// split revision is visible to the tests. The range's bounds are not wanted, and null is passed
// for them.
std::vector<int32_t> Authors(DTrackChangePlex& plex) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < plex.GetCount(); ++i) {
    TrackChangeEntry entry{};
    EXPECT_EQ(plex.GetRangeByIndex(i, nullptr, nullptr, &entry), NO_ERROR);
    out.push_back(entry.author);
  }
  return out;
}

// Packs the minute into bits 0 to 5, the hour into 6 to 10, the day into 11 to 15, the month into
// 16 to 19 and the years since 1900 from bit 20 up. The year 2026 is thus stored as 126.
uint32_t PackDate(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute) {
  return minute | hour << 6 | day << 11 | month << 16 | (year - 1900) << 20;
}

TEST(TrackChangePlex, StoredDataIsCheckedAtLoad) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    BrmResult result;
    uint32_t count;
  };
  // Three ranges take four positions, 16 bytes, and three entries, 24 bytes, 40 in all.
  const std::vector<uint8_t> good = StoredRuns({{0, U, 0}, {10, 3, 77}, {20, U, 0}}, kTotal + 1);
  std::vector<uint8_t> badAuthor = good;
  // The entries start at 16 and take 8 bytes each, so the author of range 1 is at 24. Low byte
  // first, FE FF FF FF is -2.
  badAuthor[16 + 8] = 0xFE;  // author of range 1: -2
  badAuthor[16 + 9] = badAuthor[16 + 10] = badAuthor[16 + 11] = 0xFF;
  // The count follows from the size: n ranges need 4 + 12 * n bytes. The cut entry leaves 37
  // bytes, and 33 / 12 gives two whole ranges, so a ragged tail is tolerated while wrong positions
  // or authors are refused. Three bytes hold no range at all.
  const Case cases[] = {
      {"whole", good, NO_ERROR, 3},
      {"no bytes", {}, NO_ERROR, 0},
      {"short", {1, 2, 3}, NO_ERROR, 0},
      {"cut entry", std::vector<uint8_t>(good.begin(), good.end() - 3), NO_ERROR, 2},
      {"not from CP 0", StoredRuns({{4, U, 0}, {10, 1, 0}}, 30), wdmErrUnknown, 0},
      {"CPs going back", StoredRuns({{0, U, 0}, {20, 1, 0}, {15, U, 0}}, 40), wdmErrUnknown, 0},
      {"author below -1", badAuthor, wdmErrUnknown, 0},
      {"past the text", StoredRuns({{0, U, 0}, {10, 1, 0}}, kTotal + 2), wdmErrUnknown, 0},
  };
  for (const Case& c : cases) {
    PlexBench bench;
    bench.Place(96, c.bytes);
    DTrackInsertPlex plex;
    EXPECT_EQ(plex.LoadFrom(&bench.fib, &bench.params), c.result) << c.name;
    EXPECT_EQ(plex.GetCount(), c.count) << c.name;
    DTrackDeletePlex stored;
    // LoadStored gets bytes alone and no document, so it cannot tell that a position lies past the
    // text. That one case passes here and fails above. The conversion to std::string makes the
    // comparison one of text, not of pointers.
    EXPECT_EQ(stored.LoadStored(c.bytes.data(), c.bytes.size()), c.name == std::string("past the text") ? NO_ERROR : c.result)
        << c.name;
  }
  // Each class accepts its own kind only: 96 is the insertions' table and 97 the deletions'.
  DTrackDeletePlex wrongKind;
  PlexBench bench;
  EXPECT_EQ(wrongKind.Load(&bench.params, 96), generalErrInvalidParameter);
  EXPECT_EQ(wrongKind.GetTrackKind(), 97u);
}

TEST(TrackChangePlex, BuiltFromRunsWithTheClosingRange) {
  PlexBench bench;
  DTrackInsertPlex plex;
  ASSERT_EQ(plex.CreateBinaryPlex(&bench.fib, &bench.params), NO_ERROR);
  // The new plex already has 8 bytes in the file information block, fewer than the 16 that a
  // single range needs, so it counts as empty.
  EXPECT_EQ(bench.fib.GetDataLength(96), 8u);
  EXPECT_EQ(plex.GetCount(), 0u);
  // Nested marks append once; an empty run and an end without a start append nothing.
  EXPECT_EQ(plex.HandleStart(5, 1, 11), 1);
  // The return value is the nesting depth after the start.
  EXPECT_EQ(plex.HandleStart(6, 2, 22), 2);
  // Closes only the inner mark. The run is appended by the next end, which brings the depth back
  // to zero, and it keeps the outer mark's author and start: 5 to 12 for author 1.
  ASSERT_EQ(plex.HandleEnd(8), NO_ERROR);
  ASSERT_EQ(plex.HandleEnd(12), NO_ERROR);
  ASSERT_EQ(plex.HandleEnd(20), NO_ERROR);
  plex.HandleStart(12, 3, 33);
  ASSERT_EQ(plex.HandleEnd(12), NO_ERROR);
  plex.HandleStart(12, 3, 33);
  ASSERT_EQ(plex.HandleEnd(15), NO_ERROR);
  // The text between 15 and 40 belongs to no run, and an untracked range is put in to fill the
  // gap, because the ranges must join without holes.
  plex.HandleStart(40, 4, 44);
  ASSERT_EQ(plex.HandleEnd(50), NO_ERROR);
  ASSERT_EQ(plex.AddClosingRange(kTotal + 1), NO_ERROR);
  // Repeating the call adds no second closing range, as the positions below show.
  ASSERT_EQ(plex.AddClosingRange(kTotal + 1), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{0, 5, 12, 15, 40, 50, kTotal + 1}));
  EXPECT_EQ(Authors(plex), (std::vector<int32_t>{U, 1, 3, U, 4, U}));
  // Written back and read again through the file information block.
  ASSERT_EQ(plex.Flush(), NO_ERROR);
  DTrackInsertPlex again;
  ASSERT_EQ(again.LoadFrom(&bench.fib, &bench.params), NO_ERROR);
  EXPECT_EQ(again.Serialize(), plex.Serialize());
  // An empty plex gets its closing range alone; the searches never report it.
  DTrackDeletePlex empty;
  ASSERT_EQ(empty.CreateBinaryPlex(&bench.fib, &bench.params), NO_ERROR);
  ASSERT_EQ(empty.AddClosingRange(kTotal + 1), NO_ERROR);
  EXPECT_EQ(Positions(empty), (std::vector<uint32_t>{0, kTotal + 1}));
  // Starts as true, so the false below must have been written by the call.
  bool has = true;
  ASSERT_EQ(empty.HasTrackedChange(&has), NO_ERROR);
  EXPECT_FALSE(has);
  uint32_t cp = 0;
  EXPECT_EQ(empty.GetNextTracked(0, &cp), wdmErrErrNoRevision);
  EXPECT_EQ(empty.GetPreviousTracked(kTotal, &cp), wdmErrErrNoRevision);
  plex.SetTrackChanges(true, 3);
  EXPECT_TRUE(plex.IsTrackingChanges());
  EXPECT_EQ(plex.GetTrackingAuthor(), 3);
  // Turning tracking off resets the author to untracked, whatever author is passed along.
  plex.SetTrackChanges(false, 3);
  EXPECT_EQ(plex.GetTrackingAuthor(), U);
}

TEST(TrackChangePlex, SearchesAndTheDateLayout) {
  // The value serves two ranges of author 1, the second one a minute later, to show that a
  // differing date does not end a revision.
  const uint32_t when = PackDate(2026, 12, 16, 15, 30);
  DTrackInsertPlex plex;
  const std::vector<uint8_t> bytes =
      StoredRuns({{0, U, 0}, {10, 1, when}, {20, 1, when + 1}, {30, 2, 0}, {40, U, 0}, {60, 5, 0}, {70, U, 0}}, kTotal + 1);
  ASSERT_EQ(plex.LoadStored(bytes.data(), bytes.size()), NO_ERROR);
  TrackChangeRevision revision{};
  // Same author, other dates: one revision; the date is the range's own.
  ASSERT_EQ(plex.GetRevision(12, &revision), NO_ERROR);
  EXPECT_EQ(revision.author, 1);
  EXPECT_EQ(revision.start, 10u);
  EXPECT_EQ(revision.length, 20u);
  EXPECT_EQ(revision.when.year, 2026);
  EXPECT_EQ(revision.when.month, 12);
  EXPECT_EQ(revision.when.day, 16);
  EXPECT_EQ(revision.when.hour, 15);
  EXPECT_EQ(revision.when.minute, 30);
  // Next and previous give the start of a revision. A revision that starts exactly at the CP
  // counts for both, so 10 answers 10 twice; from inside one, previous is its own start, as 15
  // gives 10.
  struct Case {
    uint32_t cp;
    BrmResult nextResult;
    uint32_t next;
    BrmResult previousResult;
    uint32_t previous;
    // Start and end describe untracked stretches too: 50 lies in 40 to 60. In the closing range
    // both give its start, 70.
    uint32_t start, end;
  };
  // Adjacent revisions of other authors: the end of the first is the start of the second.
  const Case cases[] = {
      {0, NO_ERROR, 10, wdmErrErrNoRevision, 0, 0, 10},
      {15, NO_ERROR, 30, NO_ERROR, 10, 10, 30},
      {10, NO_ERROR, 10, NO_ERROR, 10, 10, 30},
      {35, NO_ERROR, 60, NO_ERROR, 30, 30, 40},
      {50, NO_ERROR, 60, NO_ERROR, 30, 40, 60},
      {65, wdmErrErrNoRevision, 0, NO_ERROR, 60, 60, 70},
      {500, wdmErrErrNoRevision, 0, NO_ERROR, 60, 70, 70},
  };
  for (const Case& c : cases) {
    uint32_t next = 0, previous = 0, start = 0, end = 0;
    EXPECT_EQ(plex.GetNextTracked(c.cp, &next), c.nextResult) << c.cp;
    // The position is compared only after success, as a failed search has no position to give.
    if (c.nextResult == NO_ERROR) EXPECT_EQ(next, c.next) << c.cp;
    EXPECT_EQ(plex.GetPreviousTracked(c.cp, &previous), c.previousResult) << c.cp;
    if (c.previousResult == NO_ERROR) EXPECT_EQ(previous, c.previous) << c.cp;
    EXPECT_EQ(plex.GetRevisionStartCp(c.cp, &start), NO_ERROR);
    EXPECT_EQ(plex.GetRevisionEndCp(c.cp, &end), NO_ERROR);
    EXPECT_EQ(start, c.start) << c.cp;
    EXPECT_EQ(end, c.end) << c.cp;
  }
  uint32_t index = 0;
  bool tracked = false;
  // These searches work on range indexes. Range 4 is untracked, with author 5 in range 5 after it
  // and author 2 in range 3 before it.
  ASSERT_EQ(plex.FindNextTracked(4, &index), NO_ERROR);
  EXPECT_EQ(index, 5u);
  EXPECT_EQ(plex.FindNextTracked(6, &index), wdmErrErrNoRevision);
  ASSERT_EQ(plex.FindPreviousTracked(4, &index), NO_ERROR);
  EXPECT_EQ(index, 3u);
  ASSERT_EQ(plex.IsTracked(3, &tracked), NO_ERROR);
  EXPECT_TRUE(tracked);
  // There are seven ranges, so 7 is the first index out of range.
  EXPECT_EQ(plex.IsTracked(7, &tracked), wdmErrEntryIndexOutOfRange);
  // Null outs.
  EXPECT_EQ(plex.IsTracked(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(plex.HasTrackedChange(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(plex.GetNextTracked(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(plex.GetPreviousTracked(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(plex.GetRevisionStartCp(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(plex.GetRevisionEndCp(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(plex.GetRevision(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(plex.FindNextTracked(0, nullptr), generalErrInvalidParameter);
}

TEST(TrackChangePlex, EditsFollowTextAndUndoAndRedoByteForByte) {
  // Untracked [0, 10), author 1 [10, 20), author 2 [20, 30), untracked up to the closing CP.
  const std::vector<TrackRun> runs = {{0, U, 0}, {10, 1, 101}, {20, 2, 202}, {30, U, 0}};
  struct Case {
    const char* name;
    bool insert;
    uint32_t from, count;  // inserted at from, or removed [from, from + count)
    // The range starts and the closing CP expected after the edit, with the authors alongside, one
    // fewer than the positions.
    std::vector<uint32_t> cps;
    std::vector<int32_t> authors;
  };
  const uint32_t end = kTotal + 1;
  // No tracking author is set, so typed text is untracked. At 15 it splits author 1 into 10 to 15
  // and 20 to 25 around a new range. At 10 the untracked range in front simply grows, while at 20,
  // between two authors, a new range is needed. Removing 15 to 25 leaves 10 to 15 of author 1 and
  // moves the rest of author 2 to 15 to 20. A range left without text disappears.
  const Case cases[] = {
      {"type inside a revision", true, 15, 5, {0, 10, 15, 20, 25, 35, end + 5}, {U, 1, U, 1, 2, U}},
      {"type at a revision after untracked text", true, 10, 5, {0, 15, 25, 35, end + 5}, {U, 1, 2, U}},
      {"type at a revision after another", true, 20, 5, {0, 10, 20, 25, 35, end + 5}, {U, 1, U, 2, U}},
      {"type at the document start", true, 0, 4, {0, 14, 24, 34, end + 4}, {U, 1, 2, U}},
      {"type before the revisions", true, 5, 5, {0, 15, 25, 35, end + 5}, {U, 1, 2, U}},
      {"type after the revisions", true, 40, 5, {0, 10, 20, 30, end + 5}, {U, 1, 2, U}},
      {"remove inside a revision", false, 12, 2, {0, 10, 18, 28, end - 2}, {U, 1, 2, U}},
      {"remove a whole revision", false, 10, 10, {0, 10, 20, end - 10}, {U, 2, U}},
      {"remove across two revisions", false, 15, 10, {0, 10, 15, 20, end - 10}, {U, 1, 2, U}},
      {"remove from before into a revision", false, 5, 10, {0, 5, 10, 20, end - 10}, {U, 1, 2, U}},
      {"remove from a revision to after it", false, 25, 10, {0, 10, 20, 25, end - 10}, {U, 1, 2, U}},
      {"remove after the revisions", false, 40, 10, {0, 10, 20, 30, end - 10}, {U, 1, 2, U}},
  };
  for (const Case& c : cases) {
    // Each case has its own bench and change file, so no edit history carries over.
    PlexBench bench;
    bench.Place(96, StoredRuns(runs, end));
    DTrackInsertPlex plex;
    ASSERT_EQ(plex.LoadFrom(&bench.fib, &bench.params), NO_ERROR) << c.name;
    const std::vector<uint8_t> original = plex.Serialize();
    ASSERT_EQ(bench.Change({&plex}, [&] {
      // AddText takes a count, RemoveText an exclusive end.
      return c.insert ? plex.AddText(c.from, static_cast<int32_t>(c.count)) : plex.RemoveText(c.from, c.from + c.count);
    }), NO_ERROR) << c.name;
    EXPECT_EQ(Positions(plex), c.cps) << c.name;
    EXPECT_EQ(Authors(plex), c.authors) << c.name;
    const std::vector<uint8_t> edited = plex.Serialize();
    EXPECT_TRUE(plex.HasChangeFile()) << c.name;
    // Undo and Redo are told which edit they concern, so this must match the change made above.
    bench.Record(c.insert, c.from, c.count);
    ASSERT_EQ(bench.Undo({&plex}), NO_ERROR) << c.name;
    EXPECT_EQ(plex.Serialize(), original) << c.name;
    ASSERT_EQ(bench.Redo({&plex}), NO_ERROR) << c.name;
    EXPECT_EQ(plex.Serialize(), edited) << c.name;
    // Undoing again after the redo shows that the redo left the change file fit for another round.
    ASSERT_EQ(bench.Undo({&plex}), NO_ERROR) << c.name;
    EXPECT_EQ(plex.Serialize(), original) << c.name;
    plex.UnLoad(true);
  }
}

// Both edits touch the same revision, so the second works on ranges the first one created and the
// undo has to run in reverse order.
TEST(TrackChangePlex, TwoEditsUndoneInTurn) {
  PlexBench bench;
  bench.Place(97, StoredRuns({{0, U, 0}, {10, 1, 0}, {20, U, 0}}, kTotal + 1));
  DTrackDeletePlex plex;
  ASSERT_EQ(plex.LoadFrom(&bench.fib, &bench.params), NO_ERROR);
  const std::vector<uint8_t> original = plex.Serialize();
  // Splits 10 to 20 into 10 to 12 and 15 to 23, with untracked text between them.
  ASSERT_EQ(bench.Change({&plex}, [&] { return plex.AddText(12, 3); }), NO_ERROR);
  const std::vector<uint8_t> typed = plex.Serialize();
  ASSERT_EQ(bench.Change({&plex}, [&] { return plex.RemoveText(11, 16); }), NO_ERROR);
  // Removing 11 to 16 takes out the untracked range whole and the ends of both halves. The halves,
  // 10 to 11 and 11 to 18, now touch but remain two ranges of author 1. The closing CP is 1001 + 3
  // - 5 = 999.
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{0, 10, 11, 18, kTotal + 1 + 3 - 5}));
  EXPECT_EQ(Authors(plex), (std::vector<int32_t>{U, 1, 1, U}));
  bench.Record(false, 11, 5);
  ASSERT_EQ(bench.Undo({&plex}), NO_ERROR);
  EXPECT_EQ(plex.Serialize(), typed);
  // The removal is already undone, so the edit named now is the earlier typing.
  bench.Record(true, 12, 3);
  ASSERT_EQ(bench.Undo({&plex}), NO_ERROR);
  EXPECT_EQ(plex.Serialize(), original);
  // After two undos one redo brings back only the first edit, so the state is that after typing.
  ASSERT_EQ(bench.Redo({&plex}), NO_ERROR);
  EXPECT_EQ(plex.Serialize(), typed);
  plex.UnLoad(true);
}

TEST(TrackChangePlex, DamagedShiftEntriesAreRefused) {
  // Typing in untracked text logs one shift entry: {number, count}, 5, index, amount, 5, {count, number}.
  struct Case {
    const char* name;
    // The offset in the record: 8 bytes of opening fields, the type at 8, the index at 9 to 12,
    // the amount at 13 to 16 and the type again at 17.
    size_t at;
    uint8_t value;
  };
  // 0x40 makes the index at least 64, while the plex has only three ranges. The two type bytes
  // must both be 5, so a change to either is enough for a refusal.
  const Case cases[] = {
      {"index past the plex", 9, 0x40},
      {"leading type", 8, 9},
      {"trailing type", 17, 4},
  };
  for (const Case& c : cases) {
    PlexBench bench;
    bench.Place(96, StoredRuns({{0, U, 0}, {10, 1, 0}, {20, U, 0}}, kTotal + 1));
    DTrackInsertPlex plex;
    ASSERT_EQ(plex.LoadFrom(&bench.fib, &bench.params), NO_ERROR);
    ASSERT_EQ(bench.Change({&plex}, [&] { return plex.AddText(3, 4); }), NO_ERROR);
    // The file is read directly below, so pending bytes have to reach it first.
    ASSERT_EQ(plex.FlushChangeFile(), NO_ERROR);
    VFile* file = plex.GetChangeFile();
    unsigned size = 0;
    ASSERT_EQ(file->GetFileSize(&size), NO_ERROR);
    // The size confirms the layout the offsets rely on: 8 opening bytes, one entry of 1 + 4 + 4 +
    // 1, and 8 closing bytes.
    ASSERT_EQ(size, 8u + 10 + 8) << c.name;
    std::vector<uint8_t> record(size);
    unsigned got = 0;
    ASSERT_EQ(file->ReadAt(0, size, record.data(), &got), NO_ERROR);
    ASSERT_EQ(record[8], 5);
    ASSERT_EQ(plex.UnLoad(false), NO_ERROR);
    record[c.at] = c.value;
    // A second plex takes the altered record, so nothing the first one holds in memory can stand
    // in for what is on file.
    DTrackInsertPlex copy;
    ASSERT_EQ(copy.LoadFrom(&bench.fib, &bench.params), NO_ERROR);
    const char* name = "7trackInsert.brm";
    ASSERT_TRUE(officina::test::WriteFileBytes(bench.extender.PathOf(name), record));
    auto* damaged = new VFile;
    ASSERT_EQ(bench.extender.InitWorkingFile(damaged, name), NO_ERROR);
    ASSERT_EQ(damaged->Open(VFile::kReadWrite), NO_ERROR);
    ASSERT_EQ(copy.BindChangeFile(damaged, 0), NO_ERROR);
    // Leaves the position behind the record, as if it had just been written, since undoing starts
    // from the newest record.
    ASSERT_EQ(damaged->Seek(VFile::kFromEnd, 0), NO_ERROR);
    // Names the edit that was really made, so the refusal can only come from the changed byte.
    bench.Record(true, 3, 4);
    EXPECT_EQ(copy.Undo(), wdmErrUnknown) << c.name;
    copy.UnLoad(true);
  }
}

}  // namespace
}  // namespace lettrino
