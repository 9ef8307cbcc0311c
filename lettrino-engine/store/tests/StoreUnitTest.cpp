// The document stream's block allocator, the file information block's reactions to stream notices
// and its stored form, and the story domains, on small streams built here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DDop.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/tests/support/FibBytes.h"
#include "lettrino-engine/store/tests/support/TempStream.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DShiftNotifyMessage.h"
#include "platform/core/DByteView.h"

namespace lettrino {
namespace {

using test::FibBytes;
using test::TempStream;

// A free block keeps its start and its exclusive end. Two overlapping blocks are freed so that the
// aligned request has to pass over the first of them and the unaligned one can then take it.
TEST(DocumentStream, RequestSpaceTakesTheFirstFittingAlignedFreeBlockWhole) {
  TempStream s(std::vector<uint8_t>(2000, 0xAB));
  // The arguments are start and length, so this frees 700 to 1300. The next 512-byte boundary is
  // 1024, and 512 bytes from there would end at 1536, past the block, so the aligned request has
  // to go to the second block.
  ASSERT_EQ(s.stream->FreeSpace(700, 600), NO_ERROR);
  ASSERT_EQ(s.stream->FreeSpace(1024, 512), NO_ERROR);
  uint32_t at = 0;
  ASSERT_EQ(s.stream->RequestSpace(512, true, false, &at), NO_ERROR);
  EXPECT_EQ(at, 1024u);
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].start, 700u);
  // A block that is handed out leaves a slot whose start and end are both 0.
  EXPECT_EQ(s.stream->GetFreeBlocks()[1].start, 0u);
  EXPECT_EQ(s.stream->GetFreeBlocks()[1].end, 0u);
  // The granted bytes come back as zeros instead of the old 0xAB, so stale content never shows
  // through in a new structure.
  EXPECT_EQ(s.Bytes(1024, 512), std::vector<uint8_t>(512, 0));
  // The stream is left positioned at the granted space, so a caller can write there without
  // seeking.
  unsigned position = 0;
  s.stream->Tell(&position);
  EXPECT_EQ(position, 1024u);
  // A longer block is used up whole: nothing of it stays free.
  ASSERT_EQ(s.stream->RequestSpace(100, false, false, &at), NO_ERROR);
  EXPECT_EQ(at, 700u);
  // The 600-byte block went to the 100-byte request before this one, so the list is empty and the
  // space is appended at the old end, 2000.
  ASSERT_EQ(s.stream->RequestSpace(100, false, false, &at), NO_ERROR);
  EXPECT_EQ(at, 2000u);
  EXPECT_EQ(s.Size(), 2100u);
}

// A structure before a free block grows or shrinks: the block moves with the bytes behind it, so
// that it is never handed out over live data; another stream's moves leave it alone.
TEST(DocumentStream, FreeBlocksFollowTheMovesOfTheirStream) {
  TempStream s(std::vector<uint8_t>(2000, 0xAB));
  TempStream other(std::vector<uint8_t>(100, 0));
  ASSERT_EQ(s.stream->FreeSpace(800, 20), NO_ERROR);
  ASSERT_EQ(s.stream->FreeSpace(100, 10), NO_ERROR);
  // Delivers a shift notice straight to the stream's handler. The notice is counted by reference,
  // so the sender gives up its own hold with Release and does not delete it.
  auto notify = [](DStream* stream, uint32_t origin, int32_t change) {
    auto* notice = new DShiftNotifyMessage();
    notice->Set(origin, change, stream, 0);
    EXPECT_EQ(stream->HandleMessage(kChannelStreamShift, notice), NO_ERROR);
    notice->Release();
  };
  // The block at 800 to 820 lies behind the origin 500 and becomes 832 to 852. The block at 100
  // lies before the origin and stays.
  notify(s.stream, 500, 32);
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].start, 832u);
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].end, 852u);
  EXPECT_EQ(s.stream->GetFreeBlocks()[1].start, 100u);
  notify(s.stream, 600, -12);
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].start, 820u);
  // The notice reaches s but names the other stream. Were the name not compared, the block at 820
  // would move to 870.
  auto* foreign = new DShiftNotifyMessage();
  foreign->Set(0, 50, other.stream, 0);
  EXPECT_EQ(s.stream->HandleMessage(kChannelStreamShift, foreign), NO_ERROR);
  foreign->Release();
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].start, 820u);
  // A move that would carry a block before its origin drops it.
  notify(s.stream, 810, -40);
  // 820 less 40 is 780, which lies before the origin 810, so the slot is cleared.
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].end, 0u);
  uint32_t at = 0;
  // Only the block of exactly 10 bytes at 100 is left, and an exact fit is enough.
  ASSERT_EQ(s.stream->RequestSpace(10, false, false, &at), NO_ERROR);
  EXPECT_EQ(at, 100u);
}

TEST(DocumentStream, AlignedAppendPadsAndAppendOnlySkipsTheFreeList) {
  TempStream s(std::vector<uint8_t>(1000, 1));
  // This block would satisfy an aligned request for 512 bytes exactly, so the answer 1024 below
  // can only come from the append-only argument.
  ASSERT_EQ(s.stream->FreeSpace(0, 512), NO_ERROR);
  uint32_t at = 0;
  ASSERT_EQ(s.stream->RequestSpace(512, true, true, &at), NO_ERROR);
  EXPECT_EQ(at, 1024u);
  EXPECT_EQ(s.Size(), 1536u);
  // The gap between the old end 1000 and the boundary 1024 is filled with zeros.
  EXPECT_EQ(s.Bytes(1000, 24), std::vector<uint8_t>(24, 0));
  // 1536 is already three times 512, so padding adds nothing.
  ASSERT_EQ(s.stream->Pad(512), NO_ERROR);
  EXPECT_EQ(s.Size(), 1536u);
}

TEST(DocumentStream, ReclaimSeekRemoveAndCopy) {
  TempStream s(std::vector<uint8_t>(600, 7));
  ASSERT_EQ(s.stream->FreeSpace(100, 50), NO_ERROR);
  // The length comes first and the start second. 51 bytes from 100 would run past the block's end
  // at 150, so the block stays whole, yet the call still reports success.
  ASSERT_EQ(s.stream->ReclaimSpace(51, 100), NO_ERROR);
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].end, 150u);
  ASSERT_EQ(s.stream->ReclaimSpace(50, 100), NO_ERROR);
  EXPECT_EQ(s.stream->GetFreeBlocks()[0].end, 0u);
  EXPECT_EQ(s.Bytes(100, 50), std::vector<uint8_t>(50, 0));
  // A mode beyond the three counts from the start (3 is the one value the type holds beyond them).
  ASSERT_EQ(s.stream->Seek(30, static_cast<IBrmStream::SeekMode>(3)), NO_ERROR);
  unsigned position = 0;
  s.stream->Tell(&position);
  EXPECT_EQ(position, 30u);
  // Ten bytes go from the front and the size falls to 590, while the position stays at 30 and is
  // not carried back with the bytes.
  ASSERT_EQ(s.stream->RemoveSpace(0, 10), NO_ERROR);
  s.stream->Tell(&position);
  EXPECT_EQ(position, 30u);
  EXPECT_EQ(s.Size(), 590u);
  EXPECT_EQ(s.stream->Copy(nullptr), generalErrNotImplemented);
}

// The first argument of FibBytes is the number of position and length pairs, the second the story
// lengths. Pair i gets position 1000 + 100 * i and length 50, which lets a value read back tell
// which pair it came from.
TEST(FileInformationBlock, ReadsExtendedPairsOnlyBeyondNinetyThree) {
  TempStream word97(FibBytes(93, {100}));
  DFib fib;
  ASSERT_EQ(fib.Read(word97.stream, 0), NO_ERROR);
  EXPECT_EQ(fib.GetFib()->extendedCount, 0u);
  // Both start at 1, so the zeros below show that the call writes them even for a pair the block
  // does not hold.
  uint32_t fc = 1, lcb = 1;
  fib.get_fc_lcb(static_cast<IFib::FcLcbExtended>(0), &fc, &lcb);
  EXPECT_EQ(fc, 0u);
  EXPECT_EQ(lcb, 0u);
  // Structure 95 has no pair of its own here: its position is read from the position field of pair
  // 63 and its length from the position field of pair 64.
  EXPECT_EQ(fib.GetDataPos(95), 1000u + 100 * 63);
  EXPECT_EQ(fib.GetDataLength(95), 1000u + 100 * 64);
  EXPECT_EQ(fib.GetDataPos(96), 0u);

  TempStream later(FibBytes(108, {100}));
  DFib extended;
  ASSERT_EQ(extended.Read(later.stream, 0), NO_ERROR);
  // 108 pairs less the fixed 93 leave 15 further ones, and the last of them, index 14, is pair
  // 107.
  EXPECT_EQ(extended.GetFib()->extendedCount, 15u);
  extended.get_fc_lcb(static_cast<IFib::FcLcbExtended>(14), &fc, &lcb);
  EXPECT_EQ(fc, 1000u + 100 * 107);
  EXPECT_EQ(lcb, 50u);
}

TEST(FileInformationBlock, ADamagedBlockGetsAResultCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // One byte is cut from the last pair, so the stated count promises more than the stream holds.
  std::vector<uint8_t> shortOfExtended = FibBytes(300, {10});
  shortOfExtended.resize(shortOfExtended.size() - 1);
  // The fixed part ends at 898 because the pairs start at 154 and 93 of them take 8 bytes each. In
  // the last case each length is valid alone, but the sum 0x80000000 no longer fits a signed
  // 32-bit count.
  const Case cases[] = {
      {"shorter than 898 bytes", std::vector<uint8_t>(897, 0)},
      {"shorter than its stated further pairs", shortOfExtended},
      {"a negative story length", FibBytes(93, {10, -1})},
      {"story lengths summing past 32 bits", FibBytes(93, {0x7FFFFFFF, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStream s(c.bytes);
    DFib fib;
    EXPECT_EQ(fib.Read(s.stream, 0), wdmErrUnknown);
  }
  // The same 300 pairs with no byte missing are accepted, so a high pair count alone is no reason
  // to refuse. 300 less 93 gives 207.
  TempStream many(FibBytes(300, {10}));
  DFib fib;
  ASSERT_EQ(fib.Read(many.stream, 0), NO_ERROR);
  EXPECT_EQ(fib.GetFib()->extendedCount, 207u);
}

TEST(FileInformationBlock, NoticesMoveAndResizeTheStructuresTheyConcern) {
  TempStream s(FibBytes(120, {100}));
  DFib fib;
  ASSERT_EQ(fib.Read(s.stream, 0), NO_ERROR);
  fib.SetDataPos(2, 6000);
  fib.SetDataPos(3, 5000);
  fib.SetDataLength(3, 0);  // an empty structure is not found by its position
  fib.SetDataPos(78, 9000);
  // Structure 4 covers 4800 to 5200, so it starts before the origin 5000 but contains it: its
  // position must stay while its length follows the change.
  fib.SetDataPos(4, 4800);
  fib.SetDataLength(4, 400);
  fib.ShiftOffsets(5000, 100);
  EXPECT_EQ(fib.GetDataPos(2), 6100u);
  // Structure 3 is empty and lies exactly at the origin, and it stays.
  EXPECT_EQ(fib.GetDataPos(3), 5000u);
  // Position 9000 lies past the origin and still does not move: structure 78 is exempt from these
  // shifts, as is further pair 26 below, while its neighbour 25 gains 100.
  EXPECT_EQ(fib.GetDataPos(78), 9000u);
  uint32_t fc = 0, lcb = 0;
  fib.get_fc_lcb(static_cast<IFib::FcLcbExtended>(26), &fc, &lcb);
  EXPECT_EQ(fc, 1000u + 100 * 119);
  fib.get_fc_lcb(static_cast<IFib::FcLcbExtended>(25), &fc, &lcb);
  EXPECT_EQ(fc, 1000u + 100 * 118 + 100);
  fib.UpdateDataLengths(5000, -30);
  // Only structure 4 contains position 5000, so it alone shrinks, from 400 to 370.
  EXPECT_EQ(fib.GetDataLength(4), 370u);
  EXPECT_EQ(fib.GetDataLength(3), 0u);
  EXPECT_EQ(fib.GetDataLength(2), 50u);
}

TEST(FileInformationBlock, FlushDropsUnkeptStructuresAndMarksTheBlock) {
  TempStream s(FibBytes(120, {100, 5}));
  DFib fib;
  ASSERT_EQ(fib.Read(s.stream, 0), NO_ERROR);
  fib.SetDataPos(95, 7777);
  fib.SetDataLength(95, 333);
  ASSERT_EQ(fib.Flush(), NO_ERROR);
  // 120 pairs are the fixed 93 and 27 further ones of 8 bytes each, which begin at 898.
  const std::vector<uint8_t> bytes = s.Bytes(0, 898 + 27 * 8);
  const DByteView v(bytes.data(), bytes.size());
  // Pair i has its position at 154 + 8 * i and its length at 158 + 8 * i. A dropped structure is
  // recognised by a zero length.
  for (uint32_t pair : {8u, 14u, 30u, 63u, 64u, 88u}) EXPECT_EQ(v.U32(158 + 8 * pair), 0u) << pair;
  EXPECT_EQ(v.U32(158 + 8 * 7), 50u);
  // The lengths of pairs 63 and 64 were cleared above, but their position fields carry the
  // position and length of structure 95 and have to survive the flush.
  EXPECT_EQ(v.U32(154 + 8 * 63), 7777u);
  EXPECT_EQ(v.U32(154 + 8 * 64), 333u);
  EXPECT_EQ(v.U16(10), 0x0204);
  EXPECT_EQ(v.U16(36), DFib::kCreatorMark);
  EXPECT_EQ(v.U16(40), DFib::kCreatorMark);
  EXPECT_EQ(v.U32(902 + 8 * 25), 0u);
  EXPECT_EQ(v.U32(902 + 8 * 26), 50u);
  EXPECT_EQ(fib.GetTotalTextCount(), 105);
  EXPECT_TRUE(fib.HasSubDocuments());
}

// The fourth story length is the macro text, so 100 and 7 make 107.
TEST(FileInformationBlock, TotalIncludesTheMacroTextAndMainTextAloneHasNoSubDocuments) {
  TempStream s(FibBytes(93, {100, 0, 0, 7}));
  DFib fib;
  ASSERT_EQ(fib.Read(s.stream, 0), NO_ERROR);
  EXPECT_EQ(fib.GetTotalTextCount(), 107);
  TempStream main(FibBytes(93, {100}));
  DFib alone;
  ASSERT_EQ(alone.Read(main.stream, 0), NO_ERROR);
  EXPECT_FALSE(alone.HasSubDocuments());
}

// Lengths M 100, F 20, H 30, macro 0, C 0, E 10, T 5, HT 0.
struct DomainFixture {
  DomainFixture() : s(FibBytes(93, {100, 20, 30, 0, 0, 10, 5, 0})) { EXPECT_EQ(fib.Read(s.stream, 0), NO_ERROR); }
  // Declared before fib and so destroyed after it, since fib keeps using the stream it read: Flush
  // takes no stream argument.
  TempStream s;
  DFib fib;
};

TEST(StoryDomains, MapPositionsBetweenDocumentAndStories) {
  DomainFixture f;
  DDomainManager domains(&f.fib);
  struct Case {
    uint32_t cp;
    DomainType domain;
  };
  // The stories start at 0, 100, 120, 150, 160 and 165. Position 150 belongs to the endnotes
  // because the two stories before them are empty, and 165, the end of all text, falls to the last
  // story although that is empty too.
  for (const Case& c : {Case{119, kDomainFootnote}, Case{120, kDomainHeader}, Case{150, kDomainEndnote},
                        Case{165, kDomainHeaderTextbox}, Case{0, kDomainMain}})
    EXPECT_EQ(domains.GetDomain(c.cp), c.domain) << c.cp;
  bool changed = false;
  domains.SetCurrentDomain(kDomainFootnote, &changed);
  EXPECT_TRUE(changed);
  uint32_t cp = 0;
  // A position outside the current story is held to its nearer end: 90 gives 0, and 130 gives the
  // length 20.
  domains.DocumentCP2DomainCP(90, &cp, false);
  EXPECT_EQ(cp, 0u);
  domains.DocumentCP2DomainCP(130, &cp, true);
  EXPECT_EQ(cp, 20u);
  domains.DomainCP2DocumentCP(5, &cp);
  EXPECT_EQ(cp, 105u);
  // The length itself is still a valid offset, namely the end of the story. The first one refused
  // is 21.
  EXPECT_EQ(domains.CheckDomainForOffset(20), NO_ERROR);
  EXPECT_EQ(domains.CheckDomainForOffset(21), wdmErrOffsetOutsideDomain);
  domains.SetCurrentDomain(kDomainFootnote, &changed);
  EXPECT_FALSE(changed);
  // The range comes in as document positions and goes out as story positions, so 90 to 200 becomes
  // 0 to 20.
  uint32_t start = 90, end = 200;
  domains.RestrictRangeToDomain(&start, &end);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 20u);
  EXPECT_EQ(domains.GetNextDomainOffset(kDomainFootnote), 120u);
  EXPECT_EQ(domains.GetNextDomainOffset(kDomainHeaderTextbox), 165u);
  EXPECT_TRUE(DDomainManager::IsDisplayableDomain(kDomainTextbox));
  EXPECT_FALSE(DDomainManager::IsDisplayableDomain(kDomainHeader));
  domains.SetCurrentDomain(kDomainEndnote, nullptr);
  // The change applies to the current story and is written through to the file information block,
  // so both report 7.
  domains.UpdateDomainSize(-3);
  EXPECT_EQ(f.fib.GetEndnoteTextCount(), 7);
  EXPECT_EQ(domains.GetDomainSize(), 7u);
}

// A table stream whose properties block lies at 200 with the given length and words.
struct DopFixture {
  DopFixture(uint32_t dopLength, std::vector<std::pair<uint32_t, uint16_t>> words)
      : word(FibBytes(93, {10})), table(std::vector<uint8_t>(1200, 0)) {
    for (const auto& w : words) {
      // Words are stored low byte first, at offsets counted from the block's start.
      uint8_t bytes[2] = {static_cast<uint8_t>(w.second), static_cast<uint8_t>(w.second >> 8)};
      unsigned written = 0;
      table.stream->Seek(200 + w.first, IBrmStream::kFromStart);
      table.stream->Write(2, bytes, &written);
    }
    EXPECT_EQ(fib.Read(word.stream, 0), NO_ERROR);
    fib.SetDataPos(IFib::kFcLcbDop, 200);
    fib.SetDataLength(IFib::kFcLcbDop, dopLength);
    // The parameters point at the fixture's own members, so they are valid only as long as the
    // fixture stays alive and in place.
    params.fib = &fib;
    params.tableStream = table.stream;
  }
  // Takes an offset in the table stream, not in the block: word 6 of a block at 200 is at 206.
  uint16_t WordAt(uint32_t offset) {
    const std::vector<uint8_t> bytes = table.Bytes(offset, 2);
    return DByteView(bytes.data(), bytes.size()).U16(0);
  }
  TempStream word;
  TempStream table;
  DFib fib;
  DataLoadParams params;
};

TEST(PropertiesBlock, ReadsItsSixValues) {
  // The start numbers sit above the two lowest bits of their words: 0x0005 gives 1 and 0x000C
  // gives 3. The number formats are signed, so 0xFFFF reads as -1.
  DopFixture f(500, {{2, 0x0005}, {4, 0x8000}, {6, 0x0004}, {52, 0x000C}, {492, 2}, {494, 0xFFFF}});
  DDop dop;
  ASSERT_EQ(dop.Load(&f.params), NO_ERROR);
  EXPECT_EQ(dop.GetFootnoteStart(), 1);
  EXPECT_TRUE(dop.GetRevisionMarking());
  EXPECT_EQ(dop.GetDisplayFlag(), 1);
  EXPECT_EQ(dop.GetEndnoteStart(), 3);
  EXPECT_EQ(dop.GetFootnoteNumberFormat(), 2);
  EXPECT_EQ(dop.GetEndnoteNumberFormat(), -1);
}

TEST(PropertiesBlock, WordsBeyondAShortBlockKeepTheirDefaults) {
  // The words at 492 and 494 are present in the stream but lie beyond the stated length of 60, so
  // they must not be read.
  DopFixture f(60, {{2, 0x0009}, {492, 2}, {494, 3}});
  DDop dop;
  ASSERT_EQ(dop.Load(&f.params), NO_ERROR);
  EXPECT_EQ(dop.GetFootnoteStart(), 2);
  EXPECT_EQ(dop.GetFootnoteNumberFormat(), -1);
  EXPECT_EQ(dop.GetEndnoteNumberFormat(), -1);
  // 200 plus 1100 ends at 1300, past the 1200 bytes of the table stream.
  DopFixture outside(1100, {});
  EXPECT_EQ(DDop().Load(&outside.params), wdmErrUnknown);
}

TEST(PropertiesBlock, FlagsAreWrittenInPlaceWhereverTheBlockMoved) {
  DopFixture f(500, {{6, 0x0000}});
  DDop dop;
  ASSERT_EQ(dop.Load(&f.params), NO_ERROR);
  ASSERT_EQ(dop.SetProtectionEnabled(true), NO_ERROR);
  EXPECT_EQ(f.WordAt(206), 0x0200);
  // Starting from all ones shows that clearing touches a single bit: 0xFFFF becomes 0xFDFF.
  DopFixture g(500, {{6, 0xFFFF}});
  DDop other;
  ASSERT_EQ(other.Load(&g.params), NO_ERROR);
  ASSERT_EQ(other.SetProtectionEnabled(false), NO_ERROR);
  EXPECT_EQ(g.WordAt(206), 0xFDFF);
  // The table stream's bytes before the block moved by 100: the block is found at its new place.
  f.fib.ShiftOffsets(100, 100);
  ASSERT_EQ(dop.SetRevisionMarking(true), NO_ERROR);
  // The block now starts at 300, so its word 4 is at 304. Its old place, 204, must stay untouched.
  EXPECT_EQ(f.WordAt(304), 0x8000);
  EXPECT_EQ(f.WordAt(204), 0x0000);
  // The setter writes to the stream only, and the value read at load stays as it was.
  EXPECT_FALSE(dop.GetRevisionMarking());
}

}  // namespace
}  // namespace lettrino
