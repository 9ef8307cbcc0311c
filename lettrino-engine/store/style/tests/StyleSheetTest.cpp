// The style sheet on style sheets laid out by the tests (from a new document's sheet, changed one
// definition at a time) inside a corpus document's table stream: the default sheet, the style list's
// rules, renamed built-in names, replaced user styles, a written Heading 2 with undo and redo, and
// damaged sheets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/style/DStsh.h"
#include "lettrino-engine/store/style/StyleTemplates.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

uint16_t Word(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
void Put(Bytes* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<uint8_t>(v);
  (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A style sheet as a header and one definition per slot (each from its cbStd word).
struct Sheet {
  Bytes header;
  std::vector<Bytes> slots;

  // Cuts the default sheet into its parts by walking the length words: the header is 2 + 646 = 648
  // bytes, and each slot takes 2 bytes more than its cbStd, so an empty one takes 2.
  static Sheet Default() {
    const Bytes all = DefaultStyleSheet();
    Sheet sheet;
    const size_t headerSize = 2 + Word(all, 0);
    sheet.header.assign(all.begin(), all.begin() + static_cast<long>(headerSize));
    size_t at = headerSize;
    for (int istd = 0; istd < Word(all, 2); ++istd) {
      const size_t size = 2 + Word(all, at);
      sheet.slots.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + size));
      at += size;
    }
    return sheet;
  }
  Bytes Serialize() const {
    Bytes out = header;
    // The slot count follows the vector, so a test may add or drop slots. The cbStd inside each
    // slot is written as it stands and must fit the slot's size, or a reader finds the next
    // definition at the wrong place.
    Put(&out, 2, static_cast<uint16_t>(slots.size()));
    for (const Bytes& slot : slots) out.insert(out.end(), slot.begin(), slot.end());
    return out;
  }
};

// An 18-byte-form definition of a paragraph style with one empty PAPX and one empty CHPX.
Bytes Definition(uint16_t sti, uint16_t countWord, const std::u16string& name, uint16_t grfstd = 0) {
  // The cbStd word and the 18-byte fixed part. Fields not set below, such as the linked style,
  // stay 0.
  Bytes d(2 + 18, 0);
  Put(&d, 2, sti);
  // The low 4 bits hold the kind, 1 for a paragraph style, and the upper 12 the base style, here
  // istd 0.
  Put(&d, 4, static_cast<uint16_t>(1 | (0 << 4)));
  // Two UPXs in the low 4 bits, and istd 0 as the following style in the upper 12.
  Put(&d, 6, static_cast<uint16_t>(2));
  Put(&d, 10, grfstd);
  // The count is given apart from the name so that a test can store a word that differs from the
  // name's length. With 0x0102 and u"Zx" only the low byte, 2, counts.
  d.push_back(static_cast<uint8_t>(countWord));
  d.push_back(static_cast<uint8_t>(countWord >> 8));
  for (char16_t c : name) {
    d.push_back(static_cast<uint8_t>(c));
    d.push_back(static_cast<uint8_t>(c >> 8));
  }
  d.push_back(0);
  d.push_back(0);
  // Everything before this point is an even number of bytes, so the UPXs start at an even position
  // without padding. Each is a length word of 0.
  for (int i = 0; i < 2; ++i) {  // two empty UPXs
    d.push_back(0);
    d.push_back(0);
  }
  // cbStd does not count its own word. For u"Body" the definition has 20 + 2 + 8 + 2 + 4 = 36
  // bytes, which gives 34.
  Put(&d, 0, static_cast<uint16_t>(d.size() - 2));
  Put(&d, 8, static_cast<uint16_t>(d.size() - 2 - 4));
  return d;
}

std::u16string Name(const DStsh& stsh, uint32_t index) {
  const DStyleInfoBinary* entry = stsh.GetStyleEntry(index);
  return entry != nullptr ? entry->name : u"";
}

std::vector<std::u16string> Names(const DStsh& stsh) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < stsh.GetStyleListSize(); ++i) names.push_back(Name(stsh, i));
  return names;
}

// A corpus document whose style sheet is replaced by one the test lays out, with a save state and a
// change log to drive changes.
class SheetDocument {
 public:
  // False means only that the corpus is absent. Other failures are recorded by the EXPECT lines
  // and the method still returns true.
  bool Open() {
    const std::string corpus = officina::test::CorpusDir();
    if (corpus.empty()) return false;
    folder = officina::test::MakeTempDir();
    EXPECT_EQ(doc.Open(corpus + "/document/HeaderFooterUnicode.doc", folder), NO_ERROR);
    // Works on a copy, so that the change log and change number set by the tests do not alter the
    // document's own parameters.
    params = *doc.Params();
    params.genericChange = &changes;
    state = std::make_unique<DWordState>();
    EXPECT_EQ(state->Load(&params, nullptr, nullptr), NO_ERROR);
    changes.SetWordState(state.get());
    return true;
  }
  // Appends the sheet to the table stream and points the block at it.
  void Place(const Bytes& sheet) {
    // The sheet goes behind everything already in the stream, so no other block moves and the old
    // sheet's bytes merely lose their reference. Call this before Load, which finds the sheet
    // through the position and length set below.
    VFile* file = doc.TableStream()->GetFile();
    ASSERT_EQ(file->Seek(VFile::kFromEnd, 0), NO_ERROR);
    unsigned at = 0;
    ASSERT_EQ(file->Tell(&at), NO_ERROR);
    unsigned written = 0;
    ASSERT_EQ(file->Write(static_cast<unsigned>(sheet.size()), sheet.data(), &written), NO_ERROR);
    doc.Fib()->SetDataPos(IFib::kFcLcbStshf, at);
    doc.Fib()->SetDataLength(IFib::kFcLcbStshf, static_cast<uint32_t>(sheet.size()));
  }
  BrmResult Load(DStsh* stsh) {
    // Taken afresh for each load, so that a DStsh loaded after some changes starts at the current
    // change and can still undo them.
    params.changeNumber = state->GetCurrentChangeNumber();
    return stsh->Load(&params);
  }
  // Reads the file at the position and length the FIB gives, without going through DStsh. Tests
  // that changed definitions flush the document first, or they would compare bytes not yet
  // written.
  Bytes StoredSheet() {
    const uint32_t fc = doc.Fib()->GetDataPos(IFib::kFcLcbStshf);
    Bytes bytes(doc.Fib()->GetDataLength(IFib::kFcLcbStshf));
    VFile* file = doc.TableStream()->GetFile();
    unsigned got = 0;
    EXPECT_EQ(file->Seek(fc), NO_ERROR);
    EXPECT_EQ(file->Read(static_cast<unsigned>(bytes.size()), bytes.data(), &got), NO_ERROR);
    // Cut to the bytes really read, so a file that ends early shows up as a difference in size.
    bytes.resize(got);
    return bytes;
  }
  // Adds the list entry's style as one complete change of both the sheet and the save state. The
  // first failure ends the sequence and its code is returned, with the change left open.
  BrmResult Change(DStsh* stsh, uint32_t index) {
    BrmResult result = stsh->StartChange();
    if (result == NO_ERROR) result = state->StartChange();
    if (result == NO_ERROR) result = stsh->AddStyle(index);
    if (result == NO_ERROR) result = stsh->EndChange();
    return result == NO_ERROR ? state->EndChange() : result;
  }
  // The save state steps back only when the sheet has done so, which keeps the two at the same
  // change. Redo follows the same rule.
  BrmResult Undo(DStsh* stsh) {
    BrmResult result = stsh->Undo();
    return result == NO_ERROR ? state->Undo() : result;
  }
  BrmResult Redo(DStsh* stsh) {
    BrmResult result = stsh->Redo();
    return result == NO_ERROR ? state->Redo() : result;
  }

  std::string folder;
  test::StoreDocument doc;
  DGenericChange changes;
  DataLoadParams params;
  std::unique_ptr<DWordState> state;
};

// A macro, because GTEST_SKIP returns from the function it stands in, and that has to be the test
// itself.
#define OPEN_OR_SKIP(d) \
  if (!(d).Open()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent"

TEST(StyleSheet, TheDefaultSheetHoldsItsFourStylesAndNineHundredThirtyTwoBytes) {
  const Bytes sheet = DefaultStyleSheet();
  ASSERT_EQ(sheet.size(), DStsh::kDefaultSheetSize);
  EXPECT_EQ(Word(sheet, 0), 646);
  EXPECT_EQ(Word(sheet, 2), 15);
  EXPECT_EQ(Word(sheet, 4), 18);
  for (uint16_t sti = 0; sti <= 3; ++sti) {
    for (uint16_t base : {10, 18}) {
      Bytes bytes;
      ASSERT_TRUE(GetStyleTemplate(sti, base, &bytes));
      StyleDefinition definition;
      ASSERT_TRUE(definition.Decode(bytes.data(), bytes.size(), base));
      // The length word plus the bytes it announces must be the whole template, or the definitions
      // after it in a sheet would be misread. Normal in the 18-byte form is 66 bytes with a cbStd
      // of 64.
      EXPECT_EQ(bytes.size(), definition.cbStd + 2u);
      EXPECT_EQ(definition.sti, sti);
      EXPECT_EQ(definition.stk, StyleDefinition::kParagraph);
      EXPECT_EQ(definition.cupx, 2);
      // Normal has no base style, which is 4095, and the headings are based on istd 0.
      EXPECT_EQ(definition.istdBase, sti == 0 ? 4095 : 0);
    }
  }
  // Style 4 has no template, and neither has a fixed part of 12 bytes for Normal.
  Bytes other;
  EXPECT_FALSE(GetStyleTemplate(4, 18, &other));
  EXPECT_FALSE(GetStyleTemplate(0, 12, &other));
}

TEST(StyleSheet, ADocumentWithoutASheetGetsTheDefaultOne) {
  SheetDocument d;
  OPEN_OR_SKIP(d);
  // A length of 0 is enough to make the sheet absent; the position is left as it was.
  d.doc.Fib()->SetDataLength(IFib::kFcLcbStshf, 0);
  DStsh stsh;
  ASSERT_EQ(d.Load(&stsh), NO_ERROR);
  EXPECT_EQ(d.doc.Fib()->GetDataLength(IFib::kFcLcbStshf), 932u);
  // Load enters the new sheet twice in the FIB, so entry 0 must show the same length and position
  // as kFcLcbStshf.
  EXPECT_EQ(d.doc.Fib()->GetDataLength(0), 932u);
  EXPECT_EQ(d.doc.Fib()->GetDataPos(0), d.doc.Fib()->GetDataPos(IFib::kFcLcbStshf));
  EXPECT_EQ(d.StoredSheet(), DefaultStyleSheet());
  uint32_t count = 0;
  ASSERT_EQ(stsh.GetStyleCount(&count), NO_ERROR);
  EXPECT_EQ(count, 15u);
  // The headings are offered although their slots are empty. Default Paragraph Font, Table Normal
  // and No List are defined in the sheet but not listed.
  EXPECT_EQ(Names(stsh), (std::vector<std::u16string>{u"Heading 1", u"Heading 2", u"Heading 3", u"Normal"}));
  for (uint32_t i = 0; i < 4; ++i) {
    const DStyleInfoBinary* entry = stsh.GetStyleEntry(i);
    EXPECT_EQ(entry->inFile, i == 3 ? 1 : 0) << i;
    // Holds for the headings too: an entry that is not in the file already carries the slot it
    // would be written to.
    EXPECT_EQ(entry->istd, entry->sti);
    EXPECT_EQ(entry->type, DStyleInfoBinary::kParagraph);
  }
  VString name;
  ltn_style_type type{};
  ASSERT_EQ(stsh.GetStyleInformation(3, &name, &type), NO_ERROR);
  EXPECT_EQ(static_cast<uint32_t>(type), 1u);
  EXPECT_EQ(stsh.GetStyleInformation(4, &name, &type), generalErrIndexOutOfRange);
  // These two indexes are accepted besides the positions in the list. The font's index leads to
  // istd 10 although that style has no entry in the list.
  EXPECT_TRUE(stsh.DoesStyleExists(DStsh::kNormalIndex));
  EXPECT_TRUE(stsh.DoesStyleExists(DStsh::kDefaultFontIndex));
  EXPECT_EQ(stsh.GetIstdFromStyleIndex(DStsh::kDefaultFontIndex), 10);
  uint32_t index = 0;
  EXPECT_TRUE(stsh.GetStyleIndexFromLocaleStyleId(LTNLocale::kStyleNormal, &index));
  EXPECT_EQ(index, 3u);
  EXPECT_FALSE(stsh.GetStyleIndexFromSti(65, &index));  // Default Paragraph Font is semi-hidden

  // Normal: its PAPX is the istd alone; the table style gives its TAPX through the third pair.
  uint8_t papx[512], chpx[512], tapx[512];
  // The sizes start at 9, so a 0 afterwards proves that GetUpx set it.
  uint16_t papxSize = 9, chpxSize = 9, tapxSize = 9;
  ASSERT_EQ(stsh.GetUpx(0, &papxSize, papx, &chpxSize, chpx, &tapxSize, tapx), NO_ERROR);
  EXPECT_EQ(papxSize, 2);
  EXPECT_EQ(chpxSize, 24);
  EXPECT_EQ(tapxSize, 0);
  // Table Normal stores its UPXs as TAPX (28 bytes), PAPX (2) and CHPX (0), but they must still
  // arrive in the PAPX, CHPX, TAPX order of the parameters.
  ASSERT_EQ(stsh.GetUpx(11, &papxSize, papx, &chpxSize, chpx, &tapxSize, tapx), NO_ERROR);
  EXPECT_EQ(tapxSize, 28);
  EXPECT_EQ(Bytes(tapx, tapx + 4), (Bytes{0x17, 0xf6, 0x03, 0x00}));
  EXPECT_EQ(papxSize, 2);
  EXPECT_EQ(chpxSize, 0);
  uint16_t base = 0, next = 0;
  ASSERT_EQ(stsh.GetBaseStyle(0, &base), NO_ERROR);
  EXPECT_EQ(base, 4095);
  ASSERT_EQ(stsh.GetBaseStyle(3, &base), NO_ERROR);
  EXPECT_EQ(base, 4095);  // an empty slot
  ASSERT_EQ(stsh.GetFollowStyle(11, &next), NO_ERROR);
  EXPECT_EQ(next, 11);
  // An istd beyond the 15 slots is not an error here; the style is given as its own following
  // style.
  ASSERT_EQ(stsh.GetFollowStyle(99, &next), NO_ERROR);
  EXPECT_EQ(next, 99);
}

TEST(StyleSheet, HeadingTwoIsWrittenIntoItsSlotAndUndoneAndRedone) {
  SheetDocument d;
  OPEN_OR_SKIP(d);
  d.Place(DefaultStyleSheet());
  // Held by pointer because the test later destroys it and loads a second one on the same
  // document.
  auto stsh = std::make_unique<DStsh>();
  d.doc.AddObject(stsh.get());
  ASSERT_EQ(d.Load(stsh.get()), NO_ERROR);
  uint32_t index = 0;
  ASSERT_TRUE(stsh->GetStyleIndexFromSti(2, &index));
  EXPECT_FALSE(stsh->DoesStyleExists(index));
  // Definitions read before each change are read again after it: the empty slot, then Heading 2.
  const auto expectSlot = [&stsh](uint16_t cbStd, const std::vector<uint16_t>& chain) {
    StyleDefinition slot;
    std::vector<uint16_t> bases;
    ASSERT_EQ(stsh->GetStyleDefinition(2, &slot), NO_ERROR);
    EXPECT_EQ(slot.cbStd, cbStd);
    ASSERT_EQ(stsh->GetBaseChain(2, &bases), NO_ERROR);
    EXPECT_EQ(bases, chain);
    StyleDefinition font;
    ASSERT_EQ(stsh->GetStyleDefinition(10, &font), NO_ERROR);
    EXPECT_EQ(font.name, u"Default Paragraph Font");
  };
  // An empty slot has a cbStd of 0, and its base chain is empty, without even the style itself.
  expectSlot(0, {});
  ASSERT_EQ(d.Change(stsh.get(), index), NO_ERROR);
  EXPECT_TRUE(stsh->DoesStyleExists(index));
  EXPECT_EQ(stsh->GetIstdFromStyleIndex(index), 2);
  Bytes written, heading;
  ASSERT_TRUE(GetStyleTemplate(2, 18, &heading));
  // Read through DStsh before the flush, so the new definition must be visible to it at once.
  ASSERT_EQ(stsh->ReadStyleBytes(2, &written), NO_ERROR);
  EXPECT_EQ(written, heading);
  const auto headingSize = static_cast<uint16_t>(heading.size() - 2);
  // The chain starts with the style itself and then goes up: Heading 2, based on Normal.
  expectSlot(headingSize, {2, 0});
  // The definitions behind it moved: Default Paragraph Font still reads whole.
  StyleDefinition font;
  ASSERT_EQ(stsh->GetStyleDefinition(10, &font), NO_ERROR);
  EXPECT_EQ(font.name, u"Default Paragraph Font");
  ASSERT_EQ(d.doc.Flush(), NO_ERROR);
  // Heading 2 takes 94 bytes and replaces the 2 of the empty slot, so the sheet grows by 92 to
  // 1024.
  EXPECT_EQ(d.doc.Fib()->GetDataLength(IFib::kFcLcbStshf), 932u + heading.size() - 2);
  Sheet expected = Sheet::Default();
  expected.slots[2] = heading;
  EXPECT_EQ(d.StoredSheet(), expected.Serialize());

  ASSERT_EQ(d.Undo(stsh.get()), NO_ERROR);
  EXPECT_FALSE(stsh->DoesStyleExists(index));
  expectSlot(0, {});
  ASSERT_EQ(d.doc.Flush(), NO_ERROR);
  // Undo must bring back the sheet byte for byte and its old length as well, since StoredSheet
  // reads as many bytes as the FIB tells.
  EXPECT_EQ(d.StoredSheet(), DefaultStyleSheet());
  ASSERT_EQ(d.Redo(stsh.get()), NO_ERROR);
  expectSlot(headingSize, {2, 0});
  ASSERT_EQ(d.doc.Flush(), NO_ERROR);
  EXPECT_EQ(d.StoredSheet(), expected.Serialize());
  EXPECT_TRUE(stsh->DoesStyleExists(index));

  // A reload at the current change number continues: undo still takes it out.
  ASSERT_EQ(stsh->FlushChangeFile(), NO_ERROR);
  ASSERT_EQ(stsh->UnLoad(false), NO_ERROR);
  // The document was given the bare pointer, so the object is taken off its list before the
  // assignment below destroys it.
  d.doc.RemoveObject(stsh.get());
  stsh = std::make_unique<DStsh>();
  d.doc.AddObject(stsh.get());
  d.params.create = false;
  ASSERT_EQ(d.Load(stsh.get()), NO_ERROR);
  // Looked up again, because the index belongs to the list built by the new object.
  ASSERT_TRUE(stsh->GetStyleIndexFromSti(2, &index));
  EXPECT_TRUE(stsh->DoesStyleExists(index));
  ASSERT_EQ(d.Undo(stsh.get()), NO_ERROR);
  ASSERT_EQ(d.doc.Flush(), NO_ERROR);
  EXPECT_EQ(d.StoredSheet(), DefaultStyleSheet());
  d.doc.RemoveObject(stsh.get());
}

// The style list's rules on sheets changed from the default one.
TEST(StyleSheet, TheListFollowsNamesHiddenFlagsAndDefaultSlots) {
  // change edits the default sheet before it is placed, and names is the whole list expected
  // afterwards, in order.
  struct Case {
    const char* what;
    void (*change)(Sheet*);
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {"a hidden built-in style leaves the list, even a default one",
       [](Sheet* s) { Put(&s->slots[0], 10, 0x0002); },
       {u"Heading 1", u"Heading 2", u"Heading 3"}},
      {"a semi-hidden one too", [](Sheet* s) { Put(&s->slots[0], 10, 0x0100); }, {u"Heading 1", u"Heading 2", u"Heading 3"}},
      {"a user style is listed in name order",
       [](Sheet* s) { s->slots[13] = Definition(4094, 4, u"Body"); },
       {u"Body", u"Heading 1", u"Heading 2", u"Heading 3", u"Normal"}},
      {"a hidden user style is not", [](Sheet* s) { s->slots[13] = Definition(4094, 4, u"Body", 0x0002); },
       {u"Heading 1", u"Heading 2", u"Heading 3", u"Normal"}},
      {"a name of more than 255 characters counts the low byte only",
       [](Sheet* s) { s->slots[13] = Definition(4094, 0x0102, u"Zx"); },
       {u"Heading 1", u"Heading 2", u"Heading 3", u"Normal", u"Zx"}},
      {"a foreign built-in name is stored under the locale name",
       [](Sheet* s) { s->slots[0] = Definition(0, 8, u"Standard"); },
       {u"Heading 1", u"Heading 2", u"Heading 3", u"Normal"}},
      {"a user style in a default slot is replaced by the default style",
       [](Sheet* s) { s->slots[1] = Definition(4094, 4, u"Mine"); },
       {u"Heading 1", u"Heading 2", u"Heading 3", u"Normal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own copy of the document, so no sheet or FIB entry carries over from the
    // one before.
    SheetDocument d;
    OPEN_OR_SKIP(d);
    Sheet sheet = Sheet::Default();
    c.change(&sheet);
    d.Place(sheet.Serialize());
    DStsh stsh;
    d.doc.AddObject(&stsh);
    ASSERT_EQ(d.Load(&stsh), NO_ERROR);
    EXPECT_EQ(Names(stsh), c.names);
    // The expected names already fix the order; this also demands that CompareNames, on which the
    // list's order rests, agrees with it.
    for (uint32_t i = 0; i + 1 < stsh.GetStyleListSize(); ++i)
      EXPECT_LE(DStsh::CompareNames(Name(stsh, i), Name(stsh, i + 1)), 0);
    // Every definition after the changed ones still reads whole.
    StyleDefinition font;
    ASSERT_EQ(stsh.GetStyleDefinition(10, &font), NO_ERROR);
    EXPECT_EQ(font.name, u"Default Paragraph Font");
    d.doc.RemoveObject(&stsh);
  }
}

TEST(StyleSheet, AForeignNameIsRewrittenInPlaceAndTheFollowingDefinitionsMove) {
  SheetDocument d;
  OPEN_OR_SKIP(d);
  Sheet sheet = Sheet::Default();
  // u"Standard" is two characters longer than u"Normal", so the rename takes 4 bytes out and each
  // later definition moves forward by 4.
  sheet.slots[0] = Definition(0, 8, u"Standard");
  d.Place(sheet.Serialize());
  DStsh stsh;
  d.doc.AddObject(&stsh);
  ASSERT_EQ(d.Load(&stsh), NO_ERROR);
  uint32_t index = 0;
  ASSERT_TRUE(stsh.GetStyleIndexFromSti(0, &index));
  EXPECT_TRUE(stsh.DoesStyleExists(index));
  // Load alone makes the change, without AddStyle. The flush brings it to the file that
  // StoredSheet reads.
  ASSERT_EQ(d.doc.Flush(), NO_ERROR);
  Sheet expected = sheet;
  // The length fields must shrink with the name: Definition gives 44 bytes for the old name and 40
  // for the new one.
  expected.slots[0] = Definition(0, 6, u"Normal");
  EXPECT_EQ(d.StoredSheet(), expected.Serialize());
  d.doc.RemoveObject(&stsh);
}

TEST(StyleSheet, AUserStyleInADefaultSlotMakesWayForTheDefaultStyle) {
  SheetDocument d;
  OPEN_OR_SKIP(d);
  Sheet sheet = Sheet::Default();
  sheet.slots[1] = Definition(4094, 4, u"Mine");
  d.Place(sheet.Serialize());
  DStsh stsh;
  d.doc.AddObject(&stsh);
  ASSERT_EQ(d.Load(&stsh), NO_ERROR);
  uint32_t index = 0;
  ASSERT_TRUE(stsh.GetStyleIndexFromSti(1, &index));
  EXPECT_TRUE(stsh.DoesStyleExists(index));
  EXPECT_EQ(stsh.GetIstdFromStyleIndex(index), 1);
  ASSERT_EQ(d.doc.Flush(), NO_ERROR);
  // Slot 1 must hold the Heading 1 template and the other slots the default content, so the user
  // style is not moved to another slot.
  Sheet expected = Sheet::Default();
  ASSERT_TRUE(GetStyleTemplate(1, 18, &expected.slots[1]));
  EXPECT_EQ(d.StoredSheet(), expected.Serialize());
  d.doc.RemoveObject(&stsh);
}

TEST(StyleSheet, DamagedSheetsGiveAResultCode) {
  struct Case {
    const char* what;
    void (*change)(Bytes*);
  };
  // Offset 0 is the header's length word and 2 the slot count. Offset 648 is the first word behind
  // the header, the cbStd of Normal.
  const Case cases[] = {
      {"header longer than the sheet", [](Bytes* b) { Put(b, 0, 0xFFF0); }},
      {"header too short for its fields", [](Bytes* b) { Put(b, 0, 2); }},
      {"more slots than the sheet holds", [](Bytes* b) { Put(b, 2, 0x4000); }},
      {"a definition past the sheet's end", [](Bytes* b) { Put(b, 648, 0x7000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetDocument d;
    OPEN_OR_SKIP(d);
    Bytes sheet = DefaultStyleSheet();
    c.change(&sheet);
    d.Place(sheet);
    DStsh stsh;
    // Here the definition that runs past the end is the first of 15, which refuses the whole
    // sheet. Only a last definition cut short is tolerated, as the next test shows.
    EXPECT_EQ(d.Load(&stsh), wdmErrUnknown);
  }
}

TEST(StyleSheet, AFinalDefinitionCutShortEndsTheSheetBeforeIt) {
  // The sheet ends inside its last definition (as one corpus writer leaves it): the whole
  // definitions before it load, that slot reads as missing, nothing past the sheet is read.
  for (uint16_t cbStd : {1, 10, 0x7000}) {
    SCOPED_TRACE(cbStd);
    SheetDocument d;
    OPEN_OR_SKIP(d);
    Bytes sheet = DefaultStyleSheet();
    // The sheet's last two bytes are the length word of slot 14, so whatever length it claims, no
    // bytes follow.
    Put(&sheet, sheet.size() - 2, cbStd);
    d.Place(sheet);
    DStsh stsh;
    d.doc.AddObject(&stsh);
    ASSERT_EQ(d.Load(&stsh), NO_ERROR);
    uint32_t count = 0;
    ASSERT_EQ(stsh.GetStyleCount(&count), NO_ERROR);
    // Slot 14 is dropped from the count as well, which leaves slots 0 to 13.
    EXPECT_EQ(count, 14u);
    EXPECT_EQ(Names(stsh), (std::vector<std::u16string>{u"Heading 1", u"Heading 2", u"Heading 3", u"Normal"}));
    StyleDefinition definition;
    EXPECT_NE(stsh.GetStyleDefinition(14, &definition), NO_ERROR);
    d.doc.RemoveObject(&stsh);
  }
}

TEST(StyleSheet, UpxsAreBoundedByTheirDefinitionAndBuffer) {
  SheetDocument d;
  OPEN_OR_SKIP(d);
  Sheet sheet = Sheet::Default();
  Bytes past = Definition(4094, 4, u"Past");
  Put(&past, past.size() - 4, 40);  // the PAPX claims 40 bytes the definition lacks
  sheet.slots[13] = past;
  Bytes big = Definition(4094, 3, u"Big");
  // Takes off the two empty UPXs, so that a PAPX too large for the buffer can take their place.
  big.resize(big.size() - 4);
  big.push_back(0x02);  // a PAPX of 514 bytes
  big.push_back(0x02);
  // The 514 bytes of the PAPX and 2 more for the length word of an empty CHPX.
  big.resize(big.size() + 514 + 2, 0);
  // The length is set again to cover the added bytes (548 - 2 = 546). The PAPX then lies inside
  // its definition, and only the 512-byte buffer is left as a reason to refuse it.
  Put(&big, 0, static_cast<uint16_t>(big.size() - 2));
  sheet.slots[14] = big;
  d.Place(sheet.Serialize());
  DStsh stsh;
  ASSERT_EQ(d.Load(&stsh), NO_ERROR);
  uint8_t papx[512], chpx[512];
  uint16_t papxSize = 1, chpxSize = 1;
  // A caller that does not want the TAPX passes null for that pair.
  EXPECT_EQ(stsh.GetUpx(13, &papxSize, papx, &chpxSize, chpx, nullptr, nullptr), wdmErrUnknown);
  // The size was 1 before the call, so a failed read must reset it and not leave an old value for
  // the caller to use.
  EXPECT_EQ(papxSize, 0);
  EXPECT_EQ(stsh.GetUpx(14, &papxSize, papx, &chpxSize, chpx, nullptr, nullptr), wdmErrUnknown);
  // An istd the sheet does not have counts as a style without UPXs: success, with sizes of 0.
  EXPECT_EQ(stsh.GetUpx(200, &papxSize, papx, &chpxSize, chpx, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(papxSize, 0);
}

TEST(StyleSheet, AWalkUpALoopOfBaseStylesEnds) {
  SheetDocument d;
  OPEN_OR_SKIP(d);
  Sheet sheet = Sheet::Default();
  // Normal based on Table Normal, based on Normal.
  Put(&sheet.slots[0], 4, static_cast<uint16_t>(1 | (11 << 4)));
  // The low 4 bits keep the kind, 3 for a table style; the base in the upper bits now points back
  // to istd 0.
  Put(&sheet.slots[11], 4, static_cast<uint16_t>(3 | (0 << 4)));
  d.Place(sheet.Serialize());
  DStsh stsh;
  ASSERT_EQ(d.Load(&stsh), NO_ERROR);
  std::vector<uint16_t> chain;
  ASSERT_EQ(stsh.GetBaseChain(0, &chain), NO_ERROR);
  // The walk ends after as many steps as the sheet has slots and does not look for repeats, so the
  // loop of istd 0 and 11 fills 15 places.
  EXPECT_EQ(chain.size(), 15u);
  // Default Paragraph Font has no base style, so its chain is the style alone.
  ASSERT_EQ(stsh.GetBaseChain(10, &chain), NO_ERROR);
  EXPECT_EQ(chain, (std::vector<uint16_t>{10}));
}

TEST(StyleSheet, TheCacheKeepsOneCopyOfEachKindPerStyle) {
  SheetDocument d;
  OPEN_OR_SKIP(d);
  d.Place(DefaultStyleSheet());
  DStsh stsh;
  ASSERT_EQ(d.Load(&stsh), NO_ERROR);
  wdSmallPAP pap;
  // Loading a sheet does not fill this cache; an entry appears only through CacheStyle.
  EXPECT_FALSE(stsh.CheckCacheForStyle(1, &pap));
  pap.jc = 2;
  ASSERT_EQ(stsh.CacheStyle(1, pap), NO_ERROR);
  wdSmallPAP out;
  EXPECT_TRUE(stsh.CheckCacheForStyle(1, &out));
  EXPECT_EQ(out.jc, 2);
  // The typed null picks the character overload. Paragraph properties kept for a style must not
  // count as a hit for its character properties.
  EXPECT_FALSE(stsh.CheckCacheForStyle(1, static_cast<wdSmallCHP*>(nullptr)));
  EXPECT_FALSE(stsh.CheckCacheForStyle(99, &out));
  // Caching for an istd without a slot reports success, so callers need not check the range first.
  EXPECT_EQ(stsh.CacheStyle(99, pap), NO_ERROR);
}

// The decoded definitions kept stay within the cache's bound: a definition that would pass it empties
// the cache first.
TEST(StyleSheet, TheDecodedDefinitionsKeptStayWithinTheirBound) {
  // Uses the cache alone, without a document, so this test runs even when the corpus is absent.
  DStshDefinitionCache definitions;
  definitions.Reset(20);
  Bytes definition;
  ASSERT_TRUE(GetStyleTemplate(1, 18, &definition));
  // Decoding stops at the end given by cbStd, so the zeros added here change only the size. Four
  // such definitions are 240000 bytes and a fifth makes 300000, past the limit of 262144, so 20 of
  // them empty the cache several times.
  definition.resize(60000);
  for (uint16_t istd = 0; istd < 20; ++istd) {
    const DStshDefinitionCache::Entry* entry = definitions.Keep(istd, definition, 18);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->decodes);
    EXPECT_EQ(entry->definition.sti, 1);
    // Keep returns the stored entry itself. Such a pointer must not be used after a later Keep,
    // which may have emptied the cache.
    EXPECT_EQ(definitions.Find(istd), entry);
    EXPECT_LE(definitions.KeptBytes(), DStshDefinitionCache::kByteLimit);
  }
  // The first definition went when a later one would have passed the limit, although its slot
  // still exists.
  EXPECT_EQ(definitions.Find(0), nullptr);
  // Reset(20) makes slots 0 to 19, so 20 is the first istd without one.
  EXPECT_EQ(definitions.Keep(20, definition, 18), nullptr);
  EXPECT_EQ(definitions.Find(20), nullptr);
  definitions.Clear();
  EXPECT_EQ(definitions.KeptBytes(), 0u);
  EXPECT_EQ(definitions.Find(19), nullptr);
}

}  // namespace
}  // namespace lettrino
