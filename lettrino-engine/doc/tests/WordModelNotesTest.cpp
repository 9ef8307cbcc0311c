// Notes, comments, text boxes and symbols of the binary word model: the kinds of their characters,
// the texts their reference marks show, the ranges of their texts and the way back to the
// references, as tables of cases over notes.doc (made by fixtures/make_notes_doc.py); comment marks
// and symbol characters over corpus documents that hold them.
#include <gtest/gtest.h>

#include <string>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"

namespace lettrino::test {
namespace {

constexpr BrmResult kNoEntry = wdmErrEntryIndexOutOfRange;

std::string NotesDoc() { return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/notes.doc"; }

std::string Utf8(VString& text) {
  std::string out;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    const unsigned c = text.GetUCharAt(i);
    out += c < 127 ? static_cast<char>(c) : '?';
  }
  return out;
}

// Main text: "One^ two^|Three^ end^|?Said so|Alpha a here|" (^ a note reference) with the footnote
// references at 3, 8 and 15, the endnote's at 20 and the text box's anchor at 22. Footnote story:
// "^?First|^?Second|^?Third||" (notes [0, 8), [8, 17), [17, 25)); endnote story "??Endnote||"; text-box story
// "Boxed|||" (the box [0, 7), its last character the closing mark). Footnotes are numbered from 5 in
// lower-case roman numerals, the endnote from 1.
TEST(WordModelNotes, ReferenceKindsAndTexts) {
  OpenedDocument doc(NotesDoc());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.MainText(), "One^ two^|Three^ end^|?Said so|Alpha a here|");
  const DomainType main = kDomainMain, foot = kDomainFootnote, end = kDomainEndnote;
  struct KindCase {
    DomainType story;
    unsigned cp;
    IDataProvider::DCharType kind;
  } kinds[] = {
      {main, 3, IDataProvider::kCharFootnoteReference}, {main, 8, IDataProvider::kCharFootnoteReference},
      {main, 15, IDataProvider::kCharFootnoteReference}, {main, 20, IDataProvider::kCharEndnoteReference},
      {main, 2, IDataProvider::kCharOrdinary},           {foot, 0, IDataProvider::kCharFootnoteReference},
      {foot, 8, IDataProvider::kCharFootnoteReference},  {end, 0, IDataProvider::kCharEndnoteReference},
  };
  for (const KindCase& c : kinds) {
    SCOPED_TRACE(c.story * 100 + c.cp);
    IDataProvider::DCharType kind = IDataProvider::kCharNothing;
    EXPECT_EQ(doc.model.GetCharType(c.story, c.cp, &kind, nullptr), NO_ERROR);
    EXPECT_EQ(kind, c.kind);
  }
  struct TextCase {
    DomainType story;
    unsigned cp;
    DomainType notes;
    BrmResult result;
    const char* text;
  } texts[] = {
      {main, 3, foot, NO_ERROR, "v"},   {main, 8, foot, NO_ERROR, "vi"},  {main, 15, foot, NO_ERROR, "vii"},
      {foot, 0, foot, NO_ERROR, "v"},   {foot, 20, foot, NO_ERROR, "vii"},  // from the note's own text
      {main, 20, end, NO_ERROR, "i"},   {end, 3, end, NO_ERROR, "i"},
      {main, 4, foot, kNoEntry, ""},    // no reference there
      {main, 20, foot, kNoEntry, ""},   // an endnote's reference is no footnote's
      {main, 3, kDomainComment, kNoEntry, ""},  // no comments in the document
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(std::to_string(c.story) + " " + std::to_string(c.cp) + " " + std::to_string(c.notes));
    VString text;
    BrmResult result = c.notes == foot  ? doc.model.GetFootnoteReferenceText(c.story, c.cp, &text)
                       : c.notes == end ? doc.model.GetEndnoteReferenceText(c.story, c.cp, &text)
                                        : doc.model.GetAnnotationReferenceText(c.story, c.cp, &text);
    EXPECT_EQ(result, c.result);
    if (result == NO_ERROR) EXPECT_EQ(Utf8(text), c.text);
  }
  EXPECT_EQ(doc.model.GetFootnoteReferenceText(main, 3, nullptr), generalErrInvalidParameter);
}

TEST(WordModelNotes, NoteRangesAndTheirReferences) {
  OpenedDocument doc(NotesDoc());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.StoryText(kDomainFootnote), "^?First|^?Second|^?Third||");
  const DomainType main = kDomainMain, foot = kDomainFootnote, end = kDomainEndnote;
  struct RangeCase {
    unsigned cp;
    DomainType notes;
    BrmResult result;
    unsigned start, end;
  } ranges[] = {
      {3, foot, NO_ERROR, 0, 8}, {8, foot, NO_ERROR, 8, 17}, {15, foot, NO_ERROR, 17, 25},
      {20, end, NO_ERROR, 0, 10}, {5, foot, kNoEntry, 0, 0}, {3, end, kNoEntry, 0, 0},
  };
  for (const RangeCase& c : ranges) {
    SCOPED_TRACE(c.cp);
    unsigned start = 99, stop = 99;
    const BrmResult result = c.notes == foot ? doc.model.GetFootnoteRange(main, c.cp, &start, &stop)
                                             : doc.model.GetEndnoteRange(main, c.cp, &start, &stop);
    EXPECT_EQ(result, c.result);
    if (result != NO_ERROR) continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(stop, c.end);
  }
  struct OffsetCase {
    DomainType notes;
    unsigned cp;
    BrmResult result;
    unsigned reference;
  } offsets[] = {
      {foot, 0, NO_ERROR, 3}, {foot, 10, NO_ERROR, 8}, {foot, 24, NO_ERROR, 15}, {end, 5, NO_ERROR, 20},
      {foot, 25, kNoEntry, 0},  // the closing range after the last note belongs to no reference
  };
  for (const OffsetCase& c : offsets) {
    SCOPED_TRACE(c.cp);
    unsigned reference = 99;
    const BrmResult result = c.notes == foot ? doc.model.GetFootnoteReferenceOffset(foot, c.cp, &reference)
                                             : doc.model.GetEndnoteReferenceOffset(end, c.cp, &reference);
    EXPECT_EQ(result, c.result);
    if (result == NO_ERROR) EXPECT_EQ(reference, c.reference);
  }
  unsigned start = 0;
  EXPECT_EQ(doc.model.GetFootnoteRange(main, 3, &start, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.GetAnnotationRange(main, 3, &start, &start), kNoEntry);
}

TEST(WordModelNotes, TextBoxesByPositionAndById) {
  OpenedDocument doc(NotesDoc());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.StoryText(kDomainTextbox), "Boxed|||");
  int id = 0;
  ASSERT_EQ(doc.model.GetTextboxIDByOffset(kDomainTextbox, 2, &id), NO_ERROR);
  EXPECT_GT(id, 0);
  struct Case {
    DomainType story;
    unsigned cp;
    BrmResult result;
    unsigned start, end;
  } cases[] = {
      {kDomainTextbox, 0, NO_ERROR, 0, 6},  // "Boxed" and its paragraph mark, without the closing mark
      {kDomainTextbox, 6, NO_ERROR, 0, 6},  // its closing mark belongs to it
      {kDomainMain, 0, kNoEntry, 0, 0},     // the main story holds no box
      {kDomainHeaderTextbox, 0, kNoEntry, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story * 100 + c.cp);
    unsigned start = 99, end = 99;
    EXPECT_EQ(doc.model.GetTextboxRangeByOffset(c.story, c.cp, &start, &end), c.result);
    if (c.result != NO_ERROR) continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  unsigned start = 99, end = 99;
  EXPECT_EQ(doc.model.GetTextboxRangeByID(kDomainTextbox, id, &start, &end), NO_ERROR);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 6u);
  EXPECT_EQ(doc.model.GetTextboxRangeByID(kDomainTextbox, id + 1000, &start, &end), NO_ERROR);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  bool exists = false;
  EXPECT_EQ(doc.model.DoesTextboxExist(kDomainTextbox, id, &exists), NO_ERROR);
  EXPECT_TRUE(exists);
  EXPECT_EQ(doc.model.DoesTextboxExist(kDomainTextbox, id + 1000, &exists), NO_ERROR);
  EXPECT_FALSE(exists);
  EXPECT_EQ(doc.model.DoesTextboxExist(kDomainTextbox, id, nullptr), generalErrInvalidParameter);
}

// Comment marks show the author's initials from the reference record, at most nine characters;
// the initials here were read from the documents' comment reference tables by a python3-olefile dump.
TEST(WordModelNotes, CorpusCommentMarks) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  struct Case {
    const char* name;
    unsigned cp;
    const char* text;
  } cases[] = {
      {"MarkAuthorsTable.doc", 280, "[Ryan Lauc]"},  // a longer count is cut at the record's nine
      {"MarkAuthorsTable.doc", 1553, "[ ]"},
      {"footnote.doc", 0, "[Maxim Val]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDocument doc(corpus + "/document/" + c.name);
    ASSERT_EQ(doc.Open(), NO_ERROR);
    IDataProvider::DCharType kind = IDataProvider::kCharNothing;
    EXPECT_EQ(doc.model.GetCharType(kDomainMain, c.cp, &kind, nullptr), NO_ERROR);
    EXPECT_EQ(kind, IDataProvider::kCharCommentReference);
    VString text;
    EXPECT_EQ(doc.model.GetAnnotationReferenceText(kDomainMain, c.cp, &text), NO_ERROR);
    EXPECT_EQ(Utf8(text), c.text);
    unsigned start = 0, end = 0, back = 0;
    ASSERT_EQ(doc.model.GetAnnotationRange(kDomainMain, c.cp, &start, &end), NO_ERROR);
    EXPECT_LT(start, end);
    EXPECT_EQ(doc.model.GetAnnotationReferenceOffset(kDomainComment, start, &back), NO_ERROR);
    EXPECT_EQ(back, c.cp);
    text.Clear();
    EXPECT_EQ(doc.model.GetAnnotationReferenceText(kDomainComment, start, &text), NO_ERROR);
    EXPECT_EQ(Utf8(text), c.text);
  }
}

// 61586.doc's symbols (sprmCSymbol operands read by a python3-olefile scan of its pages): font 1,
// characters U+F0E2 and U+F06D of the symbol font, shown as U+00E2 and U+006D.
TEST(WordModelNotes, CorpusSymbols) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  OpenedDocument doc(corpus + "/document/61586.doc");
  ASSERT_EQ(doc.Open(), NO_ERROR);
  unsigned start = 0, end = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, &start, &end), NO_ERROR);
  int symbols = 0;
  for (unsigned cp = start; cp < end; ++cp) {
    IDataProvider::DCharType kind = IDataProvider::kCharNothing;
    ASSERT_EQ(doc.model.GetCharType(kDomainMain, cp, &kind, nullptr), NO_ERROR);
    if (kind != IDataProvider::kCharSymbol) continue;
    SCOPED_TRACE(cp);
    ++symbols;
    VString symbol;
    unsigned font = 99;
    ASSERT_EQ(doc.model.GetSymbolInfo(kDomainMain, cp, &symbol, &font), NO_ERROR);
    ASSERT_EQ(symbol.GetNumChars(), 1u);
    EXPECT_TRUE(symbol.GetUCharAt(0) == 0xE2 || symbol.GetUCharAt(0) == 0x6D) << symbol.GetUCharAt(0);
    EXPECT_EQ(font, 1u);
    EXPECT_EQ(doc.model.GetSymbolInfo(kDomainMain, cp, nullptr, nullptr), NO_ERROR);
  }
  EXPECT_GT(symbols, 0);
}

}  // namespace
}  // namespace lettrino::test
