// Edits of a real word document reach the view through the model's own messages: after each one
// the view's pagination equals a fresh layout of the edited document.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/PaginationSnapshot.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/view/DLTNView.h"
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

}  // namespace viewmodeleditstest
}  // namespace lettrino
