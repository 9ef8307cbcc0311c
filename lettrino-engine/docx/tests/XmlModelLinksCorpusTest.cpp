// Bookmarks and hyperlinks added over seeded ranges of copies of the corpus's word packages through the
// model: a link that goes in puts its field code and end mark around the range (one refused gives a
// result code), and undo of everything gives the main part's bytes back, redo the edited ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/docx/tests/XmlModelUndo.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "testsupport/TestSupport.h"

namespace xml_model_links_corpus_test {

using lettrino::kDomainMain;

// Every third package keeps the run short.
constexpr size_t kEvery = 3;

struct Ascii : VString {
  explicit Ascii(const char* text) { Copy(text, VString::kEncodingUTF8); }
};

// Undo of everything gives the main part's bytes and text back, redo the edited bytes.
void UndoAndRedoEverything(xml_model_test::OpenedPackage* p, const std::string& original, const std::u16string& text) {
  lettrino::DXmlDomainPart* main = p->model.GetDomainPart(kDomainMain);
  const std::string edits = xml_model_test::StoryPartBytes(main);
  ASSERT_EQ(NO_ERROR, xml_model_test::UndoAll(&p->model));
  EXPECT_EQ(original, xml_model_test::StoryPartBytes(main));
  EXPECT_EQ(text, p->Text(kDomainMain));
  ASSERT_EQ(NO_ERROR, xml_model_test::RedoAll(&p->model));
  EXPECT_EQ(edits, xml_model_test::StoryPartBytes(main));
}

TEST(XmlModelLinksCorpus, SeededLinksAndBookmarksUndoToTheOriginalBytes) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> packages = story_test::StoryCorpusPackages(corpus + "/document");
  std::mt19937 random(98);
  long edited = 0, linked = 0, refused = 0;
  for (size_t i = 0; i < packages.size(); i += kEvery) {
    const std::string name = packages[i].substr(packages[i].rfind('/') + 1);
    SCOPED_TRACE(name);
    const std::string copy = officina::test::MakeTempDir() + "/" + name;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(packages[i], &bytes));
    ASSERT_TRUE(officina::test::WriteFileBytes(copy, bytes));
    xml_model_test::OpenedPackage p(copy);
    if (p.Open() != NO_ERROR) continue;
    const std::u16string text = p.Text(kDomainMain);
    if (text.size() < 4) continue;
    lettrino::DXmlDomainPart* main = p.model.GetDomainPart(kDomainMain);
    const std::string original = xml_model_test::StoryPartBytes(main);
    auto select = [&](unsigned start, unsigned end) {
      const lettrino::DSelection selection{start, end};
      return p.model.SetSelection(kDomainMain, 1, &selection, lettrino::kSelectionSourceModel, lettrino::kNoLimit,
                                  lettrino::kNoLimit);
    };
    const auto length = static_cast<unsigned>(text.size()) - 1;
    // A link at a caret writes the address as its text, which needs the raw formats: ranges only.
    const unsigned start = random() % length, end = start + 1 + random() % std::min(20u, length - start);
    ASSERT_EQ(NO_ERROR, select(start, end));
    const Ascii mark("CorpusMark"), link("http://corpus.example/");
    ASSERT_EQ(NO_ERROR, p.model.AddBookmark(&mark));
    ASSERT_EQ(NO_ERROR, select(start, end));
    VString shown;
    ASSERT_EQ(NO_ERROR, p.model.GetDisplayableSelectedText(&shown));
    // A range whose end no text may go beside (just after a field's begin mark) is refused with a
    // result code and the text as it was; the change it opened closes as the next command would close it.
    const BrmResult rc = p.model.SetHyperlink(&link, &shown);
    if (rc != NO_ERROR) ++refused;
    ASSERT_EQ(NO_ERROR, p.model.ConditionallyEndLinkedChange());
    const std::u16string after = p.Text(kDomainMain);
    if (rc != NO_ERROR) EXPECT_EQ(text, after) << "a refused link leaves no half field " << start << "-" << end;
    if (rc == NO_ERROR && after != text) {
      std::u16string expected = text;
      expected.insert(end, u"\x15");
      expected.insert(start, u"\x13 HYPERLINK \"http://corpus.example/\" \x14");
      EXPECT_EQ(expected, after) << start << "-" << end;
      ++linked;
    }
    UndoAndRedoEverything(&p, original, text);
    ++edited;
  }
  std::printf("word packages edited: %ld, %ld of them linked, %ld links refused\n", edited, linked, refused);
  EXPECT_GT(edited, 15);
}

// 58618.docx holds four hyperlinks in one line. A bookmark and a link over every range of up to 20
// characters that ends inside one of their texts or at its end mark (where an undo once left the end mark
// a character early): undo gives back the main part's bytes and the text.
TEST(XmlModelLinksCorpus, LinksEndingInsideLinksOf58618UndoToTheOriginalBytes) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string path = corpus + "/document/58618.docx";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &bytes));
  std::u16string text;
  {
    xml_model_test::OpenedPackage p(path);
    ASSERT_EQ(NO_ERROR, p.Open());
    text = p.Text(kDomainMain);
  }
  std::vector<unsigned> ends;
  bool inResult = false;
  for (unsigned i = 0; i < text.size(); ++i) {
    if (text[i] == u'\x14') inResult = true;
    if (inResult && i > 0 && text[i - 1] != u'\x14') ends.push_back(i);
    if (text[i] == u'\x15') inResult = false;
  }
  ASSERT_GE(ends.size(), 10u);
  const std::string folder = officina::test::MakeTempDir();
  long linked = 0;
  for (unsigned end : ends) {
    for (unsigned span : {1u, 4u, 9u, 20u}) {
      if (span > end) continue;
      const unsigned start = end - span;
      SCOPED_TRACE(std::to_string(start) + "-" + std::to_string(end));
      const std::string copy = folder + "/" + std::to_string(start) + "-" + std::to_string(end) + ".docx";
      ASSERT_TRUE(officina::test::WriteFileBytes(copy, bytes));
      xml_model_test::OpenedPackage p(copy);
      ASSERT_EQ(NO_ERROR, p.Open());
      lettrino::DXmlDomainPart* main = p.model.GetDomainPart(kDomainMain);
      const std::string original = xml_model_test::StoryPartBytes(main);
      auto select = [&]() {
        const lettrino::DSelection selection{start, end};
        return p.model.SetSelection(kDomainMain, 1, &selection, lettrino::kSelectionSourceModel, lettrino::kNoLimit,
                                    lettrino::kNoLimit);
      };
      const Ascii mark("CorpusMark"), link("http://corpus.example/");
      ASSERT_EQ(NO_ERROR, select());
      ASSERT_EQ(NO_ERROR, p.model.AddBookmark(&mark));
      ASSERT_EQ(NO_ERROR, select());
      VString shown;
      ASSERT_EQ(NO_ERROR, p.model.GetDisplayableSelectedText(&shown));
      if (p.model.SetHyperlink(&link, &shown) == NO_ERROR) ++linked;
      ASSERT_EQ(NO_ERROR, p.model.ConditionallyEndLinkedChange());
      UndoAndRedoEverything(&p, original, text);
    }
  }
  EXPECT_GT(linked, 0);
}

}  // namespace xml_model_links_corpus_test
