// The three list tables over hand-built table streams: loading with its repairs, level queries with
// overrides, damaged counts and ranges, and a new list written, undone and redone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DListLevelWord.h"
#include "lettrino-engine/store/lists/IListInfoProvider.h"
#include "lettrino-engine/store/lists/LevelRecord.h"
#include "lettrino-engine/store/lists/tests/ListTestDocument.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {
namespace {

using test::L;
using test::ListTestDocument;
using test::Lfo;
using test::Lstf;
using test::Lvl;
using test::TableBytes;

// A nonzero start for the definitions, so a position that is mistakenly counted from the start of
// the stream or of the table shows up as a wrong value.
constexpr uint32_t kLead = 16;
// Every level of NineLevels is 38 bytes: header, a 4-byte paragraph grpprl, a text of 2 characters.
constexpr uint32_t kLevelSize = 38;


// A table stream: 16 bytes, the definitions, the levels, the overrides and their data, 8 bytes.
struct Layout {
  // 28 bytes each, as Lstf makes them. Their order here is the stored order, which the level
  // records have to follow.
  std::vector<std::vector<uint8_t>> lstfs;
  std::vector<std::vector<uint8_t>> levels;  // one record each, in order
  std::vector<std::vector<uint8_t>> lfos;
  std::vector<uint8_t> overrideData;  // markers and level overrides
  // Filled by Build and zero before it, so they must be read after the call. The lengths leave out
  // the levels: the definition range is 2 + 28 * n bytes, and the levels lie unannounced between
  // its end and lfoPosition.
  uint32_t lstPosition = 0, lstLength = 0, lfoPosition = 0, lfoLength = 0;
  std::vector<uint8_t> Build() {
    TableBytes b;
    b.Zeros(kLead);
    lstPosition = b.Size();
    b.U16(static_cast<uint32_t>(lstfs.size()));
    for (auto& l : lstfs) b.Append(l);
    lstLength = b.Size() - lstPosition;
    for (auto& l : levels) b.Append(l);
    lfoPosition = b.Size();
    b.U32(static_cast<uint32_t>(lfos.size()));
    for (auto& l : lfos) b.Append(l);
    b.Append(overrideData);
    lfoLength = b.Size() - lfoPosition;
    b.Zeros(8);
    return b.bytes;
  }
};

// Level n starts at start + n and its text is the character n, the placeholder for that level's
// number, followed by a closing parenthesis. The grpprl is sprm 0x840F with the operand 0x0320
// (800), both little-endian.
std::vector<std::vector<uint8_t>> NineLevels(int32_t start, uint8_t format) {
  std::vector<std::vector<uint8_t>> out;
  for (char16_t level = 0; level < 9; ++level)
    out.push_back(Lvl(start + level, format, 0, std::u16string(1, level) + u")", {0x0F, 0x84, 0x20, 0x03}));
  return out;
}

// Build has to run first, in a statement of its own, because it sets the four range members passed
// next. As arguments of one call they could be evaluated before it.
std::unique_ptr<ListTestDocument> Document(Layout* layout) {
  const std::vector<uint8_t> bytes = layout->Build();
  return std::make_unique<ListTestDocument>(bytes, layout->lstPosition, layout->lstLength, layout->lfoPosition,
                                            layout->lfoLength);
}

struct Level {
  wdLVLF lvlf;
  std::u16string text;
  bool startOverridden = false;
  std::vector<uint8_t> papx;
};

// Reads one level through an LFO and checks the result code. ilfo counts from 1, level from 0. The
// text arrives in an array this function must free; it is copied by length, since a level 0
// placeholder is a null character that would end a C string.
Level Full(ListTestDocument* doc, uint32_t ilfo, uint32_t level, BrmResult expected = NO_ERROR) {
  Level out;
  uint8_t papx[lists::kLvlGrpprlBuffer];
  uint8_t chpx[lists::kLvlGrpprlBuffer];
  uint16_t* text = nullptr;
  uint16_t length = 0;
  EXPECT_EQ(doc->lvl.GetFullLevelData(ilfo, level, &out.lvlf, papx, chpx, &text, &length, &out.startOverridden),
            expected);
  if (text != nullptr) out.text.assign(text, text + length);
  out.papx.assign(papx, papx + out.lvlf.papxLength);
  delete[] text;
  return out;
}

TEST(ListTables, LoadsAndAnswersLevelQueriesThroughTheOverrides) {
  Layout layout;
  // List 40 is stored before list 7, so stored order and lsid order differ. List 40 owns the first
  // nine level records (starts 1 to 9, format 0), list 7 the next nine (starts 10 to 18, format
  // 2).
  layout.lstfs = {Lstf(40, 4095, 0), Lstf(7, 12, 0)};
  for (auto& l : NineLevels(1, 0)) layout.levels.push_back(l);
  for (auto& l : NineLevels(10, 2)) layout.levels.push_back(l);
  layout.lfos = {Lfo(7, 0), Lfo(40, 2), Lfo(7, 1)};
  TableBytes data;
  data.U32(0xFFFFFFFF);                                       // LFO 1: no overrides
  // An override is a start value, a byte with the level in its low four bits and the two flags
  // above them, and three zero bytes. A level record follows when 0x20 is set.
  data.U32(0xFFFFFFFF).U32(25).U8(0x10 | 3).Zeros(3);         // LFO 2: start of level 3 only
  // The 5 and the 99 are decoys: without bit 0x10 neither may replace the level's own start value.
  data.U32(5).U8(0x20 | 1).Zeros(3).Append(Lvl(99, 4, 0, u"<\1>"));  // format of level 1, own start kept
  // With both bits set there are two candidate starts, 77 in the override and 88 in its level
  // record. The expectations below show that 88 wins.
  data.U32(0xFFFFFFFF).U32(77).U8(0x30 | 0).Zeros(3).Append(Lvl(88, 1, 0, L(u"\0")));  // LFO 3: both bits
  layout.overrideData = data.bytes;
  auto doc = Document(&layout);
  ASSERT_EQ(doc->Load(), NO_ERROR);
  EXPECT_EQ(doc->lst.GetCount(), 2u);
  EXPECT_EQ(doc->lfo.GetCount(), 3u);
  EXPECT_EQ(doc->lvl.GetCount(), 2u);
  // The total over the LFOs: 0 + 2 + 1.
  EXPECT_EQ(doc->lfo.GetLevelOverrideCount(), 3u);
  // The list offsets are sorted by lsid: list 7 (the second) comes first.
  DLvl::offset_lsid_pair pair{};
  ASSERT_EQ(doc->lvl.GetListOffset(0, &pair), NO_ERROR);
  EXPECT_EQ(pair.lsid, 7u);
  // Sorting the pairs does not move the records. List 7 still has its levels behind the nine of
  // list 40, at 9 * 38 = 342 bytes from the start of the level data.
  EXPECT_EQ(pair.offset, 9 * kLevelSize);

  Level level = Full(doc.get(), 1, 4);
  // LFO 1 leads to list 7, whose level 4 starts at 10 + 4.
  EXPECT_EQ(level.lvlf.startValue, 14);
  EXPECT_EQ(level.lvlf.numberFormat, 2);
  EXPECT_EQ(level.text, std::u16string(1, 4) + u")");
  EXPECT_EQ(level.papx, (std::vector<uint8_t>{0x0F, 0x84, 0x20, 0x03}));
  EXPECT_FALSE(level.startOverridden);

  level = Full(doc.get(), 2, 3);  // bit 4 alone: only the start value changes
  EXPECT_EQ(level.lvlf.startValue, 25);
  EXPECT_EQ(level.lvlf.numberFormat, 0);
  EXPECT_EQ(level.text, std::u16string(1, 3) + u")");
  EXPECT_TRUE(level.startOverridden);

  level = Full(doc.get(), 2, 1);  // bit 5 alone: the override's format, the level's own start
  // Level 1 of list 40 starts at 1 + 1, while format, text and grpprl come from the override's
  // record.
  EXPECT_EQ(level.lvlf.startValue, 2);
  EXPECT_EQ(level.lvlf.numberFormat, 4);
  EXPECT_EQ(level.text, u"<\1>");
  // The override's record has no paragraph grpprl, and the one of the replaced level (4 bytes)
  // must not show through.
  EXPECT_TRUE(level.papx.empty());
  EXPECT_FALSE(level.startOverridden);

  level = Full(doc.get(), 3, 0);  // both: the override's level as it stands
  EXPECT_EQ(level.lvlf.startValue, 88);
  EXPECT_EQ(level.lvlf.numberFormat, 1);
  EXPECT_TRUE(level.startOverridden);
  EXPECT_EQ(Full(doc.get(), 1, 0).lvlf.startValue, 10);  // LFO 3's override is not LFO 1's

  BasicAutoNumberData basic;
  // The shorter query has to apply the same override as GetFullLevelData did for this level.
  ASSERT_EQ(doc->lvl.GetBasicLevelData(2, 3, &basic), NO_ERROR);
  EXPECT_EQ(basic.startValue, 25);
  EXPECT_TRUE(basic.startOverridden);
  uint8_t* grpprl = nullptr;
  uint16_t length = 0;
  ASSERT_EQ(doc->lvl.GetGrpprlPapx(1, 2, &grpprl, &length), NO_ERROR);
  EXPECT_EQ(length, 4);
  // The grpprl queries hand over an array that the caller frees. The next call reuses the pointer,
  // so the first array has to go before it.
  delete[] grpprl;
  ASSERT_EQ(doc->lvl.GetGrpprlChpx(1, 2, &grpprl, &length), NO_ERROR);
  EXPECT_EQ(length, 0);
  delete[] grpprl;

  uint16_t istd = 0;
  // Looked up by lsid, not by position or ilfo. Lstf gives the nine levels the same style, so
  // level 8 answers 12 too.
  ASSERT_EQ(doc->lst.GetLinkedStyle(7, 8, &istd), NO_ERROR);
  EXPECT_EQ(istd, 12);
  // Preset to the opposite of the expected answer, so a call that leaves it alone fails the check.
  bool simple = true;
  ASSERT_EQ(doc->lst.IsSimpleList(40, &simple), NO_ERROR);
  EXPECT_FALSE(simple);
  // An lsid no definition has, and indexes beyond the tables.
  EXPECT_EQ(doc->lst.GetLinkedStyle(41, 0, &istd), wdmErrCorruptedLVLFData);
  EXPECT_EQ(doc->lst.IsSimpleList(41, &simple), wdmErrCorruptedLVLFData);
  EXPECT_EQ(doc->lst.GetLinkedStyle(7, 9, &istd), generalErrInvalidParameter);
  EXPECT_EQ(doc->lvl.SeekToLVLF(4, 0), generalErrIndexOutOfRange);
  // LFO numbers run from 1 to the count, here 3, so 0 is out of range just as 4 is. A bad level
  // gives a different code from a bad LFO.
  EXPECT_EQ(doc->lvl.SeekToLVLF(0, 0), generalErrIndexOutOfRange);
  EXPECT_EQ(doc->lvl.SeekToLVLF(1, 9), generalErrInvalidParameter);
  wdLSTF lstf;
  // GetList counts from 0, so 2 is one past the end. It reports no error and leaves the structure
  // as it was, which the marker value 123 proves; a caller cannot tell this from the result code.
  lstf.lsid = 123;
  EXPECT_EQ(doc->lst.GetList(2, &lstf), NO_ERROR);
  EXPECT_EQ(lstf.lsid, 123);
}

TEST(ListTables, AnOverrideNamingAnUnknownListAnswersCorruptedLevelData) {
  Layout layout;
  layout.lstfs = {Lstf(3, 4095, 0)};
  layout.levels = NineLevels(1, 0);
  // The second LFO names list 99, which has no definition. Loading still succeeds, and the error
  // appears when a level is asked for through that LFO; LFO 1 keeps working.
  layout.lfos = {Lfo(3, 0), Lfo(99, 0)};
  layout.overrideData = TableBytes().U32(0xFFFFFFFF).U32(0xFFFFFFFF).bytes;
  auto doc = Document(&layout);
  ASSERT_EQ(doc->Load(), NO_ERROR);
  EXPECT_EQ(doc->lvl.SeekToLVLF(2, 0), wdmErrCorruptedLVLFData);
  Full(doc.get(), 2, 0, wdmErrCorruptedLVLFData);
  EXPECT_EQ(Full(doc.get(), 1, 8).lvlf.startValue, 9);
}

// Lengths in bytes. A definition table needs more than its 2-byte count and an override table more
// than its 4-byte count to hold an entry.
struct ShortRange {
  uint32_t lstLength;
  uint32_t lfoLength;
};

TEST(ListTables, TablesOfTwoOrFourBytesOrLessLoadEmpty) {
  for (ShortRange r : {ShortRange{1, 4}, ShortRange{2, 3}, ShortRange{0, 0}, ShortRange{2, 1}}) {
    SCOPED_TRACE(std::to_string(r.lstLength) + " " + std::to_string(r.lfoLength));
    std::vector<uint8_t> bytes(64, 0);
    // The positions 10 and 20 are nonzero on purpose: loading has to clear them in the FIB along
    // with the lengths.
    ListTestDocument doc(bytes, 10, r.lstLength, 20, r.lfoLength);
    ASSERT_EQ(doc.Load(), NO_ERROR);
    EXPECT_EQ(doc.fib.GetDataPos(73), 0u);
    EXPECT_EQ(doc.fib.GetDataLength(73), 0u);
    EXPECT_EQ(doc.fib.GetDataPos(74), 0u);
    EXPECT_EQ(doc.fib.GetDataLength(74), 0u);
    EXPECT_EQ(doc.lst.GetCount(), 0u);
    EXPECT_EQ(doc.lfo.GetCount(), 0u);
  }
}

TEST(ListTables, ADefinitionTableRunningUpToTheOverridesIsCut) {
  Layout layout;
  layout.lstfs = {Lstf(1, 4095, 0)};
  layout.levels = NineLevels(1, 0);
  layout.lfos = {Lfo(1, 0)};
  layout.overrideData = TableBytes().U32(0xFFFFFFFF).bytes;
  const std::vector<uint8_t> bytes = layout.Build();
  // The announced length covers the levels as well: 30 + 342 = 372 bytes. Loading has to bring it
  // down to 2 + 28 = 30, because the level data begins where the definitions end; otherwise no
  // levels would be found.
  ListTestDocument doc(bytes, layout.lstPosition, layout.lfoPosition - layout.lstPosition, layout.lfoPosition,
                       layout.lfoLength);
  ASSERT_EQ(doc.Load(), NO_ERROR);
  EXPECT_EQ(doc.fib.GetDataLength(73), 30u);
  EXPECT_EQ(doc.lst.GetDataLength(), 30u);
  EXPECT_EQ(doc.lvl.GetDataLength(), 9 * kLevelSize);
  EXPECT_EQ(Full(&doc, 1, 5).lvlf.startValue, 6);
}

TEST(ListTables, ASimpleListGetsEightDefaultLevels) {
  Layout layout;
  layout.lstfs = {Lstf(5, 4095, 1), Lstf(6, 4095, 0)};
  // A simple list stores one level record instead of nine. This one has no grpprls and takes 28 +
  // 2 + 4 = 34 bytes.
  layout.levels = {Lvl(3, 3, 0, L(u"\0:"))};
  for (auto& l : NineLevels(1, 0)) layout.levels.push_back(l);
  layout.lfos = {Lfo(5, 0), Lfo(6, 0)};
  layout.overrideData = TableBytes().U32(0xFFFFFFFF).U32(0xFFFFFFFF).bytes;
  // Level 0's linked style is 33; the others hold something else.
  layout.lstfs[0][8] = 33;
  // Bytes 8 and 9 of a definition are the little-endian style of level 0, behind the lsid and four
  // more bytes. The other eight styles stay 4095.
  layout.lstfs[0][9] = 0;
  auto doc = Document(&layout);
  ASSERT_EQ(doc->Load(), NO_ERROR);
  EXPECT_EQ(Full(doc.get(), 1, 0).lvlf.startValue, 3);
  // Used from marks + 1, which skips the null placeholder; taken from its start, the string would
  // read as empty.
  const char16_t* marks = u"\0.";
  for (uint32_t level = 1; level < 9; ++level) {
    SCOPED_TRACE(level);
    Level l = Full(doc.get(), 1, level);
    EXPECT_EQ(l.lvlf.startValue, 1);
    // Formats repeat in threes by level: level 1 gives 4, level 2 gives 2, level 3 gives 0 again.
    const uint8_t formats[3] = {0, 4, 2};
    EXPECT_EQ(l.lvlf.numberFormat, formats[level % 3]);
    EXPECT_EQ(l.lvlf.flags, level % 3 == 2 ? 2 : 0);
    EXPECT_EQ(l.text, std::u16string(1, static_cast<char16_t>(level)) + (marks + 1));
    ASSERT_EQ(l.papx.size(), 16u);
    const DByteView papx(l.papx.data(), l.papx.size());
    EXPECT_EQ(papx.U16(0), 0x840F);
    // The left indent grows by 720 a level: 1440 at level 1, 6480 at level 8, which still fits a
    // signed 16-bit operand.
    EXPECT_EQ(static_cast<int16_t>(papx.U16(2)), static_cast<int16_t>(720 * (level + 1)));
    // The second sprm's operand, at byte 6, is negative, hence the signed cast. Levels 2, 5 and 8
    // get half the amount of the others.
    EXPECT_EQ(static_cast<int16_t>(papx.U16(6)), level % 3 == 2 ? -180 : -360);
    uint16_t istd = 0;
    ASSERT_EQ(doc->lst.GetLinkedStyle(5, level, &istd), NO_ERROR);
    // Widening copies the style of level 0 over the 4095 the other levels held.
    EXPECT_EQ(istd, 33);
  }
  bool simple = true;
  ASSERT_EQ(doc->lst.IsSimpleList(5, &simple), NO_ERROR);
  // The definition had the simple flag set when stored. It must be cleared once nine levels exist,
  // or a later reader would expect a single record.
  EXPECT_FALSE(simple);
  EXPECT_EQ(Full(doc.get(), 2, 8).lvlf.startValue, 9);  // the next list follows the widened one
  // The kept 34-byte record, the eight levels added after it, and the untouched nine of list 6.
  EXPECT_EQ(doc->lvl.GetDataLength(), 34 + 8 * DLvl::kDefaultLevelSize + 9 * kLevelSize);
}

TEST(ListTables, LevelDataEndingInsideARecordIsReplacedByDefaults) {
  Layout layout;
  layout.lstfs = {Lstf(1, 4095, 0), Lstf(2, 4095, 1)};
  layout.levels = NineLevels(1, 0);
  // 20 of 38 bytes, which is inside the 28-byte header. Eight records before it are complete, yet
  // both lists end up with default levels throughout: nothing of the damaged data is kept.
  layout.levels.back().resize(20);  // the ninth record ends early; the second list has none
  layout.lfos = {Lfo(1, 0), Lfo(2, 0)};
  layout.overrideData = TableBytes().U32(0xFFFFFFFF).U32(0xFFFFFFFF).bytes;
  auto doc = Document(&layout);
  ASSERT_EQ(doc->Load(), NO_ERROR);
  const std::u16string expected[9] = {u"1.", u"a.", u"i.", u"1.", u"a.", u"i.", u"1.", u"a.", u"i."};
  for (uint32_t ilfo = 1; ilfo <= 2; ++ilfo) {
    for (uint32_t level = 0; level < 9; ++level) {
      SCOPED_TRACE(std::to_string(ilfo) + " " + std::to_string(level));
      Level l = Full(doc.get(), ilfo, level);
      EXPECT_EQ(l.text.size(), 2u);
      EXPECT_EQ(l.text[0], level);
      // Turns the number format into a sample of its first number, so that format and closing
      // character can be compared as one short string.
      const char16_t shown[3] = {static_cast<char16_t>(l.lvlf.numberFormat == 0 ? u'1'
                                                       : l.lvlf.numberFormat == 4 ? u'a' : u'i'),
                                 l.text[1], 0};
      EXPECT_EQ(std::u16string(shown), expected[level]);
      const DByteView papx(l.papx.data(), l.papx.size());
      EXPECT_EQ(static_cast<int16_t>(papx.U16(2)), static_cast<int16_t>(720 * (level + 1)));
    }
  }
  EXPECT_EQ(doc->lvl.GetDataLength(), 2u * 9 * DLvl::kDefaultLevelSize);
  // 58 is 2 + 2 * 28, the definitions. The override table has to start right behind the enlarged
  // level data, so its position in the FIB moved too.
  EXPECT_EQ(doc->fib.GetDataPos(74), doc->fib.GetDataPos(73) + 58 + 2u * 9 * DLvl::kDefaultLevelSize);
  // The widened data and the moved overrides read back after a flush.
  const std::vector<uint8_t> lfo = doc->Range(74);
  // The count, two LFOs of 16 bytes and two 4-byte markers. The lsid of the second LFO is at 4 +
  // 16.
  ASSERT_EQ(lfo.size(), 4u + 2 * 16 + 8);
  EXPECT_EQ(DByteView(lfo.data(), lfo.size()).U32(4 + 16), 2u);
}

TEST(ListTables, DamagedCountsAndRangesGiveResultCodes) {
  {
    Layout layout;
    layout.lstfs = {Lstf(1, 4095, 0)};
    std::vector<uint8_t> bytes = layout.Build();
    // Patches the low byte of the count after Build. Two definitions need 58 bytes, but the range
    // stays at 30.
    bytes[layout.lstPosition] = 2;  // two definitions announced, one stored
    ListTestDocument doc(bytes, layout.lstPosition, layout.lstLength, layout.lfoPosition, layout.lfoLength);
    EXPECT_EQ(doc.Load(), wdmErrUnknown);
  }
  {
    Layout layout;
    layout.lfos = {Lfo(1, 0)};
    std::vector<uint8_t> bytes = layout.Build();  // no marker behind the LFO
    ListTestDocument doc(bytes, layout.lstPosition, layout.lstLength, layout.lfoPosition, layout.lfoLength);
    // Calls this table's Load directly, so the code can come from no other table. The range holds
    // 4 + 16 bytes and ends where the marker is due; the eight zeros behind it are outside and
    // must not be taken for one.
    EXPECT_EQ(doc.lfo.Load(&doc.params), wdmErrUnknown);
  }
  {
    Layout layout;
    layout.lfos = {Lfo(1, 2)};
    layout.overrideData = TableBytes().U32(0xFFFFFFFF).U32(1).U8(0x20).Zeros(3).U32(1).U8(0).bytes;
    std::vector<uint8_t> bytes = layout.Build();  // the override's level ends inside its header
    ListTestDocument doc(bytes, layout.lstPosition, layout.lstLength, layout.lfoPosition, layout.lfoLength);
    // The level record has 5 bytes of its 28-byte header. This gives the damaged-level code,
    // unlike the missing marker above, which gives the general one.
    EXPECT_EQ(doc.lfo.Load(&doc.params), wdmErrCorruptedLVLFData);
  }
  {
    std::vector<uint8_t> bytes(40, 0);
    // The range would end at 50 in a stream of 40 bytes.
    ListTestDocument doc(bytes, 30, 20, 0, 0);  // past the stream's end
    EXPECT_EQ(doc.lst.Load(&doc.params), wdmErrUnknown);
  }
}

// Formats for paragraphs and characters read as a fixed pair of sprms; written as their values.
class TestProvider : public IListInfoProvider {
 public:
  // Reads the indent at byte 2, behind the 2-byte sprm code, without checking which sprm it is.
  // Anything shorter than 4 bytes leaves the cleared format.
  BrmResult CreateParaFormat(const uint8_t* grpprl, uint32_t length, DParaFormat* format) override {
    format->Clear();
    const DByteView view(grpprl != nullptr ? grpprl : reinterpret_cast<const uint8_t*>(""), length);
    if (length >= 4) format->leftIndent = static_cast<int16_t>(view.U16(2));
    return NO_ERROR;
  }
  BrmResult CreateCharFormat(const uint8_t*, uint32_t, DCharFormat* format) override {
    format->Clear();
    return NO_ERROR;
  }
  BrmResult CreateChpx(const DCharFormat*, uint8_t*, uint32_t* length) override {
    *length = 0;
    return NO_ERROR;
  }
  // The counterpart of CreateParaFormat: an indent of 720 becomes 0F 84 D0 02 and reads back as
  // 720. Other paragraph properties are dropped, and the buffer must have room for 4 bytes.
  BrmResult CreatePapx(const DParaFormat* format, uint8_t* buffer, uint32_t* length) override {
    DByteWriter out(buffer, 4);
    out.Put16(0, 0x840F);
    out.Put16(2, static_cast<uint16_t>(format->leftIndent));
    *length = 4;
    return NO_ERROR;
  }
};

// The caller owns the returned format and ends its use with Release.
DListFormatWord* NumberedFormat(TestProvider* provider) {
  auto* format = new DListFormatWord;
  EXPECT_EQ(format->CreateNumberedList(provider, 0), NO_ERROR);
  EXPECT_EQ(format->InterpretOptionalListFormatting(provider), NO_ERROR);
  return format;
}

TEST(ListTables, TheFirstListCreatesAllThreeTablesAndUndoRedoMoveThemWhole) {
  // With 64 filler bytes and empty ranges there are no tables yet, so the new ones are expected at
  // offset 64, behind the filler.
  std::vector<uint8_t> bytes(64, 0xAB);
  ListTestDocument doc(bytes, 0, 0, 0, 0);
  ASSERT_EQ(doc.Load(), NO_ERROR);
  TestProvider provider;
  DListFormatWord* format = NumberedFormat(&provider);
  ASSERT_EQ(format->SetLinkedStyle(2, 17), NO_ERROR);
  ASSERT_EQ(doc.Start(), NO_ERROR);
  int32_t lsid = 0;
  uint32_t ilfo = 0;
  // WriteNewLst has to come before WriteNewLfo, since it hands out the lsid that the new LFO
  // stores.
  ASSERT_EQ(doc.lst.WriteNewLst(format, &lsid), NO_ERROR);
  ASSERT_EQ(doc.lvl.WriteNewLvl(format), NO_ERROR);
  ASSERT_EQ(doc.lfo.WriteNewLfo(lsid, &ilfo), NO_ERROR);
  ASSERT_EQ(doc.End(), NO_ERROR);
  EXPECT_EQ(lsid, 1);
  EXPECT_EQ(ilfo, 1u);
  EXPECT_EQ(doc.fib.GetDataLength(73), 30u);
  // The count, one LFO and its marker: 4 + 16 + 4. The marker is therefore at byte 20.
  EXPECT_EQ(doc.fib.GetDataLength(74), 24u);
  const std::vector<uint8_t> lfo = doc.Range(74);
  EXPECT_EQ(DByteView(lfo.data(), lfo.size()).U32(0), 1u);
  EXPECT_EQ(DByteView(lfo.data(), lfo.size()).U32(4), 1u);
  EXPECT_EQ(DByteView(lfo.data(), lfo.size()).U32(20), 0xFFFFFFFFu);
  Level level = Full(&doc, 1, 0);
  EXPECT_EQ(level.text, std::u16string(1, 0) + u".");
  EXPECT_EQ(level.lvlf.flags, 0x10);
  EXPECT_EQ(level.lvlf.spaceValue, 360);
  // Placeholder positions count from 1, so the null character at index 0 of the text is position
  // 1.
  EXPECT_EQ(level.lvlf.placeholders[0], 1);
  // 0x02D0 is 720, in the four-byte form that CreatePapx writes.
  EXPECT_EQ(level.papx, (std::vector<uint8_t>{0x0F, 0x84, 0xD0, 0x02}));
  EXPECT_EQ(Full(&doc, 1, 2).lvlf.flags, 0x12);
  uint16_t istd = 0;
  ASSERT_EQ(doc.lst.GetLinkedStyle(1, 2, &istd), NO_ERROR);
  EXPECT_EQ(istd, 17);
  // The tables lie one after another: definitions, levels, overrides, as a reader expects them.
  EXPECT_EQ(doc.fib.GetDataPos(73) + 30 + doc.lvl.GetDataLength(), doc.fib.GetDataPos(74));
  // Taken before the undo and compared with the state after the redo.
  const std::vector<uint8_t> written = doc.Table();

  ASSERT_EQ(doc.Undo(), NO_ERROR);
  EXPECT_EQ(doc.lst.GetCount(), 0u);
  EXPECT_EQ(doc.lfo.GetCount(), 0u);
  EXPECT_EQ(doc.lvl.GetCount(), 0u);
  EXPECT_EQ(doc.fib.GetDataLength(73), 0u);
  EXPECT_EQ(doc.fib.GetDataLength(74), 0u);
  // The level data has no range of its own in the FIB, so its length is asked of the table itself.
  EXPECT_EQ(doc.lvl.GetDataLength(), 0u);
  ASSERT_EQ(doc.Redo(), NO_ERROR);
  EXPECT_EQ(doc.Range(73), std::vector<uint8_t>(written.begin() + 64, written.begin() + 64 + 30));
  EXPECT_EQ(doc.lfo.GetCount(), 1u);
  EXPECT_EQ(doc.lvl.GetCount(), 1u);
  const std::vector<uint8_t> redone = doc.Range(74);
  EXPECT_EQ(redone, lfo);
  Level again = Full(&doc, 1, 0);
  EXPECT_EQ(again.text, level.text);
  EXPECT_EQ(again.papx, level.papx);
  // Levels begin at 64 + 30 = 94, behind the single definition.
  std::vector<uint8_t> levelsBefore(written.begin() + 64 + 30, written.begin() + 64 + 30 + doc.lvl.GetDataLength());
  DStreamBuffer* buffer = doc.lvl.GetBuffer();
  std::vector<uint8_t> levelsAfter(doc.lvl.GetDataLength());
  ASSERT_EQ(buffer->SetPosition(0, 0), NO_ERROR);
  // ReadData takes the count through a pointer, so it needs a variable of its own and not the
  // vector's size.
  unsigned count = static_cast<unsigned>(levelsAfter.size());
  ASSERT_EQ(buffer->ReadData(levelsAfter.data(), &count), NO_ERROR);
  EXPECT_EQ(levelsAfter, levelsBefore);
  format->Release();
}

TEST(ListTables, AFurtherListTakesTheLastLsidPlusOne) {
  Layout layout;
  // The new lsid follows the last stored definition, not the largest: 5 + 1 = 6, although 9 is in
  // use.
  layout.lstfs = {Lstf(9, 4095, 0), Lstf(5, 4095, 0)};
  for (auto& l : NineLevels(1, 0)) layout.levels.push_back(l);
  for (auto& l : NineLevels(1, 1)) layout.levels.push_back(l);
  layout.lfos = {Lfo(9, 1)};
  // The byte 0x12 means level 2 with the start bit, so LFO 1 shows 4 there instead of the level's
  // own 3.
  layout.overrideData = TableBytes().U32(0xFFFFFFFF).U32(4).U8(0x12).Zeros(3).bytes;
  auto doc = Document(&layout);
  ASSERT_EQ(doc->Load(), NO_ERROR);
  // Build puts the overrides at 16 + 58 + 18 * 38 = 758. Inserting a definition and nine levels
  // ahead of them has to push them back.
  const uint32_t lfoBefore = doc->fib.GetDataPos(74);
  TestProvider provider;
  DListFormatWord* format = NumberedFormat(&provider);
  ASSERT_EQ(doc->Start(), NO_ERROR);
  int32_t lsid = 0;
  uint32_t ilfo = 0;
  ASSERT_EQ(doc->lst.WriteNewLst(format, &lsid), NO_ERROR);
  ASSERT_EQ(doc->lvl.WriteNewLvl(format), NO_ERROR);
  ASSERT_EQ(doc->lfo.WriteNewLfo(lsid, &ilfo), NO_ERROR);
  ASSERT_EQ(doc->End(), NO_ERROR);
  EXPECT_EQ(lsid, 6);
  EXPECT_EQ(ilfo, 2u);
  uint32_t size = 0;
  ASSERT_EQ(format->GetSize(&size), NO_ERROR);
  // 28 bytes for the new definition, and the size the format reports for its levels.
  EXPECT_EQ(doc->fib.GetDataPos(74), lfoBefore + 28 + size);
  EXPECT_EQ(Full(doc.get(), 2, 1).lvlf.numberFormat, 4);
  EXPECT_EQ(Full(doc.get(), 1, 2).lvlf.startValue, 4);  // the old override still applies
  ASSERT_EQ(doc->Undo(), NO_ERROR);
  EXPECT_EQ(doc->fib.GetDataPos(74), lfoBefore);
  EXPECT_EQ(doc->lfo.GetCount(), 1u);
  EXPECT_EQ(Full(doc.get(), 1, 2).lvlf.startValue, 4);
  // After the undo the second LFO is gone, so its number is out of range again, not merely
  // pointing at an unknown list.
  EXPECT_EQ(doc->lvl.SeekToLVLF(2, 0), generalErrIndexOutOfRange);
  ASSERT_EQ(doc->Redo(), NO_ERROR);
  EXPECT_EQ(Full(doc.get(), 2, 1).lvlf.numberFormat, 4);
  format->Release();
}

TEST(ListTables, LevelsThatCannotBeWrittenAreRefusedBeforeAnythingChanges) {
  std::vector<uint8_t> bytes(16, 0);
  ListTestDocument doc(bytes, 0, 0, 0, 0);
  ASSERT_EQ(doc.Load(), NO_ERROR);
  TestProvider provider;
  DListFormatWord* format = NumberedFormat(&provider);
  // One byte more than a record can state, as the grpprl length is a single byte with a maximum of
  // 255.
  const std::vector<uint8_t> long256(256, 1);
  // The bad level is the fifth, so a writer that checks while it writes would already have stored
  // four levels. The data length of 0 below rules that out.
  ASSERT_EQ(format->GetLevel(4)->SetParagraphGrpprl(long256.data(), 256), NO_ERROR);
  ASSERT_EQ(doc.Start(), NO_ERROR);
  EXPECT_EQ(doc.lvl.WriteNewLvl(format), generalErrInvalidParameter);
  EXPECT_EQ(doc.lvl.GetDataLength(), 0u);
  ASSERT_EQ(doc.End(), NO_ERROR);
  format->Release();
}

TEST(ListTables, SkippingAndReadingStopAtTheRegionEnd) {
  // Every cut of a level record gives the damaged-level code, never a read past the data.
  const std::vector<uint8_t> record = Lvl(1, 0, 0, L(u"\0.x"), {1, 2, 3}, {4, 5});
  // The record has 28 + 3 + 2 + 2 + 6 = 41 bytes, so the cuts run from 0 to 40 and fall in the
  // header, both grpprls, the character count and the text. The complete record is left out, as it
  // would read without error.
  for (size_t cut = 0; cut < record.size(); ++cut) {
    SCOPED_TRACE(cut);
    test::TempStream stream(std::vector<uint8_t>(record.begin(), record.begin() + static_cast<long>(cut)));
    DStreamBuffer buffer;
    ASSERT_EQ(buffer.Load(stream.stream, nullptr, 94, 0, static_cast<uint32_t>(cut), 512, 100), NO_ERROR);
    EXPECT_EQ(lists::SkipLevelRecord(&buffer), wdmErrCorruptedLVLFData);
    // Skipping may have moved the position before it failed, so the read starts again from 0.
    ASSERT_EQ(buffer.SetPosition(0, 0), NO_ERROR);
    wdLVLF lvlf;
    uint8_t papx[512], chpx[512];
    uint16_t* text = nullptr;
    uint16_t length = 0;
    EXPECT_EQ(lists::ReadLevelRecord(&buffer, &lvlf, papx, chpx, &text, &length), wdmErrCorruptedLVLFData);
    // A failed read must leave no text behind, because callers free whatever pointer they get.
    // This matters most for cuts inside the text, the last part of the record.
    EXPECT_EQ(text, nullptr);
  }
}

}  // namespace
}  // namespace lettrino
