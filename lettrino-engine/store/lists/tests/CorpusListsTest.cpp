// Every .doc of the shared corpus: the list tables as the store holds them after loading equal what
// python3-olefile reads of the same bytes, with the store's load-time repairs applied to that dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "package/stream/DStreamBuffer.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

std::string OracleScript() { return officina::test::SourceDir() + "/lettrino-engine/store/lists/tests/oracle/dump_lists.py"; }

// Lines are compared as strings with fields parted by spaces, so empty bytes need the visible mark
// "-". The bytes 0x0F 0x84 give "0f84", two digits for each byte.
std::string Hex(const uint8_t* bytes, size_t n) {
  if (n == 0) return "-";
  std::string out;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// Units are joined by dots without leading zeros, so {1, 0x2E} gives "1.2e"; the dots keep units
// of different widths apart.
std::string TextHex(const uint16_t* text, uint16_t n) {
  if (n == 0) return "-";
  std::string out;
  char unit[8];
  for (uint16_t i = 0; i < n; ++i) {
    snprintf(unit, sizeof unit, "%s%x", i ? "." : "", text[i]);
    out += unit;
  }
  return out;
}

// The dump's lines of one document after its "file" line, up to "end".
std::map<std::string, std::vector<std::string>> ParseDump(const std::string& out) {
  std::map<std::string, std::vector<std::string>> documents;
  std::istringstream lines(out);
  std::string line;
  std::vector<std::string>* current = nullptr;
  while (std::getline(lines, line)) {
    // The next "file" line is what switches documents. "end" is merely left out and does not reset
    // the current one.
    if (line.rfind("file ", 0) == 0) {
      current = &documents[line.substr(5)];
    } else if (current != nullptr && line != "end") {
      current->push_back(line);
    }
  }
  return documents;
}

// The store's view of the tables in the dump's line format.
BrmResult StoreLines(DLst* lst, DLvl* lvl, DLfo* lfo, std::vector<std::string>* lines) {
  lines->push_back("lst " + std::to_string(lst->GetCount()));
  for (uint32_t i = 0; i < lst->GetCount(); ++i) {
    wdLSTF lstf;
    BrmResult result = lst->GetList(i, &lstf);
    if (result != NO_ERROR) return result;
    std::string line = "lstf " + std::to_string(i) + " " + std::to_string(lstf.lsid) + " " +
                       std::to_string(lstf.templateCode);
    for (uint16_t istd : lstf.linkedStyles) line += " " + std::to_string(istd);
    lines->push_back(line + " " + std::to_string(lstf.flags));
  }
  DStreamBuffer* levels = lvl->GetBuffer();
  // Without lists or without level data no "lvl" lines are written, and the buffer is not touched.
  if (lst->GetCount() != 0 && lvl->GetDataLength() != 0) {
    // Positioned once, before both loops: each read goes on where the previous one stopped. The
    // records lie nine to a list in list order, so every level has to be read, in order, for the
    // next to be found.
    BrmResult result = levels->SetPosition(0, 0);
    for (uint32_t i = 0; i < lst->GetCount() && result == NO_ERROR; ++i) {
      for (uint32_t j = 0; j < 9 && result == NO_ERROR; ++j) {
        wdLVLF v;
        uint8_t papx[512], chpx[512];
        uint16_t* text = nullptr;
        uint16_t length = 0;
        // Unlike GetFullLevelData further down, this reads the stored record itself, before any
        // override is applied.
        result = lvl->ReadLVLFData(levels, &v, papx, chpx, &text, &length);
        if (result != NO_ERROR) break;
        std::string line = "lvl " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(v.startValue) +
                           " " + std::to_string(v.numberFormat) + " " + std::to_string(v.flags);
        for (uint8_t p : v.placeholders) line += " " + std::to_string(p);
        line += " " + std::to_string(v.follower) + " " + std::to_string(v.spaceValue) + " " +
                std::to_string(v.indentValue) + " " + std::to_string(v.chpxLength) + " " +
                std::to_string(v.papxLength) + " " + std::to_string(v.restartLimit) + " " + Hex(papx, v.papxLength) +
                " " + Hex(chpx, v.chpxLength) + " " + TextHex(text, length);
        // The text was allocated by the read and belongs to this loop, so it is freed on each pass
        // before the pointer is declared anew.
        delete[] text;
        lines->push_back(line);
      }
    }
    if (result != NO_ERROR) return result;
  }
  lines->push_back("lfo " + std::to_string(lfo->GetCount()));
  for (uint32_t i = 0; i < lfo->GetCount(); ++i) {
    int32_t lsid = 0;
    uint8_t overrides = 0;
    // GetLsid counts overrides from 1 while GetOverrideCount counts from 0: the first entry is
    // read with 1 in one call and 0 in the other.
    BrmResult result = lfo->GetLsid(i + 1, &lsid);
    if (result == NO_ERROR) result = lfo->GetOverrideCount(i, &overrides);
    if (result != NO_ERROR) return result;
    lines->push_back("lfoent " + std::to_string(i) + " " + std::to_string(lsid) + " " + std::to_string(overrides));
  }
  for (uint32_t ilfo = 1; ilfo <= lfo->GetCount(); ++ilfo) {
    for (uint32_t j = 0; j < 9; ++j) {
      wdLVLF v;
      uint16_t* text = nullptr;
      uint16_t length = 0;
      bool started = false;
      // The property bytes are not asked for, so these lines compare just their lengths; the bytes
      // themselves are compared in the "lvl" lines.
      BrmResult result = lvl->GetFullLevelData(ilfo, j, &v, nullptr, nullptr, &text, &length, &started);
      // The override is skipped only when its very first level fails this way. The same result at
      // a later level, or a different error, is returned to the caller.
      if (result == wdmErrCorruptedLVLFData && j == 0) break;  // an override of no known list
      if (result != NO_ERROR) return result;
      lines->push_back("full " + std::to_string(ilfo) + " " + std::to_string(j) + " " + std::to_string(v.startValue) +
                       " " + std::to_string(v.numberFormat) + " " + std::to_string(v.flags) + " " +
                       std::to_string(v.chpxLength) + " " + std::to_string(v.papxLength) + " " +
                       std::to_string(started ? 1 : 0) + " " + TextHex(text, length));
      delete[] text;
    }
  }
  return NO_ERROR;
}

// Each document ends in one of three ways: refused when the store does not open it, damaged when
// both sides reject its tables, or compared line by line.
TEST(CorpusLists, EveryTableEqualsTheDumpAfterTheRepairs) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const std::vector<std::string> files = officina::test::CorpusFiles({".doc"});
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(OracleScript(), files, &out));
  const auto dump = ParseDump(out);
  int compared = 0, withLists = 0, refused = 0, damaged = 0, levels = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto found = dump.find(path);
    // The dump must name every document it was given, damaged ones included, so a script that
    // stops halfway is noticed.
    ASSERT_NE(found, dump.end());
    const std::vector<std::string>& expected = found->second;
    test::StoreDocument doc;
    if (doc.Open(path, officina::test::MakeTempDir()) != NO_ERROR) {
      ++refused;
      continue;
    }
    DLfo lfo;
    DLst lst;
    DLvl lvl;
    lvl.SetSiblings(&lst, &lfo);
    doc.AddObject(&lfo);
    doc.AddObject(&lst);
    doc.AddObject(&lvl);
    // The loads are chained so that the first failure is kept in result and the later tables are
    // not loaded on top of it.
    BrmResult result = lfo.Load(doc.Params());
    if (result == NO_ERROR) result = lst.Load(doc.Params());
    if (result == NO_ERROR) result = lvl.Load(doc.Params());
    // For a document it cannot read the dump gives a line starting with "error" in place of the
    // list count.
    const bool dumpDamaged = !expected.empty() && expected[0].rfind("error", 0) == 0;
    if (dumpDamaged || result != NO_ERROR) {
      // Entered when either side reports damage, and then requires it of both: a document refused
      // by the store alone fails this check, one refused by the dump alone fails the next.
      EXPECT_TRUE(dumpDamaged) << "refused with " << std::hex << result;
      EXPECT_NE(result, NO_ERROR) << expected[0];
      ++damaged;
    } else {
      std::vector<std::string> lines;
      ASSERT_EQ(StoreLines(&lst, &lvl, &lfo, &lines), NO_ERROR);
      // Compares whole vectors, so a missing or an extra line fails as well as a differing one.
      EXPECT_EQ(lines, expected);
      ++compared;
      if (lst.GetCount() != 0) ++withLists;
      // A list has nine levels, so a document with 3 lists adds 27.
      levels += 9 * static_cast<int>(lst.GetCount());
    }
    // The tables are destroyed before doc, which is declared ahead of them, so they are removed
    // from it first.
    doc.RemoveObject(&lvl);
    doc.RemoveObject(&lst);
    doc.RemoveObject(&lfo);
  }
  printf("corpus lists: %zu .doc, %d compared (%d with lists, %d levels), %d refused by the store, %d damaged\n",
         files.size(), compared, withLists, levels, refused, damaged);
  // Documents without lists compare equal almost trivially; this floor makes sure enough of them
  // had real tables.
  EXPECT_GT(withLists, 20);
}

}  // namespace
}  // namespace lettrino
