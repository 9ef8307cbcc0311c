// Formats applied through the package model, saved, and read back by python3-docx: the runs' bold,
// italic, underline, size, colour and font name, the paragraphs' alignment, indents, spacing and line
// spacing with its rule (one python run for the saved file).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "testsupport/TestSupport.h"

namespace xml_format_save_test {

using namespace word_package_test;
using lettrino::DCharFormat;
using lettrino::DParaFormat;

// Builds the smallest package the tests need and returns its bytes. The paragraphs differ on
// purpose: the first has no formatting, the second an exact line spacing of 300 and the third a
// bold run, so a test can add a format, replace one and switch one off. There is no styles part,
// so what is read back comes from the formatting on the runs and paragraphs themselves.
std::vector<uint8_t> ThreeParagraphs() {
  const std::string ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  Members members = {
      {"[Content_Types].xml", ContentTypes("<Default Extension=\"rels\" ContentType=\"application/"
                                           "vnd.openxmlformats-package.relationships+xml\"/>" +
                                           Override("/word/document.xml", kWordMain))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/document.xml", "<w:document xmlns:w=\"" + ns +
                                "\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">Alpha beta gamma</w:t></w:r></w:p>"
                                "<w:p><w:pPr><w:spacing w:line=\"300\" w:lineRule=\"exact\"/></w:pPr><w:r><w:t>Second</w:t>"
                                "</w:r></w:p><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Third</w:t></w:r></w:p></w:body></w:document>"},
  };
  const std::string path = officina::test::MakeTempDir() + "/formats.docx";
  WritePackage(path, members);
  return xml_save_test::Bytes(path);
}

// Sets one selection in the main story, from start up to but not including end; equal values place
// a caret.
BrmResult Select(lettrino::DXmlWordModel* model, unsigned start, unsigned end) {
  const lettrino::DSelection selection{start, end};
  return model->SetSelection(lettrino::kDomainMain, 1, &selection, lettrino::kSelectionSourceModel, lettrino::kNoLimit,
                             lettrino::kNoLimit);
}

TEST(XmlModelFormatSave, PythonDocxReadsTheFormatsBack) {
  if (!officina::test::PythonHasModules({"docx"})) GTEST_SKIP() << "python3-docx is not installed";
  xml_save_test::SavedPackage p(ThreeParagraphs(), "formats.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  // "Alpha" 0-4, mark 16; "Second" 17-22, mark 23; "Third" 24-28, mark 29.
  DCharFormat chars;
  // A format carries values and, apart from them, a mark for each attribute that is to change. A
  // value without its mark is not applied, so each attribute set here is also marked in the loop
  // below.
  chars.bold = 1;
  chars.italic = 1;
  chars.underline = 1;
  chars.size = 28;
  chars.colour = 0x1F497D;
  chars.fontName.Copy("Georgia", VString::kEncodingUTF8);
  for (unsigned a : {DCharFormat::kBold, DCharFormat::kItalic, DCharFormat::kUnderline, DCharFormat::kSize,
                     DCharFormat::kColour, DCharFormat::kFontName})
    chars.SetAttributeChange(a, true);
  // Covers "Alpha" without the space after it, so the run has to be split: the readback shows
  // "Alpha" with all six attributes and " beta gamma" with none.
  ASSERT_EQ(NO_ERROR, Select(&p.model, 0, 5));
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&chars));
  DCharFormat plain;
  // Zero with the change mark means bold switched off, which differs from leaving bold alone. The
  // selection 24 to 27 takes "Thi" out of the bold "Third", so "Thi" reads back as 0 and "rd"
  // keeps its 1.
  plain.bold = 0;
  plain.SetAttributeChange(DCharFormat::kBold, true);
  ASSERT_EQ(NO_ERROR, Select(&p.model, 24, 27));
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&plain));

  DParaFormat centred;
  centred.alignment = 1;
  centred.leftIndent = 720;
  centred.rightIndent = 360;
  centred.firstLineIndent = 240;
  centred.spaceBefore = 120;
  centred.spaceAfter = 240;
  // This call reads back as 360 with rule 3, at least; the call below with false as its last
  // argument reads back as 480 with rule 2.
  centred.SetLineSpacing(360, false, true);
  for (unsigned a : {DParaFormat::kAlignment, DParaFormat::kLeftIndent, DParaFormat::kRightIndent,
                     DParaFormat::kFirstLineIndent, DParaFormat::kSpaceBefore, DParaFormat::kSpaceAfter,
                     DParaFormat::kLineSpacing})
    centred.SetAttributeChange(a, true);
  // One selected character is enough: a paragraph format reaches the whole paragraph the selection
  // touches.
  ASSERT_EQ(NO_ERROR, Select(&p.model, 1, 2));
  ASSERT_EQ(NO_ERROR, p.model.SetParagraphFormat(&centred));
  DParaFormat hanging;
  hanging.alignment = 2;
  // The hanging indent is added to the left indent in the saved file: 1440 and 360 read back as a
  // left indent of 1800 with a first line of -360, which puts the first line at 1440 and the
  // others at 1800.
  hanging.leftIndent = 1440;
  hanging.hangingIndent = 360;
  hanging.SetLineSpacing(480, false, false);
  for (unsigned a : {DParaFormat::kAlignment, DParaFormat::kLeftIndent, DParaFormat::kHangingIndent,
                     DParaFormat::kLineSpacing})
    hanging.SetAttributeChange(a, true);
  // Starts inside "Second" and ends inside "Third", so both paragraphs take the format in full,
  // and the exact rule of the second gives way to the new one.
  ASSERT_EQ(NO_ERROR, Select(&p.model, 18, 26));
  ASSERT_EQ(NO_ERROR, p.model.SetParagraphFormat(&hanging));

  p.MarkEdited();
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  std::string output;
  ASSERT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/format_readback_oracle.py", {p.path},
                   &output));
  // Alignment codes: 1 centre, 2 right; line rules: 3 at least, 2 double (480 multiple over the exact
  // rule the second paragraph had).
  EXPECT_EQ(output,
            "F 0\n"
            "P - 1 720 360 240 120 240 360 3\n"
            "R Alpha 1 1 1 28 1F497D Georgia\n"
            "R %20beta%20gamma - - - - - -\n"
            "P - 2 1800 - -360 - - 480 2\n"
            "R Second - - - - - -\n"
            "P - 2 1800 - -360 - - 480 2\n"
            "R Thi 0 - - - - -\n"
            "R rd 1 - - - - -\n");
  // Our own reader opens the saved file with the same text.
  xml_save_test::SavedPackage again(xml_save_test::Bytes(p.path), "again.docx");
  // This checks that the saved package opens again and that splitting the runs lost or moved no
  // text; the formats are left to the Python readback above.
  ASSERT_EQ(NO_ERROR, again.Open());
  EXPECT_EQ(again.MainText(), u"Alpha beta gamma\rSecond\rThird\r");
}

TEST(XmlModelFormatSave, InsertionPointFormatAndEditTypes) {
  xml_save_test::SavedPackage p(ThreeParagraphs(), "caret.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  const std::vector<uint8_t> before = xml_save_test::Bytes(p.path);
  DCharFormat bold;
  bold.bold = 1;
  bold.SetAttributeChange(DCharFormat::kBold, true);
  DCharFormat italic;
  italic.italic = 1;
  italic.SetAttributeChange(DCharFormat::kItalic, true);
  // At a caret the format waits there, gathering what is chosen next; the text does not change.
  ASSERT_EQ(NO_ERROR, Select(&p.model, 3, 3));
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&bold));
  // The second format is merged into the waiting one: it marks only italic, and bold must still be
  // set afterwards.
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&italic));
  const DCharFormat* waiting = p.model.GetInsertionPointFormat(3);
  ASSERT_NE(waiting, nullptr);
  EXPECT_TRUE(waiting->GetAttributeChange(DCharFormat::kBold) && waiting->bold == 1);
  EXPECT_TRUE(waiting->GetAttributeChange(DCharFormat::kItalic) && waiting->italic == 1);
  // The waiting format belongs to the caret's exact position, so asking one position further gives
  // null.
  EXPECT_EQ(p.model.GetInsertionPointFormat(4), nullptr);
  EXPECT_EQ(p.MainText(), u"Alpha beta gamma\rSecond\rThird\r");
  // Moving the selection drops it.
  ASSERT_EQ(NO_ERROR, Select(&p.model, 5, 5));
  EXPECT_EQ(p.model.GetInsertionPointFormat(3), nullptr);
  // A format is set waiting again, now at 5, because the move above dropped the earlier one.
  // Preparing for a paste must discard it as well.
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&bold));
  ASSERT_EQ(NO_ERROR, p.model.PrepareForPaste());
  EXPECT_EQ(p.model.GetInsertionPointFormat(5), nullptr);

  // Starts as true so that the first expectation, false, holds only if the call writes its answer.
  bool possible = true;
  ASSERT_EQ(NO_ERROR, p.model.IsEditTypePossible(LTN_EDIT_TYPE_COPY, &possible));
  EXPECT_FALSE(possible) << "an empty selection";
  // The same document now has "Alpha" selected, which makes cutting possible. The table questions
  // below are asked with this selection, in a document without tables.
  ASSERT_EQ(NO_ERROR, Select(&p.model, 0, 5));
  ASSERT_EQ(NO_ERROR, p.model.IsEditTypePossible(LTN_EDIT_TYPE_CUT, &possible));
  EXPECT_TRUE(possible);
  ASSERT_EQ(NO_ERROR, p.model.IsEditTypePossible(LTN_EDIT_TYPE_INSERT_TABLE, &possible));
  EXPECT_TRUE(possible) << "no table near";
  ASSERT_EQ(NO_ERROR, p.model.IsEditTypePossible(LTN_EDIT_TYPE_INSERT_ROWS, &possible));
  EXPECT_FALSE(possible) << "no table to add rows to";
  // A missing output pointer is reported as an error code.
  EXPECT_EQ(p.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, nullptr), generalErrNULLPointer);
}

}  // namespace xml_format_save_test
