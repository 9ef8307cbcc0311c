// Property pages laid out by hand in a document built in memory: reading runs and grpprls, lookups
// by position, the checks on damaged pages and bin tables, and the folding of kind-86 pages.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DLvcx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/tests/support/MemoryDocument.h"
#include "platform/core/DByteView.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

// A page: run boundaries, each run's descriptor offset in bytes, and stored bytes at offsets.
Bytes MakePage(uint32_t d, const std::vector<uint32_t>& bounds, const std::vector<uint32_t>& offsets,
               const std::map<uint32_t, Bytes>& stored) {
  // Starting from zeros matters: a descriptor whose offset is 0 stands for a run without a grpprl,
  // and descriptor bytes that are not written stay 0.
  Bytes page(512, 0);
  DByteWriter w(page.data(), page.size());
  for (size_t i = 0; i < bounds.size(); ++i) w.Put32(4 * i, bounds[i]);
  // Descriptors follow the boundaries directly, d bytes apart, and just their first byte is set.
  // It holds the offset halved, so 500 is stored as 250; an offset must be even and below 512 to
  // survive this.
  for (size_t i = 0; i < offsets.size(); ++i) w.Put8(4 * bounds.size() + d * i, static_cast<uint8_t>(offsets[i] / 2));
  // Written after the descriptors, so stored bytes may overlay a descriptor's unused bytes; the
  // 488-byte buffer case below relies on that.
  for (const auto& s : stored)
    for (size_t i = 0; i < s.second.size(); ++i) w.Put8(s.first + i, s.second[i]);
  // The last byte of the page holds the run count. bounds must have one element more than offsets,
  // since n runs need n + 1 boundaries.
  w.Put8(511, static_cast<uint8_t>(offsets.size()));
  return page;
}

// A bin table of entries {start, end, page} (contiguous).
Bytes MakeBin(const std::vector<std::vector<uint32_t>>& entries) {
  // n entries take n + 1 positions and n page numbers, 8n + 4 bytes in all: 12 for one entry, 20
  // for two, 28 for three. The lengths handed to Build follow from this.
  Bytes bin(4 * (entries.size() + 1) + 4 * entries.size());
  DByteWriter w(bin.data(), bin.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    w.Put32(4 * i, entries[i][0]);
    // The next entry's start overwrites this end, so a gap between entries cannot be expressed.
    w.Put32(4 * (i + 1), entries[i][1]);
    w.Put32(4 * (entries.size() + 1) + 4 * i, entries[i][2]);
  }
  return bin;
}

// "WordDocument": the block's 1024 bytes, then the pages from page 2 on.
Bytes MakeWord(const std::vector<Bytes>& pages) {
  // Page numbers count 512-byte units from the start of the stream, so after 1024 bytes the first
  // page given is number 2, the next number 3.
  Bytes word(1024, 0);
  for (const Bytes& page : pages) word.insert(word.end(), page.begin(), page.end());
  return word;
}

const Bytes kChpx = {0x03, 0x35, 0x08, 0x01};         // sprmCFBold 1
// The first byte n gives a length of 2n - 1 bytes, here 2 * 3 - 1 = 5.
const Bytes kPapxOdd = {0x03, 0x00, 0x00, 0x03, 0x24, 0x01};  // 5 bytes: istd 0, sprmPJc 1
// A zero first byte moves the count to the second byte, and the length is then 2n, here 2 * 3 = 6.
// The bytes are istd 1, the same sprm and a zero to fill up.
const Bytes kPapxEven = {0x00, 0x03, 0x01, 0x00, 0x03, 0x24, 0x01, 0x00};  // 6 bytes

TEST(Pages, CharacterRunsAndTheirGrpprlsAreRead) {
  test::MemoryDocument doc(officina::test::MakeTempDir());
  // Runs 1 and 2 share the CHPX at 500, while run 0 has none. The stored length byte is 3, so a
  // lookup returns the three bytes after it.
  const Bytes page = MakePage(1, {1024, 1030, 1040, 1050}, {0, 500, 500}, {{500, kChpx}});
  ASSERT_EQ(doc.Build(MakeWord({page}), MakeBin({{1024, 1050, 2}}), {{12, {0, 12}}}), NO_ERROR);
  DChpx chpx;
  ASSERT_EQ(chpx.Load(doc.Params(), doc.WordStream(), nullptr, 12), NO_ERROR);
  EXPECT_EQ(chpx.GetBteCount(), 1u);
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  // length starts at 9 so that the 0 expected for run 0 shows that the call wrote it.
  uint32_t index = 0, length = 9;
  ASSERT_EQ(chpx.GetGrpprlByOffset(1024, &index, &length, grpprl), NO_ERROR);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(chpx.GetGrpprlByOffset(1045, &index, &length, grpprl), NO_ERROR);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Bytes(grpprl, grpprl + length), Bytes(kChpx.begin() + 1, kChpx.end()));
  // A buffer shorter than the grpprl is refused and not written; one of its size takes it.
  uint8_t small[DPx::kGrpprlBufferSize] = {};
  // The last argument is the buffer's capacity: the grpprl takes 3 bytes, so 2 is refused and 3 is
  // just enough.
  EXPECT_EQ(chpx.GetGrpprlByOffset(1045, nullptr, &length, small, 2), wdmErrUnknown);
  EXPECT_EQ(small[0], 0u);
  EXPECT_EQ(chpx.GetGrpprlByOffset(1045, nullptr, &length, small, 3), NO_ERROR);
  EXPECT_EQ(chpx.GetFkpEntryByIndex(2, nullptr, nullptr, nullptr, &length, small, 1), wdmErrUnknown);
  // Before the cached run the search starts again from the first.
  ASSERT_EQ(chpx.GetGrpprlByOffset(1031, &index, &length, grpprl), NO_ERROR);
  EXPECT_EQ(index, 1u);
  uint32_t start = 0, end = 0, offset = 0;
  // The offset comes back in bytes, 500, and not as the halved 250 kept in the descriptor.
  ASSERT_EQ(chpx.GetFkpEntryByIndex(1, &start, &end, &offset, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(start, 1030u);
  EXPECT_EQ(end, 1040u);
  EXPECT_EQ(offset, 500u);
  // The page has runs 0 to 2, so 3 is the first index out of range.
  EXPECT_EQ(chpx.GetFkpEntryByIndex(3, nullptr, nullptr, nullptr, nullptr, nullptr), wdmErrEntryIndexOutOfRange);
  // Past the last run of the page: not found.
  EXPECT_EQ(chpx.GetGrpprlByOffset(1050, &index, &length, grpprl), wdmErrCantFindAffectedFkpRange);
}

TEST(Pages, ParagraphGrpprlsUseBothLengthForms) {
  test::MemoryDocument doc(officina::test::MakeTempDir());
  // With three boundaries the descriptors start at 12 and end before 38, clear of the stored
  // bytes. The first paragraph takes the even form at 490, the second the odd form at 500.
  const Bytes page = MakePage(13, {1024, 1030, 1040}, {490, 500}, {{490, kPapxEven}, {500, kPapxOdd}});
  ASSERT_EQ(doc.Build(MakeWord({page}), MakeBin({{1024, 1040, 2}}), {{13, {0, 12}}}), NO_ERROR);
  DPapx papx;
  ASSERT_EQ(papx.Load(doc.Params(), doc.WordStream(), nullptr, 13), NO_ERROR);
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  uint32_t length = 0;
  ASSERT_EQ(papx.GetGrpprlByOffset(1024, nullptr, &length, grpprl), NO_ERROR);
  // Two header bytes are dropped for the even form and one for the odd form below. The istd stays
  // in the result, so a paragraph grpprl begins with two bytes that are not a sprm.
  EXPECT_EQ(Bytes(grpprl, grpprl + length), Bytes(kPapxEven.begin() + 2, kPapxEven.end()));
  ASSERT_EQ(papx.GetGrpprlByOffset(1035, nullptr, &length, grpprl), NO_ERROR);
  EXPECT_EQ(Bytes(grpprl, grpprl + length), Bytes(kPapxOdd.begin() + 1, kPapxOdd.end()));
}

TEST(Pages, APositionBeyondEveryRangeMapsToTheLastPage) {
  test::MemoryDocument doc(officina::test::MakeTempDir());
  const Bytes first = MakePage(1, {1024, 1030}, {0}, {});
  const Bytes second = MakePage(1, {1030, 1040}, {500}, {{500, kChpx}});
  ASSERT_EQ(doc.Build(MakeWord({first, second}), MakeBin({{1024, 1030, 2}, {1030, 1040, 3}}), {{12, {0, 20}}}),
            NO_ERROR);
  DChpx chpx;
  ASSERT_EQ(chpx.Load(doc.Params(), doc.WordStream(), nullptr, 12), NO_ERROR);
  uint32_t page = 0, index = 0;
  // 5000 lies past the last end, 1040, yet the call succeeds with the last entry, index 1. Whether
  // the position lies in a run is a separate question, answered by the grpprl lookup.
  ASSERT_EQ(chpx.FindNextApplicableBte(5000, &page, &index), NO_ERROR);
  EXPECT_EQ(page, 3u);
  EXPECT_EQ(index, 1u);
  // Going back after the last entry must work too: 1029 is the last position of the first range,
  // whose end, 1030, is exclusive.
  ASSERT_EQ(chpx.FindNextApplicableBte(1029, &page, &index), NO_ERROR);
  EXPECT_EQ(page, 2u);
}

// Damaged pages and bin tables: a result code, and nothing read outside the page.
TEST(Pages, DamagedPagesAndBinTablesGiveAResultCode) {
  struct Case {
    const char* what;
    Bytes page;
    std::vector<uint32_t> entry;
    BrmResult load, lookup;
  };
  Bytes tooManyRuns = MakePage(1, {1024, 1030}, {0}, {});
  tooManyRuns[511] = 102;  // 4 * 103 + 102 > 511
  // The length byte at 508 claims 9 bytes, which would run from 509 to 517, beyond the 512-byte
  // page.
  Bytes grpprlPast = MakePage(1, {1024, 1030}, {508}, {{508, {0x09, 1, 2}}});
  // The odd form with 0xFF gives 2 * 255 - 1 = 509 bytes.
  Bytes papxLong = MakePage(13, {1024, 1030}, {20}, {{20, {0xFF}}});  // 509 bytes from 21 on: past the page
  // In each case the bin table is sound, so Load succeeds and the damage shows at the lookup that
  // needs the page. Page 9 would start at byte 4608 of a stream of 1536.
  const Case cases[] = {
      {"crun whose descriptors pass the page", tooManyRuns, {1024, 1030, 2}, NO_ERROR, wdmErrCantFindAffectedFkpRange},
      {"a CHPX longer than the page holds", grpprlPast, {1024, 1030, 2}, NO_ERROR, wdmErrCantFindAffectedFkpRange},
      {"a page number outside the stream", MakePage(1, {1024, 1030}, {0}, {}), {1024, 1030, 9},
       NO_ERROR, wdmErrCantFindAffectedFkpRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MemoryDocument doc(officina::test::MakeTempDir());
    ASSERT_EQ(doc.Build(MakeWord({c.page}), MakeBin({c.entry}), {{12, {0, 12}}}), NO_ERROR);
    DChpx chpx;
    ASSERT_EQ(chpx.Load(doc.Params(), doc.WordStream(), nullptr, 12), c.load);
    uint8_t grpprl[DPx::kGrpprlBufferSize];
    uint32_t length = 0;
    EXPECT_EQ(chpx.GetGrpprlByOffset(1024, nullptr, &length, grpprl), c.lookup);
    // After the refused page no runs may be left for access by index.
    EXPECT_EQ(chpx.GetFkpEntryCount(), 0u);
  }
  {
    SCOPED_TRACE("a paragraph page's length byte reaching past the page");
    test::MemoryDocument doc(officina::test::MakeTempDir());
    ASSERT_EQ(doc.Build(MakeWord({papxLong}), MakeBin({{1024, 1030, 2}}), {{13, {0, 12}}}), NO_ERROR);
    DPapx papx;
    ASSERT_EQ(papx.Load(doc.Params(), doc.WordStream(), nullptr, 13), NO_ERROR);
    uint8_t grpprl[DPx::kGrpprlBufferSize];
    uint32_t length = 0;
    EXPECT_EQ(papx.GetGrpprlByOffset(1024, nullptr, &length, grpprl), wdmErrCantFindAffectedFkpRange);
  }
  {
    // The even form with 245 gives 2 * 245 = 490 bytes. The page itself is acceptable, so the code
    // expected is wdmErrUnknown and not the one for a range that cannot be found.
    SCOPED_TRACE("a paragraph grpprl longer than the 488-byte buffer");
    // 490 bytes from 12 on (over the descriptor's unused bytes): inside the page, past the buffer.
    const Bytes page = MakePage(13, {1024, 1030}, {10}, {{10, {0x00, 245}}});
    test::MemoryDocument doc(officina::test::MakeTempDir());
    ASSERT_EQ(doc.Build(MakeWord({page}), MakeBin({{1024, 1030, 2}}), {{13, {0, 12}}}), NO_ERROR);
    DPapx papx;
    ASSERT_EQ(papx.Load(doc.Params(), doc.WordStream(), nullptr, 13), NO_ERROR);
    uint8_t grpprl[DPx::kGrpprlBufferSize + 16] = {};
    uint32_t length = 0;
    EXPECT_EQ(papx.GetGrpprlByOffset(1024, nullptr, &length, grpprl), wdmErrUnknown);
    EXPECT_EQ(grpprl[DPx::kGrpprlBufferSize], 0);
  }
  // Neither 10 nor 16 has the form 8n + 4. The third table has a valid length, 12, but its entry
  // ends before it starts.
  for (const auto& bin : {Bytes(10, 0), Bytes(16, 0), MakeBin({{1030, 1024, 2}})}) {
    SCOPED_TRACE("a bin table of a wrong length or with decreasing positions");
    test::MemoryDocument doc(officina::test::MakeTempDir());
    ASSERT_EQ(doc.Build(MakeWord({}), bin, {{12, {0, static_cast<uint32_t>(bin.size())}}}), NO_ERROR);
    DChpx chpx;
    // Unlike a damaged page, a damaged bin table is refused by Load itself.
    EXPECT_EQ(chpx.Load(doc.Params(), doc.WordStream(), nullptr, 12), wdmErrUnknown);
  }
}

TEST(Pages, KindEightySixPagesAreFoldedIntoOne) {
  test::MemoryDocument doc(officina::test::MakeTempDir());
  // All three pages carry the same content, whatever range their bin entries give; the descriptor
  // at byte 8 holds 508 / 2 = 254.
  const Bytes level = MakePage(1, {1024, 1030}, {508}, {{508, {0x02, 0x01, 0x01}}});
  const Bytes bin = MakeBin({{1024, 1030, 2}, {1030, 1040, 3}, {1040, 1050, 4}});
  ASSERT_EQ(doc.Build(MakeWord({level, level, level}), bin, {{86, {0, static_cast<uint32_t>(bin.size())}}}),
            NO_ERROR);
  DLvcx lvcx;
  ASSERT_EQ(lvcx.Load(doc.Params(), doc.WordStream(), doc.TableStream(), 86), NO_ERROR);
  ASSERT_EQ(lvcx.Flush(), NO_ERROR);
  EXPECT_EQ(lvcx.GetBteCount(), 1u);
  // The table shrinks with the entries, from 28 bytes for three to 12 for one.
  EXPECT_EQ(doc.Fib()->GetDataLength(86), 12u);
  uint32_t start = 0, end = 0, page = 0;
  ASSERT_EQ(lvcx.GetBteByIndex(0, &start, &end, &page), NO_ERROR);
  EXPECT_EQ((std::vector<uint32_t>{start, end, page}), (std::vector<uint32_t>{1024, 1050, 2}));
  // Pages 3 and 4 are given up as free blocks; page 2 stays as the one that covers 1024 to 1050.
  EXPECT_EQ(doc.WordStream()->GetFreeBlockCount(), 2u);
  const Bytes word = doc.WordBytes();
  const DByteView view(word.data() + 1024, 512);
  // The page must agree with its bin entry: its second boundary moves from 1030 to 1050, while the
  // descriptor (0xFE, offset 508) and the run count of 1 stay as they were.
  EXPECT_EQ(view.U32(4), 1050u);
  EXPECT_EQ(view.U8(8), 0xFE);
  EXPECT_EQ(view.U8(511), 1);
  // Appended text stretches the folded entry, so its end goes from 1050 to 1060.
  ASSERT_EQ(lvcx.AppendText(0, 1060), NO_ERROR);
  ASSERT_EQ(lvcx.GetBteByIndex(0, nullptr, &end, nullptr), NO_ERROR);
  EXPECT_EQ(end, 1060u);
}

TEST(Pages, ADocumentWithoutKindEightySixPagesGetsOne) {
  test::MemoryDocument doc(officina::test::MakeTempDir());
  // No bin table is given; 1024 and 1100 are the text range, which the entry made by Load must
  // cover.
  ASSERT_EQ(doc.Build(MakeWord({}), {}, {}, 1024, 1100), NO_ERROR);
  DLvcx lvcx;
  ASSERT_EQ(lvcx.Load(doc.Params(), doc.WordStream(), doc.TableStream(), 86), NO_ERROR);
  uint32_t start = 0, end = 0, page = 0;
  ASSERT_EQ(lvcx.GetBteByIndex(0, &start, &end, &page), NO_ERROR);
  EXPECT_EQ((std::vector<uint32_t>{start, end, page}), (std::vector<uint32_t>{1024, 1100, 2}));
  EXPECT_EQ(doc.Fib()->GetDataLength(86), 12u);
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  uint32_t length = 0;
  ASSERT_EQ(lvcx.GetGrpprlByOffset(1050, nullptr, &length, grpprl), NO_ERROR);
  // The new page's run has a grpprl of its own, the same two bytes that the pages in the folding
  // test carry.
  EXPECT_EQ(Bytes(grpprl, grpprl + length), (Bytes{0x01, 0x01}));
  DChpx chpx;
  // Kinds 12 and 13 are not made good when absent: Load fails with a code that differs between the
  // two.
  EXPECT_EQ(chpx.Load(doc.Params(), doc.WordStream(), nullptr, 12), 0x0737031C);
  DPapx papx;
  EXPECT_EQ(papx.Load(doc.Params(), doc.WordStream(), nullptr, 13), 0x0737031D);
}

TEST(Pages, ALastEntryEndingAfterItsPageIsCutBackToTheLastRun) {
  // The page's runs end at 1040 while the bin entry below claims 1100.
  const Bytes page = MakePage(1, {1024, 1030, 1040}, {0, 0}, {});
  for (const bool marked : {false, true}) {
    test::MemoryDocument doc(officina::test::MakeTempDir());
    const std::map<uint32_t, uint16_t> words = {{38, marked ? 1 : 0}};  // the block's 16-bit value at 38
    ASSERT_EQ(doc.Build(MakeWord({page}), MakeBin({{1024, 1100, 2}}), {{12, {0, 12}}}, 0, 0, words), NO_ERROR);
    DChpx chpx;
    ASSERT_EQ(chpx.Load(doc.Params(), doc.WordStream(), nullptr, 12), NO_ERROR);
    ASSERT_EQ(chpx.CheckData(), NO_ERROR);
    uint32_t end = 0;
    ASSERT_EQ(chpx.GetBteByIndex(0, nullptr, &end, nullptr), NO_ERROR);
    // With 0 at 38 the entry is cut to 1040; with 1 there it keeps its 1100.
    EXPECT_EQ(end, marked ? 1100u : 1040u);
  }
}

}  // namespace
}  // namespace lettrino
