// The change file the stored structures share: a record's pairs at both ends, the search for a change
// number, entries taken back, and a change file asked for without a platform extender, which every
// structure answers with an error code rather than success without undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DChangeFile.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/tests/PlexBench.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/TestListObject.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes FileBytes(VFile* file) {
  unsigned size = 0;
  EXPECT_EQ(file->FlushBuffer(), NO_ERROR);
  EXPECT_EQ(file->GetFileSize(&size), NO_ERROR);
  Bytes bytes(size);
  unsigned got = 0;
  if (size > 0) EXPECT_EQ(file->ReadAt(0, size, bytes.data(), &got), NO_ERROR);
  return bytes;
}

unsigned Position(VFile* file) {
  unsigned position = 0;
  EXPECT_EQ(file->Tell(&position), NO_ERROR);
  return position;
}

// A change file in a private folder, its change log's save state at a chosen change number.
struct ChangeBench {
  ChangeBench() : folder(officina::test::MakeTempDir()), extender(folder) {
    log.SetWordState(&state);
    changes.Place(&extender, "5", "test.brm");
  }
  // One entry of one byte per value, closed as change number `number`.
  void Record(uint32_t number, const Bytes& values) {
    state.SetChangeNumbers(number, number);
    ASSERT_EQ(changes.StartRecord(&log), NO_ERROR);
    for (uint8_t value : values) {
      ASSERT_EQ(changes.BeginEntry(), NO_ERROR);
      unsigned written = 0;
      ASSERT_EQ(changes.File()->Write(1, &value, &written), NO_ERROR);
      changes.EntryWritten();
    }
    ASSERT_EQ(changes.EndRecord(&log), NO_ERROR);
  }
  // Moves over an entry of one byte.
  BrmResult SkipByte() { return changes.File()->Seek(VFile::kFromCurrent, 1); }

  std::string folder;
  test::FakeExtender extender;
  DGenericChange log;
  DWordState state;
  DChangeFile changes;
};

TEST(ChangeFile, ARecordCarriesItsNumberAndCountAtBothEnds) {
  ChangeBench bench;
  ASSERT_EQ(bench.changes.Open(true), NO_ERROR);
  ASSERT_TRUE(bench.changes.IsOpen());
  bench.Record(0, {0xA1, 0xA2});
  // A change that logged nothing leaves no record.
  bench.Record(1, {});
  Bytes expected;
  Put32(&expected, 0);
  Put32(&expected, 2);
  expected.push_back(0xA1);
  expected.push_back(0xA2);
  Put32(&expected, 2);
  Put32(&expected, 0);
  EXPECT_EQ(FileBytes(bench.changes.File()), expected);
  EXPECT_EQ(bench.changes.Close(false), NO_ERROR);
  EXPECT_FALSE(bench.changes.IsOpen());
  EXPECT_EQ(bench.changes.Close(false), NO_ERROR);
}

TEST(ChangeFile, TheSearchStopsAtTheFirstRecordNumberedHighEnoughOrAtTheEnd) {
  ChangeBench bench;
  ASSERT_EQ(bench.changes.Open(true), NO_ERROR);
  bench.Record(0, {1});
  bench.Record(1, {2, 3});
  bench.Record(2, {4});
  VFile* file = bench.changes.File();
  const unsigned size = static_cast<unsigned>(FileBytes(file).size());
  auto skip = [&bench] { return bench.SkipByte(); };
  struct Case {
    uint32_t number;
    unsigned position;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 17}, Case{2, 35}, Case{3, size}, Case{90, size}}) {
    ASSERT_EQ(bench.changes.SeekToChange(c.number, skip), NO_ERROR) << c.number;
    EXPECT_EQ(Position(file), c.position) << c.number;
  }
  // An entry that cannot be skipped is damage.
  ASSERT_EQ(bench.changes.SeekToChange(2, [] { return wdmErrUnknown; }), wdmErrUnknown);
}

TEST(ChangeFile, EntriesTakenBackToNoneRemoveTheirRecord) {
  ChangeBench bench;
  ASSERT_EQ(bench.changes.Open(true), NO_ERROR);
  bench.Record(0, {7});
  ASSERT_EQ(bench.changes.StartRecord(&bench.log), NO_ERROR);
  for (uint8_t value : {8, 9}) {
    ASSERT_EQ(bench.changes.BeginEntry(), NO_ERROR);
    unsigned written = 0;
    ASSERT_EQ(bench.changes.File()->Write(1, &value, &written), NO_ERROR);
    bench.changes.EntryWritten();
  }
  EXPECT_EQ(bench.changes.RecordPosition(), 17u);
  EXPECT_EQ(bench.changes.ForgetEntries(3), generalErrInvalidParameter);
  ASSERT_EQ(bench.changes.ForgetEntries(2), NO_ERROR);
  ASSERT_EQ(bench.changes.Truncate(), NO_ERROR);
  EXPECT_EQ(FileBytes(bench.changes.File()).size(), 17u);
  // Nothing is left to close.
  bench.state.SetChangeNumbers(1, 1);
  ASSERT_EQ(bench.changes.EndRecord(&bench.log), NO_ERROR);
  EXPECT_EQ(FileBytes(bench.changes.File()).size(), 17u);
}

TEST(ChangeFile, UndoneChangesAreCutWhenTheNextChangeStarts) {
  ChangeBench bench;
  ASSERT_EQ(bench.changes.Open(true), NO_ERROR);
  bench.Record(0, {1});
  bench.Record(1, {2});
  // The second change undone: the position is back before its record.
  ASSERT_EQ(bench.changes.SeekToChange(1, [&bench] { return bench.SkipByte(); }), NO_ERROR);
  bench.state.SetChangeNumbers(1, 2);
  ASSERT_EQ(bench.changes.StartRecord(&bench.log), NO_ERROR);
  EXPECT_EQ(FileBytes(bench.changes.File()).size(), 17u);
  // Without a save state the change numbers are unknown.
  EXPECT_EQ(bench.changes.StartRecord(nullptr), generalErrNotInitialized);
}

TEST(ChangeFile, StepsBeforeTheStartAndAdoptedNothingAreRefused) {
  ChangeBench bench;
  ASSERT_EQ(bench.changes.Open(true), NO_ERROR);
  bench.Record(0, {1});
  EXPECT_EQ(bench.changes.StepBack(18), wdmErrUnknown);
  EXPECT_EQ(bench.changes.StepBack(17), NO_ERROR);
  EXPECT_EQ(Position(bench.changes.File()), 0u);
  EXPECT_EQ(bench.changes.Adopt(nullptr), generalErrNULLPointer);
  EXPECT_EQ(DChangeFile::Damaged(vfileErrEOF), wdmErrUnknown);
  EXPECT_EQ(DChangeFile::Damaged(NO_ERROR), NO_ERROR);
}

TEST(ChangeFile, AMissingFileOpensNothingAndLogsNothing) {
  ChangeBench bench;
  ASSERT_EQ(bench.changes.Open(false), NO_ERROR);
  EXPECT_FALSE(bench.changes.IsOpen());
  EXPECT_EQ(bench.changes.BeginEntry(), generalErrNotInitialized);
  EXPECT_EQ(bench.changes.Flush(), NO_ERROR);
  EXPECT_EQ(bench.changes.Reset(), NO_ERROR);
  EXPECT_EQ(bench.changes.Truncate(), NO_ERROR);
}

// The list objects refused a change file without an extender while the plexes and the formatting
// pages went on without one, logging nothing for undo; every structure now refuses it.
TEST(ChangeFile, WithoutAnExtenderEveryStructureRefusesItsChangeFile) {
  DChangeFile alone;
  alone.Place(nullptr, "5", "test.brm");
  EXPECT_EQ(alone.Open(false), generalErrNotInitialized);
  EXPECT_EQ(alone.Open(true), generalErrNotInitialized);

  test::PlexBench bench;
  bench.Place(2, test::StoredPlex({0, 10, 20}, {1, 0, 2, 0}));
  bench.params.extender = nullptr;
  DRangePlex plex;
  EXPECT_EQ(plex.LoadFrom(&bench.fib, &bench.params, 2), generalErrNotInitialized);

  test::TestListObject list;
  ASSERT_EQ(list.Load(&bench.params, 1), NO_ERROR);
  EXPECT_EQ(list.LoadChangeFile(0), generalErrNotInitialized);
}

// A plex made from its stored bytes alone keeps no change file: its edits log nothing.
TEST(ChangeFile, APlexFromStoredBytesLogsNothing) {
  DRangePlex plex;
  const Bytes bytes = test::StoredPlex({0, 10, 20}, {1, 0, 2, 0});
  ASSERT_EQ(plex.LoadStored(2, bytes.data(), bytes.size()), NO_ERROR);
  const uint16_t value = 5;
  ASSERT_EQ(plex.EditRangeData(DRangePlex::kAnyRange, 12, &value, false), NO_ERROR);
  EXPECT_FALSE(plex.HasChangeFile());
}

}  // namespace
}  // namespace lettrino
