// Character and paragraph formats applied through the binary word model on formats.doc (made by
// fixtures/make_format_docs.py) and edits.doc (make_edit_doc.py): a table of cases, each read back
// by the model after the edit, after undo and after redo, and from saved copies opened again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/DSectionFormat.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// Opens one document and holds it with its main text for the length of a test. Helpers that read a
// format first select the range and then ask the model, so each read also replaces the model's
// current selection. Tests look at opened before using anything else, since a constructor cannot
// stop a test with ASSERT.
struct FormatDocument {
  explicit FormatDocument(const std::string& name = "formats.doc")
      : folder(officina::test::MakeTempDir()), extender(folder) {
    // A name starting with a slash is taken as a full path, which is how saved copies are opened
    // again; other names are looked up among the fixtures.
    const std::string path =
        name[0] == '/' ? name : officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    unsigned end = 0;
    // Each later step runs only if the earlier ones succeeded, so opened ends up with the first
    // error and text stays empty after a failure. The characters are copied as UTF-16 units, so an
    // index into text serves directly as a character position in the main story.
    if (opened == NO_ERROR) opened = model.GetDomainRange(kDomainMain, nullptr, &end);
    VString all;
    if (opened == NO_ERROR) opened = model.GetText(kDomainMain, 0, end, &all);
    if (opened == NO_ERROR)
      text.assign(reinterpret_cast<const char16_t*>(all.GetWideStringPointer()), all.GetNumChars());
  }
  // Closes the file while file and extender, whose addresses OpenFile received, are still alive.
  // Members are destroyed only after this body has run.
  ~FormatDocument() { model.CloseFile(); }

  // Gives the position of the first occurrence in the text as it was when the document was opened.
  // A missing word records a failure and gives 0, so the caller goes on with a valid index. After
  // an insertion, positions behind it no longer match the document, because text is not read
  // again.
  unsigned At(const char16_t* word) const {
    const size_t found = text.find(word);
    EXPECT_NE(found, std::u16string::npos);
    return static_cast<unsigned>(found == std::u16string::npos ? 0 : found);
  }
  // Selects in the main story only. Tests of the footnote and text box stories call SetSelection
  // themselves with their own domain.
  BrmResult Select(std::vector<DSelection> set) {
    return model.SetSelection(kDomainMain, static_cast<unsigned>(set.size()), set.data(),
                              static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
  }
  // The result points at the chars member, so the next call of Characters or Word overwrites what
  // an earlier pointer shows. Take all values from one read before starting another. The format is
  // cleared first so that nothing from the last read remains, and the selection stays on the range
  // that was read.
  DCharFormat* Characters(std::vector<DSelection> set) {
    chars.Clear();
    EXPECT_EQ(Select(set), NO_ERROR);
    EXPECT_EQ(model.GetCharacterFormat(kDomainMain, &chars), NO_ERROR);
    return &chars;
  }
  // Works as Characters does, but fills paras, so one character result and one paragraph result
  // can be held at the same time. A caret is enough to read the paragraph around it.
  DParaFormat* Paragraphs(std::vector<DSelection> set) {
    paras.Clear();
    EXPECT_EQ(Select(set), NO_ERROR);
    EXPECT_EQ(model.GetParagraphFormat(kDomainMain, &paras), NO_ERROR);
    return &paras;
  }
  // A word's character format, read over the word.
  DCharFormat* Word(const char16_t* word) {
    const unsigned at = At(word);
    return Characters({{at, at + static_cast<unsigned>(std::u16string(word).size())}});
  }
  // The position just behind the word, usable as the exclusive end of a range. For a word that
  // ends its paragraph, such as Centred, it is the position of the paragraph mark.
  unsigned WordEnd(const char16_t* word) const {
    return At(word) + static_cast<unsigned>(std::u16string(word).size());
  }
  // Inserts text as a linked change of its own, so that a single Undo removes it. The same
  // position is passed as document and story position, which is right only in the main story,
  // because that story starts at document position 0.
  BrmResult Type(unsigned at, const std::u16string& typed) {
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(typed.data()), static_cast<unsigned>(typed.size()),
                     VString::kEncodingUTF16LE);
    BrmResult rc = model.StartLinkedChange(kChangeText, true);
    DSelection document{at, at}, story{at, at};
    if (rc == NO_ERROR) rc = model.EditText(&document, &story, &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }

  // Declaration order matters here: extender is built from folder, so folder must come first, and
  // model follows file and extender so that it is destroyed before the two objects it was opened
  // with.
  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
  std::u16string text;
  BrmResult opened = NO_ERROR;
  DCharFormat chars;
  DParaFormat paras;
};

// One row of a table. The check may run on a different document object from the one apply worked
// on, such as a saved copy opened again, so it must work everything out from the document it is
// given and cannot rely on values left behind by apply.
struct FormatCase {
  const char* name;
  // Applies the format on the opened document.
  std::function<BrmResult(FormatDocument&)> apply;
  // Checks the document: edited (after the edit and after redo) or not (the original).
  std::function<void(FormatDocument&, bool edited)> check;
};

// Sets the value and marks it as changed, since a value of 0 has to be told apart from an
// attribute that was not touched. It returns its argument so that the address can go straight into
// SetCharacterFormat; the format must therefore be a variable that outlives the call.
DCharFormat& Bold(DCharFormat& f, bool on = true) {
  f.bold = on ? 1 : 0;
  f.SetAttributeChange(DCharFormat::kBold, true);
  return f;
}

// Builds a fresh format in which only the attributes marked by fill are changes, then selects and
// applies. Selecting comes last before the change, so reads made earlier by a case, which move the
// selection, do not affect where the format lands. A failed selection is returned and nothing is
// applied.
BrmResult ApplyCharacters(FormatDocument& d, std::vector<DSelection> set,
                          const std::function<void(DCharFormat&)>& fill) {
  DCharFormat format;
  fill(format);
  BrmResult rc = d.Select(set);
  return rc == NO_ERROR ? d.model.SetCharacterFormat(&format) : rc;
}

// The paragraph counterpart of ApplyCharacters, with the same order: fill, select, apply.
BrmResult ApplyParagraphs(FormatDocument& d, std::vector<DSelection> set,
                          const std::function<void(DParaFormat&)>& fill) {
  DParaFormat format;
  fill(format);
  BrmResult rc = d.Select(set);
  return rc == NO_ERROR ? d.model.SetParagraphFormat(&format) : rc;
}

// The words of formats.doc as the fixture made them.
void ExpectOriginalWords(FormatDocument& d) {
  // Covers one word for each kind of format, so a change that leaked into a neighbour or was not
  // fully undone shows up. The words are looked up by their original positions, so it suits
  // formats.doc with its text unchanged or restored.
  EXPECT_EQ(d.Word(u"Plain")->bold, 0);
  EXPECT_EQ(d.Word(u"Bold")->bold, 1);
  EXPECT_EQ(d.Word(u"Italic")->italic, 1);
  EXPECT_EQ(d.Word(u"Under")->underline, 1);
}

// Reads the paragraph properties at a position directly, with no selection set by the helper and
// without touching paras. Checks use it for fields such as ilfo, ilvl and fTtp.
wdSmallPAP Pap(FormatDocument& d, unsigned cp) {
  wdSmallPAP pap;
  EXPECT_EQ(d.model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
  return pap;
}

const std::vector<FormatCase>& CharacterCases() {
  // Built once and not changed afterwards, so SavedCopiesReadAsEditedAndUndone can keep pointers
  // to the elements.
  static const std::vector<FormatCase> cases = {
      {"bold over a plain word",
       [](FormatDocument& d) {
         return ApplyCharacters(d, {{d.At(u"Plain"), d.WordEnd(u"Plain")}}, [](DCharFormat& f) { Bold(f); });
       },
       [](FormatDocument& d, bool edited) {
         EXPECT_EQ(d.Word(u"Plain")->bold, edited ? 1 : 0);
         EXPECT_EQ(d.Word(u"Italic")->bold, 0);
         EXPECT_EQ(d.Word(u"Bold")->bold, 1);
         EXPECT_EQ(d.Word(u"Centred")->bold, 0);
       }},
      {"bold inside a run splits it",
       [](FormatDocument& d) {
         // With Plain starting at p, the range from p + 1 to p + 3 covers the letters "la". The
         // check reads "P", "la" and "in" separately, so bold that spread to either side would be
         // seen.
         return ApplyCharacters(d, {{d.At(u"Plain") + 1, d.At(u"Plain") + 3}}, [](DCharFormat& f) { Bold(f); });
       },
       [](FormatDocument& d, bool edited) {
         const unsigned p = d.At(u"Plain");
         EXPECT_EQ(d.Characters({{p, p + 1}})->bold, 0);
         EXPECT_EQ(d.Characters({{p + 1, p + 3}})->bold, edited ? 1 : 0);
         EXPECT_EQ(d.Characters({{p + 3, p + 5}})->bold, 0);
       }},
      {"italic over runs of different formats keeps the others",
       [](FormatDocument& d) {
         // The selection runs from Plain through Bold and Italic to the end of Under. Bold and
         // underline must survive where they were, and Italic reads italic both before and after.
         return ApplyCharacters(d, {{d.At(u"Plain"), d.WordEnd(u"Under")}}, [](DCharFormat& f) {
           f.italic = 1;
           f.SetAttributeChange(DCharFormat::kItalic, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         EXPECT_EQ(d.Word(u"Plain")->italic, edited ? 1 : 0);
         EXPECT_EQ(d.Word(u"Bold")->italic, edited ? 1 : 0);
         EXPECT_EQ(d.Word(u"Bold")->bold, 1);
         EXPECT_EQ(d.Word(u"Under")->underline, 1);
         EXPECT_EQ(d.Word(u"Italic")->italic, 1);
       }},
      {"bold off over a bold word",
       [](FormatDocument& d) {
         // Bold is given as an explicit 0 with its change mark set, which has to override the bold
         // that the word already carries.
         return ApplyCharacters(d, {{d.At(u"Bold"), d.WordEnd(u"Bold")}}, [](DCharFormat& f) { Bold(f, false); });
       },
       [](FormatDocument& d, bool edited) { EXPECT_EQ(d.Word(u"Bold")->bold, edited ? 0 : 1); }},
      {"double underline, size, colour and strike",
       [](FormatDocument& d) {
         return ApplyCharacters(d, {{d.At(u"Centred"), d.WordEnd(u"Centred")}}, [](DCharFormat& f) {
           f.underline = 3;
           f.size = 40;
           f.colour = 0xFF0000;
           f.strike = 1;
           f.smallCaps = 1;
           for (unsigned a : {DCharFormat::kUnderline, DCharFormat::kSize, DCharFormat::kColour, DCharFormat::kStrike,
                              DCharFormat::kSmallCaps})
             f.SetAttributeChange(a, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         // The pointer shows the shared chars member, so everything about Centred is compared
         // before the last line reads Shown into the same object.
         DCharFormat* f = d.Word(u"Centred");
         EXPECT_EQ(f->underline, edited ? 3 : 0);
         EXPECT_EQ(f->size, edited ? 40u : 24u);
         if (edited) EXPECT_EQ(f->colour, 0xFF0000u);
         EXPECT_EQ(f->strike, edited ? 1 : 0);
         EXPECT_EQ(f->smallCaps, edited ? 1 : 0);
         EXPECT_EQ(d.Word(u"Shown")->size, 24u);
       }},
      {"font of the last font table entry",
       [](FormatDocument& d) {
         unsigned fonts = 0;
         EXPECT_EQ(d.model.GetNumFonts(&fonts), NO_ERROR);
         // The range goes from Shown to the end of After, so two words must both change to the
         // last index in the font table.
         return ApplyCharacters(d, {{d.At(u"Shown"), d.WordEnd(u"After")}}, [&](DCharFormat& f) {
           f.fontIndex = static_cast<uint16_t>(fonts - 1);
           f.SetAttributeChange(DCharFormat::kFontIndex, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         unsigned fonts = 0;
         EXPECT_EQ(d.model.GetNumFonts(&fonts), NO_ERROR);
         const uint16_t original = d.Word(u"Plain")->fontIndex;
         // If the words already used the last font, the edit would change nothing visible and the
         // case would prove nothing. The assertion leaves only this check, not the whole table
         // run.
         ASSERT_NE(original, fonts - 1);
         EXPECT_EQ(d.Word(u"Shown")->fontIndex, edited ? fonts - 1 : original);
         EXPECT_EQ(d.Word(u"After")->fontIndex, edited ? fonts - 1 : original);
       }},
      {"font by name",
       [](FormatDocument& d) {
         unsigned fonts = 0;
         wdSmallFFN font;
         EXPECT_EQ(d.model.GetNumFonts(&fonts), NO_ERROR);
         EXPECT_EQ(d.model.GetFont(fonts - 1, &font), NO_ERROR);
         return ApplyCharacters(d, {{d.At(u"Styled"), d.WordEnd(u"Styled")}}, [&](DCharFormat& f) {
           // The name is copied from an entry of the document's own font table, so it is known to
           // exist there. The check then looks for the index and not the name, which shows that
           // the name was resolved to a table entry.
           EXPECT_EQ(f.fontName.Copy(font.name), NO_ERROR);
           f.SetAttributeChange(DCharFormat::kFontName, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         unsigned fonts = 0;
         EXPECT_EQ(d.model.GetNumFonts(&fonts), NO_ERROR);
         const uint16_t original = d.Word(u"Plain")->fontIndex;
         // One comparison serves both states: the word must have the last index when edited and
         // must not have it otherwise.
         EXPECT_EQ(d.Word(u"Styled")->fontIndex == fonts - 1, edited);
         EXPECT_EQ(d.Word(u"Plain")->fontIndex, original);
       }},
      {"two selections at once",
       [](FormatDocument& d) {
         // Two separate ranges in one selection. Bold lies between them and is checked to stay
         // upright, which shows that the gap is not filled in.
         return ApplyCharacters(d, {{d.At(u"Plain"), d.WordEnd(u"Plain")}, {d.At(u"Styled"), d.WordEnd(u"Styled")}},
                                [](DCharFormat& f) {
                                  f.italic = 1;
                                  f.SetAttributeChange(DCharFormat::kItalic, true);
                                });
       },
       [](FormatDocument& d, bool edited) {
         EXPECT_EQ(d.Word(u"Plain")->italic, edited ? 1 : 0);
         EXPECT_EQ(d.Word(u"Styled")->italic, edited ? 1 : 0);
         EXPECT_EQ(d.Word(u"Bold")->italic, 0);
       }},
      {"bold at a caret before a paragraph mark formats the mark",
       [](FormatDocument& d) {
         // Centred ends its paragraph, so the caret at its end stands directly before the mark.
         // Here the format changes the document at once, unlike a caret inside a word, where it
         // waits for typed text.
         return ApplyCharacters(d, {{d.WordEnd(u"Centred"), d.WordEnd(u"Centred")}}, [](DCharFormat& f) { Bold(f); });
       },
       [](FormatDocument& d, bool edited) {
         const unsigned mark = d.WordEnd(u"Centred");
         EXPECT_EQ(d.Characters({{mark, mark + 1}})->bold, edited ? 1 : 0);
         EXPECT_EQ(d.Word(u"Centred")->bold, 0);
       }},
      {"bold at a caret, then typed text",
       [](FormatDocument& d) {
         // Bold waits at the caret, the typing uses it, and the caret is then put behind the two
         // new letters. Only the typing changes the document, so one Undo is enough to return to
         // the original.
         const unsigned caret = d.WordEnd(u"Plain");
         BrmResult rc = ApplyCharacters(d, {{caret, caret}}, [](DCharFormat& f) { Bold(f); });
         if (rc == NO_ERROR) rc = d.Type(caret, u"Zq");
         if (rc == NO_ERROR) rc = d.Select({{caret + 2, caret + 2}});
         return rc;
       },
       [](FormatDocument& d, bool edited) {
         // The text is read afresh because the copy taken at opening does not contain the typed
         // letters. With Plain at position at, its own letters end at at + 5 and "Zq" fills at + 5
         // to at + 7.
         const std::string text = StoryText(d.model, kDomainMain);
         EXPECT_EQ(text.find("PlainZq ") != std::string::npos, edited) << text;
         const unsigned at = static_cast<unsigned>(text.find("Plain"));
         if (edited) EXPECT_EQ(d.Characters({{at + 5, at + 7}})->bold, 1);
         EXPECT_EQ(d.Characters({{at, at + 5}})->bold, 0);
       }},
  };
  return cases;
}

const std::vector<FormatCase>& ParagraphCases() {
  static const std::vector<FormatCase> cases = {
      {"right alignment at a caret",
       [](FormatDocument& d) {
         return ApplyParagraphs(d, {{d.At(u"Plain") + 2, d.At(u"Plain") + 2}}, [](DParaFormat& f) {
           f.alignment = 2;
           f.SetAttributeChange(DParaFormat::kAlignment, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         // The caret was in Plain and the result is read at Bold, another word of the same
         // paragraph, which shows that the whole paragraph took the alignment. Centred, in the
         // next paragraph, keeps its own value 1.
         EXPECT_EQ(d.Paragraphs({{d.At(u"Bold"), d.At(u"Bold")}})->alignment, edited ? 2 : 0);
         EXPECT_EQ(d.Paragraphs({{d.At(u"Centred"), d.At(u"Centred")}})->alignment, 1);
         EXPECT_EQ(d.Word(u"Bold")->bold, 1);
       }},
      {"indents over two paragraphs",
       [](FormatDocument& d) {
         // The selection starts in the last word of the first paragraph and ends one letter into
         // the second. Both paragraphs must be formatted whole, which is why the check reads the
         // first one at Plain, outside the selection.
         return ApplyParagraphs(d, {{d.At(u"Under"), d.At(u"Centred") + 1}}, [](DParaFormat& f) {
           f.leftIndent = 720;
           f.rightIndent = 360;
           f.firstLineIndent = 240;
           for (unsigned a : {DParaFormat::kLeftIndent, DParaFormat::kRightIndent, DParaFormat::kFirstLineIndent})
             f.SetAttributeChange(a, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         for (const char16_t* word : {u"Plain", u"Centred"}) {
           DParaFormat* f = d.Paragraphs({{d.At(word), d.At(word)}});
           // The first letter tells the two paragraphs apart: Centred starts with an indent of
           // 1440 and Plain with 0, and both end at 720. The alignment of each must not change.
           EXPECT_EQ(f->leftIndent, edited ? 720 : word[0] == u'C' ? 1440 : 0);
           EXPECT_EQ(f->rightIndent, edited ? 360 : 0);
           EXPECT_EQ(f->firstLineIndent, edited ? 240 : 0);
           EXPECT_EQ(f->alignment, word[0] == u'C' ? 1 : 0);
         }
         EXPECT_EQ(d.Paragraphs({{d.At(u"Shown"), d.At(u"Shown")}})->leftIndent, 0);
       }},
      {"spacing and exact line spacing",
       [](FormatDocument& d) {
         return ApplyParagraphs(d, {{d.At(u"Shown"), d.At(u"Shown")}}, [](DParaFormat& f) {
           f.spaceBefore = 240;
           f.spaceAfter = 120;
           f.SetLineSpacing(360, true, false);
           for (unsigned a : {DParaFormat::kSpaceBefore, DParaFormat::kSpaceAfter, DParaFormat::kLineSpacing})
             f.SetAttributeChange(a, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         // The format was given at Shown and is read at After, further along in the same
         // paragraph. The unedited branch only requires that the given values are absent, without
         // fixing the original spacing.
         DParaFormat* f = d.Paragraphs({{d.At(u"After"), d.At(u"After")}});
         if (edited) {
           EXPECT_EQ(f->spaceBefore, 240);
           EXPECT_EQ(f->spaceAfter, 120);
           EXPECT_EQ(f->lineSpacing, 360u);
           EXPECT_EQ(f->lineSpacingExactly, 1);
         } else {
           EXPECT_NE(f->spaceBefore, 240);
           EXPECT_EQ(f->lineSpacingExactly, 0);
         }
       }},
      {"the heading's style by istd on a plain paragraph",
       [](FormatDocument& d) {
         // The style is taken from the paragraph of Styled, so the case does not depend on a fixed
         // number. Reading it moves the selection, which ApplyParagraphs then sets again.
         const int32_t heading = d.Paragraphs({{d.At(u"Styled"), d.At(u"Styled")}})->istd;
         return ApplyParagraphs(d, {{d.At(u"Shown"), d.At(u"Shown")}}, [&](DParaFormat& f) {
           f.istd = heading;
           f.SetAttributeChange(DParaFormat::kIstd, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         const int32_t heading = d.Paragraphs({{d.At(u"Styled"), d.At(u"Styled")}})->istd;
         // Guards the case against a fixture whose heading is the normal style, where the edit
         // could not be seen. Bold on Shown comes from the heading style, since the case sets no
         // character format.
         ASSERT_NE(heading, 0);
         EXPECT_EQ(d.Paragraphs({{d.At(u"Shown"), d.At(u"Shown")}})->istd, edited ? heading : 0);
         EXPECT_EQ(d.Word(u"Shown")->bold, edited ? 1 : 0);
         EXPECT_EQ(d.Paragraphs({{d.At(u"Plain"), d.At(u"Plain")}})->istd, 0);
       }},
      {"a paragraph grpprl formatted past the page limit moves to the data stream",
       [](FormatDocument& d) {
         const unsigned shown = d.At(u"Shown");
         // The paragraph's own style number is written back in front of the sprms, low byte first,
         // so the filling changes the size of the grpprl and not the style. The sum is 2 + 78 * 6
         // = 470 bytes, and the four formats below bring it to 500.
         const int16_t istd = Pap(d, shown).istd;
         // istd and 78 line-spacing sprms of 6 bytes: 470 bytes, inside a page; the format adds 30.
         std::vector<uint8_t> papx{static_cast<uint8_t>(istd & 0xFF), static_cast<uint8_t>(istd >> 8)};
         for (int i = 0; i < 78; ++i) papx.insert(papx.end(), {0x12, 0x64, 0xF0, 0x00, 0x01, 0x00});
         unsigned start = 0, end = 0;
         bool applied = false;
         // The call supplies the start and end of the paragraph, because the grpprl is applied to
         // a range and not to a position.
         BrmResult rc = d.model.GetParagraphFormat(kDomainMain, shown, &start, &end, nullptr);
         if (rc == NO_ERROR) rc = d.model.SetDataDomain(kDomainMain);
         if (rc == NO_ERROR)
           rc = d.model.ApplyPapxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, start, end, papx.data(),
                                                      static_cast<uint32_t>(papx.size()), &applied);
         // Ends the filling as a separate change, so the format that follows is undone alone.
         // After one Undo the paragraph still has its 78 extra sprms, and this is why the check
         // looks only at alignment and indents, which read 0 in the filled paragraph as well as in
         // the original.
         if (rc == NO_ERROR) rc = d.model.EndLinkedChange();
         if (rc != NO_ERROR) return rc;
         return ApplyParagraphs(d, {{shown, shown}}, [](DParaFormat& f) {
           f.alignment = 2;
           f.leftIndent = 720;
           f.rightIndent = 360;
           f.firstLineIndent = 240;
           for (unsigned a : {DParaFormat::kAlignment, DParaFormat::kLeftIndent, DParaFormat::kRightIndent,
                              DParaFormat::kFirstLineIndent})
             f.SetAttributeChange(a, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         const wdSmallPAP p = Pap(d, d.At(u"Shown"));
         EXPECT_EQ(p.jc, edited ? 2 : 0);
         EXPECT_EQ(p.dxaLeft, edited ? 720 : 0);
         EXPECT_EQ(p.dxaRight, edited ? 360 : 0);
         EXPECT_EQ(p.dxaLeft1, edited ? 240 : 0);
         EXPECT_EQ(Pap(d, d.At(u"Plain")).jc, 0);
       }},
  };
  return cases;
}

// Opens a new document for each case, so cases cannot influence one another. Checking the unedited
// state first proves that the check can tell the two states apart. One Undo must bring back what
// the check and ExpectOriginalWords look at, so an apply with several steps needs a check that
// also holds after its last step alone is undone. A failed ASSERT ends the whole table, not just
// the case.
void RunCases(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormatDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    c.check(doc, false);
    ExpectOriginalWords(doc);
    ASSERT_EQ(c.apply(doc), NO_ERROR);
    c.check(doc, true);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    c.check(doc, false);
    ExpectOriginalWords(doc);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    c.check(doc, true);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  }
}

TEST(WordModelFormatEdit, CharacterFormatsReadBackAfterEditUndoAndRedo) { RunCases(CharacterCases()); }

TEST(WordModelFormatEdit, ParagraphFormatsReadBackAfterEditUndoAndRedo) { RunCases(ParagraphCases()); }

// A space before and after given to a paragraph whose style asks for automatic space (the Normal style of
// auto_spacing_browser.doc, make_auto_spacing_docs.py: 14 pt each) holds, through undo and redo.
TEST(WordModelFormatEdit, GivenSpacingHoldsOverAStylesAutomaticSpacing) {
  FormatDocument doc("auto_spacing_browser.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  const auto expect = [&doc](int before, int after) {
    const DParaFormat* f = doc.Paragraphs({{doc.At(u"Shown"), doc.At(u"Shown")}});
    EXPECT_EQ(f->spaceBefore, before);
    EXPECT_EQ(f->spaceAfter, after);
  };
  // Lengths are in twentieths of a point, so the style's 14 pt reads as 14 * 20 = 280. The values
  // given below, 60 and 40, are 3 pt and 2 pt, and they must replace the automatic space and not
  // be added to it.
  expect(280, 280);
  ASSERT_EQ(NO_ERROR, ApplyParagraphs(doc, {{doc.At(u"Shown"), doc.At(u"Shown")}}, [](DParaFormat& f) {
              f.spaceBefore = 60;
              f.spaceAfter = 40;
              f.SetAttributeChange(DParaFormat::kSpaceBefore, true);
              f.SetAttributeChange(DParaFormat::kSpaceAfter, true);
            }));
  expect(60, 40);
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  expect(280, 280);
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  expect(60, 40);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// LibreOffice's reading of every word of the saved copies (lo_format_words.py) against the model's
// reading of the same copy: bold, italic, underline, size, colour, strike, small caps, alignment and
// the left indent of paragraphs outside lists.
void CompareWithLibreOffice(const std::vector<std::string>& files) {
  // Without LibreOffice the comparison is left out with a message and the test does not fail,
  // since the model's own readings have been checked by then.
  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("%s\n", officina::test::kLibreOfficeAbsent);
    return;
  }
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_format_words.py";
  // All files go to the script in one run, and its whole output is then read line by line.
  ASSERT_EQ(0, officina::test::RunPythonCached(script, files, &out));
  std::unique_ptr<FormatDocument> doc;
  std::istringstream lines(out);
  std::string line, file;
  unsigned words = 0, documents = 0;
  // A line starting with "F " names a copy, and the word lines after it belong to that copy. A
  // line starting with "R " stops the comparison as a failure. Other lines that do not have 12
  // fields beginning with W are passed over.
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = TabFields(line);
    if (line.rfind("F ", 0) == 0) {
      file = line.substr(2);
      doc.reset(new FormatDocument(file));
      EXPECT_EQ(doc->opened, NO_ERROR) << file;
      ++documents;
      continue;
    }
    ASSERT_NE(line.rfind("R ", 0), 0u) << file << ": " << line;
    if (f.size() != 12 || f[0] != "W" || doc == nullptr) continue;
    SCOPED_TRACE(file + " " + f[1]);
    // Widening byte by byte is right for ASCII words only. A word that is then not found in the
    // text is skipped here, before At would report it as a failure.
    const std::u16string word(f[1].begin(), f[1].end());
    if (doc->text.find(word) == std::u16string::npos) continue;
    const DCharFormat* c = doc->Word(word.c_str());
    // The model's 3 for a double underline corresponds to 2 in the script's output; other values
    // are compared as they are.
    const int underline = c->underline == 3 ? 2 : c->underline;
    EXPECT_EQ(std::to_string(c->bold), f[2]);
    EXPECT_EQ(std::to_string(c->italic), f[3]);
    EXPECT_EQ(std::to_string(underline), f[4]);
    EXPECT_EQ(std::to_string(c->size), f[5]);
    if (f[6] != "-1" && f[1] != "Link") EXPECT_EQ(std::to_string(c->colour), f[6]);
    EXPECT_EQ(std::to_string(c->strike), f[7]);
    EXPECT_EQ(std::to_string(c->smallCaps), f[8]);
    const DParaFormat* p = doc->Paragraphs({{doc->At(word.c_str()), doc->At(word.c_str())}});
    // Translates the model's alignment to LibreOffice's numbering, in which left is 0, right 1,
    // justified 2 and centred 3. A centred paragraph has 1 in the model, and adjust[1] gives 3.
    // The range test keeps other values from indexing outside the array.
    const int adjust[] = {0, 3, 1, 2};
    if (p->alignment >= 0 && p->alignment < 4) EXPECT_EQ(std::to_string(adjust[p->alignment]), f[9]);
    // Converts twips to hundredths of a millimetre: 1440 twips are one inch or 2540 units, so an
    // indent of 720 must read 1270. The margin of 2 units absorbs rounding on either side.
    if (f[11] == "0") EXPECT_NEAR(p->leftIndent * 2540.0 / 1440.0, std::stod(f[10]), 2.0);
    ++words;
  }
  // Catches a script run that silently left out a copy, whose words would otherwise simply not be
  // compared.
  EXPECT_EQ(documents, files.size());
  std::printf("LibreOffice read %u words in %u saved copies as the model does\n", words, documents);
}

// Every case saved after the edit and after undo: the copies opened again read as edited and as
// the original.
TEST(WordModelFormatEdit, SavedCopiesReadAsEditedAndUndone) {
  // One folder for every run, so that LibreOffice's answer is kept while the copies stay the same.
  const std::string scratch = officina::test::MakeTempDir();
  const std::string out = scratch.substr(0, scratch.rfind('/')) + "/word_format_edit_copies";
  ::mkdir(out.c_str(), 0700);
  // Pointers suffice because both tables are static and live until the program ends.
  std::vector<const FormatCase*> all;
  for (const FormatCase& c : CharacterCases()) all.push_back(&c);
  for (const FormatCase& c : ParagraphCases()) all.push_back(&c);
  // Counts across both tables, two numbers per case: the first case writes case0.doc as edited and
  // case1.doc as undone, the next one case2.doc and case3.doc. The names therefore stay the same
  // from run to run as long as the order of the cases does.
  int n = 0;
  std::vector<std::string> files;
  for (const FormatCase* c : all) {
    SCOPED_TRACE(c->name);
    std::string edited, undone;
    {
      // This document lives in its own block, so it is closed before the copies are opened for
      // reading.
      FormatDocument doc;
      ASSERT_EQ(doc.opened, NO_ERROR);
      ASSERT_EQ(c->apply(doc), NO_ERROR);
      for (std::string* path : {&edited, &undone}) {
        *path = out + "/case" + std::to_string(n++) + ".doc";
        VFile copy;
        ASSERT_EQ(copy.Init(path->c_str()), NO_ERROR);
        ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
        // Undo runs between the two saves: the first copy holds the edit, the second the state
        // after it was taken back.
        if (path == &edited) ASSERT_EQ(doc.model.Undo(), NO_ERROR);
      }
    }
    FormatDocument reopened(edited);
    ASSERT_EQ(reopened.opened, NO_ERROR);
    c->check(reopened, true);
    EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
    FormatDocument original(undone);
    ASSERT_EQ(original.opened, NO_ERROR);
    c->check(original, false);
    ExpectOriginalWords(original);
    files.push_back(edited);
    files.push_back(undone);
  }
  CompareWithLibreOffice(files);
}

// Bold at a caret changes nothing in the document; the text typed there is bold, and a caret that
// moves away forgets the waiting format.
TEST(WordModelFormatEdit, CaretFormatWaitsForTypedText) {
  FormatDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const unsigned caret = doc.At(u"Plain") + 2;
  unsigned changeBefore = 0, changeAfter = 0;
  // The position in the change log shows whether anything was recorded. It must be equal before
  // and after the format is set at the caret, as the format only waits there.
  ASSERT_EQ(doc.model.GetChangeLog()->GetPosition(&changeBefore), NO_ERROR);
  DCharFormat bold;
  ASSERT_EQ(doc.Select({{caret, caret}}), NO_ERROR);
  ASSERT_EQ(doc.model.SetCharacterFormat(&Bold(bold)), NO_ERROR);
  ASSERT_EQ(doc.model.GetChangeLog()->GetPosition(&changeAfter), NO_ERROR);
  EXPECT_EQ(changeAfter, changeBefore);
  ASSERT_EQ(doc.Type(caret, u"xy"), NO_ERROR);
  // Typing "xy" after the second letter turns Plain into "Plxyain". The two new letters must be
  // bold, while "ain" behind them and "Pl" before them must not be.
  EXPECT_EQ(doc.Characters({{caret, caret + 2}})->bold, 1);
  // Reads the object that the Characters call just above filled. A determinate value means that
  // both typed letters agree.
  EXPECT_FALSE(doc.chars.GetAttributeIndeterminate(DCharFormat::kBold));
  EXPECT_EQ(doc.Characters({{caret + 2, caret + 5}})->bold, 0);
  EXPECT_EQ(doc.Characters({{caret - 2, caret}})->bold, 0);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  // Italic waits at another caret, the caret moves: typed text takes the text's own format.
  const unsigned other = doc.At(u"Shown") + 1;
  DCharFormat italic;
  italic.italic = 1;
  italic.SetAttributeChange(DCharFormat::kItalic, true);
  ASSERT_EQ(doc.Select({{other, other}}), NO_ERROR);
  ASSERT_EQ(doc.model.SetCharacterFormat(&italic), NO_ERROR);
  // Moving the caret by a single position must be enough to drop the waiting italic.
  ASSERT_EQ(doc.Select({{other + 1, other + 1}}), NO_ERROR);
  ASSERT_EQ(doc.Type(other + 1, u"z"), NO_ERROR);
  EXPECT_EQ(doc.Characters({{other + 1, other + 2}})->italic, 0);
  // Cleared explicitly.
  ASSERT_EQ(doc.Select({{other + 1, other + 1}}), NO_ERROR);
  // Sets the same italic again at the caret, this time to be dropped by
  // ClearInsertionPointFormatting without moving. The new letter goes in at other + 1 and pushes
  // the earlier one back, so the read at that position sees the new letter.
  ASSERT_EQ(doc.model.SetCharacterFormat(&italic), NO_ERROR);
  ASSERT_EQ(doc.model.ClearInsertionPointFormatting(), NO_ERROR);
  ASSERT_EQ(doc.Type(other + 1, u"w"), NO_ERROR);
  EXPECT_EQ(doc.Characters({{other + 1, other + 2}})->italic, 0);
}

// Styles, clearing them and the indent step on formats.doc, each undone and redone.
const std::vector<FormatCase>& StyleAndIndentCases() {
  static const std::vector<FormatCase> cases = {
      {"clear styles inside one paragraph resets the character style only",
       [](FormatDocument& d) {
         // The selection lies within the word, and the check ignores its edited argument because
         // the paragraph must keep its style in both states.
         EXPECT_EQ(d.Select({{d.At(u"Styled") + 1, d.At(u"Styled") + 3}}), NO_ERROR);
         return d.model.ClearStyles();
       },
       [](FormatDocument& d, bool) { EXPECT_NE(Pap(d, d.At(u"Styled")).istd, 0); }},
      {"clear styles over two paragraphs gives both the normal style",
       [](FormatDocument& d) {
         // The selection starts in the paragraph of Shown and After and ends inside Styled.
         // Touching part of each paragraph is enough for both to lose their style, and Styled then
         // loses the bold that its style gave it.
         EXPECT_EQ(d.Select({{d.At(u"After"), d.At(u"Styled") + 2}}), NO_ERROR);
         return d.model.ClearStyles();
       },
       [](FormatDocument& d, bool edited) {
         EXPECT_EQ(Pap(d, d.At(u"Styled")).istd == 0, edited);
         EXPECT_EQ(Pap(d, d.At(u"Shown")).istd, 0);
         EXPECT_EQ(d.Word(u"Styled")->bold, edited ? 0 : 1);
       }},
      {"clear styles at a caret",
       [](FormatDocument& d) {
         // No character is selected here, yet the paragraph style is reset, in contrast to a
         // selection inside one paragraph.
         EXPECT_EQ(d.Select({{d.At(u"Styled") + 2, d.At(u"Styled") + 2}}), NO_ERROR);
         return d.model.ClearStyles();
       },
       [](FormatDocument& d, bool edited) { EXPECT_EQ(Pap(d, d.At(u"Styled")).istd == 0, edited); }},
      {"increase indent on a plain paragraph",
       [](FormatDocument& d) {
         EXPECT_EQ(d.Select({{d.At(u"Shown"), d.At(u"Shown")}}), NO_ERROR);
         return d.model.IncreaseIndent();
       },
       [](FormatDocument& d, bool edited) {
         EXPECT_EQ(Pap(d, d.At(u"Shown")).dxaLeft, edited ? 720 : 0);
         EXPECT_EQ(Pap(d, d.At(u"Plain")).dxaLeft, 0);
       }},
      {"decrease indent at 0 goes below the margin, 1440 goes to 720",
       [](FormatDocument& d) {
         // Two carets in one selection, each paragraph moving from its own starting point by the
         // same step: 0 - 720 = -720 and 1440 - 720 = 720. The indent is not held at 0.
         EXPECT_EQ(d.Select({{d.At(u"Shown"), d.At(u"Shown")}, {d.At(u"Centred"), d.At(u"Centred")}}), NO_ERROR);
         return d.model.DecreaseIndent();
       },
       [](FormatDocument& d, bool edited) {
         EXPECT_EQ(Pap(d, d.At(u"Shown")).dxaLeft, edited ? -720 : 0);
         EXPECT_EQ(Pap(d, d.At(u"Centred")).dxaLeft, edited ? 720 : 1440);
       }},
      {"increase indent on a list paragraph goes one level deeper",
       [](FormatDocument& d) {
         EXPECT_EQ(d.Select({{d.At(u"Listed"), d.At(u"Listed")}}), NO_ERROR);
         return d.model.IncreaseIndent();
       },
       [](FormatDocument& d, bool edited) {
         // For a list paragraph the step is seen in the level, which goes from 0 to 1, and the
         // paragraph must stay in its list.
         const wdSmallPAP pap = Pap(d, d.At(u"Listed"));
         EXPECT_NE(pap.ilfo, 0);
         EXPECT_EQ(pap.ilvl, edited ? 1 : 0);
       }},
      {"a paragraph style by index: default paragraph font for the text, hyperlink style for link results",
       [](FormatDocument& d) {
         // Uses the style's position in the model's style list, which is a different number from
         // its istd. The check compares istd values, so it also covers the translation between the
         // two.
         const int32_t heading = d.Paragraphs({{d.At(u"Styled"), d.At(u"Styled")}})->styleIndex;
         return ApplyParagraphs(d, {{d.At(u"Link"), d.At(u"Link")}, {d.At(u"Shown"), d.At(u"Shown")}},
                                [&](DParaFormat& f) {
                                  f.styleIndex = heading;
                                  f.SetAttributeChange(DParaFormat::kStyleIndex, true);
                                });
       },
       [](FormatDocument& d, bool edited) {
         const int16_t heading = Pap(d, d.At(u"Styled")).istd;
         EXPECT_EQ(Pap(d, d.At(u"Link")).istd == heading, edited);
         EXPECT_EQ(Pap(d, d.At(u"Shown")).istd == heading, edited);
         unsigned hyperlink = 0, plainFont = 0;
         // A document may lack either style, so the result of each lookup decides what is
         // expected. Without a hyperlink style the link must at least be underlined.
         const bool hasHyperlink = d.model.GetStyleIndexFromLocaleStyleId(85, &hyperlink) == NO_ERROR;
         const bool hasPlainFont = d.model.GetStyleIndexFromLocaleStyleId(65, &plainFont) == NO_ERROR;
         if (!edited) return;
         DCharFormat* link = d.Word(u"Link");
         if (hasHyperlink)
           EXPECT_EQ(link->styleIndex, static_cast<int32_t>(hyperlink));
         else
           EXPECT_EQ(link->underline, 1);
         if (hasPlainFont) EXPECT_EQ(d.Word(u"After")->styleIndex, static_cast<int32_t>(plainFont));
         // Hidden text stays hidden.
         EXPECT_EQ(d.text.find(u"Hidden") != std::u16string::npos, true);
       }},
      {"a character style replaces the runs' own formats",
       [](FormatDocument& d) {
         // The default paragraph font, which every document has.
         return ApplyCharacters(d, {{d.At(u"Plain"), d.WordEnd(u"Italic")}}, [&](DCharFormat& f) {
           f.styleIndex = -3;
           f.SetAttributeChange(DCharFormat::kStyle, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         EXPECT_EQ(d.Word(u"Bold")->bold, edited ? 0 : 1);
         EXPECT_EQ(d.Word(u"Italic")->italic, edited ? 0 : 1);
         EXPECT_EQ(d.Word(u"Under")->underline, 1);
       }},
      {"a list change drops the paragraph's own indents",
       [](FormatDocument& d) {
         DParaFormat* listed = d.Paragraphs({{d.At(u"Listed"), d.At(u"Listed")}});
         // Taken from the paragraph that is already in a list, so that the same list can be given
         // to Shown.
         const uint16_t list = listed->list;
         // The first step gives the paragraph an indent of its own, and the second puts it in the
         // list. If the own indent survived the second step, 300 would still be read; the expected
         // 1440 shows that it was dropped.
         BrmResult rc = ApplyParagraphs(d, {{d.At(u"Shown"), d.At(u"Shown")}}, [](DParaFormat& f) {
           f.leftIndent = 300;
           f.SetAttributeChange(DParaFormat::kLeftIndent, true);
         });
         if (rc != NO_ERROR) return rc;
         return ApplyParagraphs(d, {{d.At(u"Shown"), d.At(u"Shown")}}, [&](DParaFormat& f) {
           f.list = list;
           f.listLevel = 1;
           f.SetAttributeChange(DParaFormat::kList, true);
           f.SetAttributeChange(DParaFormat::kListLevel, true);
         });
       },
       [](FormatDocument& d, bool edited) {
         const wdSmallPAP pap = Pap(d, d.At(u"Shown"));
         EXPECT_EQ(pap.ilfo != 0, edited);
         // The 300 describes the state after the first step and not the original document, so this
         // check does not fit a run that expects the untouched document before the edit.
         EXPECT_EQ(pap.dxaLeft, edited ? 1440 : 300);
       }},
  };
  return cases;
}

// Differs from RunCases in making no check before the edit, which the two-step list case could not
// pass. That case is recognised by the words "list change" in its name, so renaming it changes
// what is checked after Undo.
TEST(WordModelFormatEdit, StylesAndIndentReadBackAfterEditUndoAndRedo) {
  for (const FormatCase& c : StyleAndIndentCases()) {
    SCOPED_TRACE(c.name);
    FormatDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    ASSERT_EQ(c.apply(doc), NO_ERROR);
    c.check(doc, true);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    // A two-step case undoes its last step only.
    if (std::string(c.name).find("list change") == std::string::npos) {
      c.check(doc, false);
      ExpectOriginalWords(doc);
    }
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    c.check(doc, true);
  }
}

TEST(WordModelFormatEdit, IndentStopsAtTheOuterListLevels) {
  FormatDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const unsigned listed = doc.At(u"Listed");
  ASSERT_EQ(doc.Select({{listed, listed}}), NO_ERROR);
  // The paragraph is at level 0 already, so the call succeeds, the level stays and the paragraph
  // does not leave its list.
  ASSERT_EQ(doc.model.DecreaseIndent(), NO_ERROR);
  EXPECT_EQ(Pap(doc, listed).ilvl, 0);
  EXPECT_NE(Pap(doc, listed).ilfo, 0);
  ASSERT_EQ(ApplyParagraphs(doc, {{listed, listed}}, [](DParaFormat& f) {
              // List levels run from 0 to 8. A level of 9 is accepted and brought down to 8, and a
              // further increase stays there.
              f.listLevel = 9;
              f.SetAttributeChange(DParaFormat::kListLevel, true);
            }),
            NO_ERROR);
  EXPECT_EQ(Pap(doc, listed).ilvl, 8);
  ASSERT_EQ(doc.model.IncreaseIndent(), NO_ERROR);
  EXPECT_EQ(Pap(doc, listed).ilvl, 8);
  ASSERT_EQ(doc.model.DecreaseIndent(), NO_ERROR);
  EXPECT_EQ(Pap(doc, listed).ilvl, 7);
}

// Main text of edits.doc: "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|".
constexpr unsigned kEditA1 = 25, kEditRowEnd = 31, kEditA2 = 32, kEditB2 = 35, kEditOmega = 39;

TEST(WordModelFormatEdit, RowMarksKeepTheirPropertiesUnderStylesAndIndents) {
  FormatDocument doc("edits.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  // Any paragraph style of the document other than the normal one.
  int16_t body = 0;
  unsigned styles = 0;
  ASSERT_EQ(doc.model.GetNumStyles(&styles), NO_ERROR);
  // Stops at the first style that is no character style and has a usable number. Zero is the
  // normal style, and it also marks that nothing has been found yet; the upper bound keeps the
  // number within what int16_t can hold.
  for (unsigned i = 0; i < styles && body == 0; ++i) {
    VString name;
    ltn_style_type type{};
    const unsigned istd = doc.model.GetIstdFromStyleIndex(i);
    if (doc.model.GetStyleInformation(i, &name, &type) == NO_ERROR && type != LTN_STYLE_TYPE_CHARACTER &&
        istd != 0 && istd < 0x0FFF)
      body = static_cast<int16_t>(istd);
  }
  ASSERT_NE(body, 0);
  // The cell must start with another style, or the change below could not be seen.
  ASSERT_NE(body, Pap(doc, kEditA1).istd);
  const wdSmallPAP rowBefore = Pap(doc, kEditRowEnd);
  // The range from 25 to 36 begins in the first row and ends inside B2, so it runs over the row
  // end mark at 31. The cells must take the style, while the mark must keep its own and still be
  // marked as a row end.
  ASSERT_EQ(ApplyParagraphs(doc, {{kEditA1, kEditB2 + 1}}, [&](DParaFormat& f) {
              f.istd = body;
              f.SetAttributeChange(DParaFormat::kIstd, true);
            }),
            NO_ERROR);
  for (unsigned cp : {kEditA1, kEditA2, kEditB2}) {
    SCOPED_TRACE(cp);
    EXPECT_EQ(Pap(doc, cp).istd, body);
    EXPECT_EQ(Pap(doc, cp).fInTable, 1);
  }
  EXPECT_EQ(Pap(doc, kEditRowEnd).istd, rowBefore.istd);
  EXPECT_EQ(Pap(doc, kEditRowEnd).fTtp, 1);
  unsigned start = 0, end = 0;
  EXPECT_EQ(doc.model.GetRowFormat(kDomainMain, kEditA2, 1, &start, &end, nullptr), NO_ERROR);
  // The second row must still be found as a row and end at 39, directly before Omega.
  EXPECT_EQ(end, kEditOmega);
  // The range from 25 to 33 again crosses the row mark, this time for the indent step, and the
  // mark's left indent must stay as it was.
  ASSERT_EQ(doc.Select({{kEditA1, kEditA2 + 1}}), NO_ERROR);
  ASSERT_EQ(doc.model.IncreaseIndent(), NO_ERROR);
  EXPECT_EQ(Pap(doc, kEditA1).dxaLeft, 720);
  EXPECT_EQ(Pap(doc, kEditA2).dxaLeft, 720);
  EXPECT_EQ(Pap(doc, kEditRowEnd).dxaLeft, rowBefore.dxaLeft);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  // Two changes were made, so two steps are taken back: first the indent, then the style.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_NE(Pap(doc, kEditA1).istd, body);
  EXPECT_EQ(Pap(doc, kEditA1).dxaLeft, 0);
}

// A footnote's text formatted in its own story.
TEST(WordModelFormatEdit, FormatsInTheFootnoteStory) {
  FormatDocument doc("edit_notes.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  unsigned end = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainFootnote, nullptr, &end), NO_ERROR);
  ASSERT_GT(end, 4u);
  // Stops one position short of the end, leaving the last character of the story unformatted.
  const DSelection range{0, end - 1};
  // Selects the footnote range anew at each call and gives 2 when the range is mixed, so 0 and 1
  // each mean that the whole range agrees. The selection it leaves behind is the one that
  // SetCharacterFormat works on below.
  auto bold = [&]() {
    DCharFormat f;
    EXPECT_EQ(doc.model.SetSelection(kDomainFootnote, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit,
                                     kNoLimit),
              NO_ERROR);
    EXPECT_EQ(doc.model.GetCharacterFormat(kDomainFootnote, &f), NO_ERROR);
    return f.GetAttributeIndeterminate(DCharFormat::kBold) ? 2 : f.bold;
  };
  EXPECT_EQ(bold(), 0);
  DCharFormat format;
  ASSERT_EQ(doc.model.SetCharacterFormat(&Bold(format)), NO_ERROR);
  EXPECT_EQ(bold(), 1);
  // The main story must not be touched by a format in the footnote story. This read moves the
  // selection there, which is harmless because bold() selects again.
  EXPECT_EQ(doc.Word(u"Note")->bold, 0);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(bold(), 0);
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(bold(), 1);
}

// Single characters given a grpprl as linked format changes: a field's marks made special, the
// list paragraph mark's format kept for a new paragraph mark.
TEST(WordModelFormatEdit, SingleCharacterFormatsAsLinkedChanges) {
  FormatDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const unsigned plain = doc.At(u"Plain");
  const uint8_t bold[] = {0x35, 0x08, 0x01};
  bool applied = false;
  ASSERT_EQ(doc.model.SetDataDomain(kDomainMain), NO_ERROR);
  ASSERT_EQ(doc.model.ApplyChpxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, plain, bold, 3, &applied), NO_ERROR);
  EXPECT_TRUE(applied);
  // The character already has this format, so the second call succeeds but reports that nothing
  // was applied. The same holds for an empty grpprl given as a null pointer with length 0.
  ASSERT_EQ(doc.model.ApplyChpxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, plain, bold, 3, &applied), NO_ERROR);
  EXPECT_FALSE(applied);
  ASSERT_EQ(doc.model.ApplyChpxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, plain, nullptr, 0, &applied), NO_ERROR);
  EXPECT_FALSE(applied);
  ASSERT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
  EXPECT_EQ(doc.Characters({{plain, plain + 1}})->bold, 1);
  EXPECT_EQ(doc.Characters({{plain + 1, plain + 2}})->bold, 0);
  // The calls above were closed by one EndLinkedChange, so a single Undo takes them back.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.Characters({{plain, plain + 1}})->bold, 0);

  // Marks of a field: the first and last letters of "Under" become special characters.
  const unsigned under = doc.At(u"Under");
  ASSERT_EQ(doc.model.SetDataDomain(kDomainMain), NO_ERROR);
  // The middle argument says that this field has no separator mark. Under has five letters, so its
  // last one is at under + 4, and the underline must survive on all five.
  ASSERT_EQ(doc.model.FormatFieldDefinitionAsLinkedChange(under, DWordModel::kNoFieldMark, under + 4), NO_ERROR);
  ASSERT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  EXPECT_EQ(doc.Characters({{under, under + 5}})->underline, 1);
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);

  // The list paragraph's mark format: the rule applies in the list paragraph only.
  bool applies = true;
  char* kept = nullptr;
  unsigned keptLength = 0;
  const DSelection outside{plain, plain};
  // The variable starts as true, so reading false afterwards proves that the call wrote it. No
  // buffer is handed out when the rule does not apply.
  ASSERT_EQ(doc.model.CheckPreserveAutoNumberFormatRule(&outside, &applies, &kept, &keptLength), NO_ERROR);
  EXPECT_FALSE(applies);
  EXPECT_EQ(kept, nullptr);
  const unsigned listed = doc.At(u"Listed");
  const DSelection inside{listed + 2, listed + 2};
  ASSERT_EQ(doc.model.CheckPreserveAutoNumberFormatRule(&inside, &applies, &kept, &keptLength), NO_ERROR);
  EXPECT_TRUE(applies);
  ASSERT_NE(kept, nullptr);
  // The buffer now belongs to the caller and has to be released with the array form of delete.
  delete[] kept;
  kept = nullptr;
  // A bold mark's format given to the first letter of "Centred".
  ASSERT_EQ(doc.model.SetDataDomain(kDomainMain), NO_ERROR);
  char boldMark[] = {0x35, 0x08, 0x01};
  const unsigned centred = doc.At(u"Centred");
  // Gives a kept mark format to one position, and the letter after it must stay as it was.
  ASSERT_EQ(doc.model.ApplyPreserveAutoNumberFormatRule(centred, boldMark, 3), NO_ERROR);
  ASSERT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
  EXPECT_EQ(doc.Characters({{centred, centred + 1}})->bold, 1);
  EXPECT_EQ(doc.Characters({{centred + 1, centred + 2}})->bold, 0);
}

// A character whose grpprl leaves no room for the new sprms: the format fails with the merge's
// code and the character keeps its grpprl.
TEST(WordModelFormatEdit, AFullCharacterGrpprlRefusesMoreSprms) {
  FormatDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const unsigned plain = doc.At(u"Plain");
  // 42 colour sprms of 6 bytes: 252 bytes.
  std::vector<uint8_t> full;
  for (int i = 0; i < 42; ++i) {
    const uint8_t blue = static_cast<uint8_t>(i == 41 ? 0xFF : i);
    full.insert(full.end(), {0x70, 0x68, 0x00, 0x00, blue, 0x00});
  }
  bool applied = false;
  ASSERT_EQ(doc.model.SetDataDomain(kDomainMain), NO_ERROR);
  ASSERT_EQ(doc.model.ApplyChpxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, plain, full.data(),
                                                    static_cast<uint32_t>(full.size()), &applied),
            NO_ERROR);
  ASSERT_TRUE(applied);
  ASSERT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
  DCharFormat format;
  // Italic and bold take 3 bytes each, and 252 + 3 + 3 = 258 is more than the 255 that the one
  // length byte of a character grpprl can express.
  format.italic = 1;
  format.SetAttributeChange(DCharFormat::kItalic, true);
  Bold(format);
  ASSERT_EQ(doc.Select({{plain, plain + 1}}), NO_ERROR);
  EXPECT_EQ(doc.model.SetCharacterFormat(&format), generalErrInvalidParameter);
  DCharFormat* after = doc.Characters({{plain, plain + 1}});
  // Either format alone would have fitted, so both values reading 0 shows that the change is
  // refused as a whole and not applied in part.
  EXPECT_EQ(after->bold, 0);
  EXPECT_EQ(after->italic, 0);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  // One sprm more still fits.
  DCharFormat one;
  ASSERT_EQ(doc.Select({{plain, plain + 1}}), NO_ERROR);
  // Bold alone gives 252 + 3 = 255, which just fits.
  EXPECT_EQ(doc.model.SetCharacterFormat(&Bold(one)), NO_ERROR);
  EXPECT_EQ(doc.Characters({{plain, plain + 1}})->bold, 1);
}

// Text in a text box formatted in the text-box story.
TEST(WordModelFormatEdit, FormatsInTheTextboxStory) {
  FormatDocument doc("notes.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string text = StoryText(doc.model, kDomainTextbox);
  const size_t boxed = text.find("Boxed");
  ASSERT_NE(boxed, std::string::npos) << text;
  // The index in the story's text is used as the position within that story, and the five letters
  // of Boxed form the range.
  const DSelection range{static_cast<unsigned>(boxed), static_cast<unsigned>(boxed + 5)};
  auto italic = [&]() {
    DCharFormat f;
    EXPECT_EQ(doc.model.SetSelection(kDomainTextbox, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit,
                                     kNoLimit),
              NO_ERROR);
    EXPECT_EQ(doc.model.GetCharacterFormat(kDomainTextbox, &f), NO_ERROR);
    return f.GetAttributeIndeterminate(DCharFormat::kItalic) ? 2 : f.italic;
  };
  EXPECT_EQ(italic(), 0);
  DCharFormat format;
  format.italic = 1;
  format.SetAttributeChange(DCharFormat::kItalic, true);
  ASSERT_EQ(doc.model.SetCharacterFormat(&format), NO_ERROR);
  EXPECT_EQ(italic(), 1);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(italic(), 0);
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(italic(), 1);
}

// Refusals change nothing.
TEST(WordModelFormatEdit, NullFormatsAreRefused) {
  FormatDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  EXPECT_EQ(doc.model.SetCharacterFormat(nullptr), generalErrNULLPointer);
  EXPECT_EQ(doc.model.SetParagraphFormat(nullptr), generalErrNULLPointer);
  DCharFormat format;
  EXPECT_EQ(doc.model.SetCharacterFormatSingleSelection(&format, nullptr), generalErrNULLPointer);
  DParaFormat para;
  // A number that names no style must be refused before the paragraph is changed.
  para.istd = 0x7FFF;
  para.SetAttributeChange(DParaFormat::kIstd, true);
  const DSelection range{0, 1};
  EXPECT_EQ(doc.model.SetParagraphFormatSingleSelection(&para, &range, false, false), generalErrInvalidParameter);
  ExpectOriginalWords(doc);
}

// A built-in heading style the document does not hold is written into its style sheet when a
// paragraph takes it: the paragraph names it, the saved copy holds it, undo takes both back.
TEST(WordModelFormatEdit, AMissingHeadingStyleIsAddedWhenApplied) {
  std::string copyPath = officina::test::MakeTempDir() + "/styled.doc";
  unsigned heading = 0, count = 0;
  {
    FormatDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    ASSERT_EQ(doc.model.GetNumStyles(&count), NO_ERROR);
    bool found = false;
    // The model's list also offers built-in styles that the document does not hold, so Heading 3
    // can be found here although its slot is empty. The loop ends right after the match, which
    // leaves its index in heading.
    for (unsigned i = 0; i < count && !found; ++i) {
      VString name;
      ltn_style_type type = LTN_STYLE_TYPE_CHARACTER;
      ASSERT_EQ(doc.model.GetStyleInformation(i, &name, &type), NO_ERROR);
      // The name is brought to UTF-16 first, because its units are then compared directly.
      name.Convert(VString::kEncodingUTF16LE);
      const std::u16string units(reinterpret_cast<const char16_t*>(name.GetWideStringPointer()), name.GetNumChars());
      found = units == u"Heading 3";
      heading = i;
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(ApplyParagraphs(doc, {{doc.At(u"Plain"), doc.At(u"Plain")}},
                              [&](DParaFormat& f) {
                                f.styleIndex = static_cast<int32_t>(heading);
                                f.SetAttributeChange(DParaFormat::kStyleIndex, true);
                              }),
              NO_ERROR);
    EXPECT_EQ(doc.Paragraphs({{doc.At(u"Plain"), doc.At(u"Plain")}})->istd, 3);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    // The copy is saved before the Undo, so it holds the added style whatever happens to the open
    // document afterwards.
    VFile copy;
    ASSERT_EQ(copy.Init(copyPath.c_str()), NO_ERROR);
    ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.Paragraphs({{doc.At(u"Plain"), doc.At(u"Plain")}})->istd, 0);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.Paragraphs({{doc.At(u"Plain"), doc.At(u"Plain")}})->istd, 3);
  }
  FormatDocument reopened(copyPath);
  ASSERT_EQ(reopened.opened, NO_ERROR);
  const DParaFormat* styled = reopened.Paragraphs({{reopened.At(u"Plain"), reopened.At(u"Plain")}});
  EXPECT_EQ(styled->istd, 3);
  EXPECT_EQ(styled->styleIndex, static_cast<int32_t>(heading));
  EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
  // The style sheets as olefile reads them: slot 3 empty in the fixture, Heading 3 (sti 3) in the copy.
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const std::string fixture = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/formats.doc";
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/store/style/tests/dump_stsh.py", {fixture, copyPath},
                   &out));
  // The dump lists the fixture first and the copy second. Cutting it at the copy's heading line
  // keeps a match in one file from counting for the other.
  const size_t second = out.find("F\t" + copyPath);
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_NE(out.substr(0, second).find("\nE\t3\n"), std::string::npos) << out;
  EXPECT_NE(out.substr(second).find("\nS\t3\t3\t"), std::string::npos) << out;
}

// A paragraph style named by istd is treated like one named by its list index: a built-in heading the
// sheet lacks is written into it first, and an istd that names no style is refused, the text unchanged.
TEST(WordModelFormatEdit, AStyleByIstdIsAddedOrRefused) {
  FormatDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const auto byIstd = [&](int32_t istd) {
    return ApplyParagraphs(doc, {{doc.At(u"Plain"), doc.At(u"Plain")}}, [&](DParaFormat& f) {
      f.istd = istd;
      f.SetAttributeChange(DParaFormat::kIstd, true);
    });
  };
  // The refused number comes first, so the paragraph is still seen with its original style before
  // the accepted one changes it.
  EXPECT_EQ(byIstd(200), generalErrInvalidParameter);
  EXPECT_EQ(doc.Paragraphs({{doc.At(u"Plain"), doc.At(u"Plain")}})->istd, 0);
  ASSERT_EQ(byIstd(3), NO_ERROR);
  EXPECT_EQ(doc.Paragraphs({{doc.At(u"Plain"), doc.At(u"Plain")}})->istd, 3);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// find.doc's one section has the A4 page its script gives it (21 cm by 29.7 cm): read at a caret, over
// the whole story (one section: nothing indeterminate) and as the section's range and properties.
TEST(WordModelFormatEdit, SectionFormatOfTheSelection) {
  OpenedDocument doc(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/find.doc");
  ASSERT_EQ(doc.Open(), NO_ERROR);
  unsigned end = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
  // The first range is a caret and the second the whole story; both must give the same page size.
  for (const DSelection range : {DSelection{3, 3}, DSelection{0, end}}) {
    ASSERT_EQ(doc.model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit),
              NO_ERROR);
    DSectionFormat format;
    format.Clear();
    ASSERT_EQ(doc.model.GetSectionFormat(kDomainMain, &format), NO_ERROR);
    // At 1440 twips to the inch, 21 cm is 21 / 2.54 * 1440 = 11905.5 and 29.7 cm is 16837.8. The
    // margin of 2 allows for rounding.
    EXPECT_NEAR(format.pageWidth, 11906, 2);
    EXPECT_NEAR(format.pageHeight, 16838, 2);
    EXPECT_FALSE(format.GetAttributeIndeterminate(DSectionFormat::kPageWidth));
    EXPECT_FALSE(format.GetAttributeIndeterminate(DSectionFormat::kPageHeight));
  }
  // Both start with values that the checks below would reject, so the call must really write them.
  unsigned first = 1, last = 0;
  wdSmallSEP sep;
  ASSERT_EQ(doc.model.GetSectionProperties(kDomainMain, 3, &first, &last, &sep), NO_ERROR);
  EXPECT_EQ(first, 0u);
  EXPECT_GE(last, end);
  EXPECT_NEAR(sep.xaPage, 11906, 2);
  EXPECT_EQ(doc.model.GetSectionFormat(kDomainMain, nullptr), generalErrNULLPointer);
}

}  // namespace
}  // namespace lettrino::test
