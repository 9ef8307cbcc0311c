// The edge cases of page editing on pages laid out by hand: splits of full and single-run pages with
// their undo, shared grpprls, run splits, typed runs (filtered, overridden, in both paragraph length
// forms, after text no run covers), the insertion-point and base-override formats, and undo of a change
// the pages never saw.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/tests/support/MemoryDocument.h"
#include "platform/core/DByteView.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

// One page of runs starting at 1024, each 10 positions long, with the given stored grpprls (none for
// an empty one; equal grpprls share one copy) on page 2, its bin table in the table stream.
struct EditPages {
  // Setup failures are reported with EXPECT, because the ASSERT macros return from the function
  // they are in and a constructor cannot use them. The caller must choose runs that fit in 512
  // bytes: positions and descriptors grow from the front of the page, grpprls from its end.
  EditPages(uint32_t kind, const std::vector<Bytes>& grpprls) : doc(officina::test::MakeTempDir()) {
    // Size of a run's descriptor, which follows the n + 1 positions. In the 13-byte form just the
    // first byte, the grpprl's place, is filled in; the rest stays 0.
    const uint32_t d = kind == 12 ? 1 : 13;
    Bytes page(512, 0);
    DByteWriter w(page.data(), page.size());
    const uint32_t n = static_cast<uint32_t>(grpprls.size());
    uint32_t lowest = kind == 12 ? 511 : 510;
    std::map<Bytes, uint32_t> placed;
    for (uint32_t i = 0; i <= n; ++i) w.Put32(4 * i, 1024 + 10 * i);
    for (uint32_t i = 0; i < n; ++i) {
      const Bytes& g = grpprls[i];
      if (g.empty()) continue;
      if (placed.count(g) == 0) {
        // A character grpprl is stored after its length in bytes. A paragraph grpprl of odd size
        // is stored after (size + 1) / 2, so 5 bytes give 3; one of even size after a 0 and size /
        // 2, so 6 bytes give 0, 3.
        Bytes stored = kind == 12 ? Bytes{static_cast<uint8_t>(g.size())}
                       : g.size() % 2 ? Bytes{static_cast<uint8_t>((g.size() + 1) / 2)}
                                      : Bytes{0, static_cast<uint8_t>(g.size() / 2)};
        stored.insert(stored.end(), g.begin(), g.end());
        // A descriptor holds half the offset in one byte, so each grpprl must begin at an even
        // offset. For kBold alone on a character page, 511 - 4 = 507 is rounded down to 506 and
        // the descriptor becomes 253.
        lowest = (lowest - static_cast<uint32_t>(stored.size())) & ~1u;
        for (size_t k = 0; k < stored.size(); ++k) w.Put8(lowest + k, stored[k]);
        placed[g] = lowest;
      }
      // Runs with an empty grpprl skip this line, so their descriptor stays 0, which reads back as
      // offset 0: no stored grpprl.
      w.Put8(4 * (n + 1) + d * i, static_cast<uint8_t>(placed[g] / 2));
    }
    w.Put8(511, static_cast<uint8_t>(n));
    // Two blank blocks in front make the page block 2 of the stream, and the stream 3 blocks long,
    // so the next page added at its end is block 3.
    Bytes word(1024, 0);
    word.insert(word.end(), page.begin(), page.end());
    // One entry takes 12 bytes: the first position, the end position and the page number. With n
    // entries the size is 4 * (n + 1) + 4 * n.
    Bytes bin(12);
    DByteWriter b(bin.data(), bin.size());
    b.Put32(0, 1024);
    b.Put32(4, 1024 + 10 * n);
    b.Put32(8, 2);
    EXPECT_EQ(doc.Build(word, bin, {{kind, {0, 12}}}), NO_ERROR);
    // The change object has to be in the parameters before the state and the pages are loaded from
    // them; it gets its pointer back to the state once that exists.
    doc.Params()->genericChange = &changes;
    state = std::make_unique<DWordState>();
    EXPECT_EQ(state->Load(doc.Params(), nullptr, nullptr), NO_ERROR);
    changes.SetWordState(state.get());
    pages = kind == 12 ? static_cast<DPx*>(&chpx) : &papx;
    EXPECT_EQ(pages->Load(doc.Params(), doc.WordStream(), nullptr, kind), NO_ERROR);
  }
  // Opens a change in the pages first and in the state only if that worked. End, Undo and Redo
  // keep the same order, so a failure in the pages leaves the state's step undone and is what the
  // caller sees.
  BrmResult Start(uint32_t kind) {
    changes.SetKind(kind);
    BrmResult result = pages->StartChange();
    return result == NO_ERROR ? state->StartChange() : result;
  }
  BrmResult End() {
    BrmResult result = pages->EndChange();
    return result == NO_ERROR ? state->EndChange() : result;
  }
  BrmResult Undo() {
    BrmResult result = pages->Undo();
    return result == NO_ERROR ? state->Undo() : result;
  }
  BrmResult Redo() {
    BrmResult result = pages->Redo();
    return result == NO_ERROR ? state->Redo() : result;
  }
  // Flushes first, so that the copy shows the edits made in memory. Comparing two such copies
  // checks the whole block, unused bytes included.
  Bytes Page(uint32_t page) {
    EXPECT_EQ(pages->Flush(), NO_ERROR);
    const Bytes word = doc.WordBytes();
    return Bytes(word.begin() + 512 * page, word.begin() + 512 * (page + 1));
  }
  Bytes Grpprl(uint32_t fc) {
    uint8_t g[DPx::kGrpprlBufferSize];
    uint32_t length = 0;
    EXPECT_EQ(pages->GetGrpprlByOffset(fc, nullptr, &length, g), NO_ERROR);
    return Bytes(g, g + length);
  }
  // Byte offset within its page of the grpprl stored for the run at fc. Two runs of one page with
  // equal offsets share one copy, which comparing the grpprl bytes alone would not show.
  uint32_t Offset(uint32_t fc) {
    uint32_t run = 0, offset = 0;
    EXPECT_EQ(pages->SwitchFkpToOffset(fc, &run), NO_ERROR);
    EXPECT_EQ(pages->GetFkpEntryByIndex(run, nullptr, nullptr, &offset, nullptr, nullptr), NO_ERROR);
    return offset;
  }

  // Members are destroyed in reverse order, so the pages and the state go before the change object
  // and the document they were loaded with.
  test::MemoryDocument doc;
  DGenericChange changes;
  std::unique_ptr<DWordState> state;
  DChpx chpx;
  DPapx papx;
  DPx* pages = nullptr;
};

const Bytes kBold = {0x35, 0x08, 0x01};
const Bytes kItalic = {0x36, 0x08, 0x01};

TEST(PageEdit, APageOfOneRunCannotBeSplit) {
  EditPages p(12, {kBold});
  const Bytes before = p.Page(2);
  // With one run there is nothing to move to a second page, so the split is refused and neither
  // the page nor the bin table may change.
  EXPECT_EQ(p.pages->SplitFkp(2, DPx::kNotSet), wdmErrCantSplitFkp);
  EXPECT_EQ(p.Page(2), before);
  EXPECT_EQ(p.pages->GetBteCount(), 1u);
}

TEST(PageEdit, ASplitOfSevenRunsKeepsThreeAndUndoMergesThemBack) {
  // The seven runs cover 1024 to 1094. Three stay, up to 1054, and four move to the new page,
  // which takes block 3 just past the old end of the stream.
  EditPages p(12, {kBold, {}, kItalic, kBold, {}, kItalic, {0x42, 0x2A, 0x06}});
  const Bytes before = p.Page(2);
  ASSERT_EQ(p.Start(kChangeFormat), NO_ERROR);
  ASSERT_EQ(p.pages->SplitFkp(2, DPx::kNotSet), NO_ERROR);
  ASSERT_EQ(p.End(), NO_ERROR);
  ASSERT_EQ(p.pages->GetBteCount(), 2u);
  uint32_t start = 0, end = 0, page = 0;
  ASSERT_EQ(p.pages->GetBteByIndex(1, &start, &end, &page), NO_ERROR);
  EXPECT_EQ((std::vector<uint32_t>{start, end, page}), (std::vector<uint32_t>{1054, 1094, 3}));
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpEntryCount(), 3u);
  ASSERT_EQ(p.pages->SwitchFkpsByPage(3), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpEntryCount(), 4u);
  EXPECT_EQ(p.Grpprl(1085), (Bytes{0x42, 0x2A, 0x06}));
  ASSERT_EQ(p.pages->Flush(), NO_ERROR);
  // Two entries need three positions and two page numbers, 12 + 8 = 20 bytes; after the undo the
  // length is back to 12.
  EXPECT_EQ(p.doc.Fib()->GetDataLength(12), 20u);
  ASSERT_EQ(p.Undo(), NO_ERROR);
  EXPECT_EQ(p.pages->GetBteCount(), 1u);
  EXPECT_EQ(p.Page(2), before);
  // The block the split had added is not cut off the stream but kept as a free block, from where
  // redo can take it.
  ASSERT_EQ(p.doc.WordStream()->GetFreeBlockCount(), 1u);
  EXPECT_EQ(p.doc.WordStream()->GetFreeBlocks()[0].start, 3u * 512);
  EXPECT_EQ(p.doc.Fib()->GetDataLength(12), 12u);
  // Redo takes the freed block back.
  ASSERT_EQ(p.Redo(), NO_ERROR);
  EXPECT_EQ(p.doc.WordStream()->GetFreeBlocks()[0].end, 0u);
  EXPECT_EQ(p.Grpprl(1085), (Bytes{0x42, 0x2A, 0x06}));
}

TEST(PageEdit, AGrpprlAnotherRunStoresIsSharedAndTheLostOneComesBackOnUndo) {
  EditPages p(12, {kBold, kItalic});
  const Bytes before = p.Page(2);
  DPx::FormatEditType type = DPx::kUnchanged;
  uint32_t offset = 0;
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  // Asks how run 1 could go from italic to bold. Run 0 already stores bold, so the answer is to
  // point at that copy, and the flag tells that the italic grpprl loses its last user.
  ASSERT_EQ(p.pages->GetFormatEditType(1, kBold.data(), 3, kItalic.data(), 3, &type, &offset), NO_ERROR);
  EXPECT_EQ(type, DPx::kPointAtOther);
  EXPECT_EQ(offset, p.Offset(1024) | DPx::kLostFlag);
  ASSERT_EQ(p.Start(kChangeFormat), NO_ERROR);
  bool done = false;
  uint32_t runEnd = 0;
  ASSERT_EQ(p.pages->FormatRange(1034, 1044, kBold.data(), 3, kItalic.data(), 3, &done, &runEnd), NO_ERROR);
  ASSERT_EQ(p.End(), NO_ERROR);
  EXPECT_TRUE(done);
  EXPECT_EQ(p.Offset(1034), p.Offset(1024));
  ASSERT_EQ(p.Undo(), NO_ERROR);
  // Undo has to bring back the bytes of the italic grpprl as well as the descriptor, since no run
  // pointed at them after the change.
  EXPECT_EQ(p.Page(2), before);
  EXPECT_EQ(p.Grpprl(1034), kItalic);
}

TEST(PageEdit, ARangeEndingInsideARunSplitsItFirst) {
  EditPages p(12, {kBold});
  const Bytes merged = {0x35, 0x08, 0x01, 0x36, 0x08, 0x01};
  ASSERT_EQ(p.Start(kChangeFormat), NO_ERROR);
  // Starts as true so that the check below proves the call wrote false.
  bool done = true;
  uint32_t runEnd = 0;
  // The range stops at 1028 inside the run 1024-1034. This call only cuts the run there and
  // reports that it is not done; both halves stay bold, and the caller must ask again for the
  // format to be applied.
  ASSERT_EQ(p.pages->FormatRange(1024, 1028, merged.data(), 6, kBold.data(), 3, &done, &runEnd), NO_ERROR);
  EXPECT_FALSE(done);
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpEntryCount(), 2u);
  EXPECT_EQ(p.Grpprl(1027), kBold);
  // The same call now finds a run that ends exactly at 1028, so it applies the format and gives
  // that end as the place to go on from.
  ASSERT_EQ(p.pages->FormatRange(1024, 1028, merged.data(), 6, kBold.data(), 3, &done, &runEnd), NO_ERROR);
  EXPECT_TRUE(done);
  EXPECT_EQ(runEnd, 1028u);
  ASSERT_EQ(p.End(), NO_ERROR);
  EXPECT_EQ(p.Grpprl(1027), merged);
  EXPECT_EQ(p.Grpprl(1030), kBold);
}

TEST(PageEdit, AnUndoOfAnotherChangeDoesNothing) {
  EditPages p(12, {kBold});
  ASSERT_EQ(p.Start(kChangeFormat), NO_ERROR);
  bool done = false;
  ASSERT_EQ(p.pages->FormatRange(1024, 1034, kItalic.data(), 3, kBold.data(), 3, &done, nullptr), NO_ERROR);
  ASSERT_EQ(p.End(), NO_ERROR);
  // A change the pages took no part in.
  ASSERT_EQ(p.Start(kChangeFormat), NO_ERROR);
  ASSERT_EQ(p.End(), NO_ERROR);
  // The first undo takes back the empty second change. The pages must see that their last recorded
  // edit belongs to an earlier change and leave it alone, so the text stays italic until the
  // second undo.
  ASSERT_EQ(p.Undo(), NO_ERROR);
  EXPECT_EQ(p.Grpprl(1024), kItalic);
  ASSERT_EQ(p.Undo(), NO_ERROR);
  EXPECT_EQ(p.Grpprl(1024), kBold);
}

TEST(PageEdit, TypedTextAfterARevisionMarkGetsAFilteredCopy) {
  const Bytes marked = {0x35, 0x08, 0x01, 0x01, 0x08, 0x01};  // bold, sprmCFRMark
  EditPages p(12, {marked});
  ASSERT_EQ(p.Start(kChangeText), NO_ERROR);
  // The new text 1034-1036 takes its format from the run holding 1033, the last position of the
  // existing text.
  ASSERT_EQ(p.pages->AddText(1034, 1036, 1033), NO_ERROR);
  ASSERT_EQ(p.End(), NO_ERROR);
  EXPECT_EQ(p.Grpprl(1034), kBold);
  // The old run still needs its revision mark, so the filtered format has to be stored as a second
  // grpprl and cannot share the first.
  EXPECT_NE(p.Offset(1034), p.Offset(1024));
  ASSERT_EQ(p.Undo(), NO_ERROR);
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpEntryCount(), 1u);
}

TEST(PageEdit, TypedTextSharesAnUnfilteredGrpprlOrTakesTheOverride) {
  EditPages p(12, {kBold});
  ASSERT_EQ(p.pages->AddText(1034, 1036, 1033), NO_ERROR);
  EXPECT_EQ(p.Offset(1034), p.Offset(1024));
  const Bytes override = {0x01, 0x08, 0x01};  // kept as it is: no filtering
  ASSERT_EQ(p.pages->SetBaseOverrideFormat(override.data(), 3), NO_ERROR);
  ASSERT_EQ(p.pages->SetBaseOverrideFormat(nullptr, 0), NO_ERROR);  // length 0 keeps it
  // Without the override this text would get the bold of position 1035. The override wins, and its
  // revision mark sprm is not removed, unlike one taken over from neighbouring text.
  ASSERT_EQ(p.pages->AddText(1036, 1038, 1035), NO_ERROR);
  EXPECT_EQ(p.Grpprl(1036), override);
}

// Text before the first run lies in no run: it has the default format, and text typed after it
// takes that format in a run of its own; undo takes the run back.
TEST(PageEdit, TextTypedAfterUncoveredTextTakesTheDefaultFormat) {
  EditPages p(12, {kBold, kBold});
  const Bytes before = p.Page(2);
  ASSERT_EQ(p.Start(kChangeText), NO_ERROR);
  // Position 1020 lies before the first run at 1024, so there is no format to copy. The run for
  // 1044-1046 must not join the bold run that ends at 1044.
  ASSERT_EQ(p.pages->AddText(1044, 1046, 1020), NO_ERROR);
  ASSERT_EQ(p.End(), NO_ERROR);
  uint32_t run = 0, start = 0, end = 0;
  ASSERT_EQ(p.pages->SwitchFkpToOffset(1045, &run), NO_ERROR);
  ASSERT_EQ(p.pages->GetFkpEntryByIndex(run, &start, &end, nullptr, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(start, 1044u);
  EXPECT_EQ(end, 1046u);
  EXPECT_EQ(p.Offset(1044), 0u);
  EXPECT_EQ(p.Grpprl(1034), kBold);
  ASSERT_EQ(p.Undo(), NO_ERROR);
  EXPECT_EQ(p.Page(2), before);
}

TEST(PageEdit, AKeptInsertionPointFormatSurvivesOneClear) {
  EditPages p(12, {kBold});
  // The last argument asks for the format to be kept: the first clear uses up that request and
  // leaves the format pending, the second one removes it.
  ASSERT_EQ(p.chpx.SetInsertionPointFormat(kItalic.data(), 3, true), NO_ERROR);
  p.chpx.ClearInsertionPointFormat(false);
  EXPECT_TRUE(p.chpx.IsInsertionPointPending());
  ASSERT_EQ(p.pages->AddText(1034, 1036, 1033), NO_ERROR);
  EXPECT_EQ(p.Grpprl(1034), kItalic);
  p.chpx.ClearInsertionPointFormat(false);
  EXPECT_FALSE(p.chpx.IsInsertionPointPending());
  // A value other than 0, so that the check proves the length was written.
  uint32_t length = 9;
  p.chpx.GetInsertionPointFormat(nullptr, &length);
  EXPECT_EQ(length, 0u);
}

TEST(PageEdit, ParagraphGrpprlsAreStoredInTheirTwoLengthForms) {
  struct Case {
    Bytes grpprl;
    Bytes stored;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x03, 0x24, 0x01, 0x00}, {0x00, 0x03, 0x00, 0x00, 0x03, 0x24, 0x01, 0x00}},
      {{0x00, 0x00, 0x03, 0x24, 0x01}, {0x03, 0x00, 0x00, 0x03, 0x24, 0x01}},
  };
  for (const Case& c : cases) {
    EditPages p(13, {{0x00, 0x00}});
    // The override brings the grpprl of each case onto the page as it is, so the stored bytes can
    // be compared with the form expected for its size.
    ASSERT_EQ(p.pages->SetBaseOverrideFormat(c.grpprl.data(), static_cast<uint32_t>(c.grpprl.size())), NO_ERROR);
    ASSERT_EQ(p.pages->AddText(1034, 1036, 1033), NO_ERROR);
    const uint32_t offset = p.Offset(1034);
    const Bytes page = p.Page(2);
    EXPECT_EQ(Bytes(page.begin() + offset, page.begin() + offset + c.stored.size()), c.stored);
    EXPECT_EQ(p.Grpprl(1034), c.grpprl);
  }
}

TEST(PageEdit, TypingOnAFullPageStartsANewPageAndUndoFreesIt) {
  // 38 runs whose descriptors and grpprls leave 4 bytes free.
  std::vector<Bytes> grpprls;
  // The value i makes each grpprl different, so none is shared and each takes 8 bytes with its
  // length byte.
  for (uint8_t i = 0; i < 38; ++i) grpprls.push_back({0x42, 0x2A, i, 0x43, 0x4A, i, 0x00});
  // Eight more bytes make the first grpprl take 16. Positions and descriptors end at 39 * 4 + 38 =
  // 194 and the lowest grpprl starts at 494 - 37 * 8 = 198, which leaves the 4 free bytes.
  grpprls[0].insert(grpprls[0].end(), {0x35, 0x08, 0x01, 0x36, 0x08, 0x01, 0x00, 0x00});
  EditPages p(12, grpprls);
  const Bytes before = p.Page(2);
  ASSERT_EQ(p.Start(kChangeText), NO_ERROR);
  // Another run needs 5 bytes, a position and a descriptor, even if it shares a grpprl. With 4
  // free it goes to a new page, which therefore needs its own copy of the grpprl.
  ASSERT_EQ(p.pages->AddText(1404, 1406, 1403), NO_ERROR);
  // Lengthens the run just added from 1406 to 1410 instead of making another one; redo must bring
  // back this longer end too.
  ASSERT_EQ(p.pages->AppendText(1406, 1410), NO_ERROR);
  ASSERT_EQ(p.End(), NO_ERROR);
  ASSERT_EQ(p.pages->GetBteCount(), 2u);
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpSizeAvailable(), 4u);
  EXPECT_EQ(p.Grpprl(1408), grpprls.back());
  ASSERT_EQ(p.Undo(), NO_ERROR);
  EXPECT_EQ(p.pages->GetBteCount(), 1u);
  EXPECT_EQ(p.Page(2), before);
  ASSERT_EQ(p.Redo(), NO_ERROR);
  EXPECT_EQ(p.Grpprl(1409), grpprls.back());
  uint32_t end = 0;
  ASSERT_EQ(p.pages->GetBteByIndex(1, nullptr, &end, nullptr), NO_ERROR);
  EXPECT_EQ(end, 1410u);
}

TEST(PageEdit, RemovingTheLastCharacterTakesBackItsRunOrShortensIt) {
  EditPages p(12, {kBold});
  // The pending italic gives the typed text a format of its own, different from the bold run
  // before it.
  ASSERT_EQ(p.chpx.SetInsertionPointFormat(kItalic.data(), 3, false), NO_ERROR);
  ASSERT_EQ(p.pages->AddText(1034, 1036, 1033), NO_ERROR);
  // One character typed in this change: its run goes.
  p.changes.AddText(DGenericChange::kNoTextbox, 1034, 1);
  ASSERT_EQ(p.pages->RemoveLastChar(1034), NO_ERROR);
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpEntryCount(), 1u);
  uint32_t end = 0;
  ASSERT_EQ(p.pages->GetBteByIndex(0, nullptr, &end, nullptr), NO_ERROR);
  EXPECT_EQ(end, 1034u);
  // More typed: the run only loses the character; a position not at the end changes nothing.
  ASSERT_EQ(p.pages->AddText(1034, 1040, 1033), NO_ERROR);
  p.changes.AddText(DGenericChange::kNoTextbox, 1036, 2);
  ASSERT_EQ(p.pages->RemoveLastChar(1030), NO_ERROR);
  // Characters are two bytes wide here: the run 1034-1040 loses its last one and ends at 1038, and
  // the bin table's end follows.
  ASSERT_EQ(p.pages->RemoveLastChar(1038), NO_ERROR);
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpEntryCount(), 2u);
  ASSERT_EQ(p.pages->GetBteByIndex(0, nullptr, &end, nullptr), NO_ERROR);
  EXPECT_EQ(end, 1038u);
}

// Paragraph text appended without a mark gets an open run reaching one character past it (after a bare
// run over the stretch before it); the next appended mark's run takes the open run's place, and undo
// and redo give back each state, also when the open run was alone on a page of its own.
TEST(PageEdit, AnOpenRunGivesWayToTheNextMarkAcrossUndoAndRedo) {
  struct Case {
    const char* name;
    uint32_t textStart, markStart;
  };
  // The 29 runs end at 1314. In the first case 1314-1400 lies between them and the text and gets
  // the bare run; in the second the text begins right at 1314.
  const Case cases[] = {{"open run after a stretch, beside it on a new page", 1400, 1404},
                        {"open run alone on a new page", 1314, 1318}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 29 runs without grpprls leave no room for another run on page 2.
    EditPages p(13, std::vector<Bytes>(29));
    const Bytes before = p.Page(2);
    auto runOf = [&p](uint32_t fc) {
      uint32_t run = 0, start = 0, end = 0;
      EXPECT_EQ(p.pages->SwitchFkpToOffset(fc, &run), NO_ERROR);
      EXPECT_EQ(p.pages->GetFkpEntryByIndex(run, &start, &end, nullptr, nullptr, nullptr), NO_ERROR);
      return std::make_pair(start, end);
    };
    ASSERT_EQ(p.Start(kChangeText), NO_ERROR);
    ASSERT_EQ(p.papx.CoverTextWithoutMark(c.textStart, c.markStart), NO_ERROR);
    ASSERT_EQ(p.End(), NO_ERROR);
    const std::pair<uint32_t, uint32_t> open{c.textStart, c.markStart + 2};
    EXPECT_EQ(runOf(c.textStart), open);
    ASSERT_EQ(p.Start(kChangeText), NO_ERROR);
    // The mark's text starts at markStart, yet its run must begin at textStart, because it
    // replaces the open run and so covers the paragraph's earlier text: 1400-1406 becomes
    // 1400-1408.
    ASSERT_EQ(p.pages->AddText(c.markStart, c.markStart + 4, 1313), NO_ERROR);
    ASSERT_EQ(p.End(), NO_ERROR);
    const std::pair<uint32_t, uint32_t> closed{c.textStart, c.markStart + 4};
    EXPECT_EQ(runOf(c.markStart), closed);
    EXPECT_EQ(p.pages->GetBteCount(), 2u);
    ASSERT_EQ(p.Undo(), NO_ERROR);
    EXPECT_EQ(runOf(c.textStart), open);
    ASSERT_EQ(p.Undo(), NO_ERROR);
    EXPECT_EQ(p.pages->GetBteCount(), 1u);
    EXPECT_EQ(p.Page(2), before);
    ASSERT_EQ(p.Redo(), NO_ERROR);
    EXPECT_EQ(runOf(c.textStart), open);
    ASSERT_EQ(p.Redo(), NO_ERROR);
    EXPECT_EQ(runOf(c.markStart), closed);
    EXPECT_EQ(p.pages->GetBteCount(), 2u);
  }
}

TEST(PageEdit, AParagraphMarkTakenBackTakesItsRun) {
  EditPages p(13, {{0x00, 0x00}});
  ASSERT_EQ(p.pages->AddText(1034, 1036, 1033), NO_ERROR);
  // The change object is not told of any typed character here, unlike in the character case above;
  // the run of a paragraph mark goes with its mark all the same.
  ASSERT_EQ(p.pages->RemoveLastChar(1034), NO_ERROR);
  ASSERT_EQ(p.pages->SwitchFkpsByPage(2), NO_ERROR);
  EXPECT_EQ(p.pages->GetFkpEntryCount(), 1u);
}

}  // namespace
}  // namespace lettrino
