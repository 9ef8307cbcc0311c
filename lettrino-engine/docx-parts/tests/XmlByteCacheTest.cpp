/*
 * Exercises DXmlByteCache, a table of 32-bit offsets held in a stream, whose range shifts stay
 * pending and are added in on reading instead of being written at once. Fixture lays the table
 * behind 16 filler bytes in a counting stream and loads the cache over it. The tests edit through
 * the cache, bracket undoable edits with StartChange and EndChange, and compare what GetEntry
 * returns with plain vectors. Resume plays a suspension, after which undo continues from the
 * change file on disk; the last test damages that file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace byte_cache_test {

using lettrino::DataLoadParams;
using lettrino::DXmlByteCache;

// The table stream: a working file holding 16 bytes before the table, reached through a shift
// stream that counts what changes it.
class TableStream : public IBrmShiftStream {
 public:
  // Entries go in low byte first, four bytes apiece: 500 is 0x1F4 and becomes F4 01 00 00. The
  // setup writes to the file directly and not through Write, so changes still stands at 0 when a
  // test begins.
  explicit TableStream(const std::vector<uint32_t>& entries) {
    EXPECT_EQ(file.Init(), NO_ERROR);
    EXPECT_EQ(file.Create(), NO_ERROR);
    EXPECT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    std::string bytes(kTableStart, 'h');
    for (uint32_t v : entries)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    unsigned written = 0;
    EXPECT_EQ(file.Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written), NO_ERROR);
    EXPECT_EQ(inner.InitWritable(&file, false), NO_ERROR);
  }
  ~TableStream() override { file.Destroy(); }
  // Both counts are fixed and nothing is deleted here, because Fixture owns the stream through a
  // unique_ptr; a reference dropped elsewhere must not free it.
  unsigned AddRefStream() override { return 1; }
  unsigned ReleaseStream() override { return 1; }
  BrmResult Read(unsigned n, void* data, unsigned* count) override { return inner.Read(n, data, count); }
  BrmResult Write(unsigned n, const void* data, unsigned* count) override {
    ++changes;
    return inner.Write(n, data, count);
  }
  BrmResult Seek(unsigned offset, SeekMode mode) override { return inner.Seek(offset, mode); }
  BrmResult Tell(unsigned* position) override { return inner.Tell(position); }
  BrmResult GetSize(unsigned* size) override { return inner.GetSize(size); }
  BrmResult SetSize(unsigned size) override {
    ++changes;
    return inner.SetSize(size);
  }
  BrmResult Copy(IBrmStream* source) override { return inner.Copy(source); }
  BrmResult Insert(unsigned n, const void* data) override {
    ++changes;
    return inner.Insert(n, data);
  }
  BrmResult Delete(unsigned n) override {
    ++changes;
    return inner.Delete(n);
  }
  // With a start other than 0, a cache that ignored the offset would read filler: four 'h' bytes
  // give 0x68686868 instead of the first entry.
  static constexpr uint32_t kTableStart = 16;
  VFile file;
  VFileStream inner;
  int changes = 0;
};

// Member order matters: destruction runs in reverse, so the cache goes first, while the stream,
// the load parameters and the extender it was given still exist.
struct Fixture {
  lettrino::test::FakeExtender extender{officina::test::MakeTempDir()};
  DataLoadParams load;
  std::unique_ptr<TableStream> table;
  std::unique_ptr<DXmlByteCache> cache;
  explicit Fixture(const std::vector<uint32_t>& entries) : table(std::make_unique<TableStream>(entries)) {
    load.extender = &extender;
    load.workingFilePrefix = "3";
    Open(static_cast<uint32_t>(entries.size()));
  }
  // The range length is in bytes, so 60 entries are passed as 240. Assigning cache destroys the
  // previous one, which Resume has unloaded by then.
  void Open(uint32_t count) {
    cache = std::make_unique<DXmlByteCache>();
    ASSERT_EQ(cache->LoadRange(table.get(), TableStream::kTableStart, count * 4, &load, 95), NO_ERROR);
  }
  // Suspension: written out, unloaded, reopened at the saved change.
  void Resume(uint32_t change) {
    // Flush alone leaves pending shifts out of the table, so they have to be applied first; the
    // next cache reads the stream and would otherwise see unshifted offsets.
    ASSERT_EQ(cache->ShiftAllCachedRanges(), NO_ERROR);
    ASSERT_EQ(cache->Flush(), NO_ERROR);
    ASSERT_EQ(cache->UnLoad(false), NO_ERROR);
    // Inserted and deleted entries change the count, so it is taken from the old cache before Open
    // replaces that object.
    const uint32_t count = cache->GetCount();
    load.create = false;
    load.changeNumber = change;
    Open(count);
  }
  // Reading through GetEntry includes pending shifts without forcing them out. EXPECT is used
  // because ASSERT needs a function that returns void.
  std::vector<uint32_t> Entries() {
    std::vector<uint32_t> out(cache->GetCount());
    for (uint32_t i = 0; i < out.size(); ++i) EXPECT_EQ(cache->GetEntry(i, &out[i]), NO_ERROR);
    return out;
  }
};

std::vector<uint32_t> Table(uint32_t n, uint32_t step) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = 500 + i * step;
  return v;
}

TEST(XmlByteCache, TypingShiftsStayPendingUntilTheTableIsNeeded) {
  Fixture f(Table(1000, 100));
  // The threshold moves along with the typed bytes. Entry 5 starts at 1000, equal to the first
  // threshold, and goes to 1001 just as the threshold does, so entries 5 to 900 move on all
  // thousand calls and the calls fold into one pending shift.
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(f.cache->ShiftOffsets(5, 900, 1000 + i, 1), NO_ERROR);
  EXPECT_EQ(f.cache->GetPendingCount(), 1u);
  ASSERT_EQ(f.cache->Flush(), NO_ERROR);
  EXPECT_EQ(f.table->changes, 0) << "a thousand typing shifts write nothing";
  uint32_t v = 0;
  ASSERT_EQ(f.cache->GetEntry(7, &v), NO_ERROR);
  EXPECT_EQ(v, 500u + 700 + 1000);
  ASSERT_EQ(f.cache->GetEntry(4, &v), NO_ERROR);
  EXPECT_EQ(v, 900u) << "outside the range";
  ASSERT_EQ(f.cache->GetEntry(950, &v), NO_ERROR);
  EXPECT_EQ(v, 500u + 95000) << "outside the range";

  // A third, separate range applies the two pending ones first.
  ASSERT_EQ(f.cache->ShiftOffsets(950, 960, 0, 3), NO_ERROR);
  EXPECT_EQ(f.cache->GetPendingCount(), 2u);
  ASSERT_EQ(f.cache->ShiftOffsets(970, 980, 0, 4), NO_ERROR);
  EXPECT_EQ(f.cache->GetPendingCount(), 1u);
  ASSERT_EQ(f.cache->Flush(), NO_ERROR);
  // The first two shifts had to be applied to make room, so the flush now has something to write.
  // The shift of 970 to 980 is still pending, yet entry 975 reads with its 4 added.
  EXPECT_GT(f.table->changes, 0);
  ASSERT_EQ(f.cache->GetEntry(955, &v), NO_ERROR);
  EXPECT_EQ(v, 500u + 95500 + 3);
  ASSERT_EQ(f.cache->GetEntry(975, &v), NO_ERROR);
  EXPECT_EQ(v, 500u + 97500 + 4);
}

TEST(XmlByteCache, EntriesOutOfRangeAndUpdatesWhileShiftsArePending) {
  Fixture f(Table(10, 10));
  EXPECT_EQ(f.cache->InsertEntry(10, 1), wdmErrEntryIndexOutOfRange) << "appending is AppendEntry";
  EXPECT_EQ(f.cache->UpdateEntry(10, 1), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(f.cache->DeleteEntry(10), wdmErrEntryIndexOutOfRange);
  uint32_t v = 0;
  EXPECT_EQ(f.cache->GetEntry(10, &v), wdmErrEntryIndexOutOfRange);
  ASSERT_EQ(f.cache->ShiftOffsets(0, 9, 530, 5), NO_ERROR);
  // The pending shift is settled before the new value is stored; applied later, it could move a
  // value it was never meant for. The threshold is inclusive: 530 becomes 535 while 520 stays.
  ASSERT_EQ(f.cache->UpdateEntry(0, 7), NO_ERROR);
  EXPECT_EQ(f.cache->GetPendingCount(), 0u);
  EXPECT_EQ(f.Entries(), (std::vector<uint32_t>{7, 510, 520, 535, 545, 555, 565, 575, 585, 595}));
  ASSERT_EQ(f.cache->AppendEntry(1000), NO_ERROR);
  EXPECT_EQ(f.cache->GetCount(), 11u);
}

TEST(XmlByteCache, UndoAndRedoOfInsertionsAndShifts) {
  Fixture f(Table(6, 100));  // 500 600 700 800 900 1000
  const auto original = f.Entries();
  ASSERT_EQ(f.cache->StartChange(), NO_ERROR);
  ASSERT_EQ(f.cache->InsertEntry(2, 650), NO_ERROR);
  ASSERT_EQ(f.cache->EndChange(), NO_ERROR);
  const auto inserted = f.Entries();
  // Bytes 690..810 removed: 700 and 800 pointed into them and stay; the later ones move.
  ASSERT_EQ(f.cache->StartChange(), NO_ERROR);
  ASSERT_EQ(f.cache->ShiftOffsets(0, 6, 810, -120), NO_ERROR);
  ASSERT_EQ(f.cache->EndChange(), NO_ERROR);
  EXPECT_EQ(f.Entries(), (std::vector<uint32_t>{500, 600, 650, 700, 800, 780, 880}));
  ASSERT_EQ(f.cache->Undo(), NO_ERROR);
  // Shifting back by value would not do: the moved entries are now 780 and 880, and a reverse
  // threshold of 810 - 120 = 690 would also catch 700 and 800, which never moved.
  EXPECT_EQ(f.Entries(), inserted);
  ASSERT_EQ(f.cache->Undo(), NO_ERROR);
  EXPECT_EQ(f.Entries(), original);
  ASSERT_EQ(f.cache->Redo(), NO_ERROR);
  EXPECT_EQ(f.Entries(), inserted);
  ASSERT_EQ(f.cache->UnLoad(true), NO_ERROR);
}

// Random edits against a table shifted eagerly, with undo and redo per change and suspension.
TEST(XmlByteCache, RandomEditsAgainstAnEagerTable) {
  std::vector<uint32_t> model = Table(60, 50);
  Fixture f(model);
  // snapshots[i] is the table after change i, and current is the number of changes in force, which
  // is also the change number handed to Resume.
  std::vector<std::vector<uint32_t>> snapshots = {model};
  uint32_t current = 0;
  std::mt19937 random(62);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // 0 to 5 makes a new change, 6 and 7 undo, 8 redoes and 9 suspends. An undo drawn at change 0
    // turns into a redo if there is one, otherwise the step only compares.
    const int what = random() % 10;
    if (what < 6) {
      ASSERT_EQ(f.cache->StartChange(), NO_ERROR);
      // Undo and redo move current without touching model, so it has to be fetched again here.
      model = snapshots[current];
      for (int op = 0, n = 1 + random() % 5; op < n; ++op) {
        const uint32_t count = static_cast<uint32_t>(model.size());
        const int kind = random() % 5;
        const uint32_t index = count > 0 ? random() % count : 0;
        if (kind == 0 && count > 0) {
          const uint32_t v = random() % 5000;
          ASSERT_EQ(f.cache->InsertEntry(index, v), NO_ERROR);
          model.insert(model.begin() + index, v);
        } else if (kind == 1 && count > 1) {
          // At least two entries are required, so the table never becomes empty and the later
          // draws always have an index to use.
          ASSERT_EQ(f.cache->DeleteEntry(index), NO_ERROR);
          model.erase(model.begin() + index);
        } else if (kind == 2 && count > 0) {
          const uint32_t v = random() % 5000;
          ASSERT_EQ(f.cache->UpdateEntry(index, v), NO_ERROR);
          model[index] = v;
        } else {
          // A run of typing or backspacing from one place, or a single edit.
          const uint32_t first = count > 0 ? random() % count : 0;
          // The range may run past the end by design of the draw; the model stops at its size, and
          // the cache must do the same.
          const uint32_t last = first + random() % 40;
          uint32_t threshold = 200 + random() % 4000;
          const bool grow = random() % 2 == 0;
          for (int k = 0, keys = 1 + random() % 6; k < keys; ++k) {
            const int32_t delta = grow ? 1 + random() % 3 : -static_cast<int32_t>(1 + random() % 3);
            ASSERT_EQ(f.cache->ShiftOffsets(first, last, threshold, delta), NO_ERROR);
            for (uint32_t i = first; i <= last && i < model.size(); ++i)
              if (model[i] >= threshold) model[i] = static_cast<uint32_t>(static_cast<int64_t>(model[i]) + delta);
            // The next key acts where the last one left the caret. Backspacing from the lowest
            // threshold, 200, in six steps of 3 uses 185 last and leaves 182 at the least, so no
            // offset drops below zero.
            threshold = static_cast<uint32_t>(static_cast<int64_t>(threshold) + delta);
          }
        }
        const uint32_t probe = model.empty() ? 0 : random() % model.size();
        uint32_t v = 0;
        if (!model.empty()) ASSERT_EQ(f.cache->GetEntry(probe, &v), NO_ERROR);
        if (!model.empty()) ASSERT_EQ(v, model[probe]) << "entry " << probe;
      }
      ASSERT_EQ(f.cache->EndChange(), NO_ERROR);
      // A new change ends the redo line: with changes 0 to 5 stored and current at 3, entries 0 to
      // 3 stay and the new table becomes number 4.
      snapshots.resize(current + 1);
      snapshots.push_back(model);
      ++current;
    } else if (what < 8 && current > 0) {
      ASSERT_EQ(f.cache->Undo(), NO_ERROR);
      --current;
    } else if (what < 9 && current + 1 < snapshots.size()) {
      ASSERT_EQ(f.cache->Redo(), NO_ERROR);
      ++current;
    } else if (what == 9) {
      f.Resume(current);
    }
    ASSERT_EQ(f.Entries(), snapshots[current]);
  }
  while (current > 0) {
    ASSERT_EQ(f.cache->Undo(), NO_ERROR);
    --current;
  }
  EXPECT_EQ(f.Entries(), snapshots[0]);
  ASSERT_EQ(f.cache->UnLoad(true), NO_ERROR);
}

// After a crash the change file is outside input: a damaged one gives a result code, never a crash.
TEST(XmlByteCache, DamagedChangeFilesStopTheWalk) {
  Fixture f(Table(20, 100));
  for (uint32_t change = 0; change < 4; ++change) {
    ASSERT_EQ(f.cache->StartChange(), NO_ERROR);
    ASSERT_EQ(f.cache->InsertEntry(change, 7 + change), NO_ERROR);
    // The last index, 30, lies beyond the table. Repeated four times, the shift takes 1100 to
    // 1050, 1000 and 950, where it stops because 950 is under the threshold.
    ASSERT_EQ(f.cache->ShiftOffsets(0, 30, 1000, -50), NO_ERROR);
    ASSERT_EQ(f.cache->EndChange(), NO_ERROR);
  }
  f.Resume(4);
  const std::vector<uint32_t> after = f.Entries();
  const std::string path = f.extender.folder + "/3xmlByteCache.brm";
  std::vector<uint8_t> sound;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &sound));
  ASSERT_EQ(f.cache->UnLoad(false), NO_ERROR);
  std::mt19937 random(7);
  int refused = 0;
  for (int round = 0; round < 200; ++round) {
    // Starting from the sound bytes keeps damage from piling up over the rounds. An overwritten
    // byte may happen to keep its value, so a round can also succeed.
    std::vector<uint8_t> damaged = sound;
    for (int flips = 1 + random() % 3; flips > 0; --flips)
      damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    if (round % 4 == 0) damaged.resize(random() % damaged.size());
    ASSERT_TRUE(officina::test::WriteFileBytes(path, damaged));
    f.load.changeNumber = 4;
    f.table = std::make_unique<TableStream>(after);
    f.cache = std::make_unique<DXmlByteCache>();
    BrmResult result = f.cache->LoadRange(f.table.get(), TableStream::kTableStart,
                                          static_cast<uint32_t>(after.size() * 4), &f.load, 95);
    // Four undos and then four redos, ending at the first failure, so that records are read in
    // both directions.
    for (int step = 0; step < 8 && result == NO_ERROR; ++step) result = step < 4 ? f.cache->Undo() : f.cache->Redo();
    if (result != NO_ERROR) {
      EXPECT_EQ(result, generalErrUnknownError);
      ++refused;
    }
    f.cache->UnLoad(false);
  }
  // Guards the test itself: if nearly all rounds passed, the damage would not be reaching the code
  // that checks the records.
  EXPECT_GT(refused, 10);
}

}  // namespace byte_cache_test
