// The word count of the binary model: the whole main text of edits.doc (cells as paragraphs, the
// row marks not), a selection, a typed letter-space-dash-space-letter paragraph, and a numbered
// paragraph of edit_list.doc (fixtures/make_edit_doc.py) whose number, followed by a tab, counts as a
// word unless the selection starts inside the paragraph.
#include <gtest/gtest.h>

#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace word_count_test {

std::string Fixture(const char* name) { return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name; }

BrmResult Select(DWordModel& model, DomainType story, unsigned start, unsigned end) {
  const DSelection selection{start, end};
  return model.GetSelectionChanger()->SetSelection(story, 1, &selection, kSelectionSourceModel, kNoLimit, kNoLimit);
}

struct Counts {
  uint32_t words, characters, withSpaces, paragraphs;
};

void ExpectCounts(DWordModel& model, const Counts& expected) {
  WordCountInfo info{1, 1, 1, 1};
  ASSERT_EQ(model.GetWordCount(&info), NO_ERROR);
  EXPECT_EQ(info.words, expected.words);
  EXPECT_EQ(info.charactersWithoutSpaces, expected.characters);
  EXPECT_EQ(info.charactersWithSpaces, expected.withSpaces);
  EXPECT_EQ(info.paragraphs, expected.paragraphs);
}

TEST(WordModelWordCount, MainTextSelectionsAndDashes) {
  lettrino::test::OpenedDocument doc(Fixture("edits.doc"));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.MainText(), "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  // A caret counts the whole main text: ten words, eight paragraphs with words (four of them cells).
  ASSERT_EQ(Select(doc.model, kDomainMain, 3, 3), NO_ERROR);
  {
    SCOPED_TRACE("whole main text");
    ExpectCounts(doc.model, {10, 33, 35, 8});
  }
  // From inside "Alpha" to inside "Beta": the word parts count, the first paragraph's mark too.
  ASSERT_EQ(Select(doc.model, kDomainMain, 3, 12), NO_ERROR);
  {
    SCOPED_TRACE("selection over a paragraph mark");
    ExpectCounts(doc.model, {3, 7, 8, 1});
  }
  // "Gamma" becomes a letter, a space, an em dash, a space and a letter.
  ASSERT_EQ(Select(doc.model, kDomainMain, 19, 24), NO_ERROR);
  VString dashed;
  const std::u16string units = u"a \u2014 b";
  ASSERT_EQ(dashed.SetString(reinterpret_cast<const unsigned short*>(units.data()), 5, VString::kEncodingUTF16LE),
            NO_ERROR);
  ASSERT_EQ(doc.model.SetText(&dashed, 0), NO_ERROR);
  ASSERT_EQ(Select(doc.model, kDomainMain, 19, 25), NO_ERROR);
  {
    SCOPED_TRACE("letter, space, em dash, space, letter");
    ExpectCounts(doc.model, {2, 3, 5, 1});
  }
  // Several selections count the main text.
  const DSelection two[] = {{0, 2}, {10, 12}};
  ASSERT_EQ(doc.model.GetSelectionChanger()->SetSelection(kDomainMain, 2, two, kSelectionSourceModel, kNoLimit,
                                                          kNoLimit),
            NO_ERROR);
  {
    SCOPED_TRACE("two selections");
    ExpectCounts(doc.model, {11, 31, 35, 8});
  }
  EXPECT_EQ(doc.model.GetWordCount(nullptr), generalErrNULLPointer);
}

TEST(WordModelWordCount, ANumberFollowedByATabIsAWord) {
  lettrino::test::OpenedDocument doc(Fixture("edit_list.doc"));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.MainText().substr(0, 18), "First item||Third|");
  VString number;
  unsigned follow = 9;
  ASSERT_EQ(doc.model.GetAutoNumber(kDomainMain, 0, &number, nullptr, &follow, nullptr, nullptr), NO_ERROR);
  ASSERT_EQ(number.GetNumChars(), 2u) << "1.";
  ASSERT_EQ(follow, 0u) << "a tab follows the number";
  // "1.", a tab, "First item": three words, eleven characters, thirteen with the tab and the space.
  ASSERT_EQ(Select(doc.model, kDomainMain, 0, 11), NO_ERROR);
  {
    SCOPED_TRACE("the whole numbered paragraph");
    ExpectCounts(doc.model, {3, 11, 13, 1});
  }
  ASSERT_EQ(Select(doc.model, kDomainMain, 1, 11), NO_ERROR);
  {
    SCOPED_TRACE("from inside the numbered paragraph");
    ExpectCounts(doc.model, {2, 8, 9, 1});
  }
  // The empty item's number is a word of a paragraph that has none of its own.
  ASSERT_EQ(Select(doc.model, kDomainMain, 11, 12), NO_ERROR);
  {
    SCOPED_TRACE("the empty item");
    ExpectCounts(doc.model, {1, 2, 3, 0});
  }
}

}  // namespace word_count_test
}  // namespace lettrino::test
