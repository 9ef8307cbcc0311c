// Reads arbitrary bytes as a plex and its change file: the first byte picks the data kind, the next
// eight give the plex's length and the save state's change number, a byte seeds the edits; the plex's
// bytes follow and the change file is the rest. Every lookup is asked of the loaded plex, a few text
// edits are made as one change, then the change file is sought and changes undone and redone.
#include <cstddef>
#include <cstdint>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace {

using namespace lettrino;

constexpr uint32_t kFuzzKinds[] = {2, 3, 4, 6, 16, 17, 22, 23, 40, 55, 56, 75, 89, 95, 96, 98, 119};

// The kinds loaded into a DRangePlex or, for 95, a DLvc. It must agree with the choice of object
// in the fuzz entry, where the result decides a static_cast that nothing checks at run time.
bool IsRangeKind(uint32_t kind) {
  return kind == 3 || kind == 6 || kind == 55 || kind == 56 || kind == 95 || kind == 96 || kind == 98;
}

// The index loop runs up to the count itself, so one past the last point is asked for too. The
// probes step by 1 to 7 positions, depending on the seed, whether or not a point lies there.
void AskPoints(DPointPlex& plex, uint32_t seed) {
  bool found = false;
  uint32_t index = 0, cp = 0;
  uint8_t entry[32] = {};
  for (uint32_t i = 0; i <= plex.GetCount() && i < 200; ++i) plex.GetPointByIndex(i, &cp, entry);
  for (uint32_t probe = 0; probe < 400; probe += 1 + seed % 7) {
    plex.GetPointIndex(probe, &found, &index);
    plex.GetPointByOffset(probe, &cp, entry);
    plex.FindNextPointForward(probe, &found, &index);
    plex.FindNextPointBackward(probe, &found, &index);
    plex.GetInsertionIndex(probe, &index);
  }
}

void AskRanges(DRangePlex& plex, uint32_t seed) {
  uint32_t first = 0, end = 0, index = 0;
  uint8_t entry[32] = {};
  for (uint32_t i = 0; i < plex.GetCount() && i < 200; ++i) plex.GetRangeByIndex(i, &first, &end, entry);
  for (uint32_t probe = 0; probe < 400; probe += 1 + seed % 7) {
    plex.GetRangeIndex(probe, &index);
    plex.GetRangeByOffset(probe, &first, &end, entry);
  }
}

void AskCache(DLvc& cache, uint32_t seed) {
  uint32_t start = 0, end = 0, found = 0;
  for (uint32_t probe = 0; probe < 200; probe += 1 + seed % 5) {
    cache.GetTableBounds(probe, 1, DPlex::kNotSet, DPlex::kNotSet, &start, &end);
    cache.GetTextBounds(probe, 0, probe, &start, &end);
    cache.GetRowBounds(probe, 1, &start, &end);
    cache.SearchBackwardForListStart(seed % 4, probe, seed & 1, &found);
    cache.SearchForwardForListStart(seed % 4, probe, &found);
  }
  DList<unsigned short> overrides;
  cache.CountUniqueLfoEntries(&overrides);
}

// Makes one edit whose place and size come from the seed. Seed 27 types 1 + 27 % 13 = 2 characters
// at 27; seed 100 removes 10 characters, from 3 to 13. The log's record is set first and is left
// in place for the Undo that follows.
void Edit(DPlex& plex, DGenericChange& log, uint32_t seed) {
  const uint32_t at = seed % 97;
  const uint32_t count = 1 + seed % 13;
  log.ClearCurrentChange();
  if (seed & 1) {
    log.AddText(DGenericChange::kNoTextbox, at, count);
    plex.AddText(at, static_cast<int32_t>(count));
    // A DLvc passes this cast as well, so kind 95 also gets the new range and the changed data.
    if (auto* ranges = dynamic_cast<DRangePlex*>(&plex)) {
      ranges->CreateNewRange(at + count / 2);
      uint8_t entry[32] = {static_cast<uint8_t>(seed), 1, 1};
      ranges->EditRangeData(DRangePlex::kAnyRange, at, entry, true);
    }
  } else {
    log.RemoveText(DGenericChange::kNoTextbox, at, at + count);
    plex.RemoveText(at, at + count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DByteView input(data, size);
  if (size < 10) return 0;
  const uint32_t kind = kFuzzKinds[input.U8(0) % (sizeof kFuzzKinds / sizeof kFuzzKinds[0])];
  const uint32_t length = input.U32(1) % 4096;
  const uint32_t change = input.U32(5) % 64;
  const uint32_t seed = input.U8(9);
  // Must come before the reads at offset 10 and before the rest is computed: size - 10 - length
  // would wrap round if the plex claimed more bytes than there are.
  if (!input.Has(10, length)) return 0;
  DPointPlex points;
  DRangePlex ranges;
  DLvc cache;
  // Only one of the three objects is loaded; everything below works on that one.
  DPlex& plex = kind == 95 ? cache : (IsRangeKind(kind) ? static_cast<DPlex&>(ranges) : points);
  if (plex.LoadStored(kind, input.At(10, length), length) != NO_ERROR) return 0;
  if (kind == 95) AskCache(cache, seed);
  if (IsRangeKind(kind)) AskRanges(static_cast<DRangePlex&>(plex), seed);
  else AskPoints(points, seed);
  plex.CheckData();

  auto* file = new VFile;
  unsigned written = 0;
  const size_t rest = size - 10 - length;
  if (file->Init() != NO_ERROR || file->Create() != NO_ERROR || file->Open(VFile::kReadWrite) != NO_ERROR ||
      (rest && file->Write(static_cast<unsigned>(rest), input.At(10 + length, rest), &written) != NO_ERROR)) {
    file->Destroy();
    delete file;
    return 0;
  }
  test::FakeFib fib({400, 50, 30, 20, 10, 40, 5});
  DDomainManager domains(&fib);
  domains.SetCurrentDomain(plex.IsStoryRelative() ? plex.GetStory() : kDomainMain, nullptr);
  DGenericChange log;
  DWordState state;
  // The seed leaves 0 to 2 changes above the current one to redo: change 5 and seed 8 give 5 and
  // 7.
  state.SetChangeNumbers(change, change + seed % 3);
  log.SetWordState(&state);
  plex.SetGenericChange(&log);
  plex.SetDomainManager(&domains);
  plex.SetFib(&fib);
  if (plex.BindChangeFile(file, change) == NO_ERROR) {
    for (int i = 0; i < 4; ++i) {
      if (plex.Undo() != NO_ERROR) break;
      // The state's number is moved by hand, and only after a successful undo, so it keeps step
      // with the plex; the redo loop moves it back up the same way.
      state.SetChangeNumbers(state.GetCurrentChangeNumber() - 1, state.GetChangeCount());
    }
    for (int i = 0; i < 4; ++i) {
      if (plex.Redo() != NO_ERROR) break;
      state.SetChangeNumbers(state.GetCurrentChangeNumber() + 1, state.GetChangeCount());
    }
    // Ends the count at the current change, so that no redoable change lies above the new one.
    state.SetChangeNumbers(state.GetCurrentChangeNumber(), state.GetCurrentChangeNumber());
    if (plex.StartChange() == NO_ERROR) {
      Edit(plex, log, seed);
      plex.EndChange();
      // Counts the finished edit as the newest change, which is then the one to undo.
      state.SetChangeNumbers(state.GetCurrentChangeNumber() + 1, state.GetCurrentChangeNumber() + 1);
      plex.Undo();
    }
    plex.Serialize();
    file->Close();
  }
  file->Destroy();
  return 0;
}
