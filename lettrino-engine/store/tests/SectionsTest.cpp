// Sections and header stories: the section descriptors and their property exceptions beside a
// python3-olefile dump of every corpus document, and the header plex's section blocks and ranges.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

#include "lettrino-engine/store/sections/DHdd.h"
#include "lettrino-engine/store/sections/DSed.h"
#include "lettrino-engine/store/tests/CorpusDocs.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/OracleCache.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// High half first, so 0x3c gives "3c"; the oracle's grpprl column is compared with this spelling.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// A header plex of the given CPs as the file stores it (CPs only).
std::vector<uint8_t> StoredCps(const std::vector<uint32_t>& cps) {
  // Four bytes for each CP, lowest first: 300 (0x12C) becomes 2C 01 00 00. No entry data follows
  // the CPs.
  std::vector<uint8_t> bytes;
  for (uint32_t cp : cps)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(cp >> shift));
  return bytes;
}

TEST(HeaderStories, SectionBlocksAndRangesFollowTheRangeCount) {
  struct Case {
    const char* what;
    // The number of ranges, one less than the number of CPs handed to the plex.
    uint32_t ranges;
    uint32_t blocks;
    std::vector<bool> dataInBlock;  // blocks 0, 1, 2
  };
  // Block 0 stands for the separators and is not counted as a section, so 7 ranges give 0 blocks.
  // Each section adds six ranges, making 13 and 19, and 12 shows that a missing closing range does
  // not cost the section.
  const Case cases[] = {
      {"empty plex", 0, 0, {false, false, false}},
      {"separators only", 7, 0, {true, false, false}},
      {"one section", 13, 1, {true, true, false}},
      {"one section without its closing range", 12, 1, {true, true, false}},
      {"two sections", 19, 2, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> cps;
    // Zero ranges must leave the list empty, not holding a lone CP, so the count is tested in the
    // condition. Otherwise one CP more than ranges is written: 7 ranges give 0, 3 and so on up to
    // 21.
    for (uint32_t i = 0; c.ranges != 0 && i <= c.ranges; ++i) cps.push_back(i * 3);  // each range 3 long
    const std::vector<uint8_t> bytes = StoredCps(cps);
    DHdd hdd;
    ASSERT_EQ(hdd.LoadStored(DHdd::kDataKind, bytes.data(), bytes.size()), NO_ERROR);
    EXPECT_EQ(hdd.GetCount(), c.ranges);
    EXPECT_EQ(hdd.ComputeNumSections(), c.blocks);
    // Blocks past the count are asked for as well and must answer false.
    for (uint32_t block = 0; block < c.dataInBlock.size(); ++block)
      EXPECT_EQ(hdd.CheckSectionForData(block), c.dataInBlock[block]) << block;
  }
}

TEST(HeaderStories, RangesLeaveOutTheClosingMarkAndBlocksSpanSixEntries) {
  // 13 ranges: lengths 3 and 0 alternating, then the closing range.
  std::vector<uint32_t> cps = {0};
  // Gives 14 CPs: 0, 3, 3, 6, 6, 9, 9, 12, 12, 15, 15, 18, 18, 21. Even ranges have length 3 and
  // odd ones are empty.
  for (uint32_t i = 0; i < 13; ++i) cps.push_back(cps.back() + (i % 2 == 0 ? 3 : 0));
  const std::vector<uint8_t> bytes = StoredCps(cps);
  DHdd hdd;
  ASSERT_EQ(hdd.LoadStored(DHdd::kDataKind, bytes.data(), bytes.size()), NO_ERROR);
  uint32_t first = 0, end = 0;
  ASSERT_EQ(hdd.GetRangeByIndex(0, &first, &end, nullptr), NO_ERROR);
  EXPECT_EQ(end - first, 2u);  // length 3 reported as 2
  // The unmodified range keeps the closing mark, here 0 to 3 where the call above ends at 2.
  ASSERT_EQ(hdd.GetUnmodifiedRangeByIndex(0, &first, &end), NO_ERROR);
  EXPECT_EQ(end - first, 3u);
  ASSERT_EQ(hdd.GetRangeByIndex(1, &first, &end, nullptr), NO_ERROR);
  // An empty range has no mark to leave out; taking one off would put its end before its start.
  EXPECT_EQ(end, first);  // length 0 stays 0
  // Thirteen ranges are numbered 0 to 12, so 13 is the first index refused.
  EXPECT_EQ(hdd.GetRangeByIndex(13, &first, &end, nullptr), wdmErrEntryIndexOutOfRange);
  uint32_t firstIndex = 0, lastIndex = 0, firstCp = 0, lastCp = 0;
  // Section 1 follows the six separator entries, so it owns entries 6 to 11. Its last CP is the
  // end of entry 11, which is cps[12] = 18, and its first is cps[6] = 9.
  ASSERT_EQ(hdd.GetRangeForSection(1, &firstIndex, &lastIndex, &firstCp, &lastCp), NO_ERROR);
  EXPECT_EQ(firstIndex, 6u);
  EXPECT_EQ(lastIndex, 11u);
  EXPECT_EQ(firstCp, cps[6]);
  EXPECT_EQ(lastCp, cps[12]);
  // Block 2 would need entries 12 to 17, but only the closing range 12 is there.
  EXPECT_EQ(hdd.GetRangeForSection(2, &firstIndex, &lastIndex, &firstCp, &lastCp), wdmErrEntryIndexOutOfRange);
  // Six times this number does not fit 32 bits, so the refusal must hold even where the index
  // arithmetic could wrap.
  EXPECT_EQ(hdd.GetRangeForSection(0x30000000, &firstIndex, &lastIndex, &firstCp, &lastCp),
            wdmErrEntryIndexOutOfRange);
}

// Property exceptions are read only when their size word and bytes lie in the main stream and fit the
// caller's buffer and the 704-byte limit; otherwise nothing is copied.
TEST(Sections, PropertyExceptionsAreBoundedByStreamBufferAndLimit) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  StoreDocument doc;
  bool opened = false;
  // Any document that opens will do, as the test brings its own property bytes; the first one
  // found is used.
  for (const CorpusDoc& d : docs) {
    if (d.answer.compare(0, 3, "fib") != 0) continue;
    if (doc.Open(d.loaded, officina::test::MakeTempDir()) == NO_ERROR) {
      opened = true;
      break;
    }
  }
  ASSERT_TRUE(opened);
  VFile* file = doc.WordStream()->GetFile();
  unsigned end = 0;
  // The old length is kept in end, and the cases give their offsets from it. The position is left
  // there too, so the write below appends.
  ASSERT_EQ(file->Seek(VFile::kFromEnd, 0), NO_ERROR);
  ASSERT_EQ(file->Tell(&end), NO_ERROR);
  // At end: a 3-byte grpprl, a 705-byte one, a 704-byte one, then a size word promising 9 bytes.
  std::vector<uint8_t> tail = {3, 0, 0x03, 0x30, 0x01};
  const size_t at705 = tail.size();
  // The size word is stored low byte first: C1 02 is 0x02C1 = 705, one past the limit, and C0 02
  // further down is 704, exactly at it.
  tail.push_back(0xC1);
  tail.push_back(0x02);
  tail.resize(tail.size() + 705, 0x11);
  const size_t at704 = tail.size();
  tail.push_back(0xC0);
  tail.push_back(0x02);
  tail.resize(tail.size() + 704, 0x22);
  const size_t atShort = tail.size();
  // Promises 9 bytes, but a single byte follows before the stream ends.
  tail.push_back(9);
  tail.push_back(0);
  tail.push_back(0x33);
  unsigned written = 0;
  ASSERT_EQ(file->Write(static_cast<unsigned>(tail.size()), tail.data(), &written), NO_ERROR);
  DSed sed;
  ASSERT_EQ(sed.Load(doc.Params(), doc.WordStream()), NO_ERROR);
  struct Case {
    const char* what;
    // Wider than the argument it becomes, because the sums with size_t offsets would be narrowing
    // inside the braces of the table; the call casts it back.
    uint64_t fc;
    uint32_t capacity;
    BrmResult result;
    uint16_t size;
  };
  // Each refusal isolates one bound. The 705-byte case has room for 800, so only the limit can
  // refuse it; the last byte holds half a size word; and 0xFFFFFFFE plus the two bytes of the size
  // word wraps to 0 in 32 bits.
  const Case cases[] = {
      {"three bytes", end, 704, NO_ERROR, 3},
      {"three bytes into a buffer of two", end, 2, wdmErrUnknown, 0},
      {"705 bytes: past the limit", end + at705, 800, wdmErrUnknown, 0},
      {"704 bytes", end + at704, 704, NO_ERROR, 704},
      {"size word promising bytes past the stream", end + atShort, 704, wdmErrUnknown, 0},
      {"size word at the last byte", end + tail.size() - 1, 704, wdmErrUnknown, 0},
      {"past the stream", 0xFFFFFFFEu, 704, wdmErrUnknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with a marker and 8 bytes longer than the capacity passed on, so that a write past
    // the end, or a copy made despite a refusal, changes a byte checked below.
    std::vector<uint8_t> buffer(c.capacity + 8, 0xEE);
    // A value no case expects, so a size of 0 after a refusal proves that the call set it.
    uint16_t size = 77;
    EXPECT_EQ(sed.GetGrpprlByOffset(static_cast<uint32_t>(c.fc), &size, buffer.data(), c.capacity), c.result);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(buffer[c.capacity], 0xEE) << "nothing written past the buffer";
    if (c.result != NO_ERROR) EXPECT_EQ(buffer[0], 0xEE) << "nothing copied";
  }
  uint16_t size = 0;
  // Both output pointers are required: a missing one is a caller's error with its own code, even
  // though the offset is valid.
  EXPECT_EQ(sed.GetGrpprlByOffset(end, nullptr, nullptr, 4), generalErrInvalidParameter);
  EXPECT_EQ(sed.GetGrpprlByOffset(end, &size, nullptr, 4), generalErrInvalidParameter);
  sed.UnLoad(false);
}

// Every corpus document the store opens: each section's range and descriptor, and the grpprl of
// its property exceptions, equal the olefile dump; SEPXs outside the stream or past 704 bytes are refused.
TEST(SectionsCorpus, SectionsAndTheirPropertiesEqualOlefile) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  const std::vector<std::string> files = OpenedCorpusFiles(docs);
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/tests/sections_oracle.py";
  ASSERT_EQ(officina::test::RunPythonCached(script, files, &out), 0);
  const std::map<std::string, std::vector<std::string>> answers = AnswersPerFile(out);
  size_t documents = 0, sections = 0, grpprls = 0, refusedSepx = 0, headerBlocks = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto answer = answers.find(file);
    ASSERT_NE(answer, answers.end());
    // The oracle could not read this file, so there is nothing to compare with.
    if (!answer->second.empty() && answer->second[0] == "R\tfailed") continue;
    StoreDocument doc;
    if (doc.Open(file, officina::test::MakeTempDir()) != NO_ERROR) continue;
    ++documents;
    DSed sed;
    DHdd hdd;
    ASSERT_EQ(sed.Load(doc.Params(), doc.WordStream()), NO_ERROR);
    ASSERT_EQ(hdd.Load(doc.Params()), NO_ERROR);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < sed.GetCount(); ++i) {
      uint32_t first = 0, end = 0;
      wdSED entry;
      ASSERT_EQ(sed.GetSection(i, &first, &end, &entry), NO_ERROR);
      std::string grpprl = "-";
      // The last column has four forms: "-" for a section without property exceptions, "=" for an
      // empty grpprl, "!" for a refused one, and the bytes in hex otherwise. The oracle must use
      // the same marks.
      if (entry.fcSepx != DSed::kNoSepx) {
        uint8_t buffer[DSed::kMaxSepxSize];
        uint16_t size = 0;
        const BrmResult result = sed.GetGrpprlByOffset(entry.fcSepx, &size, buffer, sizeof buffer);
        grpprl = result == NO_ERROR ? (size == 0 ? "=" : Hex(buffer, size)) : "!";
        // A refusal is accepted only with this error; whether it was right is settled by the "!"
        // in the comparison with the oracle.
        if (result != NO_ERROR) EXPECT_EQ(result, wdmErrUnknown);
        grpprls += result == NO_ERROR ? 1 : 0;
        refusedSepx += result == NO_ERROR ? 0 : 1;
      }
      got.push_back("S\t" + std::to_string(first) + "\t" + std::to_string(end) + "\t" + std::to_string(entry.fcSepx) +
                    "\t" + grpprl);
      ++sections;
    }
    got.push_back("H\t" + std::to_string(hdd.GetCount()));
    headerBlocks += hdd.GetNumSections();
    // Compares the lists whole, so a missing, extra or reordered section fails as well as a wrong
    // value.
    EXPECT_EQ(got, answer->second);
    sed.UnLoad(false);
    hdd.UnLoad(false);
  }
  std::printf("sections: %zu documents, %zu sections, %zu property grpprls equal olefile's, %zu refused; "
              "%zu header section blocks\n",
              documents, sections, grpprls, refusedSepx, headerBlocks);
  // Floors against a run that passes because it skipped nearly everything: at least 71 documents
  // and 91 sections must have been read.
  EXPECT_GT(documents, 70u);
  EXPECT_GT(sections, 90u);
}

}  // namespace
}  // namespace lettrino::test
