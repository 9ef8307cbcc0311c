// The character and paragraph formats of selections in formats.doc (made by
// fixtures/make_format_docs.py): the caret reads the character before it (the first one at a
// paragraph's start), ranges and several selections mark what differs as indeterminate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// Opens the fixture and keeps its main text for lookups by word. Members are built in the order
// they are declared, so folder must stay ahead of extender, which is made from it; extender and
// file stand before model and so outlive it.
struct FormatsDocument {
  FormatsDocument() : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init((officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/formats.doc").c_str());
  }
  ~FormatsDocument() { model.CloseFile(); }
  // Each step runs only if the one before it succeeded, so the first error is the one returned and
  // text then stays empty. The text is fetched from position 0, which makes an index in it a
  // position in the main story.
  BrmResult Open() {
    unsigned flags = 0;
    BrmResult rc = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    unsigned end = 0;
    if (rc == NO_ERROR) rc = model.GetDomainRange(kDomainMain, nullptr, &end);
    VString all;
    if (rc == NO_ERROR) rc = model.GetText(kDomainMain, 0, end, &all);
    if (rc == NO_ERROR) text.assign(reinterpret_cast<const char16_t*>(all.GetWideStringPointer()), all.GetNumChars());
    return rc;
  }
  // A miss fails the test but yields 0 instead of a cut-down npos, so the calls after it still get
  // a small position.
  unsigned At(const char16_t* word) const {
    const size_t found = text.find(word);
    EXPECT_NE(found, std::u16string::npos);
    return static_cast<unsigned>(found == std::u16string::npos ? 0 : found);
  }
  // The set is taken by value so that a test can pass a braced list and the call can be given the
  // vector's own storage.
  BrmResult Select(std::vector<DSelection> set) {
    return model.SetSelection(kDomainMain, static_cast<unsigned>(set.size()), set.data(),
                              static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
  std::u16string text;
};

TEST(WordModelSelectionFormats, CharacterFormatOfCaretsRangesAndSeveralSelections) {
  FormatsDocument doc;
  ASSERT_EQ(doc.Open(), NO_ERROR);
  const unsigned plain = doc.At(u"Plain"), bold = doc.At(u"Bold"), italic = doc.At(u"Italic");
  struct Case {
    const char* name;
    std::vector<DSelection> selections;
    bool bold, boldIndeterminate, italic, italicIndeterminate;
  };
  // With Bold at b to b + 3, a caret at b + 4 reads b + 3 and is bold, while a caret at b reads
  // the space at b - 1 and is not. The backward range starts after its end and must still cover
  // both words. Where an indeterminate flag is true, the value beside it is only a filler.
  const Case cases[] = {
      {"caret after the first bold character", {{bold + 1, bold + 1}}, true, false, false, false},
      {"caret right after the bold word reads its last character", {{bold + 4, bold + 4}}, true, false, false, false},
      {"caret at the paragraph's start reads its first character", {{plain, plain}}, false, false, false, false},
      {"caret before the bold word reads the space", {{bold, bold}}, false, false, false, false},
      {"a range inside the bold word", {{bold, bold + 4}}, true, false, false, false},
      {"a backward range over plain and bold", {{bold + 4, plain}}, false, true, false, false},
      {"two selections, bold and italic", {{bold, bold + 2}, {italic, italic + 2}}, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(doc.Select(c.selections), NO_ERROR);
    // A new format for each case, so no value or mark is carried over from the case before.
    DCharFormat format;
    ASSERT_EQ(doc.model.GetCharacterFormat(kDomainMain, &format), NO_ERROR);
    EXPECT_EQ(format.GetAttributeIndeterminate(DCharFormat::kBold), c.boldIndeterminate);
    if (!c.boldIndeterminate) EXPECT_EQ(format.bold != 0, c.bold);
    EXPECT_EQ(format.GetAttributeIndeterminate(DCharFormat::kItalic), c.italicIndeterminate);
    if (!c.italicIndeterminate) EXPECT_EQ(format.italic != 0, c.italic);
    // The size does not vary over these words, so a mix of bold and italic must not mark it as
    // well.
    EXPECT_FALSE(format.GetAttributeIndeterminate(DCharFormat::kSize));
  }
  EXPECT_EQ(doc.model.GetCharacterFormat(kDomainMain, nullptr), generalErrNULLPointer);
  // No selection in the story asked for: nothing read, the format untouched.
  DCharFormat untouched;
  // The last case left its selections in the main story, so the footnote story has none; the 7
  // would be lost if the call wrote to the field.
  untouched.bold = 7;
  EXPECT_EQ(doc.model.GetCharacterFormat(kDomainFootnote, &untouched), NO_ERROR);
  EXPECT_EQ(untouched.bold, 7);
}

TEST(WordModelSelectionFormats, ParagraphFormatOverParagraphs) {
  FormatsDocument doc;
  ASSERT_EQ(doc.Open(), NO_ERROR);
  const unsigned centred = doc.At(u"Centred"), plain = doc.At(u"Plain");
  DParaFormat format;
  ASSERT_EQ(doc.Select({{centred + 2, centred + 2}}), NO_ERROR);
  ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, &format), NO_ERROR);
  EXPECT_EQ(format.alignment, 1);
  EXPECT_FALSE(format.GetAttributeIndeterminate(DParaFormat::kAlignment));
  DParaFormat both;
  // The range ends two characters into the centred paragraph, and a paragraph covered only in part
  // still counts.
  ASSERT_EQ(doc.Select({{plain, centred + 2}}), NO_ERROR);
  ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, &both), NO_ERROR);
  EXPECT_TRUE(both.GetAttributeIndeterminate(DParaFormat::kAlignment));
  EXPECT_TRUE(both.GetAttributeIndeterminate(DParaFormat::kLeftIndent));
  DParaFormat two;
  // Two carets select no characters, yet the paragraphs they stand in are compared.
  ASSERT_EQ(doc.Select({{plain, plain}, {centred, centred}}), NO_ERROR);
  ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, &two), NO_ERROR);
  EXPECT_TRUE(two.GetAttributeIndeterminate(DParaFormat::kAlignment));
  // The list paragraph reports its list and level + 1.
  const unsigned listed = doc.At(u"Listed");
  DParaFormat list;
  ASSERT_EQ(doc.Select({{listed, listed}}), NO_ERROR);
  ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, &list), NO_ERROR);
  EXPECT_NE(list.list, 0);
  EXPECT_EQ(list.listLevel, 1);
}

}  // namespace
}  // namespace lettrino::test
