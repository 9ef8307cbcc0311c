// Test support: a table stream holding plexes placed by hand, a document of given story lengths, the
// general change log and the save state, driven as the model drives them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DPlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/TempStream.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

// A file information block that places plexes of chosen kinds in the table stream.
class PlacingFib : public test::FakeFib {
 public:
  using FakeFib::FakeFib;
  uint32_t GetDataPos(uint32_t kind) const override { return Find(kind).first; }
  uint32_t GetDataLength(uint32_t kind) const override { return Find(kind).second; }
  void SetDataPos(uint32_t kind, uint32_t value) override { places[kind].first = value; }
  void SetDataLength(uint32_t kind, uint32_t value) override { places[kind].second = value; }
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> places;

 private:
  std::pair<uint32_t, uint32_t> Find(uint32_t kind) const {
    auto at = places.find(kind);
    return at == places.end() ? std::pair<uint32_t, uint32_t>{0, 0} : at->second;
  }
};

inline std::vector<uint8_t> StoredPlex(const std::vector<uint32_t>& cps, const std::vector<uint8_t>& entries) {
  std::vector<uint8_t> out;
  for (uint32_t cp : cps)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(cp >> (8 * i)));
  out.insert(out.end(), entries.begin(), entries.end());
  return out;
}

template <class Plex>
std::vector<uint32_t> Positions(const Plex& plex) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; plex.HasPositions() && i <= plex.GetCount(); ++i) out.push_back(plex.Cp(i));
  return out;
}

// 16-bit entries of a plex of kind 2 (footnote references) or any 2-byte kind.
inline std::vector<uint16_t> Values(DPlex& plex) {
  std::vector<uint8_t> bytes = plex.Serialize();
  std::vector<uint16_t> out;
  const size_t at = 4 * (plex.GetCount() + 1);
  for (uint32_t i = 0; i < plex.GetCount(); ++i) out.push_back(uint16_t(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8));
  return out;
}

// A table stream, a document of given story lengths, the change log and the save state, driven as
// the model drives them.
struct PlexBench {
  explicit PlexBench(std::array<int32_t, 7> lengths = {1000, 0, 0, 0, 0, 0, 0})
      : fib(lengths), folder(officina::test::MakeTempDir()), extender(folder), domains(&fib) {
    params.extender = &extender;
    params.workingFilePrefix = "7";
    params.genericChange = &log;
    params.domainManager = &domains;
    params.tableStream = table.stream;
    log.SetWordState(&state);
  }
  // Appends a plex's bytes to the table stream and places kind there.
  void Place(uint32_t kind, const std::vector<uint8_t>& bytes) {
    const uint32_t at = table.Size();
    unsigned written = 0;
    table.stream->GetFile()->Seek(at);
    if (!bytes.empty()) table.stream->GetFile()->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
    fib.places[kind] = {at, static_cast<uint32_t>(bytes.size())};
  }
  // One change of the given record kind (text by default) over the plexes.
  template <class Body>
  BrmResult Change(const std::vector<DPlex*>& plexes, Body body) {
    for (DPlex* plex : plexes) {
      BrmResult result = plex->StartChange();
      if (result != NO_ERROR) return result;
    }
    BrmResult result = body();
    for (DPlex* plex : plexes)
      if (result == NO_ERROR) result = plex->EndChange();
    const uint32_t current = state.GetCurrentChangeNumber() + 1;
    state.SetChangeNumbers(current, current);
    return result;
  }
  // Sets the log's record as the model's edits set it.
  void Record(bool insert, uint32_t from, uint32_t count, uint32_t kind = kChangeText) {
    log.ClearCurrentChange();
    log.SetKind(kind);
    if (kind == kChangeFormat) log.FormatText(DGenericChange::kNoTextbox, from, from + count);
    else if (insert) log.AddText(DGenericChange::kNoTextbox, from, count);
    else log.RemoveText(DGenericChange::kNoTextbox, from, from + count);
  }
  BrmResult Undo(const std::vector<DPlex*>& plexes) {
    BrmResult result = NO_ERROR;
    for (DPlex* plex : plexes)
      if (result == NO_ERROR) result = plex->Undo();
    state.SetChangeNumbers(state.GetCurrentChangeNumber() - 1, state.GetChangeCount());
    return result;
  }
  BrmResult Redo(const std::vector<DPlex*>& plexes) {
    BrmResult result = NO_ERROR;
    for (DPlex* plex : plexes)
      if (result == NO_ERROR) result = plex->Redo();
    state.SetChangeNumbers(state.GetCurrentChangeNumber() + 1, state.GetChangeCount());
    return result;
  }

  PlacingFib fib;
  std::string folder;
  test::FakeExtender extender;
  DDomainManager domains;
  DGenericChange log;
  DWordState state;
  test::TempStream table;
  DataLoadParams params;
};

}  // namespace lettrino::test
