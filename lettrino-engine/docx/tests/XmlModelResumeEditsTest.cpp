// Edits of a word package whose working files were suspended and resumed: each edit on the package as
// it was opened and on one edited before the suspension, the earlier edit kept, the new one made, the
// whole history undone and redone across the suspension, and the saved package read back by
// python3-docx (one run for every case).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "lettrino-engine/docx/tests/XmlModelUndo.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "testsupport/TestSupport.h"

namespace xml_resume_edits_test {

using namespace word_package_test;
using namespace lettrino;
using lettrino::test::StoryText;
using lettrino::test::Utf16;

constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// "Alpha", a footnote reference, "Beta": the main story reads "Alpha?|Beta|".
// More paragraphs after them when asked; the elements of the body on lines of their own when asked.
Members ResumePackage(unsigned more = 0, bool indented = false, bool comment = false) {
  const std::string gap = indented ? "\n  " : "";
  std::string tail;
  for (unsigned i = 0; i < more; ++i)
    tail += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>" + gap;
  const std::string document = std::string("<?xml version=\"1.0\"?>\n<w:document ") + kW + ">" + gap + "<w:body>" +
                               gap + "<w:p>" + gap + "<w:r><w:t>Alpha</w:t></w:r>" + gap +
                               "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + gap + "</w:p>" + gap +
                               "<w:p>" + gap + (comment ? "<w:commentRangeStart w:id=\"0\"/>" : "") + "<w:r><w:t>Beta</w:t></w:r>" +
                               (comment ? "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>" : "") + "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"0\"/>" + gap + "</w:p>" + gap + tail +
                               "<w:sectPr/>" + gap + "</w:body>" + gap + "</w:document>";
  const std::string rels = RootRels(Rel("rId1", "styles", "styles.xml") + Rel("rId2", "settings", "settings.xml") +
                                    Rel("rId3", "footnotes", "footnotes.xml") +
                                    (comment ? Rel("rId4", "comments", "comments.xml") : ""));
  return {
      {"[Content_Types].xml", ContentTypes("<Default Extension=\"rels\" ContentType=\"application/"
                                           "vnd.openxmlformats-package.relationships+xml\"/>"
                                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                                           Override("/word/document.xml", kWordMain))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/document.xml", document},
      {"word/_rels/document.xml.rels", rels},
      {"word/styles.xml", std::string("<w:styles ") + kW +
                              "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
                              "w:val=\"Normal\"/></w:style></w:styles>"},
      {"word/settings.xml", std::string("<w:settings ") + kW + "/>"},
      {"word/footnotes.xml", std::string("<w:footnotes ") + kW +
                                 "><w:footnote w:id=\"1\"><w:p><w:r><w:t>Note</w:t></w:r></w:p></w:footnote></w:footnotes>"},
      {"word/comments.xml", std::string("<w:comments ") + kW + "><w:comment w:id=\"0\" w:author=\"A\" w:initials=\"A\">"
                                "<w:p><w:r><w:t>Remark</w:t></w:r></w:p></w:comment></w:comments>"},
  };
}

BrmResult SelectMain(DXmlWordModel* model, unsigned start, unsigned end) {
  const DSelection at{start, end};
  const BrmResult rc = model->SetDataDomain(kDomainMain);
  return rc != NO_ERROR ? rc
                        : model->GetSelectionChanger()->SetSelection(kDomainMain, 1, &at, kSelectionSourceModel,
                                                                     kNoLimit, kNoLimit);
}

// [start, end) of the main story replaced by text in a change of its own.
BrmResult Replace(DXmlWordModel* model, unsigned start, unsigned end, const std::string& text) {
  const Utf16 string(text);
  BrmResult rc = model->SetDataDomain(kDomainMain);
  if (rc == NO_ERROR) rc = model->StartLinkedChange(kChangeText, true);
  DSelection document{start, end}, story{start, end};
  if (rc == NO_ERROR)
    rc = model->EditText(&document, &story, text.empty() ? nullptr : &string, model->GetDataChangeMessage(), 0);
  if (rc == NO_ERROR) rc = model->BroadcastDataChange();
  if (rc == NO_ERROR) rc = model->EndLinkedChange();
  return rc;
}

BrmResult Type(DXmlWordModel* model, unsigned caret, const std::string& text) {
  const Utf16 string(text);
  const BrmResult rc = SelectMain(model, caret, caret);
  return rc == NO_ERROR ? model->SetText(&string, 0) : rc;
}

BrmResult Bold(DXmlWordModel* model, unsigned start, unsigned end) {
  DCharFormat bold;
  bold.bold = 1;
  bold.SetAttributeChange(DCharFormat::kBold, true);
  const BrmResult rc = SelectMain(model, start, end);
  return rc == NO_ERROR ? model->SetCharacterFormat(&bold) : rc;
}

BrmResult Centre(DXmlWordModel* model, unsigned start, unsigned end) {
  DParaFormat centred;
  centred.alignment = 1;
  centred.SetAttributeChange(DParaFormat::kAlignment, true);
  const BrmResult rc = SelectMain(model, start, end);
  return rc == NO_ERROR ? model->SetParagraphFormat(&centred) : rc;
}

BrmResult Bookmark(DXmlWordModel* model, unsigned start, unsigned end) {
  const Utf16 name("Mark");
  const BrmResult rc = SelectMain(model, start, end);
  return rc == NO_ERROR ? model->AddBookmark(&name) : rc;
}

// One edit after the resume, at positions of the text as the resume finds it ("Alpha?|Beta|", or with
// the edit before the suspension "Alpha?|Beta|" with "Z" typed at its start: offset 1).
struct EditCase {
  const char* what;
  BrmResult (*edit)(DXmlWordModel* model, unsigned shift);
  const char* text;  // the main story after it, without the earlier edit
  const char* readBack;  // python3-docx's lines after the first paragraph's, without the earlier edit
};

const EditCase kEditCases[] = {
    {"type", [](DXmlWordModel* m, unsigned s) { return Type(m, s + 2, "xy"); }, "Alxypha?|Beta|",
     "R Alxypha - - - - - -\nR - - - - - - -\nP Normal - - - - - - - -\nR Beta - - - - - -\n"},
    {"delete", [](DXmlWordModel* m, unsigned s) { return Replace(m, s + 1, s + 3, ""); }, "Aha?|Beta|",
     "R Aha - - - - - -\nR - - - - - - -\nP Normal - - - - - - - -\nR Beta - - - - - -\n"},
    {"join", [](DXmlWordModel* m, unsigned s) { return Replace(m, s + 6, s + 7, ""); }, "Alpha?Beta|",
     "R Alpha - - - - - -\nR - - - - - - -\nR Beta - - - - - -\n"},
    {"bold", [](DXmlWordModel* m, unsigned s) { return Bold(m, s, s + 1); }, "Alpha?|Beta|",
     "R A 1 - - - - -\nR lpha - - - - - -\nR - - - - - - -\nP Normal - - - - - - - -\nR Beta - - - - - -\n"},
    {"paragraph format", [](DXmlWordModel* m, unsigned s) { return Centre(m, s + 8, s + 9); }, "Alpha?|Beta|",
     "R Alpha - - - - - -\nR - - - - - - -\nP Normal 1 - - - - - - -\nR Beta - - - - - -\n"},
    {"bookmark", [](DXmlWordModel* m, unsigned s) { return Bookmark(m, s + 7, s + 11); }, "Alpha?|Beta|",
     "R Alpha - - - - - -\nR - - - - - - -\nP Normal - - - - - - - -\nR Beta - - - - - -\n"},
};

// The package in a folder of its own and the working folder its model uses.
struct ResumedPackage {
  explicit ResumedPackage(unsigned more = 0, bool reuse = false, bool indented = false, bool comment = false)
      : work(officina::test::MakeTempDir()), path(officina::test::MakeTempDir() + "/resume.docx"),
        extender(reuse ? new lettrino::test::ReusingExtender(work) : new lettrino::test::FakeExtender(work)) {
    WritePackage(path, ResumePackage(more, indented, comment));
    file.Init(path.c_str());
  }
  // Opens the package, types "Z" at its start when asked, suspends it and resumes it in model.
  BrmResult OpenSuspendResume(bool editFirst) {
    ltn_file_signature signature{};
    {
      DXmlWordModel first;
      unsigned flags = 0;
      BrmResult rc = first.OpenFile(&file, extender.get(), nullptr, nullptr, nullptr, &flags);
      if (rc == NO_ERROR && editFirst) rc = Type(&first, 0, "Z");
      if (rc != NO_ERROR) return rc;
      first.GetFileSignature(&signature);
      rc = first.SuspendFile(nullptr);
      if (rc != NO_ERROR) return rc;
    }
    bool fresh = true, recovered = true;
    BrmResult rc = model.UnsuspendFile(&file, extender.get(), signature, nullptr, LTN_RECOVERY_UNSUSPEND, nullptr, &fresh,
                                       &recovered);
    if (rc == NO_ERROR && (fresh || recovered)) rc = generalErrUnknownError;
    return rc;
  }
  ~ResumedPackage() { model.CloseFile(); }

  std::string work, path;
  std::unique_ptr<lettrino::test::FakeExtender> extender;
  VFile file;
  DXmlWordModel model;
};

}  // namespace xml_resume_edits_test

using namespace xml_resume_edits_test;

TEST(XmlModelResumeEdits, EditsAfterAResumeKeepTheEarlierOnesAndSave) {
  std::vector<std::string> saved;
  std::string expected;
  unsigned index = 0;
  for (int variant = 0; variant < 3; ++variant) {
    const bool editFirst = variant == 1, indented = variant == 2;
    for (const EditCase& row : kEditCases) {
      SCOPED_TRACE(std::string(row.what) + (editFirst ? " after an edit before the suspension" : "") +
                   (indented ? " in an indented part" : ""));
      ResumedPackage p(0, false, indented);
      ASSERT_EQ(NO_ERROR, p.OpenSuspendResume(editFirst));
      const std::string before = std::string(editFirst ? "Z" : "") + "Alpha?|Beta|";
      const std::string after = std::string(editFirst ? "Z" : "") + row.text;
      EXPECT_EQ(before, StoryText(p.model, kDomainMain));
      ASSERT_EQ(NO_ERROR, row.edit(&p.model, editFirst ? 1 : 0));
      EXPECT_EQ(after, StoryText(p.model, kDomainMain));
      // The history reaches back over the suspension and forth again.
      ASSERT_EQ(NO_ERROR, xml_model_test::UndoAll(&p.model));
      EXPECT_EQ("Alpha?|Beta|", StoryText(p.model, kDomainMain));
      ASSERT_EQ(NO_ERROR, xml_model_test::RedoAll(&p.model));
      EXPECT_EQ(after, StoryText(p.model, kDomainMain));
      ASSERT_EQ(NO_ERROR, p.model.SaveFile());
      const std::string document = xml_save_test::ZipText(p.path, "word/document.xml");
      // The new bookmark takes the identifier after the package's own, found again after the resume.
      EXPECT_EQ(std::string(row.what) == "bookmark",
                document.find("<w:bookmarkStart w:id=\"1\" w:name=\"Mark\"/>") != std::string::npos);
      EXPECT_NE(std::string::npos, document.find("<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/>"));
      const std::string copy = officina::test::MakeTempDir() + "/saved.docx";
      officina::test::WriteFileBytes(copy, xml_save_test::Bytes(p.path));
      saved.push_back(copy);
      expected += "F " + std::to_string(index++) + "\n" + "P Normal - - - - - - - -\n" +
                  (editFirst ? "R Z - - - - - -\n" : "") + row.readBack;
    }
  }
  if (!officina::test::PythonHasModules({"docx"})) GTEST_SKIP() << "python3-docx is not installed";
  std::string output;
  ASSERT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/format_readback_oracle.py", saved,
                   &output));
  EXPECT_EQ(expected, output);
}

// A document longer than a buffer of the byte-offset table, its working files reused or not: edits
// far into it and at its start after the resume.
TEST(XmlModelResumeEdits, EditsFarIntoALongDocument) {
  for (bool editFirst : {false, true}) {
    SCOPED_TRACE(editFirst ? "edited before the suspension, working files reused" : "as opened");
    ResumedPackage p(1500, editFirst);
    ASSERT_EQ(NO_ERROR, p.OpenSuspendResume(editFirst));
    unsigned end = 0;
    ASSERT_EQ(NO_ERROR, p.model.GetDomainRange(kDomainMain, nullptr, &end));
    ASSERT_EQ(NO_ERROR, Bold(&p.model, end - 5, end - 4));
    ASSERT_EQ(NO_ERROR, Type(&p.model, end - 3, "xy"));
    ASSERT_EQ(NO_ERROR, Bold(&p.model, 0, 1));
    const std::string text = StoryText(p.model, kDomainMain);
    EXPECT_EQ("Paragraph 14xy99|", text.substr(text.size() - 17));
    EXPECT_EQ(editFirst ? "ZAlpha?|" : "Alpha?|", text.substr(0, editFirst ? 8 : 7));
  }
}

// A comment over a range of the main text: the range's ends are kept with the package's other data.
TEST(XmlModelResumeEdits, ACommentRangeSurvivesTheResume) {
  ResumedPackage p(0, false, false, true);
  ASSERT_EQ(NO_ERROR, p.OpenSuspendResume(true));
  EXPECT_EQ("ZAlpha?|Beta?|", StoryText(p.model, kDomainMain));
  ASSERT_EQ(NO_ERROR, Bold(&p.model, 8, 9));
  ASSERT_EQ(NO_ERROR, Type(&p.model, 10, "xy"));
  EXPECT_EQ("ZAlpha?|Bexyta?|", StoryText(p.model, kDomainMain));
  EXPECT_EQ("Remark|", StoryText(p.model, kDomainComment));
}

namespace xml_resume_edits_test {

// The paragraph-level cache's ranges, "first-end" each.
std::vector<std::string> ParagraphRanges(DXmlWordModel* model) {
  std::vector<std::string> ranges;
  DLvc* cache = nullptr;
  if (model->GetLvcPointer(&cache) != NO_ERROR || cache == nullptr) return ranges;
  for (uint32_t i = 0; i < cache->GetCount(); ++i) {
    uint32_t first = 0, end = 0;
    if (cache->GetRangeByIndex(i, &first, &end, nullptr) != NO_ERROR) break;
    ranges.push_back(std::to_string(first) + "-" + std::to_string(end));
  }
  return ranges;
}

}  // namespace xml_resume_edits_test

// The comment ranges' starts, ends and table are flushed under the table stream's own kinds: the
// paragraph-level cache reads after the resume as it did when opened, and the comment goes through an
// edit, its undo and redo and a save.
TEST(XmlModelResumeEdits, CommentRangesLeaveTheParagraphCacheIntact) {
  ResumedPackage opened(0, false, false, true);
  unsigned flags = 0;
  ASSERT_EQ(NO_ERROR, opened.model.OpenFile(&opened.file, opened.extender.get(), nullptr, nullptr, nullptr, &flags));
  const std::vector<std::string> expected = ParagraphRanges(&opened.model);
  ASSERT_FALSE(expected.empty());

  ResumedPackage p(0, false, false, true);
  ASSERT_EQ(NO_ERROR, p.OpenSuspendResume(false));
  EXPECT_EQ(expected, ParagraphRanges(&p.model));
  IFib* fib = nullptr;
  ASSERT_EQ(NO_ERROR, p.model.GetFibPointer(&fib));
  for (uint32_t kind : {106u, 107u, 112u}) EXPECT_LT(0u, fib->GetDataLength(kind)) << "kind " << kind;
  EXPECT_EQ("Alpha?|Beta?|", StoryText(p.model, kDomainMain));
  ASSERT_EQ(NO_ERROR, Type(&p.model, 9, "xy"));
  EXPECT_EQ("Alpha?|Bexyta?|", StoryText(p.model, kDomainMain));
  ASSERT_EQ(NO_ERROR, xml_model_test::UndoAll(&p.model));
  EXPECT_EQ("Alpha?|Beta?|", StoryText(p.model, kDomainMain));
  ASSERT_EQ(NO_ERROR, xml_model_test::RedoAll(&p.model));
  EXPECT_EQ("Alpha?|Bexyta?|", StoryText(p.model, kDomainMain));
  EXPECT_EQ("Remark|", StoryText(p.model, kDomainComment));
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  const std::string document = xml_save_test::ZipText(p.path, "word/document.xml");
  const size_t start = document.find("<w:commentRangeStart w:id=\"0\"/>");
  const size_t text = document.find("Bexyta");
  const size_t end = document.find("<w:commentRangeEnd w:id=\"0\"/>");
  ASSERT_NE(std::string::npos, start);
  ASSERT_NE(std::string::npos, text);
  ASSERT_NE(std::string::npos, end);
  EXPECT_LT(start, text);
  EXPECT_LT(text, end);
  EXPECT_NE(std::string::npos, document.find("<w:commentReference w:id=\"0\"/>"));
  EXPECT_NE(std::string::npos, xml_save_test::ZipText(p.path, "word/comments.xml").find("Remark"));
}
