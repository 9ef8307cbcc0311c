// Deletions that join paragraphs of a word-processing package through the model: which joins redraw
// whole paragraphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DSelection.h"

namespace xml_model_merge_test {

using namespace word_package_test;

// The w:sectPr is added here, after the paragraphs, so the bodies of the cases hold paragraphs
// only.
std::string MergeDocument(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "<w:sectPr/></w:body></w:document>";
}
std::string MergeRun(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// Empty properties leave out w:pPr altogether. A w:rPr passed as properties lands inside w:pPr and
// so formats the paragraph's mark, not the text of its run.
std::string MergeParagraph(const std::string& properties, const std::string& text) {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + MergeRun(text) + "</w:p>";
}

// A deletion joining two paragraphs whose marks differ (properties or the mark's run properties)
// redraws whole paragraphs; equal marks or a deletion inside one paragraph do not.
TEST(XmlModelParagraphMerge, JoinsOfDifferentParagraphsRedrawWholeParagraphs) {
  const std::string centred = MergeParagraph("<w:jc w:val=\"center\"/>", "ab");
  struct Case {
    const char* name;
    std::string body;
    // CPs of the main text. "ab" and "cd" read as a 0, b 1, mark 2, c 3, d 4, mark 5, so start 1
    // with 2 removed takes "b" and the first mark and joins the paragraphs. Start 0 with 1 removed
    // takes only "a".
    unsigned start, removed;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"equal marks", MergeParagraph("", "ab") + MergeParagraph("", "cd"), 1, 2, false},
      {"another alignment", centred + MergeParagraph("", "cd"), 1, 2, true},
      {"another mark's run properties", MergeParagraph("", "ab") + MergeParagraph("<w:rPr><w:b/></w:rPr>", "cd"), 1,
       2, true},
      {"inside one paragraph", centred + MergeParagraph("", "cd"), 0, 1, false},
  };
  // Used as a mask, so other flags of the message do not matter. A case must show both bits or
  // neither; one alone fails either way.
  const unsigned both = lettrino::DDataChangeMessage::kExtendToParagraphStart |
                        lettrino::DDataChangeMessage::kExtendToParagraphEnd;
  const std::string folder = officina::test::MakeTempDir();
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a package of its own, so its CPs are not shifted by an earlier deletion.
    const std::string path = folder + "/join" + std::to_string(++number) + ".docx";
    WritePackage(path, {{"[Content_Types].xml",
                         ContentTypes("<Default Extension=\"rels\" ContentType=\"application/"
                                      "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                                      "ContentType=\"application/xml\"/>" +
                                      Override("/word/document.xml", kWordMain))},
                        {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
                        {"word/document.xml", MergeDocument(c.body)}});
    xml_model_test::OpenedPackage opened(path);
    ASSERT_EQ(NO_ERROR, opened.Open());
    ASSERT_EQ(NO_ERROR, opened.model.SetDataDomain(lettrino::kDomainMain));
    // The end is exclusive: start 1 with 2 removed gives 1 to 3.
    lettrino::DSelection document{c.start, c.start + c.removed};
    // The edit takes the range twice, through two pointers. For the main text both hold the same
    // numbers.
    lettrino::DSelection story = document;
    ASSERT_EQ(NO_ERROR, opened.model.StartLinkedChange(lettrino::kChangeText, true));
    // With no text to insert, the edit is a pure deletion. It is given the model's own change
    // message, the one examined next.
    ASSERT_EQ(NO_ERROR, opened.model.EditText(&document, &story, nullptr, opened.model.GetDataChangeMessage(), 0));
    // Read between the edit and the broadcast, while the message still describes this deletion.
    EXPECT_EQ(c.whole ? both : 0u, opened.model.GetDataChangeMessage()->GetFlags() & both);
    ASSERT_EQ(NO_ERROR, opened.model.BroadcastDataChange());
    // Closes the linked change started above, after its message has gone out.
    ASSERT_EQ(NO_ERROR, opened.model.EndLinkedChange());
  }
}

}  // namespace xml_model_merge_test
