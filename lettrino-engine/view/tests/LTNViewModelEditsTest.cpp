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

TEST(ViewModelEdits, IncrementalEqualsFreshOnTheWordModel) {
  const std::string folder = officina::test::MakeTempDir();
  FakeExtender extender(folder);
  VFile file;
  ASSERT_EQ(NO_ERROR,
            file.Init((officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc").c_str()));
  DWordModel model;
  unsigned flags = 0;
  ASSERT_EQ(NO_ERROR, model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags));
  {
    LayoutHarness harness;
    DLTNView view;
    ASSERT_EQ(NO_ERROR, view.Init(&model, model.GetSelectionChanger(), &extender));
    DPagination* pagination = nullptr;
    ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(harness.manager, Settings(), 0x7fff7fff, this, &pagination));
    BrmResult result = NO_ERROR;
    for (int i = 0; i < 200 && result == NO_ERROR; ++i) result = view.PaginateChunk(pagination, nullptr);
    ASSERT_EQ(wpViewErrPaginationComplete, result);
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
    const testing::Snapshot original = Take(*pagination);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      VString text;
      ASSERT_EQ(NO_ERROR, text.SetString(reinterpret_cast<const unsigned short*>(c.text.data()),
                                         static_cast<unsigned>(c.text.size()), VString::kEncodingUTF16LE));
      DSelection document{c.start, c.end}, story{c.start, c.end};
      ASSERT_EQ(NO_ERROR, model.SetDataDomain(kDomainMain));
      ASSERT_EQ(NO_ERROR, model.StartLinkedChange(kChangeText, true));
      ASSERT_EQ(NO_ERROR, model.EditText(&document, &story, &text, model.GetDataChangeMessage(), 0));
      ASSERT_EQ(NO_ERROR, model.BroadcastDataChange());
      ASSERT_EQ(NO_ERROR, model.EndLinkedChange());
      Laid fresh(&model, Settings(), 0x7fff7fff);
      ASSERT_GT(fresh.Run(), 0);
      const testing::Snapshot want = Take(fresh.pagination), got = Take(*pagination);
      std::string lines;
      for (const auto& l : want.lines[0]) lines += " " + std::to_string(l.first) + "/" + std::to_string(l.second);
      lines += " |";
      for (const auto& l : got.lines[0]) lines += " " + std::to_string(l.first) + "/" + std::to_string(l.second);
      EXPECT_TRUE(want == got) << lines;
    }
    // Undoing every edit, then redoing one, through the model's own messages.
    for (size_t undone = 0; undone < sizeof(cases) / sizeof(cases[0]); ++undone) {
      SCOPED_TRACE(undone);
      ASSERT_EQ(NO_ERROR, model.Undo());
      Laid fresh(&model, Settings(), 0x7fff7fff);
      ASSERT_GT(fresh.Run(), 0);
      EXPECT_TRUE(Take(fresh.pagination) == Take(*pagination));
    }
    EXPECT_TRUE(original == Take(*pagination));
    ASSERT_EQ(NO_ERROR, model.Redo());
    Laid redone(&model, Settings(), 0x7fff7fff);
    ASSERT_GT(redone.Run(), 0);
    EXPECT_TRUE(Take(redone.pagination) == Take(*pagination));
  }
  model.CloseFile();
}

// Random edit scripts over the main text of corpus documents with tables, notes and fields
// (characters, words, paragraph marks, deletions up to 40 characters, which may cross paragraphs
// and row ends; edits the model refuses are passed over), then every edit undone and one redone:
// after each step the view's pagination equals a fresh layout of the document as it stands.
TEST(ViewModelEdits, IncrementalEqualsFreshOnCorpusDocuments) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string corpus = officina::test::CorpusDir() + "/document/";
  int total = 0;
  std::mt19937 random(85);
  for (const char* name : {"table-merges.doc", "57603-seven_columns.doc", "footnote.doc", "test2.doc"}) {
    SCOPED_TRACE(name);
    FakeExtender extender(officina::test::MakeTempDir());
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init((corpus + name).c_str()));
    DWordModel model;
    unsigned flags = 0;
    ASSERT_EQ(NO_ERROR, model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags));
    {
      LayoutHarness harness;
      DLTNView view;
      ASSERT_EQ(NO_ERROR, view.Init(&model, model.GetSelectionChanger(), &extender));
      DPagination* pagination = nullptr;
      ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(harness.manager, Settings(), 0x7fff7fff, this, &pagination));
      BrmResult result = NO_ERROR;
      for (int i = 0; i < 2000 && result == NO_ERROR; ++i) result = view.PaginateChunk(pagination, nullptr);
      ASSERT_EQ(wpViewErrPaginationComplete, result);
      auto expectFresh = [&](const std::string& step) {
        Laid fresh(&model, Settings(), 0x7fff7fff);
        ASSERT_GT(fresh.Run(), 0);
        const testing::Snapshot want = Take(fresh.pagination), got = Take(*pagination);
        EXPECT_TRUE(want == got) << step << "\n" << testing::Describe(want, 0) << "\n" << testing::Describe(got, 0);
      };
      const char16_t* const texts[] = {u"x", u" inserted words", u"\r", u"two\rparagraphs "};
      int applied = 0;
      std::string log;
      for (int step = 0; step < 14; ++step) {
        unsigned end = 0;
        ASSERT_EQ(NO_ERROR, model.GetDomainRange(kDomainMain, nullptr, &end));
        if (end <= 1) break;  // everything deleted
        const unsigned at = static_cast<unsigned>(random() % (end - 1));
        const bool deletion = random() % 3 == 0;
        // A caret never stands on a row's end mark: nothing is typed there.
        unsigned rowStart = 0, rowEnd = 0;
        wdSmallTAP row;
        if (!deletion && model.GetRowFormat(kDomainMain, at, 1, &rowStart, &rowEnd, &row) == NO_ERROR && rowEnd == at + 1)
          continue;
        const unsigned removed = deletion ? std::min<unsigned>(end - 1 - at, 1 + random() % 40) : 0;
        const std::u16string text = deletion ? u"" : texts[random() % 4];
        VString inserted;
        ASSERT_EQ(NO_ERROR, inserted.SetString(reinterpret_cast<const unsigned short*>(text.data()),
                                               static_cast<unsigned>(text.size()), VString::kEncodingUTF16LE));
        DSelection document{at, at + removed}, story{at, at + removed};
        ASSERT_EQ(NO_ERROR, model.SetDataDomain(kDomainMain));
        ASSERT_EQ(NO_ERROR, model.StartLinkedChange(kChangeText, true));
        const BrmResult edited = model.EditText(&document, &story, &inserted, model.GetDataChangeMessage(), 0);
        if (edited == NO_ERROR) ASSERT_EQ(NO_ERROR, model.BroadcastDataChange());
        ASSERT_EQ(NO_ERROR, model.EndLinkedChange());
        if (edited != NO_ERROR) continue;
        ++applied;
        log += " [" + std::to_string(at) + "-" + std::to_string(removed) + "+" + std::to_string(text.size()) + "]";
        ASSERT_NO_FATAL_FAILURE(expectFresh(log + " edit at " + std::to_string(at) + " removing " + std::to_string(removed) +
                                            " inserting " + std::to_string(text.size())));
      }
      total += applied;
      for (int undone = 0; undone < applied; ++undone) {
        ASSERT_EQ(NO_ERROR, model.Undo());
        ASSERT_NO_FATAL_FAILURE(expectFresh(log + " undo " + std::to_string(undone)));
      }
      ASSERT_EQ(NO_ERROR, model.Redo());
      ASSERT_NO_FATAL_FAILURE(expectFresh(log + " redo"));
      view.ReleasePagination(&pagination);
    }
    model.CloseFile();
  }
  EXPECT_GE(total, 28) << "the model refused most edits";
}

}  // namespace viewmodeleditstest
}  // namespace lettrino
