// The load of small scripted packages through the word model's open: the parts the load makes when a
// package lacks them, the stories that are there or not, damaged parts, and the working folder left
// empty by the close.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"

namespace xml_model_test {

using namespace word_package_test;
using lettrino::DXmlWordModel;

// Goes unescaped into the root tag that each builder below writes. Without it the w: prefix would
// be unbound and a namespace-aware parser would reject the part.
constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Wraps the body as given, so a case can pass an empty or a damaged one. The v: prefix is bound
// here because the text box of FullPackage sits inside v:shape and v:textbox.
std::string Document(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + kW +
         " xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" + body + "</w:body></w:document>";
}
std::string Para(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
std::string Run(const std::string& content) { return "<w:r>" + content + "</w:r>"; }
// xml:space keeps blanks at the edges, which the expected text counts: "Hello " puts the footnote
// mark at CP 6, not 5. The text is not escaped, so an ampersand or a less-than sign in it would
// break the markup.
std::string Text(const std::string& text) { return Run("<w:t xml:space=\"preserve\">" + text + "</w:t>"); }
// The inner markup is pasted in raw, so a caller can write a note by hand when Note, which makes
// one paragraph, is not enough.
std::string Notes(const char* list, const char* entry, const std::string& inner) {
  return std::string("<?xml version=\"1.0\"?><w:") + list + " " + kW + ">" + inner + "</w:" + list + ">";
}
// The extra attributes follow the id's closing quote directly, so they must begin with a space, as
// " w:type=\"separator\"" does.
std::string Note(const char* entry, const char* id, const std::string& text, const char* extra = "") {
  return std::string("<w:") + entry + " w:id=\"" + id + "\"" + extra + ">" + Para(Text(text)) + "</w:" + entry + ">";
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so
// the searches made in the result fail instead of passing by accident.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every part a package may have: main text with a footnote, a comment, an endnote, a table of one row
// and a text box; styles, fonts and numbering.
Members FullPackage() {
  // The ids tie the body to the note parts: footnote 1, comment 0 and endnote 2 each have an entry
  // of that id below. The separator footnote -1 has no reference here and adds nothing to the
  // expected footnote text.
  const std::string body =
      Para(Text("Hello ") + Run("<w:footnoteReference w:id=\"1\"/>") + "<w:commentRangeStart w:id=\"0\"/>" +
           Text("world") + "<w:commentRangeEnd w:id=\"0\"/>" + Run("<w:commentReference w:id=\"0\"/>") +
           Run("<w:endnoteReference w:id=\"2\"/>")) +
      "<w:tbl><w:tr><w:tc>" + Para(Text("A")) + "</w:tc><w:tc>" + Para(Text("B")) + "</w:tc></w:tr></w:tbl>" +
      Para(Run("<w:pict><v:shape><v:textbox><w:txbxContent>" + Para(Text("Box")) +
               "</w:txbxContent></v:textbox></v:shape></w:pict>") + Text("End")) +
      "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  const std::string rels =
      RootRels(Rel("rId1", "styles", "styles.xml") + Rel("rId2", "fontTable", "fontTable.xml") +
               Rel("rId3", "numbering", "numbering.xml") + Rel("rId4", "footnotes", "footnotes.xml") +
               Rel("rId5", "comments", "comments.xml") + Rel("rId6", "endnotes", "endnotes.xml"));
  return {
      {"[Content_Types].xml", ContentTypes(Override("/word/document.xml", kWordMain))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/document.xml", Document(body)},
      {"word/_rels/document.xml.rels", rels},
      {"word/styles.xml", std::string("<w:styles ") + kW +
                              "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                              "<w:rPr><w:b/></w:rPr></w:style></w:styles>"},
      {"word/fontTable.xml", std::string("<w:fonts ") + kW + "><w:font w:name=\"Calibri\"/></w:fonts>"},
      {"word/numbering.xml", std::string("<w:numbering ") + kW + "/>"},
      {"word/footnotes.xml", Notes("footnotes", "footnote",
                                   Note("footnote", "-1", "", " w:type=\"separator\"") + Note("footnote", "1", "Note"))},
      {"word/comments.xml", Notes("comments", "comment", Note("comment", "0", "Remark", " w:initials=\"AB\""))},
      {"word/endnotes.xml", Notes("endnotes", "endnote", Note("endnote", "2", "Last"))},
  };
}

// Keeps the order of the remaining members. Only the parts go: relationships that point to them
// stay, so a caller must replace the relationships part as well if it should not name them.
Members Without(const Members& members, std::initializer_list<const char*> names) {
  Members out;
  for (const auto& member : members) {
    bool dropped = false;
    for (const char* name : names) dropped = dropped || member.first == name;
    if (!dropped) out.push_back(member);
  }
  return out;
}

// Works on its own copy, so the caller's package stays whole for the next case. It replaces but
// never adds: a name that is not in the package leaves the copy unchanged, and the case would then
// run on the full package.
Members With(Members members, const std::string& name, const std::string& content) {
  for (auto& member : members)
    if (member.first == name) member.second = content;
  return members;
}

TEST(XmlModelLoad, ScriptedPackages) {
  const Members full = FullPackage();
  // The relationships for the case without styles, font table and numbering. They keep ids rId4 to
  // rId6 and the three note parts, so the load has to add its own entries to a part that already
  // has some.
  const std::string mainRelsWithout =
      RootRels(Rel("rId4", "footnotes", "footnotes.xml") + Rel("rId5", "comments", "comments.xml") +
               Rel("rId6", "endnotes", "endnotes.xml"));
  struct Case {
    const char* label;
    Members members;
    // When this is not NO_ERROR, the expected texts and the fallbacks flag of the case are not
    // looked at.
    BrmResult result;
    std::u16string main, footnotes, comments, endnotes, textboxes;
    bool fallbacks;  // styles, font table and numbering made by the load
  };
  // One mark stands for each reference, in document order: footnote, comment, endnote. The literal
  // is split before "End" because a hex escape takes in every hex digit after it, so \x08 followed
  // by E would become one character.
  const std::u16string fullMain = u"Hello \x10world\x12\x11\r" u"A\rB\r\x07\x08" u"End\r";
  // A note's text appears only if the main text refers to it and the relationships lead to its
  // part: with neither lost part restored, the marks stay in the main text while the story is
  // empty. The text box lives in the body and so survives. In the malformed case 0xC3 opens a
  // two-byte UTF-8 sequence that the parenthesis cannot continue. Run is qualified because inside
  // a TEST the name would find the private member of testing::Test.
  const Case cases[] = {
      {"every part", full, NO_ERROR, fullMain, u"Note\r", u"Remark\r", u"Last\r", u"Box\r", false},
      {"no styles, font table or numbering",
       With(Without(full, {"word/styles.xml", "word/fontTable.xml", "word/numbering.xml"}),
            "word/_rels/document.xml.rels", mainRelsWithout),
       NO_ERROR, fullMain, u"Note\r", u"Remark\r", u"Last\r", u"Box\r", true},
      {"no main relationships",
       Without(full, {"word/_rels/document.xml.rels"}), NO_ERROR, fullMain, u"", u"", u"", u"Box\r", true},
      {"no stories but the main one",
       With(full, "word/document.xml", Document(Para(Text("Only")))), NO_ERROR, u"Only\r", u"", u"", u"", u"", false},
      {"a reference whose note is missing",
       With(full, "word/footnotes.xml", Notes("footnotes", "footnote", Note("footnote", "7", "Other"))), NO_ERROR,
       fullMain, u"", u"Remark\r", u"Last\r", u"Box\r", false},
      {"two notes of each kind, one of two paragraphs",
       With(With(With(full, "word/document.xml",
                      Document(Para(Text("a") + xml_model_test::Run("<w:footnoteReference w:id=\"1\"/>") +
                                    xml_model_test::Run("<w:footnoteReference w:id=\"2\"/>") + xml_model_test::Run("<w:commentReference w:id=\"0\"/>") +
                                    xml_model_test::Run("<w:commentReference w:id=\"1\"/>")))),
                 "word/footnotes.xml",
                 Notes("footnotes", "footnote",
                       "<w:footnote w:id=\"1\">" + Para(Text("F1a")) + Para(Text("F1b")) + "</w:footnote>" +
                           Note("footnote", "2", "F2"))),
            "word/comments.xml", Notes("comments", "comment", Note("comment", "0", "C0") + Note("comment", "1", "C1"))),
       NO_ERROR, u"a\x10\x10\x12\x12\r", u"F1a\rF1b\rF2\r", u"C0\rC1\r", u"", u"", false},
      {"an empty body", With(full, "word/document.xml", Document("")), NO_ERROR, u"", u"", u"", u"", u"", false},
      {"no w:document", With(full, "word/document.xml", "<w:body/>"), 0x07370301, u"", u"", u"", u"", u"", false},
      {"malformed main text", With(full, "word/document.xml", Document(Para(Text("a\xC3(b")))), 4, u"", u"", u"",
       u"", u"", false},
  };
  const std::string base = officina::test::MakeTempDir();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = base + "/p" + std::to_string(index++) + ".docx";
    WritePackage(path, c.members);
    std::string folder;
    {
      // The inner block ends the package's life before the working folder is inspected below.
      OpenedPackage opened(path);
      // Copied out, since the folder is still needed once the package object is gone.
      folder = opened.folder;
      // A mismatch leaves the whole test, so the cases after it do not run.
      ASSERT_EQ(c.result, opened.Open());
      if (c.result == NO_ERROR) {
        EXPECT_EQ(c.main, opened.Text(lettrino::kDomainMain));
        EXPECT_EQ(c.footnotes, opened.Text(lettrino::kDomainFootnote));
        EXPECT_EQ(c.comments, opened.Text(lettrino::kDomainComment));
        EXPECT_EQ(c.endnotes, opened.Text(lettrino::kDomainEndnote));
        EXPECT_EQ(c.textboxes, opened.Text(lettrino::kDomainTextbox));
        ReadCounts counts;
        EXPECT_EQ("", ReadEverything(&opened.model, &counts));
        // Matched by index with the slots below. The names must hold for parts the load made as
        // well as for those the package brought.
        const char* names[] = {"word/styles.xml", "word/fontTable.xml", "word/numbering.xml"};
        const DXmlWordModel::SupportingPart slots[] = {DXmlWordModel::kStylesPart, DXmlWordModel::kFontTablePart,
                                                       DXmlWordModel::kNumberingPart};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(names[i], opened.model.GetSupportingPartName(slots[i]));
        // The working files are read below through a separate stream, so pending output has to
        // reach the disk first.
        ASSERT_EQ(NO_ERROR, opened.Flush());
        const std::string relationships = ReadFile(opened.WorkingFile("XMLMainDocRelPart.xml"));
        if (c.fallbacks) {
          // Added in the relationships part the package has, or in the empty one the load made.
          for (const char* kind : {"styles", "fontTable", "numbering"}) {
            // For "styles" this asks for a Type ending in styles, directly followed by
            // Target="styles.xml". The target has no folder because it is relative to that of the
            // main document.
            const std::string added = std::string("Type=\"") + kRel + kind + "\" Target=\"" + kind + ".xml\"";
            EXPECT_NE(std::string::npos, relationships.find(added)) << kind << ": " << relationships;
          }
          // Position 0 means the part must begin with the declaration and the root tag, not merely
          // contain them.
          EXPECT_EQ(0u, ReadFile(opened.WorkingFile("XMLStylesPart.xml")).find("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                                                              "standalone=\"yes\"?><w:styles "));
          EXPECT_NE(std::string::npos, ReadFile(opened.WorkingFile("XMLNumbersPart.xml")).find("<w:numbering "));
        }
      }
    }
    // Checked for failed opens too: a load that stops halfway must also leave nothing behind.
    EXPECT_TRUE(FolderEntries(folder).empty()) << "working files left after the close: " << FolderEntries(folder).size();
  }
}

// Reads at the ends of a story and the whole-story answers of the main text.
TEST(XmlModelLoad, EdgesOfTheReads) {
  const std::string path = officina::test::MakeTempDir() + "/edges.docx";
  WritePackage(path, FullPackage());
  OpenedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  lettrino::DXmlWordModel& model = opened.model;
  unsigned start = 0, end = 0;
  ASSERT_EQ(NO_ERROR, model.GetDomainRange(lettrino::kDomainMain, &start, &end));
  VString text;
  // Ten characters are asked for with two left, so the read succeeds with those two. Past the end
  // it succeeds with none.
  EXPECT_EQ(NO_ERROR, model.GetText(lettrino::kDomainMain, end - 2, 10, &text));
  EXPECT_EQ(2u, text.GetNumChars());
  EXPECT_EQ(NO_ERROR, model.GetText(lettrino::kDomainMain, end + 3, 10, &text));
  EXPECT_EQ(0u, text.GetNumChars());
  // The starting values differ from the expected ones, so an output left untouched is noticed.
  unsigned first = 1, last = 0;
  bool editable = true;
  EXPECT_EQ(NO_ERROR, model.GetEditableRange(lettrino::kDomainMain, end, &first, &last, &editable));
  EXPECT_EQ(end, first);
  EXPECT_EQ(end + 1, last);
  EXPECT_FALSE(editable);
  // The calls below that take a CP but no story depend on the domain chosen here.
  ASSERT_EQ(NO_ERROR, model.SetDataDomain(lettrino::kDomainMain));
  EXPECT_EQ(NO_ERROR, model.GetSubdocEntryRange(5, &first, &last));
  EXPECT_EQ(0u, first);
  EXPECT_EQ(end, last);
  unsigned total = 0;
  EXPECT_EQ(generalErrInvalidParameter, model.GetFibTotalTextCount(nullptr));
  EXPECT_EQ(NO_ERROR, model.GetFibTotalTextCount(&total));
  // The total goes beyond the main text because this package also has notes, a comment and a text
  // box.
  EXPECT_GT(total, end);
  // "Hello ", the footnote reference, "world", the comment and endnote references and the mark take
  // CPs 0-14; the cells "A" and "B" 15-16 and 17-18, the row's end 19. The cell of "B" ends at its mark.
  bool cellEnd = false;
  ASSERT_EQ(NO_ERROR, model.IsEndOfCell(18, &cellEnd));
  EXPECT_TRUE(cellEnd);
  ASSERT_EQ(NO_ERROR, model.IsEndOfCell(17, &cellEnd));
  EXPECT_FALSE(cellEnd);
  // The range is half-open: 17 and 18 belong to the cell, and 19, the row's end, is left out. CP 3
  // lies in "Hello ", outside the table, and is refused.
  EXPECT_EQ(NO_ERROR, model.GetCellRange(17, 1, &first, &last));
  EXPECT_EQ(17u, first);
  EXPECT_EQ(19u, last);
  EXPECT_EQ(generalErrInvalidParameter, model.GetCellRange(3, 1, &first, &last));
  // The paragraph style's bold reaches every run of the main text.
  lettrino::wdSmallCHP chp;
  // No paragraph or run names a style or sets bold; it can only come from Normal, which applies as
  // the default paragraph style.
  ASSERT_EQ(NO_ERROR, model.GetCharacterFormat(0, &first, &last, &chp));
  EXPECT_NE(0u, chp.flags & lettrino::kChpBold);
  lettrino::wdSmallSEP sep;
  // The one w:sectPr closes the body, so a single section covers the text from 0 to the end.
  EXPECT_EQ(NO_ERROR, model.GetSectionProperties(0, &first, &last, &sep));
  EXPECT_EQ(0u, first);
  EXPECT_EQ(end, last);
}

}  // namespace xml_model_test
