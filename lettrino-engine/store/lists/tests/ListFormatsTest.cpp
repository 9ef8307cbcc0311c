// List formats and list managers: predefined formats, previews, comparison, serialising through
// level records, and the distinct custom formats of a document's overrides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DListLevelWord.h"
#include "lettrino-engine/store/lists/DListManagerWord.h"
#include "lettrino-engine/store/lists/LevelRecord.h"
#include "lettrino-engine/store/lists/tests/ListTestDocument.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/VString.h"

namespace lettrino {
namespace {

using test::L;
using test::Lfo;
using test::ListTestDocument;
using test::Lstf;
using test::Lvl;
using test::TableBytes;
using test::TestProvider;

// Converts the UTF-16 preview to UTF-8 so that expected values can be written as ordinary string
// literals.
std::string Preview(const IListFormat* format, uint32_t level, uint32_t count) {
  VString text;
  EXPECT_EQ(format->GetPreviewString(level, count, &text), NO_ERROR);
  std::u16string units;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) units.push_back(text.GetUCharAt(i));
  return officina::test::Utf8(units);
}

// Formats are reference-counted, so the owner gives up its reference with Release and must not
// delete the object, which the manager may still hold.
struct Released {
  void operator()(IListFormat* format) const {
    if (format != nullptr) format->Release();
  }
};
using FormatRef = std::unique_ptr<IListFormat, Released>;

// Takes over the reference the manager hands out. An index past the end or an unknown type is
// expected to succeed with a null format, hence callers check the pointer and not a result.
FormatRef Unique(DListManagerWord* manager, ltn_list_format_type type, uint32_t index) {
  IListFormat* format = nullptr;
  EXPECT_EQ(manager->GetUniqueListFormat(type, index, &format), NO_ERROR);
  return FormatRef(format);
}

// Predefined formats come from the manager itself, so it is set up with no tables, just the
// provider.
TEST(ListFormats, PredefinedFormatsByKindAndStyle) {
  TestProvider provider;
  DListManagerWord manager;
  manager.Init(nullptr, nullptr, nullptr, nullptr, &provider);
  for (ltn_list_format_type type : {0u, 1u, 2u}) {
    uint32_t count = 0;
    ASSERT_EQ(manager.GetUniqueListCount(type, &count), NO_ERROR);
    EXPECT_EQ(count, 5u);
    for (uint32_t style = 0; style < 5; ++style) {
      FormatRef format = Unique(&manager, type, style);
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->GetListFormatType(), type);
      auto* word = static_cast<DListFormatWord*>(format.get());
      EXPECT_TRUE(word->FormatsGiven());
      EXPECT_EQ(word->GetLevelCount(), 9u);
    }
    EXPECT_EQ(Unique(&manager, type, 5), nullptr);
  }
  EXPECT_EQ(Unique(&manager, 7, 0), nullptr);
  // An unknown type is no error and leaves the output alone, so a caller has to initialise the
  // count before asking.
  uint32_t untouched = 77;
  ASSERT_EQ(manager.GetUniqueListCount(9, &untouched), NO_ERROR);
  EXPECT_EQ(untouched, 77u);

  // The count of 4 asked for below has no effect on a bullet: the preview is the single character
  // whatever the number.
  const std::string bullets[5] = {"\u00B7", "o", "\u00A7", "\u00D8", "\u00FC"};
  for (uint32_t style = 0; style < 5; ++style) EXPECT_EQ(Preview(Unique(&manager, 0, style).get(), 0, 4), bullets[style]);
  // All five show the number 3, so the styles differ only in number format and closing
  // punctuation.
  const std::string numbered[5] = {"3.", "3)", "III.", "C.", "c)"};
  for (uint32_t style = 0; style < 5; ++style)
    EXPECT_EQ(Preview(Unique(&manager, 1, style).get(), 0, 3), numbered[style]);
  FormatRef outline = Unique(&manager, 2, 2);
  // The preview puts the same count into every level the text refers to. The fourth level refers
  // to levels 0 to 3, so count 2 gives "2.2.2.2.".
  EXPECT_EQ(Preview(outline.get(), 3, 2), "2.2.2.2.");
  // Here the level's text names just its own number: count 12 gives "(12)", without the numbers of
  // the levels above.
  EXPECT_EQ(Preview(Unique(&manager, 2, 4).get(), 4, 12), "(12)");
  EXPECT_EQ(Preview(Unique(&manager, 2, 4).get(), 6, 4), "(iv)");
  DParaFormat* para = nullptr;
  ASSERT_EQ(outline->GetParaFormat(5, &para), NO_ERROR);
  EXPECT_EQ(para->leftIndent, 2736);
  // Levels run from 0 to 8, and these getters refuse 9. GetPreviewString is more lenient and uses
  // the ninth level instead.
  EXPECT_EQ(outline->GetParaFormat(9, &para), generalErrIndexOutOfRange);
  uint8_t numberFormat = 0;
  EXPECT_EQ(outline->GetNumberFormatType(9, &numberFormat), generalErrIndexOutOfRange);
}

// Covers which kind of default format a requested type yields, the levels' number formats in a
// preview, and the reference count of a format just handed out.
TEST(ListFormats, DefaultFormatsAndPreviews) {
  TestProvider provider;
  DListManagerWord manager;
  manager.Init(nullptr, nullptr, nullptr, nullptr, &provider);
  struct Case {
    ltn_list_format_type type;
    ltn_list_format_type made;
  };
  // Type 0 yields a bullet list. The other types tried, the outline type and the unknown 8 among
  // them, yield a numbered list.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{8, 1}}) {
    IListFormat* format = nullptr;
    ASSERT_EQ(manager.GetDefaultListFormat(c.type, &format), NO_ERROR);
    EXPECT_EQ(format->GetListFormatType(), c.made);
    format->Release();
  }
  IListFormat* format = nullptr;
  ASSERT_EQ(manager.GetDefaultListFormat(1, &format), NO_ERROR);
  EXPECT_EQ(Preview(format, 0, 3), "3.");
  EXPECT_EQ(Preview(format, 1, 3), "c.");
  // Lower-case roman at the third level: m, cm, xc and iv stand for 1000, 900, 90 and 4.
  EXPECT_EQ(Preview(format, 2, 1994), "mcmxciv.");
  EXPECT_EQ(Preview(format, 12, 2), "ii.");  // levels beyond the ninth preview the ninth
  EXPECT_EQ(format->GetPreviewString(0, 1, nullptr), wdmErrMemoryError);
  // Reaching 2 shows that the count was 1 before: the caller holds the only reference to a default
  // format, and the last Release below ends it.
  EXPECT_EQ(format->AddRef(), 2u);
  EXPECT_EQ(format->Release(), 1u);
  format->Release();
}

TEST(ListFormats, BulletPreviewsMapPrivateUseSymbols) {
  auto* format = new DListFormatWord;
  for (int i = 0; i < 9; ++i) {
    auto* level = new DListLevelWord(1, 23, 0, 0, false, 4095);
    const uint16_t text[2] = {0xF0A7, 0xF0B7};
    ASSERT_EQ(level->SetLevelText(text, 2), NO_ERROR);
    // The format takes the level over; the test does not delete the levels it creates.
    ASSERT_EQ(format->AppendLevel(level), NO_ERROR);
  }
  // For number format 23 the preview takes 0xF000 off such units, so 0xF0A7 appears as U+00A7 and
  // 0xF0B7 as U+00B7.
  EXPECT_EQ(Preview(format, 0, 1), "\u00A7\u00B7");
  // With another number format the same text passes through unchanged, which shows that the
  // mapping depends on the format and not on the characters.
  format->GetLevel(1)->numberFormat = 0;
  EXPECT_EQ(Preview(format, 1, 1), "\uF0A7\uF0B7");
  format->Release();
}

// Starts from two equal formats and changes one property at a time in b, to tell the properties
// that equality ignores from those it counts.
TEST(ListFormats, LevelsCompareWithoutRestartFlagAndLinkedStyle) {
  TestProvider provider;
  auto* a = new DListFormatWord;
  auto* b = new DListFormatWord;
  ASSERT_EQ(a->CreateNumberedList(&provider, 2), NO_ERROR);
  ASSERT_EQ(b->CreateNumberedList(&provider, 2), NO_ERROR);
  ASSERT_EQ(a->InterpretOptionalListFormatting(&provider), NO_ERROR);
  ASSERT_EQ(b->InterpretOptionalListFormatting(&provider), NO_ERROR);
  EXPECT_TRUE(*a == *b);
  b->GetLevel(3)->noRestart = true;
  ASSERT_EQ(b->SetLinkedStyle(3, 44), NO_ERROR);
  EXPECT_TRUE(*a == *b);
  b->GetLevel(3)->startValue = 2;
  EXPECT_FALSE(*a == *b);
  // Restored so that the paragraph sprm set next is the only counted difference left.
  b->GetLevel(3)->startValue = 1;
  // The sprm code comes first with its low byte in front, then the operand 1. The change is in the
  // ninth level, so the comparison has to go through to the last one.
  const uint8_t grpprl[4] = {0x0F, 0x84, 1, 0};
  ASSERT_EQ(b->GetLevel(8)->SetParagraphGrpprl(grpprl, 4), NO_ERROR);
  EXPECT_FALSE(*a == *b);
  // Formats without levels equal each other, but not one that has levels.
  auto* empty1 = new DListFormatWord;
  auto* empty2 = new DListFormatWord;
  EXPECT_TRUE(*empty1 == *empty2);
  EXPECT_FALSE(*empty1 == *a);
  for (DListFormatWord* f : {a, b, empty1, empty2}) f->Release();
}

// Writes a format through a buffer, reads it into a second one and compares. Equality ignores the
// restart flag and the linked style, so both are set on level 4 and checked separately after
// reading.
TEST(ListFormats, SerialisedLevelsReadBackEqualButWithoutRestartLimitsAndLinkedStyles) {
  TestProvider provider;
  auto* written = new DListFormatWord;
  ASSERT_EQ(written->CreateOutlineNumberedList(&provider, 2), NO_ERROR);
  ASSERT_EQ(written->InterpretOptionalListFormatting(&provider), NO_ERROR);
  written->GetLevel(4)->noRestart = true;
  ASSERT_EQ(written->SetLinkedStyle(4, 21), NO_ERROR);
  uint32_t size = 0;
  ASSERT_EQ(written->GetSize(&size), NO_ERROR);
  test::TempStream stream;
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(stream.stream, nullptr, 94, 0, 0, 4096, 100), NO_ERROR);
  ASSERT_EQ(written->SerializeOut(&buffer), NO_ERROR);
  // Has to come before the size check: the levels were written to the buffer, and the stream has
  // all of them only once it is flushed.
  ASSERT_EQ(buffer.Flush(), NO_ERROR);
  EXPECT_EQ(stream.Size(), size);
  // Back to the first record, since writing left the position at the end.
  ASSERT_EQ(buffer.SetPosition(0, 0), NO_ERROR);
  auto* read = new DListFormatWord;
  ASSERT_EQ(read->SerializeIn(&buffer), NO_ERROR);
  EXPECT_TRUE(*read == *written);
  EXPECT_TRUE(read->GetLevel(4)->noRestart);
  uint16_t istd = 0;
  ASSERT_EQ(read->GetLinkedStyle(4, &istd), NO_ERROR);
  // 21 was set before writing, yet 4095, the value of a level without a linked style, comes back:
  // level records do not carry the link.
  EXPECT_EQ(istd, 4095);
  // The kind is not stored either. What was written as an outline list reads back as custom.
  EXPECT_EQ(read->GetListFormatType(), kListFormatCustom);
  EXPECT_FALSE(read->FormatsGiven());
  // The records as written: flags with bit 4, space 360, the placeholders of "[0].[1].[2].[3].[4]."
  const std::vector<uint8_t> bytes = stream.Bytes(0, size);
  wdLVLF lvlf;
  uint32_t at = 0;
  // Records vary in length, so the start of level 4 is the sum of the sizes of levels 0 to 3.
  for (uint32_t level = 0; level < 4; ++level) at += read->GetLevel(level)->GetSize();
  lists::DecodeLvlf(bytes.data() + at, &lvlf);
  EXPECT_EQ(lvlf.flags, 0x18);
  EXPECT_EQ(lvlf.spaceValue, 360);
  EXPECT_EQ(lvlf.restartLimit, 0);
  // Positions count from 1: each placeholder is followed by a dot, which puts the five at 1, 3, 5,
  // 7 and 9. Zero marks an unused slot.
  const uint8_t positions[9] = {1, 3, 5, 7, 9, 0, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lvlf.placeholders[i], positions[i]);
  // A format cut short reads as damaged level data.
  test::TempStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  DStreamBuffer cutBuffer;
  // The length given here is one byte short as well, so the shortage falls in the ninth level,
  // after eight complete ones.
  ASSERT_EQ(cutBuffer.Load(cut.stream, nullptr, 94, 0, size - 1, 4096, 100), NO_ERROR);
  EXPECT_EQ(read->SerializeIn(&cutBuffer), wdmErrCorruptedLVLFData);
  written->Release();
  read->Release();
}

// Nine placeholders with dots make 18 units, and the added 0, hyphen and 3 make 21. Just nine
// positions can be recorded, so the last two low units get none but still count in the text's
// length.
TEST(ListFormats, PlaceholdersBeyondTheNinthStayPlainCharacters) {
  DListLevelWord level(1, 0, 0, 0, false, 4095);
  std::u16string text;
  for (char16_t k = 0; k < 9; ++k) text += std::u16string(1, k) + u".";
  text += L(u"\0-\3");
  ASSERT_EQ(level.SetLevelText(reinterpret_cast<const uint16_t*>(text.data()), static_cast<uint16_t>(text.size())),
            NO_ERROR);
  uint8_t positions[9];
  level.GetPlaceholderPositions(positions);
  for (uint8_t i = 0; i < 9; ++i) EXPECT_EQ(positions[i], 2 * i + 1);
  // With no sprms set, a level takes 30 bytes and two for each unit: 30 + 42 is 72.
  EXPECT_EQ(level.GetSize(), 30u + 2 * text.size());
}

// Three lists with four overrides leave two distinct formats. Lists 1 and 2 have the same levels
// and differ just in the linked style, which equality ignores; list 3 starts at 5.
TEST(ListFormats, CustomFormatsAreTheDistinctListsOfTheOverrides) {
  std::vector<std::vector<uint8_t>> levels;
  for (int list = 0; list < 3; ++list)
    for (char16_t l = 0; l < 9; ++l)
      levels.push_back(Lvl(list == 2 ? 5 : 1, 0, 0, std::u16string(1, l) + u".", {0x0F, 0x84, 0x10, 0x00}));
  TableBytes b;
  b.Zeros(4);
  const uint32_t lst = b.Size();
  b.U16(3).Append(Lstf(1, 4095, 0)).Append(Lstf(2, 7, 0)).Append(Lstf(3, 4095, 0));
  // Taken before the levels are appended: the length covers the count and the three list entries,
  // while the 27 level records follow directly behind it.
  const uint32_t lstLength = b.Size() - lst;
  for (auto& l : levels) b.Append(l);
  const uint32_t lfo = b.Size();
  // The overrides name lists 2, 1, 3 and 2. The first sets up format 0, the second repeats its
  // levels, the third adds format 1 and the fourth repeats format 0.
  b.U32(4).Append(Lfo(2, 0)).Append(Lfo(1, 0)).Append(Lfo(3, 0)).Append(Lfo(2, 0));
  for (int i = 0; i < 4; ++i) b.U32(0xFFFFFFFF);
  const uint32_t lfoLength = b.Size() - lfo;
  ListTestDocument doc(b.bytes, lst, lstLength, lfo, lfoLength);
  ASSERT_EQ(doc.Load(), NO_ERROR);
  TestProvider provider;
  {
    DListManagerWord manager;
    manager.Init(&doc.lfo, &doc.lst, &doc.lvl, nullptr, &provider);
    FormatRef second = Unique(&manager, 3, 1);  // asked before the first: collected in order
    ASSERT_NE(second, nullptr);
    // The preview counts on from the start value: start 5 with count 1 gives 5, and further down
    // start 1 with count 2 gives 2.
    EXPECT_EQ(Preview(second.get(), 0, 1), "5.");
    uint32_t count = 0;
    ASSERT_EQ(manager.GetUniqueListCount(3, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    FormatRef first = Unique(&manager, 3, 0);
    ASSERT_NE(first, nullptr);
    uint16_t istd = 0;
    ASSERT_EQ(static_cast<DListFormatWord*>(first.get())->GetLinkedStyle(6, &istd), NO_ERROR);
    EXPECT_EQ(istd, 7);  // LFO 1 names list 2, whose levels list 1 repeats
    DParaFormat* para = nullptr;
    ASSERT_EQ(first->GetParaFormat(0, &para), NO_ERROR);
    // The operand 0x10 of the sprm that the levels were built with.
    EXPECT_EQ(para->leftIndent, 16);
    EXPECT_EQ(Unique(&manager, 3, 2), nullptr);
    // The same object, not an equal one: the manager keeps the formats it has collected.
    EXPECT_EQ(Unique(&manager, 3, 0).get(), first.get());
    bool found = false;
    ASSERT_EQ(manager.SearchListCache(second.get(), &found), NO_ERROR);
    EXPECT_TRUE(found);
  }
  {
    DListManagerWord manager;
    manager.Init(&doc.lfo, &doc.lst, &doc.lvl, nullptr, &provider);
    // With used overrides set, only those are collected. Override 3 names list 3; the 0 and the
    // repeated 3 add nothing, so one format remains.
    const uint16_t used[3] = {3, 0, 3};
    ASSERT_EQ(manager.SetUsedOverrides(used, 3), NO_ERROR);
    uint32_t count = 0;
    ASSERT_EQ(manager.GetUniqueListCount(3, &count), NO_ERROR);
    EXPECT_EQ(count, 1u);
    IListFormat* byId = nullptr;
    // Takes the one-based override, not an index of distinct formats, and also works for an
    // override outside the used set. Override 4 names list 2.
    ASSERT_EQ(manager.GetListFormatByID(4, &byId), NO_ERROR);
    EXPECT_EQ(Preview(byId, 0, 2), "2.");
    byId->Release();
    EXPECT_EQ(manager.GetListFormatByID(5, &byId), generalErrIndexOutOfRange);
    // A failed lookup clears the output, which until then still pointed to the format released
    // above.
    EXPECT_EQ(byId, nullptr);
  }
}

}  // namespace
}  // namespace lettrino
