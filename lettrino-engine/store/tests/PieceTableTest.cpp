// The piece table and the text store on documents built by hand: the CLX checks, the edge cases of
// insertion, removal, undo and redo, the change file's records and random edits against a UTF-16
// model.
#include <gtest/gtest.h>

#include <random>

#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/tests/PieceDocument.h"
#include "lettrino-engine/store/tests/support/FibBytes.h"
#include "platform/core/DByteView.h"

namespace lettrino {
namespace {

using test::FibBytes;
using test::MakeClx;
using test::PieceDocument;
using test::PieceLayout;
using test::TempStream;

// Builds a run of count characters that starts at first and wraps after 26, so a misplaced cut or
// shift shows up in text comparisons. Letters(28) is a to z followed by "ab".
std::u16string Letters(size_t count, char16_t first = u'a') {
  std::u16string out;
  for (size_t i = 0; i < count; ++i) out += char16_t(first + i % 26);
  return out;
}

// Three pieces: 100 8-bit characters at 512, 60 16-bit ones at 1024, 40 8-bit ones with a prm at 700.
std::vector<PieceLayout> ThreePieces() {
  // These pieces cover CPs 0 to 100, 100 to 160 and 160 to 200. The third lies before the second
  // in the stream, so a lookup cannot assume that stream order follows CP order.
  return {{Letters(100), false, 512, 0}, {Letters(60, u'A'), true, 1024, 0}, {Letters(40), false, 700, 0x1234}};
}

// A comparable copy of one piece. The comparison covers prm too, so a test that undoes a removal
// has to level that field before it compares whole lists.
struct PieceView {
  uint32_t first, end, byte;
  bool wide;
  uint16_t prm;
  bool operator==(const PieceView& o) const {
    return first == o.first && end == o.end && byte == o.byte && wide == o.wide && prm == o.prm;
  }
};

// Reads the table into values that outlive later edits, so the states before and after a change
// can be compared. wide is the inverse of the descriptor's compressed flag.
std::vector<PieceView> Pieces(DPieceTable& table) {
  std::vector<PieceView> out;
  for (uint32_t i = 0; i < table.GetPieceCount(); ++i) {
    uint32_t first = 0, end = 0, byte = 0;
    wdPCD pcd;
    EXPECT_EQ(table.GetPieceByIndex(i, &first, &end, &byte, nullptr, &pcd), NO_ERROR);
    out.push_back({first, end, byte, !pcd.IsCompressed(), pcd.prm});
  }
  return out;
}

std::vector<uint8_t> ChangeFileBytes(DPieceTable& table) {
  VFile* file = table.GetChangeFile();
  unsigned size = 0, got = 0;
  // The buffer is flushed before the size is asked for, so that records still held in memory are
  // counted and read.
  file->FlushBuffer();
  file->GetFileSize(&size);
  std::vector<uint8_t> out(size);
  file->ReadAt(0, size, out.data(), &got);
  return out;
}

TEST(PieceTable, DamagedClxIsRefused) {
  // The first piece takes bytes 0 to 10 and the second 20 to 28, four characters of two bytes.
  // That makes 28 the smallest stream size that holds the text.
  const std::vector<uint8_t> good = MakeClx({{Letters(10), false, 0, 0}, {Letters(4), true, 20, 0}});
  struct Case {
    const char* what;
    std::vector<uint8_t> clx;
    uint32_t streamSize;
    BrmResult expected;
  };
  // Changes one byte of a fresh copy of the good block, so each patched case has a single defect.
  auto patched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> c = good;
    c[at] = value;
    return c;
  };
  std::vector<uint8_t> withModifier = MakeClx({{Letters(10), false, 0, 0}}, {1, 3, 0, 9, 9, 9});
  std::vector<uint8_t> modifierTooLong = {1, 0x40, 0, 9, 9};
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  // In the good block, byte 0 is the entry type, bytes 1 to 4 the little-endian length (4 + 12 * 2
  // = 28) and the CPs 0, 10 and 14 start at byte 5. Setting byte 9 to 20 makes the CPs run 0, 20,
  // 14; setting byte 4 to 0xFF raises the length's top byte.
  const Case cases[] = {
      {"a good one", good, 100, NO_ERROR},
      {"property modifiers in front", withModifier, 100, NO_ERROR},
      {"an unknown entry type", patched(0, 3), 100, wdmErrUnknowCLXType},
      {"a modifier skip past the end", modifierTooLong, 100, wdmErrUnknowCLXType},
      {"an empty block", {}, 100, wdmErrUnknowCLXType},
      {"a length below 4", patched(1, 3), 100, wdmErrUnknowCLXType},
      {"a length not 4 + 12 n", patched(1, 29), 100, wdmErrUnknowCLXType},
      {"an array past the block", truncated, 100, wdmErrUnknowCLXType},
      {"decreasing CPs", patched(9, 20), 100, wdmErrUnknowCLXType},
      {"text past the stream", good, 27, wdmErrUnknowCLXType},
      {"text just inside the stream", good, 28, NO_ERROR},
      {"a length of four billion", patched(4, 0xFF), 100, wdmErrUnknowCLXType},
  };
  for (const Case& c : cases) {
    DPieceTable table;
    EXPECT_EQ(table.LoadClx(c.clx.data(), c.clx.size(), c.streamSize), c.expected) << c.what;
  }
  DPieceTable table;
  ASSERT_EQ(table.LoadClx(withModifier.data(), withModifier.size(), 100), NO_ERROR);
  // The size counts the modifier's type byte and two length bytes as well as its three data bytes:
  // 1 + 2 + 3 = 6. Serializing has to put them back in front of the piece array.
  EXPECT_EQ(table.GetPropertyModifierSize(), 6u);
  EXPECT_EQ(table.SerializeClx(), withModifier);
}

TEST(PieceTable, LookupsStopAtTheLastPiece) {
  PieceDocument doc(ThreePieces());
  uint32_t fc = 0, cp = 0, index = 0;
  EXPECT_EQ(doc.pieces.CP2FC(0, &fc), NO_ERROR);
  EXPECT_EQ(fc, 512u);
  // CP 101 is the second character of the 16-bit piece, so its position is 1024 + 1 * 2 = 1026. CP
  // 200 is the exclusive end of the text and already fails.
  EXPECT_EQ(doc.pieces.CP2FC(101, &fc), NO_ERROR);
  EXPECT_EQ(fc, 1026u);
  EXPECT_EQ(doc.pieces.CP2FC(200, &fc), wdmErrPieceIndexOutOfRange);
  EXPECT_EQ(doc.pieces.CP2FC(0xFFFFFFFF, &fc), wdmErrPieceIndexOutOfRange);
  EXPECT_EQ(doc.pieces.GetPieceByIndex(3, nullptr, nullptr, nullptr, nullptr, nullptr), wdmErrPieceIndexOutOfRange);
  // Byte 705 is five 8-bit characters into the third piece, which starts at CP 160, hence 165.
  // Byte 5 lies before the text of all three pieces.
  EXPECT_EQ(doc.pieces.FC2CP(705, &cp), NO_ERROR);
  EXPECT_EQ(cp, 165u);
  EXPECT_EQ(doc.pieces.FC2CP(5, &cp), wdmErrPieceIndexOutOfRange);
  // The FC just after the last 16-bit character maps, with the flag, to the CP after it.
  EXPECT_EQ(doc.pieces.FC2CP(1024 + 120, &cp, true), NO_ERROR);
  EXPECT_EQ(cp, 160u);
  EXPECT_EQ(doc.pieces.FindExactPiece(100, 1024, true, &index), NO_ERROR);
  EXPECT_EQ(index, 1u);
  // The CP matches the second piece but the byte position does not; both have to agree.
  EXPECT_EQ(doc.pieces.FindExactPiece(100, 1000, true, &index), wdmErrPieceIndexOutOfRange);
  EXPECT_EQ(doc.pieces.GetLowestTextPosition(), 512u);
  EXPECT_EQ(doc.Read(), doc.model);
}

TEST(PieceTable, InsertInsideAPieceSplitsItAndUndoMergesIt) {
  PieceDocument doc({{Letters(100), false, 512, 0}});
  ASSERT_EQ(doc.Insert(40, u"12345"), NO_ERROR);
  const auto after = Pieces(doc.pieces);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].end - after[0].first, 40u);
  EXPECT_EQ(after[1].end - after[1].first, 5u);
  EXPECT_EQ(after[2].end - after[2].first, 60u);
  const std::vector<uint8_t> records = ChangeFileBytes(doc.pieces);
  // An insertion's record takes 12 bytes and carries its type byte at both ends, so it can be
  // recognised from either direction: redo meets the first copy, undo the last.
  ASSERT_EQ(records.size(), 12u);
  EXPECT_EQ(records[0], 0xC0);  // type 0, first and last of its change
  EXPECT_EQ(records[11], 0xC0);
  EXPECT_EQ(doc.Read(), doc.model);
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  const auto undone = Pieces(doc.pieces);
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_EQ(undone[0].end, 100u);
  EXPECT_EQ(doc.Read(), doc.model);
  ASSERT_EQ(doc.Redo(), NO_ERROR);
  // Redo has to restore the same byte positions too, which means the inserted text is found again
  // where it was first stored.
  EXPECT_EQ(Pieces(doc.pieces), after);
  EXPECT_EQ(doc.Read(), doc.model);
}

TEST(PieceTable, TypingContinuesAPieceOnlyWhereItMay) {
  struct Case {
    const char* what;
    uint32_t firstLength;
    uint32_t at;  // where the second text goes, relative to the first insertion's end
    size_t pieces;
  };
  // The piece counts follow from the cuts. The first case gives 50, 12 and 50 characters; the
  // second 50, 2048, 2 and 50, as a full piece is not extended; the third 50, 10, 1, 2 and 49, as
  // the text lands one character into the tail.
  const Case cases[] = {
      {"after a short piece of typed text", 10, 0, 3},
      {"after a piece of 2048 characters", 2048, 0, 4},
      {"not at the typed piece's end", 10, 1, 5},
  };
  for (const Case& c : cases) {
    PieceDocument doc({{Letters(100), true, 512, 0}}, 8192);
    ASSERT_EQ(doc.Insert(50, Letters(c.firstLength, u'A')), NO_ERROR) << c.what;
    ASSERT_EQ(doc.Insert(50 + c.firstLength + c.at, u"xy"), NO_ERROR) << c.what;
    EXPECT_EQ(doc.pieces.GetPieceCount(), c.pieces) << c.what;
    EXPECT_EQ(doc.Read(), doc.model) << c.what;
  }
  // At CP 0 no piece is continued.
  PieceDocument doc({{Letters(100), true, 512, 0}}, 8192);
  ASSERT_EQ(doc.Insert(0, u"ab"), NO_ERROR);
  // This text goes in front of the first one, leaving "cd", "ab" and the 100 letters as three
  // pieces.
  ASSERT_EQ(doc.Insert(0, u"cd"), NO_ERROR);
  EXPECT_EQ(doc.pieces.GetPieceCount(), 3u);
  EXPECT_EQ(doc.Read(), doc.model);
}

TEST(PieceTable, RemovalInsideOnePieceWritesOnlyADeletionSplit) {
  PieceDocument doc({{Letters(100), false, 512, 0}});
  ASSERT_EQ(doc.Remove(30, 50), NO_ERROR);
  const std::vector<uint8_t> records = ChangeFileBytes(doc.pieces);
  ASSERT_EQ(records.size(), 6u);
  // 0xC2 is the first and last flags, 0xC0, with record type 2. The removal leaves pieces of 30
  // and 50 characters, and undo joins them into one again.
  EXPECT_EQ(records[0], 0xC2);
  EXPECT_EQ(doc.pieces.GetPieceCount(), 2u);
  EXPECT_EQ(doc.Read(), doc.model);
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  EXPECT_EQ(doc.pieces.GetPieceCount(), 1u);
  EXPECT_EQ(doc.Read(), doc.model);
}

TEST(PieceTable, AnUndonePieceComesBackWithoutItsPrm) {
  PieceDocument doc(ThreePieces());
  const auto before = Pieces(doc.pieces);
  // The range cuts the last 10 characters off the second piece and takes out the whole third
  // piece, the one with the prm 0x1234.
  ASSERT_EQ(doc.Remove(150, 200), NO_ERROR);
  EXPECT_EQ(doc.Read(), doc.model);
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  auto after = Pieces(doc.pieces);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[2].prm, 0);
  // With the known difference levelled, the comparison below checks the remaining fields of all
  // the pieces.
  after[2].prm = before[2].prm;
  EXPECT_EQ(after, before);
  EXPECT_EQ(doc.Read(), doc.model);
}

TEST(PieceTable, EmptyChangesAreMarkersAndReopeningSeeksByChange) {
  PieceDocument doc({{Letters(100), false, 512, 0}});
  ASSERT_EQ(doc.Insert(10, u"a"), NO_ERROR);  // record 12 bytes
  // A change without edits still has to leave a one-byte marker, otherwise change numbers would no
  // longer match the records in the file.
  for (int i = 0; i < 2; ++i) {
    doc.pieces.StartChange();
    ASSERT_EQ(doc.pieces.EndChange(), NO_ERROR);
  }
  ASSERT_EQ(doc.Remove(20, 30), NO_ERROR);
  const std::vector<uint8_t> bytes = ChangeFileBytes(doc.pieces);
  ASSERT_GE(bytes.size(), 14u);
  EXPECT_EQ(bytes[12], 0xC4);
  EXPECT_EQ(bytes[13], 0xC4);
  // The argument is the number of changes to pass over: the insertion ends at byte 12, the two
  // markers fill bytes 12 and 13, and so the removal, change 3, starts at 14. Change 9 does not
  // exist, as there are four.
  for (uint32_t change : {0u, 1u, 3u}) {
    ASSERT_EQ(doc.pieces.SeekToChange(change), NO_ERROR);
    unsigned position = 0;
    doc.pieces.GetChangeFile()->Tell(&position);
    EXPECT_EQ(position, change == 0 ? 0u : change == 1 ? 12u : 14u) << change;
  }
  EXPECT_NE(doc.pieces.SeekToChange(9), NO_ERROR);
}

TEST(PieceTable, DamagedChangeRecordsEndUndoWithAResultCode) {
  PieceDocument doc({{Letters(100), false, 512, 0}});
  ASSERT_EQ(doc.Insert(10, u"abc"), NO_ERROR);
  VFile* file = doc.pieces.GetChangeFile();
  unsigned written = 0, end = 0;
  file->Tell(&end);
  const uint8_t bad = 0x3F;
  // Overwrites the record's closing type byte, the one undo reads first. Writing that one byte
  // also brings the file position back to end, where undo expects it.
  file->Seek(end - 1);
  file->Write(1, &bad, &written);
  EXPECT_EQ(doc.Undo(), wdmErrUnknown);
}

// Random insertions and removals with undos, redos and new changes after undos; after each step the
// text equals the model, and undoing everything gives back the original pieces.
TEST(PieceTable, RandomEditsFollowTheModel) {
  // The fixed seed gives the same sequence on each run, so a failing step number can be
  // reproduced.
  std::mt19937 random(64);
  PieceDocument doc(ThreePieces(), 2048);
  const auto original = Pieces(doc.pieces);
  // The lambda captures nothing and receives the generator as an untyped pointer, which lets it
  // convert to a plain function pointer.
  auto next = [](void* generator) { return static_cast<uint32_t>((*static_cast<std::mt19937*>(generator))()); };
  for (int step = 0; step < 400; ++step) {
    const BrmResult result = doc.RandomStep(next, &random);
    ASSERT_EQ(result, NO_ERROR) << "step " << step;
    ASSERT_EQ(doc.Read(), doc.model) << "step " << step;
    uint32_t last = 0;
    // The table's end CP is checked on its own, since it could drift from the text length even
    // while the text still reads correctly.
    ASSERT_EQ(doc.pieces.GetPieceTableRange(nullptr, &last), NO_ERROR);
    ASSERT_EQ(last, doc.model.size()) << "step " << step;
  }
  while (doc.done > 0) ASSERT_EQ(doc.Undo(), NO_ERROR);
  auto restored = Pieces(doc.pieces);
  ASSERT_EQ(restored.size(), original.size());
  // Pieces that undo brings back have lost their prm, so the original values are copied in before
  // comparing. The size check above keeps the index within both lists.
  for (size_t i = 0; i < restored.size(); ++i) restored[i].prm = original[i].prm;
  EXPECT_EQ(restored, original);
  EXPECT_EQ(doc.Read(), doc.model);
}

// Typing 5000 characters at one place, each its own change of the piece table, some continuing one
// record of the general change log and some opening a new one: pieces are added only when a record
// starts and the piece before cannot be continued, and no byte is inserted into the stream.
TEST(PieceTable, TypingAddsFewPiecesAndOneMarkerPerChange) {
  PieceDocument doc({{Letters(100), false, 512, 0}}, 4096);
  unsigned sizeBefore = doc.word.Size();
  uint32_t cp = 50;
  for (int i = 0; i < 5000; ++i) {
    const bool keep = i % 7 != 0;  // every seventh keystroke opens a new record
    ASSERT_EQ(doc.Insert(cp, std::u16string(1, char16_t(u'a' + i % 26)), keep && i > 0), NO_ERROR) << i;
    ++cp;
  }
  EXPECT_EQ(doc.Read(), doc.model);
  // 5000 characters in pieces of at most 2048 begun at new records: three typed pieces and the halves.
  EXPECT_LE(doc.pieces.GetPieceCount(), 6u);
  uint32_t changes = 0;
  // Counting starts from the beginning of the file, because the edits left its position at the
  // end. A change may consist of several records, so the ones flagged last are counted.
  ASSERT_EQ(doc.pieces.GetChangeFile()->Seek(0u), NO_ERROR);
  for (;;) {
    DPieceTable::ChangeRecord record;
    if (doc.pieces.GetNextChange(&record) != NO_ERROR) break;
    if (record.last) ++changes;
  }
  EXPECT_EQ(changes, 5000u);
  // 5000 characters stored as 16-bit text need 10000 bytes. The upper bound allows at most 1024
  // bytes beyond that.
  EXPECT_GE(doc.word.Size(), sizeBefore + 10000);
  EXPECT_LE(doc.word.Size(), sizeBefore + 10000 + 1024);
}

TEST(TextStore, ReadsSymbolCharactersAndNuls) {
  std::vector<uint8_t> bytes(64);
  DByteWriter writer(bytes.data(), bytes.size());
  writer.Put16(0, 0xF041);
  writer.Put16(2, 0x0000);
  writer.Put16(4, 0x0042);
  writer.Put8(10, 'x');
  writer.Put8(11, 0);
  writer.Put8(12, 0x80);
  TempStream word(bytes);
  DTextObject text;
  ASSERT_EQ(text.Load(nullptr, word.stream, 0, 64), NO_ERROR);
  std::u16string out;
  // The length is in bytes, so 6 bytes give three 16-bit characters. 0xF041 is reduced to its low
  // byte, 'A', and a NUL reads as '_'.
  ASSERT_EQ(text.GetText(0, 6, true, &out), NO_ERROR);
  EXPECT_EQ(out, u"A_B");
  out.clear();
  // As 8-bit text, the NUL again becomes '_' and 0x80 is the euro sign, as in Windows-1252.
  ASSERT_EQ(text.GetText(10, 3, false, &out), NO_ERROR);
  EXPECT_EQ(out, u"x_\u20AC");
  out.clear();
  // Four of the ten bytes lie inside the 64-byte stream. The call fails, yet those four characters
  // are delivered.
  EXPECT_EQ(text.GetText(60, 10, false, &out), wdmErrFilePositionError);
  EXPECT_EQ(out.size(), 4u);
  DTextObject outside;
  EXPECT_EQ(outside.Load(nullptr, word.stream, 10, 65), wdmErrFilePositionError);
}

TEST(TextStore, AppendAreasEndOnA512ByteBoundary) {
  struct Case {
    uint32_t streamSize, start, size;
  };
  // All three areas end at 1536: 1000 + 536, 1024 + 512 and 1002 + 534. The odd size 1001 is
  // rounded up to an even start, and from 1000 the boundary at 1024 is passed over as it would
  // leave just 24 bytes.
  for (const Case& c : {Case{1000, 1000, 536}, Case{1024, 1024, 512}, Case{1001, 1002, 534}}) {
    TempStream word(std::vector<uint8_t>(c.streamSize, 1));
    DTextObject text;
    ASSERT_EQ(text.Load(nullptr, word.stream, 0, c.streamSize), NO_ERROR);
    std::u16string typed = u"ab\rcd";
    uint32_t position = 0, written = 0;
    bool all = false, lineBreak = false;
    // One call stops after a line break: "ab" and the break take 6 bytes, and the rest stays in
    // typed for the next call, which is why all is false.
    ASSERT_EQ(text.AddText(&typed, &position, &written, &all, &lineBreak), NO_ERROR);
    EXPECT_EQ(text.GetAppendStart(), c.start) << c.streamSize;
    EXPECT_EQ(text.GetAppendSize(), c.size) << c.streamSize;
    EXPECT_EQ(position, c.start);
    EXPECT_EQ(written, 6u);
    EXPECT_TRUE(lineBreak);
    EXPECT_FALSE(all);
    EXPECT_EQ(typed, u"cd");
    text.RemoveLastChar(position);  // not the last character: nothing changes
    EXPECT_EQ(text.GetAppendUsed(), 6u);
    ASSERT_EQ(text.AddText(&typed, &position, &written, &all, &lineBreak), NO_ERROR);
    EXPECT_TRUE(all);
    for (const char16_t* typedMore : {u"xy", u"xy", u"z"}) {  // ten characters in all
      // AddText removes what it stored from the string it is given, so it gets a modifiable copy.
      std::u16string more = typedMore;
      ASSERT_EQ(text.AddText(&more, &position, &written, &all, &lineBreak), NO_ERROR);
    }
    ASSERT_EQ(text.Flush(), NO_ERROR);
    // After the flush the stream ends at the last used byte, 10 characters * 2 = 20, and not at
    // the end of the reserved area.
    EXPECT_EQ(word.Size(), c.start + 20) << c.streamSize;
  }
}

TEST(PieceTable, DefaultPieceTableCoversTheWholeTextFromTheFirstTextPosition) {
  std::vector<uint8_t> bytes = FibBytes(93, {100, 10, 5});
  // Sets the first text position in the header, which the single piece has to take as its start.
  DByteWriter(bytes.data(), bytes.size()).Put32(24, 1024);
  TempStream word(bytes);
  TempStream table(std::vector<uint8_t>(40, 0xEE));
  DFib fib;
  ASSERT_EQ(fib.Read(word.stream, 0), NO_ERROR);
  ASSERT_EQ(DPieceTable::CreateDefaultPieceTable(table.stream, &fib), NO_ERROR);
  // The block is appended behind the 40 bytes already in the table stream. Its 21 bytes are the
  // type byte, the 4-byte length, two CPs of 4 bytes and one 8-byte piece descriptor.
  EXPECT_EQ(fib.GetDataPos(IFib::kFcLcbClx), 40u);
  ASSERT_EQ(fib.GetDataLength(IFib::kFcLcbClx), 21u);
  const std::vector<uint8_t> clx = table.Bytes(40, 21);
  DPieceTable pieces;
  ASSERT_EQ(pieces.LoadClx(clx.data(), clx.size(), 4096), NO_ERROR);
  ASSERT_EQ(pieces.GetPieceCount(), 1u);
  uint32_t first = 0, end = 0, fc = 0;
  wdPCD pcd;
  ASSERT_EQ(pieces.GetPieceByIndex(0, &first, &end, &fc, nullptr, &pcd), NO_ERROR);
  EXPECT_EQ(first, 0u);
  // The story lengths add up to 100 + 10 + 5 = 115, and the piece covers one further character.
  EXPECT_EQ(end, 116u);
  EXPECT_EQ(fc, 1024u);
  EXPECT_EQ(pcd.prm, 0u);
  EXPECT_EQ(DPieceTable::CreateDefaultPieceTable(nullptr, &fib), generalErrInvalidParameter);
}

}  // namespace
}  // namespace lettrino
