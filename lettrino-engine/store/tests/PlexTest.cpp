// Plexes: loading damaged lengths, the point and range readings' edge cases, the change file's order
// of undo and redo around a change's CP shift, and random edits with undos, redos and new changes
// after undos and a reload at a change number, against a model of the positions and snapshots of
// every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/tests/PlexBench.h"
#include "lettrino-engine/store/tests/PlexShiftModel.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using test::PlacingFib;
using test::PlexBench;
using test::Positions;
using test::StoredPlex;
using test::Values;

// The expected count is (length - 4) / (stored entry size + 4), rounded down. For kind 2 with
// 2-byte entries, 13 bytes give (13 - 4) / 6 = 1 and the 3 bytes left over are dropped. For kind
// 6, 35 bytes give 31 / 16 = 1. Kind 23 stores no entries, so 12 bytes give 8 / 4 = 2.
TEST(Plex, StoredLengthsLoadOnlyWholeEntries) {
  struct Case {
    const char* what;
    uint32_t kind;
    size_t length;
    uint32_t count;
    // Tells an absent plex from one with no entries: 4 bytes hold a final CP and so have
    // positions, while 0 or 3 bytes have none.
    bool positions;
  };
  const Case cases[] = {
      {"no bytes", 2, 0, 0, false},
      {"below one CP", 2, 3, 0, false},
      {"final CP only", 2, 4, 0, true},
      {"one entry", 2, 10, 1, true},
      {"one entry and a part", 2, 13, 1, true},
      {"two entries", 2, 16, 2, true},
      {"positions only", 23, 12, 2, true},
      {"sections, one and a part", 6, 4 + 16 + 15, 1, true},
  };
  std::vector<uint8_t> bytes(64, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  for (const Case& c : cases) {
    DPointPlex plex;
    EXPECT_EQ(plex.LoadStored(c.kind, bytes.data(), c.length), NO_ERROR) << c.what;
    EXPECT_EQ(plex.GetCount(), c.count) << c.what;
    EXPECT_EQ(plex.HasPositions(), c.positions) << c.what;
    // The bytes written are the whole part only, so a partial entry does not survive a load: 13
    // bytes come back as 4 + 1 * 6 = 10.
    EXPECT_EQ(plex.Serialize().size(), c.positions ? 4 + c.count * (plex.GetStoredSize() + 4) : 0u) << c.what;
  }
}

TEST(Plex, LoadChecksTheTableStreamAndNamesTheChangeFile) {
  PlexBench bench;
  // The CPs come first and then the entry bytes, low byte first, so 1, 0, 2, 0 are the 16-bit
  // values 1 and 2 read back below.
  bench.Place(2, StoredPlex({5, 9, 20}, {1, 0, 2, 0}));
  bench.fib.places[55] = {0, 9999};  // beyond the stream
  DPointPlex refs;
  ASSERT_EQ(refs.LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
  EXPECT_EQ(Positions(refs), (std::vector<uint32_t>{5, 9, 20}));
  EXPECT_EQ(Values(refs), (std::vector<uint16_t>{1, 2}));
  DRangePlex spelling;
  // A place that runs past the table stream must fail the load and not give a shortened plex.
  EXPECT_EQ(spelling.LoadFrom(&bench.fib, &bench.params, 55), wdmErrUnknown);
  // A kind without a name logs into "unkChange.brm".
  DPointPlex unnamed;
  bench.Place(77, StoredPlex({3, 8}, {}));
  ASSERT_EQ(unnamed.LoadFrom(&bench.fib, &bench.params, 77), NO_ERROR);
  ASSERT_EQ(bench.Change({&unnamed}, [&] { return unnamed.AddInsertChange(0, 3, nullptr); }), NO_ERROR);
  // The record is read below through the file's path, so it has to be written out first.
  ASSERT_EQ(unnamed.FlushChangeFile(), NO_ERROR);
  std::vector<uint8_t> file;
  EXPECT_TRUE(officina::test::ReadFileBytes(bench.extender.PathOf("7unkChange.brm"), &file));
  // The record is 22 bytes, two fewer than the 24 a removed kind 2 point takes in
  // DamagedChangeRecordsEndUndoAndRedo, because no entry bytes are stored here.
  EXPECT_EQ(file.size(), 8u + 1 + 4 + 1 + 8);
}

TEST(Plex, FlushWritesBackAndMovesAGrownPlex) {
  PlexBench bench;
  bench.Place(2, StoredPlex({5, 9, 20}, {1, 0, 2, 0}));
  bench.Place(22, StoredPlex({1, 30}, {7, 0, 8, 0}));
  DPointPlex refs;
  ASSERT_EQ(refs.LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
  const uint16_t entry = 3;
  // Index 2 lies between 9 and 20, so the positions become 5, 9, 15, 20; the text added at 0 then
  // moves every one by 2, the final CP included, to 7, 11, 17, 22.
  ASSERT_EQ(refs.InsertAt(2, 15, &entry), NO_ERROR);
  ASSERT_EQ(refs.AddText(0, 2), NO_ERROR);
  ASSERT_EQ(refs.Flush(), NO_ERROR);
  // The place is fetched after the flush: the plex grew from 3 * 4 + 2 * 2 = 16 bytes to 22, so
  // the old offset and size no longer describe it.
  const auto place = bench.fib.places[2];
  EXPECT_EQ(place.second, 4u * 4 + 3 * 2);
  EXPECT_EQ(bench.table.Bytes(place.first, place.second), StoredPlex({7, 11, 17, 22}, {1, 0, 2, 0, 3, 0}));
  // A second plex loaded through the fib shows that the recorded place and the bytes in the table
  // agree.
  DPointPlex again;
  ASSERT_EQ(again.LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
  EXPECT_EQ(Positions(again), (std::vector<uint32_t>{7, 11, 17, 22}));
  // An unchanged size is written in place.
  DPointPlex marks;
  ASSERT_EQ(marks.LoadFrom(&bench.fib, &bench.params, 22), NO_ERROR);
  const auto before = bench.fib.places[22];
  ASSERT_EQ(marks.AddText(0, 1), NO_ERROR);
  ASSERT_EQ(marks.Flush(), NO_ERROR);
  EXPECT_EQ(bench.fib.places[22], before);
  // Only the two CPs are compared, 1 and 30 each moved by 1; the 4-byte entry follows them.
  EXPECT_EQ(bench.table.Bytes(before.first, 8), StoredPlex({2, 31}, {}));
}

// A flush writes a plex only when its positions or entries changed since it was read or last written:
// marker bytes laid over its stored bytes stay after a flush of an unchanged plex.
TEST(Plex, FlushWritesOnlyAChangedPlex) {
  struct Case {
    const char* what;
    // A null edit leaves the plex as loaded, and the marker bytes must then outlive the flush.
    BrmResult (*edit)(DPointPlex&, PlexBench&);
  };
  const Case cases[] = {
      {"nothing", nullptr},
      {"text added", [](DPointPlex& p, PlexBench&) { return p.AddText(0, 2); }},
      {"text removed", [](DPointPlex& p, PlexBench&) { return p.RemoveText(6, 10); }},
      {"an entry's data", [](DPointPlex& p, PlexBench&) {
         const int16_t value = 9;
         return p.SetPointByIndex(1, nullptr, &value);
       }},
      {"a point inserted and the change undone", [](DPointPlex& p, PlexBench& bench) {
         const int16_t value = 3;
         BrmResult result = bench.Change({&p}, [&] { return p.InsertAt(1, 7, &value); });
         if (result == NO_ERROR) result = bench.Undo({&p});
         return result;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlexBench bench;
    bench.Place(2, StoredPlex({5, 9, 20}, {1, 0, 2, 0}));
    DPointPlex refs;
    ASSERT_EQ(refs.LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
    const auto place = bench.fib.places[2];
    // As long as the stored plex, 16 bytes, so that a write to any part of that place would show.
    const std::vector<uint8_t> marker(place.second, 0xEE);
    // Writes to the table's file directly, around the plex, so the plex does not learn that its
    // stored bytes changed.
    auto lay = [&] {
      unsigned written = 0;
      bench.table.stream->GetFile()->Seek(place.first);
      bench.table.stream->GetFile()->Write(place.second, marker.data(), &written);
    };
    // Laid only after the load, or the plex would read the marker as its CPs and entries.
    lay();
    if (c.edit != nullptr) ASSERT_EQ(c.edit(refs, bench), NO_ERROR);
    ASSERT_EQ(refs.Flush(), NO_ERROR);
    // Fetched again because an edit can change the size: removing 6 to 10 takes the point at 9 and
    // leaves 2 * 4 + 2 = 10 bytes.
    const auto at = bench.fib.places[2];
    if (c.edit == nullptr) EXPECT_EQ(bench.table.Bytes(at.first, at.second), marker);
    else EXPECT_EQ(bench.table.Bytes(at.first, at.second), refs.Serialize());
    // Written once, the plex is not written again until it changes.
    lay();
    ASSERT_EQ(refs.Flush(), NO_ERROR);
    EXPECT_EQ(bench.table.Bytes(place.first, place.second), marker);
    refs.UnLoad(true);
  }
}

// Stored entries are packed, while memory entries put each field at its natural alignment. A
// section entry therefore grows from 12 to 16 bytes, with two padding bytes after each 16-bit
// field, and the conversion must work field by field in both directions.
TEST(Plex, EntriesConvertBetweenStoredAndMemoryForms) {
  // Sections: signed 16 at 0, signed 32 at 2, signed 16 at 6, signed 32 at 8.
  const std::vector<uint8_t> stored = {0x01, 0x02, 0x10, 0x20, 0x30, 0x40, 0x03, 0x04, 0x50, 0x60, 0x70, 0x80};
  uint8_t memory[16] = {};
  PlexEntryToMemory(6, stored.data(), memory);
  int16_t a = 0, c = 0;
  int32_t b = 0, d = 0;
  // The 32-bit field stored at 2 is found at 4 in memory, and the one stored at 8 is found at 12.
  std::memcpy(&a, memory, 2);
  std::memcpy(&b, memory + 4, 4);
  std::memcpy(&c, memory + 8, 2);
  std::memcpy(&d, memory + 12, 4);
  EXPECT_EQ(a, 0x0201);
  EXPECT_EQ(b, 0x40302010);
  EXPECT_EQ(c, 0x0403);
  // Compared unsigned because the top bit is set and the signed value is negative.
  EXPECT_EQ(static_cast<uint32_t>(d), 0x80706050u);
  std::vector<uint8_t> back(12, 0);
  PlexEntryToStored(6, memory, back.data());
  EXPECT_EQ(back, stored);
  // The level cache keeps its 32-bit field at 2 in the stream and at 4 in memory.
  const std::vector<uint8_t> level = {1, 0x12, 0x44, 0x33, 0x22, 0x11, 0x05, 0x00};
  uint8_t cache[8] = {};
  PlexEntryToMemory(95, level.data(), cache);
  // The stream's last two bytes, 5 and 0, move up to offset 2 to fill the gap before the aligned
  // 32-bit field, so the order changes though both forms are 8 bytes long.
  EXPECT_EQ(std::vector<uint8_t>(cache, cache + 8), (std::vector<uint8_t>{1, 0x12, 0x05, 0x00, 0x44, 0x33, 0x22, 0x11}));
  // The two sizes differ where alignment adds padding: kind 56 has two 32-bit fields, a 16-bit one
  // and three more 32-bit ones, 22 bytes packed and 24 aligned. Kinds 3 and 23 hold positions only
  // and have size 0 in both forms.
  const struct {
    uint32_t kind, stored, memory;
  } sizes[] = {{2, 2, 2}, {16, 2, 2}, {4, 30, 32}, {6, 12, 16}, {22, 4, 4}, {40, 26, 28}, {56, 22, 24},
               {75, 6, 6}, {89, 4, 4}, {95, 8, 8}, {96, 8, 8}, {3, 0, 0}, {23, 0, 0}};
  for (const auto& size : sizes) {
    EXPECT_EQ(GetPlexLayout(size.kind).storedSize, size.stored) << size.kind;
    EXPECT_EQ(GetPlexLayout(size.kind).memorySize, size.memory) << size.kind;
  }
}

TEST(Plex, PointEdgeCases) {
  DPointPlex plex;
  // Gives a fresh plex of points 10, 20 and 30 with the values 1, 2 and 3 and the final CP 40, so
  // that each group of checks starts from the same state.
  auto load = [&] {
    const std::vector<uint8_t> bytes = StoredPlex({10, 20, 30, 40}, {1, 0, 2, 0, 3, 0});
    ASSERT_EQ(plex.LoadStored(2, bytes.data(), bytes.size()), NO_ERROR);
  };
  load();
  // The point at 20 lies in the removed text and goes with its value 2; 30 and the final CP 40 lie
  // behind it and move back by 10.
  ASSERT_EQ(plex.RemoveText(15, 25), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{10, 20, 30}));
  EXPECT_EQ(Values(plex), (std::vector<uint16_t>{1, 3}));
  load();
  // A point exactly at the insertion CP moves with the text behind it, so 20 becomes 25. A range
  // bound there would stay, as RangeEdgeCases checks.
  ASSERT_EQ(plex.AddText(20, 5), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{10, 25, 35, 45}));
  uint32_t index = 0;
  int32_t amount = 0;
  // The shift can still be read after the positions were: it starts at index 1, the first point
  // moved, and amounts to 5.
  plex.GetShift(&index, &amount);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(amount, 5);
  // Lookups.
  load();
  bool found = false;
  // The final CP is not a point, so looking up 40 is out of range even though index 3 can be read
  // as a position further down.
  EXPECT_EQ(plex.GetPointIndex(40, &found, &index), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(plex.GetPointIndex(20, &found, &index), NO_ERROR);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 1u);
  // A CP between two points is no error; only found tells that no point lies exactly there.
  EXPECT_EQ(plex.GetPointIndex(25, &found, &index), NO_ERROR);
  EXPECT_FALSE(found);
  // With no point after 30 the search forward stops at index 3, the final CP; only a CP beyond 40
  // is an error.
  EXPECT_EQ(plex.FindNextPointForward(31, &found, &index), NO_ERROR);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(plex.FindNextPointForward(41, &found, &index), wdmErrEntryIndexOutOfRange);
  // The search backward is strict: from 20 it gives the point at 10 and not the one at 20 itself.
  EXPECT_EQ(plex.FindNextPointBackward(20, &found, &index), NO_ERROR);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 0u);
  // A new point goes after one already at the same CP, so the index is 2 and not 1.
  EXPECT_EQ(plex.GetInsertionIndex(20, &index), NO_ERROR);
  EXPECT_EQ(index, 2u);
  uint32_t cp = 0;
  EXPECT_EQ(plex.GetPointByIndex(3, &cp, nullptr), NO_ERROR);
  EXPECT_EQ(cp, 40u);
  EXPECT_EQ(plex.GetPointByIndex(4, &cp, nullptr), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(plex.SetPointByIndex(4, &cp, nullptr), wdmErrEntryIndexOutOfRange);
  // Removing every point keeps the final CP of a plex that could not be started again, and clears
  // one that can.
  ASSERT_EQ(plex.RemoveText(5, 35), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{10}));
  load();
  // With a fib the plex knows the story lengths it needs to be started again, which is what
  // separates this case from the one above.
  test::FakeFib fib({40, 0, 0, 0, 0, 0, 0});
  plex.SetFib(&fib);
  ASSERT_EQ(plex.RemoveText(5, 35), NO_ERROR);
  EXPECT_FALSE(plex.HasPositions());
  EXPECT_TRUE(plex.Serialize().empty());
}

TEST(Plex, RangeEdgeCases) {
  DRangePlex plex;
  // The entries are numbered from 1 by range, so the values left after an edit show which ranges
  // survived.
  auto load = [&](const std::vector<uint32_t>& cps) {
    std::vector<uint8_t> entries;
    for (size_t i = 0; i + 1 < cps.size(); ++i) entries.insert(entries.end(), {uint8_t(i + 1), 0});
    const std::vector<uint8_t> bytes = StoredPlex(cps, entries);
    ASSERT_EQ(plex.LoadStored(55, bytes.data(), bytes.size()), NO_ERROR);
  };
  load({0, 10, 20, 30});
  // Splitting the range from 10 to 20 copies its entry, so both halves carry the value 2.
  ASSERT_EQ(plex.CreateNewRange(15), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{0, 10, 15, 20, 30}));
  EXPECT_EQ(Values(plex), (std::vector<uint16_t>{1, 2, 2, 3}));
  load({0, 10, 15, 20});
  // The bound at index 2, CP 15, goes together with the entry before it. The joined range from 10
  // to 20 keeps the value 3 of its later part.
  ASSERT_EQ(plex.DeleteAt(2), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{0, 10, 20}));
  EXPECT_EQ(Values(plex), (std::vector<uint16_t>{1, 3}));
  load({0, 10, 20, 30});
  // The bounds 10 and 20 lie in the removed text and their entries go with them; the last range
  // survives with the value 3 and its end moves from 30 to 10.
  ASSERT_EQ(plex.RemoveText(5, 25), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{0, 10}));
  EXPECT_EQ(Values(plex), (std::vector<uint16_t>{3}));
  load({0, 10, 20, 30});
  // The bound at the insertion CP stays at 10, so the new text falls into the range that starts
  // there, now 10 to 24.
  ASSERT_EQ(plex.AddText(10, 4), NO_ERROR);
  EXPECT_EQ(Positions(plex), (std::vector<uint32_t>{0, 10, 24, 34}));
  uint32_t index = 0;
  // A range does not include its end, so the final CP 34 belongs to none, while 23 is still in the
  // second range.
  EXPECT_EQ(plex.GetRangeIndex(34, &index), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(plex.GetRangeIndex(23, &index), NO_ERROR);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(plex.GetRangeByIndex(3, nullptr, nullptr, nullptr), wdmErrEntryIndexOutOfRange);
  // EditRangeData logs nothing when the entry is in place.
  const uint16_t same = 2;
  // CP 12 lies in the second range, whose value is already 2.
  ASSERT_EQ(plex.EditRangeData(DRangePlex::kAnyRange, 12, &same, false), NO_ERROR);
  EXPECT_FALSE(plex.HasChangeFile());
  // A spelling-state plex whose first range is empty is cleared.
  load({0, 0, 20});
  ASSERT_EQ(plex.CheckData(), NO_ERROR);
  EXPECT_EQ(plex.GetCount(), 0u);
  // Footnote text ranges: the last range is made 3 long.
  DRangePlex notes;
  const std::vector<uint8_t> bytes = StoredPlex({0, 7, 19}, {});
  ASSERT_EQ(notes.LoadStored(3, bytes.data(), bytes.size()), NO_ERROR);
  ASSERT_EQ(notes.CheckData(), NO_ERROR);
  // The last range starts at 7, so its end is pulled back from 19 to 10.
  EXPECT_EQ(Positions(notes), (std::vector<uint32_t>{0, 7, 10}));
}

TEST(Plex, CreateAndAppend) {
  struct Case {
    uint32_t kind;
    // The story lengths, main text first. Other stories add one to the document's end: kind 2
    // closes at 100 + 10 + 1 = 111 and kind 16 at 100 + 5 + 1 = 106, but at 100 when the main text
    // stands alone. Kind 17 counts within its own story, 5 + 2 = 7. Kind 3 gets one range ending
    // at 11 for a length of 10, and at 3 for a length of 1.
    std::array<int32_t, 7> lengths;
    std::vector<uint32_t> cps;
  };
  const Case cases[] = {
      {3, {100, 1, 0, 0, 0, 0, 0}, {0, 3}},
      {3, {100, 10, 0, 0, 0, 0, 0}, {0, 11}},
      {2, {100, 10, 0, 0, 0, 0, 0}, {111}},
      {16, {100, 0, 0, 0, 0, 0, 0}, {100}},
      {16, {100, 0, 5, 0, 0, 0, 0}, {106}},
      {17, {100, 0, 5, 0, 0, 0, 0}, {7}},
      {22, {100, 0, 0, 0, 0, 0, 0}, {102}},
      {96, {100, 0, 0, 0, 0, 0, 0}, {0, 100}},
      {55, {100, 0, 0, 0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    PlexBench bench(c.lengths);
    DRangePlex plex;
    // Nothing was placed for the kind, so the load succeeds on an absent plex and Create has to
    // build the positions from the story lengths.
    ASSERT_EQ(plex.LoadFrom(&bench.fib, &bench.params, c.kind), NO_ERROR);
    ASSERT_EQ(plex.Create(), NO_ERROR);
    EXPECT_EQ(Positions(plex), c.cps) << c.kind;
  }
  // A plex of length 0 appends two entries with three CPs.
  DPointPlex plex;
  // A null pointer is accepted with length 0.
  ASSERT_EQ(plex.LoadStored(2, nullptr, 0), NO_ERROR);
  const uint32_t cps[] = {4, 8, 12};
  const uint16_t entries[] = {5, 6};
  // The count is that of entries; one more CP than that is read, the last as the final CP.
  ASSERT_EQ(plex.AppendRawData(2, cps, entries), NO_ERROR);
  EXPECT_EQ(plex.Serialize(), StoredPlex({4, 8, 12}, {5, 0, 6, 0}));
}

TEST(Plex, UndoAndRedoOrderAroundTheShift) {
  PlexBench bench;
  bench.Place(2, StoredPlex({10, 20, 100}, {1, 0, 2, 0}));
  DPointPlex refs;
  ASSERT_EQ(refs.LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
  const std::vector<uint8_t> original = refs.Serialize();
  // Typing 5 characters at 15 with a reference inserted at 17 after the shift.
  const uint16_t entry = 9;
  // The text is added first, which gives 10, 25, 105, and 17 is a CP in the text after that shift.
  // Undo therefore has to take the point out before it moves the CPs back, and redo has to shift
  // first and insert second. In the other order the point at 17 would be moved or dropped by the
  // shift.
  ASSERT_EQ(bench.Change({&refs}, [&] {
    BrmResult result = refs.AddText(15, 5);
    if (result == NO_ERROR) result = refs.InsertAt(1, 17, &entry);
    return result == NO_ERROR ? refs.AddInsertChange(1, 17, &entry) : result;
  }), NO_ERROR);
  EXPECT_EQ(Positions(refs), (std::vector<uint32_t>{10, 17, 25, 105}));
  const std::vector<uint8_t> typed = refs.Serialize();
  // The plex's own records do not tell how far the CPs moved; undo and redo take that from the
  // text change recorded here, 5 characters inserted at 15.
  bench.Record(true, 15, 5);
  ASSERT_EQ(bench.Undo({&refs}), NO_ERROR);
  EXPECT_EQ(refs.Serialize(), original);
  ASSERT_EQ(bench.Redo({&refs}), NO_ERROR);
  EXPECT_EQ(refs.Serialize(), typed);
  // A formatting change moves no CPs on redo or undo.
  bench.Record(false, 0, 50, kChangeFormat);
  // The plex logs nothing in this change, yet the change still has its place in the numbering that
  // undo and redo step through.
  ASSERT_EQ(bench.Change({&refs}, [&] { return NO_ERROR; }), NO_ERROR);
  ASSERT_EQ(bench.Undo({&refs}), NO_ERROR);
  ASSERT_EQ(bench.Redo({&refs}), NO_ERROR);
  EXPECT_EQ(refs.Serialize(), typed);
  // A footnote-story plex does nothing while the main story is current.
  DRangePlex noteText;
  bench.Place(3, StoredPlex({0, 5, 9}, {}));
  ASSERT_EQ(noteText.LoadFrom(&bench.fib, &bench.params, 3), NO_ERROR);
  EXPECT_FALSE(noteText.CheckForChangeDomainSupport());
  // Were this insertion undone in the plex, 5 and 9 would move back.
  bench.Record(true, 1, 4);
  ASSERT_EQ(noteText.Undo(), NO_ERROR);
  EXPECT_EQ(Positions(noteText), (std::vector<uint32_t>{0, 5, 9}));
}

TEST(Plex, DamagedChangeRecordsEndUndoAndRedo) {
  // Every byte of a record for a removed point changed in turn: undo either succeeds or gives
  // wdmErrUnknown, never anything else.
  PlexBench bench;
  bench.Place(2, StoredPlex({10, 20, 100}, {1, 0, 2, 0}));
  DPointPlex refs;
  ASSERT_EQ(refs.LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
  ASSERT_EQ(bench.Change({&refs}, [&] { return refs.RemoveText(15, 25); }), NO_ERROR);
  // The record is read from the file below, so what is still buffered has to be written first.
  ASSERT_EQ(refs.FlushChangeFile(), NO_ERROR);
  VFile* file = refs.GetChangeFile();
  unsigned size = 0;
  ASSERT_EQ(file->GetFileSize(&size), NO_ERROR);
  // The 2 in the sum is the removed point's entry, which undo needs to put the point back.
  ASSERT_EQ(size, 8u + 1 + 4 + 2 + 1 + 8);
  // The bench takes a start and a count, so the removal from 15 to 25 is 15 and 10.
  bench.Record(false, 15, 10);
  std::vector<uint8_t> record(size);
  unsigned got = 0;
  ASSERT_EQ(file->ReadAt(0, size, record.data(), &got), NO_ERROR);
  // The first plex lets go of the change file before the loop overwrites that file with damaged
  // copies.
  ASSERT_EQ(refs.UnLoad(false), NO_ERROR);
  int damaged = 0;
  for (unsigned at = 0; at < size; ++at) {
    DPointPlex copy;
    ASSERT_EQ(copy.LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
    std::vector<uint8_t> bytes = record;
    // An exclusive or with a nonzero value changes the byte whatever it was, so no pass runs on an
    // intact record.
    bytes[at] ^= 0x5A;
    const std::string path = bench.extender.PathOf("7fndRef.brm");
    ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));
    auto* damagedFile = new VFile;
    ASSERT_EQ(bench.extender.InitWorkingFile(damagedFile, "7fndRef.brm"), NO_ERROR);
    ASSERT_EQ(damagedFile->Open(VFile::kReadWrite), NO_ERROR);
    ASSERT_EQ(copy.BindChangeFile(damagedFile, 0), NO_ERROR);
    // Undo starts from the record's end, where the file would stand had the record just been
    // written.
    ASSERT_EQ(damagedFile->Seek(VFile::kFromEnd, 0), NO_ERROR);
    const BrmResult result = copy.Undo();
    // Success is allowed because a changed byte can still leave a well-formed record, for example
    // one with another entry value.
    EXPECT_TRUE(result == NO_ERROR || result == wdmErrUnknown) << at << " " << std::hex << result;
    damaged += result == wdmErrUnknown;
    copy.UnLoad(false);
  }
  // Guards against an undo that accepts everything, which would pass the check in the loop.
  EXPECT_GT(damaged, 4);
}

// The positions a model of one point plex and one range plex expects through random edits.
struct PlexModel {
  std::vector<uint32_t> points;  // with the final CP
  // One shorter than points, since the final CP has no entry; both are empty once the plex is
  // cleared.
  std::vector<uint16_t> pointValues;
  std::vector<uint32_t> bounds;  // with the final CP
  // Entry i covers the CPs from bounds[i] up to bounds[i + 1], so this too is one shorter than its
  // positions.
  std::vector<uint16_t> rangeValues;

  // Only positions move and no entries are added; a point at the insertion CP moves while a bound
  // there stays.
  void Insert(uint32_t at, uint32_t count) {
    test::InsertIntoPoints(points, at, count);
    test::InsertIntoBounds(bounds, at, count);
  }
  // The helpers return the indexes that went with the highest first, so each erase leaves the
  // lower ones still valid.
  void Remove(uint32_t first, uint32_t end) {
    for (size_t i : test::RemoveFromPoints(points, first, end))
      pointValues.erase(pointValues.begin() + static_cast<std::ptrdiff_t>(i));
    for (size_t i : test::RemoveFromBounds(bounds, first, end))
      rangeValues.erase(rangeValues.begin() + static_cast<std::ptrdiff_t>(i));
  }
};

// Each round draws an undo, a redo or a new change and compares the plexes with the model or with
// saved bytes. The seeds are fixed, so a failure repeats with the seed and round it prints.
TEST(Plex, RandomEditsFollowTheModelThroughUndoAndRedo) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    PlexBench bench;
    std::mt19937 random(seed);
    PlexModel model;
    uint32_t length = 1000;
    // Each entry's value comes from its starting CP, so an entry lost or attached to the wrong
    // position shows up. The points are 7, 44, 81 and so on, with the final CP at 1001; the ranges
    // start at 0, 53, 106 and so on and end at 1000.
    for (uint32_t cp = 7; cp < length; cp += 37) model.points.push_back(cp), model.pointValues.push_back(uint16_t(cp));
    model.points.push_back(length + 1);
    for (uint32_t cp = 0; cp < length; cp += 53) model.bounds.push_back(cp), model.rangeValues.push_back(uint16_t(cp + 1));
    model.bounds.push_back(length);
    auto bytesOf = [](const std::vector<uint32_t>& cps, const std::vector<uint16_t>& values) {
      std::vector<uint8_t> entries;
      for (uint16_t v : values) entries.insert(entries.end(), {uint8_t(v), uint8_t(v >> 8)});
      return StoredPlex(cps, entries);
    };
    bench.Place(2, bytesOf(model.points, model.pointValues));
    bench.Place(55, bytesOf(model.bounds, model.rangeValues));
    auto pointsHeld = std::make_unique<DPointPlex>();
    auto rangesHeld = std::make_unique<DRangePlex>();
    ASSERT_EQ(pointsHeld->LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
    ASSERT_EQ(rangesHeld->LoadFrom(&bench.fib, &bench.params, 55), NO_ERROR);
    // Raw pointers into the two owners, so the list has to be built again when the plexes are
    // replaced at round 150.
    std::vector<DPlex*> both = {pointsHeld.get(), rangesHeld.get()};
    struct Step {
      bool insert;
      uint32_t from, count;
      // Serialized plexes on either side of the change, index 0 for the points and 1 for the
      // ranges; undo is checked against before and redo against after.
      std::vector<uint8_t> before[2], after[2];
    };
    std::vector<Step> steps;
    // Steps below this index are in effect and those from it on are undone and can be redone.
    size_t done = 0;
    const std::vector<uint8_t> original[2] = {pointsHeld->Serialize(), rangesHeld->Serialize()};
    for (int i = 0; i < 300; ++i) {
      DPointPlex& points = *pointsHeld;
      DRangePlex& ranges = *rangesHeld;
      // 0 and 1 undo, 2 redoes, 3 to 6 insert and 7 to 9 remove. A draw that finds nothing to undo
      // falls through to redo, and one that finds nothing to redo becomes an insertion.
      const uint32_t what = random() % 10;
      if (i == 150) {
        // Written back and reopened at the current change number, as a suspended document is.
        for (DPlex* plex : both) {
          // The flush has to come before the unload, because the new plexes read their positions
          // from the table stream.
          ASSERT_EQ(plex->Flush(), NO_ERROR);
          ASSERT_EQ(plex->UnLoad(false), NO_ERROR);
        }
        const std::vector<uint8_t> before[2] = {points.Serialize(), ranges.Serialize()};
        pointsHeld = std::make_unique<DPointPlex>();
        rangesHeld = std::make_unique<DRangePlex>();
        // Tells the new plexes which change they stand at, so that undo and redo can go on across
        // the reload; steps and done are kept as they are.
        bench.params.changeNumber = bench.state.GetCurrentChangeNumber();
        ASSERT_EQ(pointsHeld->LoadFrom(&bench.fib, &bench.params, 2), NO_ERROR);
        ASSERT_EQ(rangesHeld->LoadFrom(&bench.fib, &bench.params, 55), NO_ERROR);
        both = {pointsHeld.get(), rangesHeld.get()};
        EXPECT_EQ(pointsHeld->Serialize(), before[0]);
        EXPECT_EQ(rangesHeld->Serialize(), before[1]);
        continue;
      }
      if (what < 2 && done > 0) {
        Step& step = steps[--done];
        bench.Record(step.insert, step.from, step.count);
        ASSERT_EQ(bench.Undo(both), NO_ERROR) << seed << " " << i;
        // The main text's length has to follow by hand, in the opposite direction of the step for
        // an undo and in the same direction for a redo.
        bench.fib.AdjustMainTextCount(step.insert ? -int32_t(step.count) : int32_t(step.count));
        EXPECT_EQ(points.Serialize(), step.before[0]) << seed << " " << i;
        EXPECT_EQ(ranges.Serialize(), step.before[1]) << seed << " " << i;
        continue;
      }
      if (what < 3 && done < steps.size()) {
        Step& step = steps[done++];
        bench.Record(step.insert, step.from, step.count);
        ASSERT_EQ(bench.Redo(both), NO_ERROR) << seed << " " << i;
        bench.fib.AdjustMainTextCount(step.insert ? int32_t(step.count) : -int32_t(step.count));
        EXPECT_EQ(points.Serialize(), step.after[0]) << seed << " " << i;
        EXPECT_EQ(ranges.Serialize(), step.after[1]) << seed << " " << i;
        continue;
      }
      // A new change drops what was undone; the model starts from the plexes' state.
      steps.resize(done);
      // Lowers the change count to the current number, so the plexes too can no longer redo what
      // steps.resize dropped.
      bench.state.SetChangeNumbers(bench.state.GetCurrentChangeNumber(), bench.state.GetCurrentChangeNumber());
      Step step;
      step.before[0] = points.Serialize();
      step.before[1] = ranges.Serialize();
      model.points = Positions(points);
      model.pointValues = Values(points);
      model.bounds = Positions(ranges);
      model.rangeValues = Values(ranges);
      // The last bound is the main text's length; the points' final CP is one greater at the start
      // and may be gone once that plex is cleared.
      length = model.bounds.back();
      // A short text is only inserted into, which keeps the remainders below from dividing by
      // zero.
      step.insert = what < 7 || length < 20;
      step.from = random() % (length - 1);
      // A removal ends at length - 1 at the latest, so the last character stays. With length 20
      // and from 18 the limit is min(80, 1) = 1, and the removal runs from 18 to 19.
      step.count = step.insert ? 1 + random() % 40 : 1 + random() % std::min<uint32_t>(80, length - 1 - step.from);
      ASSERT_EQ(bench.Change(both, [&] {
        BrmResult result = NO_ERROR;
        for (DPlex* plex : both) {
          if (result != NO_ERROR) break;
          result = step.insert ? plex->AddText(step.from, static_cast<int32_t>(step.count))
                               : plex->RemoveText(step.from, step.from + step.count);
        }
        // Some insertions bring a point (a reference) and a range boundary (a paragraph mark) with
        // them, made after the change's shift.
        if (result != NO_ERROR || !step.insert || what < 5 || !points.HasPositions()) return result;
        // The last inserted character: 5 characters at 100 give 104, while points that were at 100
        // or later now stand at 105 or later.
        const uint32_t mark = step.from + step.count - 1;
        uint32_t at = 0;
        result = points.GetInsertionIndex(mark, &at);
        const uint16_t value = uint16_t(9000 + i);
        if (result == NO_ERROR) result = points.InsertAt(at, mark, &value);
        // The inserted point is recorded by this separate call, while the split range gets none;
        // the undo checks on both plexes cover the two ways.
        if (result == NO_ERROR) result = points.AddInsertChange(at, mark, &value);
        return result == NO_ERROR ? ranges.CreateNewRange(mark) : result;
      }), NO_ERROR);
      bench.fib.AdjustMainTextCount(step.insert ? int32_t(step.count) : -int32_t(step.count));
      if (step.insert) model.Insert(step.from, step.count);
      else model.Remove(step.from, step.from + step.count);
      if (step.insert && what >= 5 && !model.points.empty()) {
        const uint32_t mark = step.from + step.count - 1;
        // The final CP is kept out of the search, so the new point goes before it, and after any
        // point at the same CP, as GetInsertionIndex does.
        auto point = std::upper_bound(model.points.begin(), model.points.end() - 1, mark);
        // The value goes in first because inserting into model.points invalidates the iterator its
        // index is worked out from.
        model.pointValues.insert(model.pointValues.begin() + (point - model.points.begin()), uint16_t(9000 + i));
        model.points.insert(point, mark);
        auto bound = std::upper_bound(model.bounds.begin(), model.bounds.end() - 1, mark);
        // The range that holds the mark. The first bound stays 0 through every edit, so the search
        // ends at index 1 or later and the subtraction cannot wrap.
        const size_t range = static_cast<size_t>(bound - model.bounds.begin()) - 1;
        // The split repeats the entry: a mark at 60 turns the bounds 53, 106 into 53, 60, 106 with
        // the value 54 twice. One character inserted at a bound gives a mark equal to that bound,
        // and so an empty range.
        model.rangeValues.insert(model.rangeValues.begin() + static_cast<std::ptrdiff_t>(range), model.rangeValues[range]);
        model.bounds.insert(bound, mark);
      }
      ASSERT_EQ(Positions(points), model.points) << seed << " " << i;
      ASSERT_EQ(Values(points), model.pointValues) << seed << " " << i;
      ASSERT_EQ(Positions(ranges), model.bounds) << seed << " " << i;
      ASSERT_EQ(Values(ranges), model.rangeValues) << seed << " " << i;
      // Taken only after the comparison with the model, so a later redo is checked against a state
      // known to match it.
      step.after[0] = points.Serialize();
      step.after[1] = ranges.Serialize();
      steps.push_back(step);
      ++done;
    }
    // Undoes what is still in effect, newest first, across the reload at round 150 as well, down
    // to the bytes first loaded.
    while (done > 0) {
      Step& step = steps[--done];
      bench.Record(step.insert, step.from, step.count);
      ASSERT_EQ(bench.Undo(both), NO_ERROR);
      bench.fib.AdjustMainTextCount(step.insert ? -int32_t(step.count) : int32_t(step.count));
    }
    EXPECT_EQ(pointsHeld->Serialize(), original[0]) << seed;
    EXPECT_EQ(rangesHeld->Serialize(), original[1]) << seed;
  }
}

}  // namespace
}  // namespace lettrino
