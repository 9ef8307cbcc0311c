// Edits of a real word document reach the view through the model's own messages: after each one
// the view's pagination equals a fresh layout of the edited document.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/PaginationSnapshot.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace viewmodeleditstest {

using test::FakeExtender;
using testing::Laid;
using testing::LayoutHarness;
using testing::Take;

ltn_pagination_settings Settings() {
  ltn_pagination_settings s{};
  s.width = 160;
  s.viewModeMask = 1;
  s.height = 480;
  s.textWidth = 150;
  s.margin = 4;
  s.dpi = 72;
  return s;
}

// The binary model closing its document when it goes (after the view that listens to it).
struct ClosingModel : DWordModel {
  ~ClosingModel() override { CloseFile(); }
};

// A word document opened by the binary model and laid out whole in a view.
struct LaidOutDocument {
  explicit LaidOutDocument(const std::string& path) : extender(officina::test::MakeTempDir()) {
    unsigned flags = 0;
    opened = file.Init(path.c_str());
    if (opened == NO_ERROR) opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    if (opened == NO_ERROR) opened = view.Init(&model, model.GetSelectionChanger(), &extender);
    if (opened == NO_ERROR) opened = view.CreateWordWrapPagination(harness.manager, Settings(), 0x7fff7fff, this, &pagination);
    for (int i = 0; i < 2000 && opened == NO_ERROR; ++i) opened = view.PaginateChunk(pagination, nullptr);
    if (opened == wpViewErrPaginationComplete) opened = NO_ERROR;
  }
  // Replaces [start, end) of the main text as one change the views hear of; the model's answer.
  BrmResult Edit(unsigned start, unsigned end, const std::u16string& units) {
    VString text;
    BrmResult result = text.SetString(reinterpret_cast<const unsigned short*>(units.data()),
                                      static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE);
    DSelection document{start, end}, story{start, end};
    if (result == NO_ERROR) result = model.SetDataDomain(kDomainMain);
    if (result == NO_ERROR) result = model.StartLinkedChange(kChangeText, true);
    if (result != NO_ERROR) return result;
    result = model.EditText(&document, &story, &text, model.GetDataChangeMessage(), 0);
    if (result == NO_ERROR) result = model.BroadcastDataChange();
    const BrmResult ended = model.EndLinkedChange();
    return result != NO_ERROR ? result : ended;
  }
  // The first position of `word` in the main text (0 when it is not there, with a failure).
  unsigned At(const std::u16string& word) {
    unsigned end = 0;
    VString all;
    EXPECT_EQ(NO_ERROR, model.GetDomainRange(kDomainMain, nullptr, &end));
    EXPECT_EQ(NO_ERROR, model.GetText(kDomainMain, 0, end, &all));
    const std::u16string text(reinterpret_cast<const char16_t*>(all.GetWideStringPointer()), all.GetNumChars());
    const size_t found = text.find(word);
    EXPECT_NE(std::u16string::npos, found) << "a word missing";
    return found == std::u16string::npos ? 0 : static_cast<unsigned>(found);
  }
  // Puts the paragraph holding `cp` in list `list` (0: out of lists), as one change the views hear of.
  BrmResult SetList(unsigned cp, uint16_t list) {
    DParaFormat format;
    format.list = list;
    format.listLevel = list != 0 ? 1 : 0;
    format.SetAttributeChange(DParaFormat::kList, true);
    format.SetAttributeChange(DParaFormat::kListLevel, true);
    const DSelection selected{cp, cp + 1};
    BrmResult result = model.SetSelection(kDomainMain, 1, &selected, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
    return result == NO_ERROR ? model.SetParagraphFormat(&format) : result;
  }
  // The view's pagination equals a fresh layout of the document as it stands.
  void ExpectFresh(const std::string& step) {
    Laid fresh(&model, Settings(), 0x7fff7fff);
    ASSERT_GT(fresh.Run(), 0);
    const testing::Snapshot want = Take(fresh.pagination), got = Take(*pagination);
    EXPECT_TRUE(want == got) << step << "\n" << testing::Describe(want, 0) << "\n" << testing::Describe(got, 0);
  }

  FakeExtender extender;
  VFile file;
  ClosingModel model;
  LayoutHarness harness;
  DLTNView view;
  DPagination* pagination = nullptr;
  BrmResult opened = NO_ERROR;
};

TEST(ViewModelEdits, IncrementalEqualsFreshOnTheWordModel) {
  LaidOutDocument doc(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc");
  ASSERT_EQ(NO_ERROR, doc.opened);
  // Edits before the document's table: a word, a paragraph mark, a deletion inside a paragraph,
  // one over a paragraph mark, text at the very start.
  struct Case {
    const char* name;
    unsigned start, end;
    std::u16string text;
  };
  const Case cases[] = {
      {"a word", 3, 3, u" inserted words that wrap"},
      {"a paragraph mark", 6, 6, u"\r"},
      {"a deletion inside a paragraph", 8, 12, u""},
      {"a deletion over a paragraph mark", 5, 9, u""},
      {"text at the start", 0, 0, u"Start "},
  };
  const testing::Snapshot original = Take(*doc.pagination);
  for (const Case& c : cases) {
    ASSERT_EQ(NO_ERROR, doc.Edit(c.start, c.end, c.text));
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh(c.name));
  }
  // Undoing every edit, then redoing one, through the model's own messages.
  for (size_t undone = 0; undone < sizeof(cases) / sizeof(cases[0]); ++undone) {
    ASSERT_EQ(NO_ERROR, doc.model.Undo());
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh("undo " + std::to_string(undone)));
  }
  EXPECT_TRUE(original == Take(*doc.pagination));
  ASSERT_EQ(NO_ERROR, doc.model.Redo());
  ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh("redo"));
}

// Deletions from inside one cell into another empty the cells' parts one by one; after the edit, its
// undo, its redo and a second undo the view's pagination equals a fresh layout of the document.
TEST(ViewModelEdits, DeletionsAcrossCellsUndoAndRedoAsAFreshLayout) {
  struct Case {
    const char* name;
    unsigned start, end;
  };
  // edits.doc's table: A1 at 25, B1 at 28, A2 at 32, B2 at 35.
  const Case cases[] = {{"into the next cell", 26, 29}, {"into the next row", 28, 36}, {"from a row's start", 25, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaidOutDocument doc(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc");
    ASSERT_EQ(NO_ERROR, doc.opened);
    ASSERT_EQ(NO_ERROR, doc.Edit(c.start, c.end, u""));
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh("deleted"));
    ASSERT_EQ(NO_ERROR, doc.model.Undo());
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh("undone"));
    ASSERT_EQ(NO_ERROR, doc.model.Redo());
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh("redone"));
    ASSERT_EQ(NO_ERROR, doc.model.Undo());
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh("undone again"));
  }
}

// A paragraph's automatic space depends on its neighbours (the document's first paragraph, list items
// next to each other, a list's last item): edits that change a neighbour's standing (a mark typed or
// deleted at the document's start, a list applied to or removed from the paragraph before or after,
// paragraphs joined or split in a list) change the neighbour's spacing in the model and in the view.
// auto_spacing_browser.doc (make_auto_spacing_docs.py): every paragraph but "Styled" asks for 14 pt
// before and after, "Listed" is a list item and the last paragraph.
TEST(ViewModelEdits, NeighboursAutomaticSpacingFollowsEdits) {
  LaidOutDocument doc(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/auto_spacing_browser.doc");
  ASSERT_EQ(NO_ERROR, doc.opened);
  wdSmallPAP listed;
  ASSERT_EQ(NO_ERROR, doc.model.GetParagraphFormat(kDomainMain, doc.At(u"Listed"), nullptr, nullptr, &listed));
  ASSERT_NE(0, listed.ilfo);
  const auto list = static_cast<uint16_t>(listed.ilfo);
  struct Case {
    const char* name;
    std::function<BrmResult()> edit;
    const char16_t* neighbour;  // the paragraph whose spacing the edit changes
    uint32_t before, after;     // its spacing after the edit
  };
  const Case cases[] = {
      {"a mark typed at the document's start", [&] { return doc.Edit(0, 0, u"\r"); }, u"Plain", 280, 280},
      {"the mark at the start deleted", [&] { return doc.Edit(0, 1, u""); }, u"Plain", 0, 280},
      {"the paragraph before the item listed", [&] { return doc.SetList(doc.At(u"Link"), list); }, u"Listed", 0, 0},
      {"the item after a list item unlisted", [&] { return doc.SetList(doc.At(u"Listed"), 0); }, u"Link", 0, 280},
      {"the item listed again", [&] { return doc.SetList(doc.At(u"Listed"), list); }, u"Link", 0, 0},
      {"a mark typed in the last item", [&] { return doc.Edit(doc.At(u"Listed") + 3, doc.At(u"Listed") + 3, u"\r"); },
       u"Lis", 0, 0},
      {"the paragraph after a list joined into it", [&] { return doc.Edit(doc.At(u"ted") - 1, doc.At(u"ted"), u""); },
       u"Lis", 0, 0},
      {"the paragraph before the item unlisted", [&] { return doc.SetList(doc.At(u"Link"), 0); }, u"Listed", 280, 0},
  };
  const auto spacing = [&doc](const char16_t* word, uint32_t* before, uint32_t* after) {
    wdSmallPAP pap;
    ASSERT_EQ(NO_ERROR, doc.model.GetParagraphFormat(kDomainMain, doc.At(word), nullptr, nullptr, &pap));
    *before = pap.dyaBefore;
    *after = pap.dyaAfter;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t before = 0, after = 0, again = 0, againAfter = 0;
    ASSERT_NO_FATAL_FAILURE(spacing(c.neighbour, &before, &after));  // the model keeps the neighbour's answer
    ASSERT_EQ(NO_ERROR, c.edit());
    ASSERT_NO_FATAL_FAILURE(spacing(c.neighbour, &before, &after));
    EXPECT_EQ(c.before, before);
    EXPECT_EQ(c.after, after);
    ASSERT_NO_FATAL_FAILURE(spacing(u"Styled", &again, &againAfter));
    ASSERT_NO_FATAL_FAILURE(spacing(c.neighbour, &again, &againAfter));
    EXPECT_EQ(before, again);
    EXPECT_EQ(after, againAfter);
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh(c.name));
  }
  for (size_t undone = 0; undone < std::size(cases); ++undone) {
    ASSERT_EQ(NO_ERROR, doc.model.Undo());
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh("undo " + std::to_string(undone)));
  }
}

// Random edit scripts over the main text of corpus documents with tables, notes and fields
// (characters, words, paragraph marks, deletions up to 40 characters, which may cross paragraphs,
// cells and row ends; edits the model refuses are passed over), then every edit undone and one
// redone: after each step the view's pagination equals a fresh layout of the document as it stands.
TEST(ViewModelEdits, IncrementalEqualsFreshOnCorpusDocuments) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  int total = 0;
  std::mt19937 random(85);
  for (const char* name : {"table-merges.doc", "57603-seven_columns.doc", "footnote.doc", "test2.doc"}) {
    SCOPED_TRACE(name);
    LaidOutDocument doc(officina::test::CorpusDir() + "/document/" + name);
    ASSERT_EQ(NO_ERROR, doc.opened);
    const char16_t* const texts[] = {u"x", u" inserted words", u"\r", u"two\rparagraphs "};
    int applied = 0;
    std::string log;
    for (int step = 0; step < 14; ++step) {
      unsigned end = 0;
      ASSERT_EQ(NO_ERROR, doc.model.GetDomainRange(kDomainMain, nullptr, &end));
      if (end <= 1) break;  // everything deleted
      const unsigned at = static_cast<unsigned>(random() % (end - 1));
      const bool deletion = random() % 3 == 0;
      // A caret never stands on a row's end mark: nothing is typed there.
      unsigned rowStart = 0, rowEnd = 0;
      wdSmallTAP row;
      if (!deletion && doc.model.GetRowFormat(kDomainMain, at, 1, &rowStart, &rowEnd, &row) == NO_ERROR &&
          rowEnd == at + 1)
        continue;
      const unsigned removed = deletion ? std::min<unsigned>(end - 1 - at, 1 + random() % 40) : 0;
      const std::u16string text = deletion ? u"" : texts[random() % 4];
      if (doc.Edit(at, at + removed, text) != NO_ERROR) continue;
      ++applied;
      log += " [" + std::to_string(at) + "-" + std::to_string(removed) + "+" + std::to_string(text.size()) + "]";
      ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh(log));
    }
    total += applied;
    for (int undone = 0; undone < applied; ++undone) {
      ASSERT_EQ(NO_ERROR, doc.model.Undo());
      ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh(log + " undo " + std::to_string(undone)));
    }
    ASSERT_EQ(NO_ERROR, doc.model.Redo());
    ASSERT_NO_FATAL_FAILURE(doc.ExpectFresh(log + " redo"));
  }
  EXPECT_GE(total, 28) << "the model refused most edits";
}

// What callback 1 receives: each pagination id, view mode and rectangle.
struct Invalidations {
  std::vector<std::pair<ltn_view_mode, ofc_rect>> areas;
  void* id = nullptr;
};

void RecordInvalidation(ltn_pagination* id, ltn_view_mode mode, const ofc_rect* rect, void* user) {
  auto* seen = static_cast<Invalidations*>(user);
  seen->id = id;
  seen->areas.push_back({mode, *rect});
}

// A selection that appears, grows and goes is redrawn each time: callback 1 covers the rectangles
// of the selected range (old and new) on the main text, and callback 2 gets one invalidate command.
TEST(ViewModelEdits, SelectionChangesAreRedrawn) {
  LaidOutDocument doc(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc");
  ASSERT_EQ(NO_ERROR, doc.opened);
  Invalidations seen;
  std::vector<ltn_update_command> commands;
  ASSERT_EQ(NO_ERROR, doc.view.RegisterCallback(LTN_CALLBACK_INVALIDATE_RECT,
                                                reinterpret_cast<ltn_callback>(&RecordInvalidation), &seen));
  auto record = [](ltn_pagination*, const ltn_update_command* list, uint32_t count, void* user) {
    auto* kept = static_cast<std::vector<ltn_update_command>*>(user);
    kept->insert(kept->end(), list, list + count);
  };
  ASSERT_EQ(NO_ERROR, doc.view.RegisterCallback(LTN_CALLBACK_UPDATE_COMMANDS,
                                                reinterpret_cast<ltn_callback>(+record), &commands));
  const auto expectCovers = [&](uint32_t start, uint32_t end, const char* step) {
    ASSERT_FALSE(seen.areas.empty()) << step << ": nothing redrawn";
    CharRegion region;
    ASSERT_EQ(NO_ERROR, doc.pagination->GetRegionForCharacterRange(0, start, end, &region));
    ASSERT_GT(region.count, 0u);
    const ofc_rect want = BoundsOfRects(region.rects, region.count);
    const ofc_rect got = seen.areas.back().second;
    EXPECT_EQ(LTN_VIEW_MODE_MAIN, seen.areas.back().first) << step;
    EXPECT_EQ(static_cast<void*>(&doc), seen.id) << step;
    EXPECT_LE(got.x, want.x) << step;
    EXPECT_LE(got.y, want.y) << step;
    EXPECT_GE(got.x + got.width, want.x + want.width) << step;
    EXPECT_GE(got.y + got.height, want.y + want.height) << step;
    ASSERT_FALSE(commands.empty()) << step;
    EXPECT_EQ(1u, commands.back().kind) << step;
    EXPECT_EQ(got.y, commands.back().rect.y) << step;
    seen.areas.clear();
    commands.clear();
  };
  const DSelection word{2, 6};
  ASSERT_EQ(NO_ERROR, doc.model.SetSelection(kDomainMain, 1, &word, static_cast<SelectionSourceType>(1), kNoLimit,
                                             kNoLimit));
  ASSERT_NO_FATAL_FAILURE(expectCovers(2, 6, "a word selected"));
  const DSelection longer{2, 20};
  ASSERT_EQ(NO_ERROR, doc.model.SetSelection(kDomainMain, 1, &longer, static_cast<SelectionSourceType>(2), kNoLimit,
                                             kNoLimit));
  ASSERT_NO_FATAL_FAILURE(expectCovers(6, 20, "the selection grown"));
  const DSelection caret{9, 9};
  ASSERT_EQ(NO_ERROR, doc.model.SetSelection(kDomainMain, 1, &caret, static_cast<SelectionSourceType>(1), kNoLimit,
                                             kNoLimit));
  ASSERT_NO_FATAL_FAILURE(expectCovers(2, 20, "the selection gone"));
  // Without either callback a selection change redraws nothing.
  ASSERT_EQ(NO_ERROR, doc.view.RegisterCallback(LTN_CALLBACK_INVALIDATE_RECT, nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, doc.view.RegisterCallback(LTN_CALLBACK_UPDATE_COMMANDS, nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, doc.model.SetSelection(kDomainMain, 1, &word, static_cast<SelectionSourceType>(1), kNoLimit,
                                             kNoLimit));
  EXPECT_TRUE(seen.areas.empty());
  EXPECT_TRUE(commands.empty());
}

}  // namespace viewmodeleditstest
}  // namespace lettrino
