// Every plex of the corpus documents the store loads, against python3-olefile and struct reads of the
// same bytes (one oracle run for all files): the entry count, every CP and every entry's fields, taken
// from the entry's memory form. Then random text edits of each plex, each a change with the story's
// length kept in step, all undone, give its bytes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/tests/CorpusDocs.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// The memory form's fields of each kind, in stored order, as the oracle prints them: B byte, h and H
// 16-bit, i 32-bit, each at its natural alignment in memory.
const std::map<uint32_t, const char*> kMemoryFields = {
    {2, "h"}, {46, "h"}, {55, "h"}, {90, "h"}, {16, "BB"}, {17, "BB"}, {18, "BB"}, {19, "BB"}, {48, "BB"},
    {57, "BB"}, {59, "BB"}, {4, "BBBBBBBBBBBBBBBBBBBBhhHi"}, {6, "hihi"}, {22, "hH"}, {42, "hH"},
    {40, "iiiiihi"}, {41, "iiiiihi"}, {56, "iihiii"}, {58, "iihiii"}, {75, "hhh"}, {76, "hhh"}, {89, "i"},
};

std::string MemoryFieldsText(uint32_t kind, const uint8_t* memory) {
  auto format = kMemoryFields.find(kind);
  if (format == kMemoryFields.end()) return "";
  std::string out;
  size_t at = 0;
  for (const char* f = format->second; *f; ++f) {
    const size_t size = *f == 'B' ? 1 : (*f == 'i' ? 4 : 2);
    at = (at + size - 1) / size * size;
    long long value = 0;
    if (*f == 'B') value = memory[at];
    if (*f == 'H') value = uint16_t(memory[at] | memory[at + 1] << 8);
    if (*f == 'h') value = int16_t(memory[at] | memory[at + 1] << 8);
    if (*f == 'i') {
      int32_t v = 0;
      std::memcpy(&v, memory + at, 4);
      value = v;
    }
    out += (out.empty() ? "" : ",") + std::to_string(value);
    at += size;
  }
  return out;
}

// Kinds whose entries cover ranges; the others are points.
bool IsRangeKind(uint32_t kind) {
  for (uint32_t range : {3u, 5u, 6u, 11u, 47u, 55u, 56u, 58u, 90u})
    if (kind == range) return true;
  return false;
}

// What our plex reads, printed as the oracle prints it.
std::string Describe(DPlex& plex) {
  std::string cps, fields;
  for (uint32_t i = 0; plex.HasPositions() && i <= plex.GetCount(); ++i) {
    uint32_t cp = 0;
    uint8_t memory[64] = {};
    cp = plex.Cp(i);
    if (i < plex.GetCount()) {
      if (auto* points = dynamic_cast<DPointPlex*>(&plex)) points->GetPointByIndex(i, nullptr, memory);
      else static_cast<DRangePlex&>(plex).GetRangeByIndex(i, nullptr, nullptr, memory);
    }
    cps += (i ? "," : "") + std::to_string(cp);
    if (i < plex.GetCount() && plex.GetMemorySize() > 0)
      fields += (i ? ";" : "") + MemoryFieldsText(plex.GetDataKind(), memory);
  }
  return "kind " + std::to_string(plex.GetDataKind()) + " n " + std::to_string(plex.GetCount()) + " cps " + cps +
         " fields " + fields;
}

TEST(PlexCorpus, EveryPlexEqualsOlefileAndSurvivesEditsUndone) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  std::vector<std::string> files;
  for (const CorpusDoc& d : docs)
    if (d.answer.compare(0, 3, "fib") == 0) files.push_back(d.loaded);
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/tests/plex_oracle.py";
  ASSERT_EQ(officina::test::RunPythonCached(script, files, &out), 0);
  std::multimap<std::string, std::string> answers;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) answers.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  size_t plexes = 0, outside = 0, documents = 0, descending = 0;
  std::map<uint32_t, size_t> kinds;
  std::mt19937 random(5);
  for (const std::string& file : files) {
    StoreDocument doc;
    if (doc.Open(file, officina::test::MakeTempDir()) != NO_ERROR) continue;
    ++documents;
    DGenericChange log;
    DWordState state;
    log.SetWordState(&state);
    doc.Params()->genericChange = &log;
    auto range = answers.equal_range(file);
    for (auto answer = range.first; answer != range.second; ++answer) {
      std::istringstream words(answer->second);
      std::string word;
      uint32_t kind = 0;
      words >> word >> kind;
      DPointPlex points;
      DRangePlex ranges;
      DPlex& plex = IsRangeKind(kind) ? static_cast<DPlex&>(ranges) : points;
      const BrmResult result = plex.Load(doc.Params(), kind);
      if (answer->second.find(" outside") != std::string::npos) {
        EXPECT_EQ(result, wdmErrUnknown) << file << " " << kind;
        ++outside;
        continue;
      }
      ASSERT_EQ(result, NO_ERROR) << file << " " << kind;
      EXPECT_EQ(Describe(plex), answer->second) << file;
      ++plexes;
      ++kinds[kind];
      // Random edits as changes of their own, then all undone; not in a damaged plex whose CPs
      // decrease (its lookups are not meaningful).
      bool ascending = true;
      for (uint32_t i = 0; plex.HasPositions() && i < plex.GetCount(); ++i) ascending = ascending && plex.Cp(i) <= plex.Cp(i + 1);
      if (!ascending) {
        ++descending;
        continue;
      }
      const std::vector<uint8_t> original = plex.Serialize();
      uint32_t length = plex.HasPositions() ? plex.Cp(plex.GetCount()) + 10 : 100;
      struct Edit {
        bool insert;
        uint32_t from, count;
      };
      std::vector<Edit> edits;
      // A plex of a story follows edits while its story is current; the change log counts document CPs.
      doc.Domains()->SetCurrentDomain(plex.IsStoryRelative() ? plex.GetStory() : kDomainMain, nullptr);
      auto documentCp = [&](uint32_t cp) {
        if (plex.IsStoryRelative()) doc.Domains()->DomainCP2DocumentCP(cp, &cp);
        return cp;
      };
      // The story's length follows the edits through the domain manager, as the model keeps it.
      auto adjust = [&](int32_t delta) { doc.Domains()->UpdateDomainSize(delta); };
      for (int i = 0; i < 20; ++i) {
        Edit edit{random() % 2 == 0 || length < 10, uint32_t(random() % length), uint32_t(1 + random() % 9)};
        if (!edit.insert && edit.from + edit.count > length) edit.count = length - edit.from;
        ASSERT_EQ(plex.StartChange(), NO_ERROR);
        ASSERT_EQ(edit.insert ? plex.AddText(edit.from, static_cast<int32_t>(edit.count))
                              : plex.RemoveText(edit.from, edit.from + edit.count), NO_ERROR);
        ASSERT_EQ(plex.EndChange(), NO_ERROR);
        state.SetChangeNumbers(state.GetCurrentChangeNumber() + 1, state.GetCurrentChangeNumber() + 1);
        length = edit.insert ? length + edit.count : length - edit.count;
        adjust(edit.insert ? int32_t(edit.count) : -int32_t(edit.count));
        edits.push_back(edit);
      }
      for (size_t i = edits.size(); i-- > 0;) {
        log.ClearCurrentChange();
        const uint32_t from = documentCp(edits[i].from);
        if (edits[i].insert) log.AddText(DGenericChange::kNoTextbox, from, edits[i].count);
        else log.RemoveText(DGenericChange::kNoTextbox, from, from + edits[i].count);
        ASSERT_EQ(plex.Undo(), NO_ERROR) << file << " " << kind;
        adjust(edits[i].insert ? -int32_t(edits[i].count) : int32_t(edits[i].count));
        state.SetChangeNumbers(state.GetCurrentChangeNumber() - 1, state.GetChangeCount());
      }
      if (plex.HasPositions() || !original.empty()) EXPECT_EQ(plex.Serialize(), original) << file << " " << kind;
      plex.UnLoad(true);
      state.SetChangeNumbers(0, 0);
    }
  }
  std::string seen;
  for (const auto& kind : kinds) seen += " " + std::to_string(kind.first) + "x" + std::to_string(kind.second);
  std::printf("plex corpus: %zu documents, %zu plexes equal olefile's, %zu outside the table stream, %zu with "
              "decreasing CPs not edited; kinds:%s\n", documents, plexes, outside, descending, seen.c_str());
  EXPECT_GT(plexes, 100u);
}

}  // namespace
}  // namespace lettrino::test
