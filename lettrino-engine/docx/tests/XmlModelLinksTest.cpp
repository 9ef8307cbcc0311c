// Hyperlinks and bookmarks of a word package edited through the model: the XML each edit writes, the
// identifiers new bookmarks take, undo and redo giving every byte of the main part back, and the saved
// package as python3-docx and lxml read it (bookmark starts and ends paired by identifier, the link's
// field code and result).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "lettrino-engine/docx/tests/XmlModelUndo.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace xml_model_links_test {

using namespace word_package_test;
using lettrino::DCharFormat;
using lettrino::DSelection;
using lettrino::kDomainMain;
using officina::test::Wide;

constexpr const char* kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
constexpr const char* kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

std::string Document(const std::string& body) {
  return std::string(kProlog) + "<w:document " + kNamespaces + "><w:body>" + body + "<w:sectPr/></w:body></w:document>";
}

// The main part holds the body; a footnote with id 1 holds the note's paragraphs when given.
Members LinkPackage(const std::string& body, const std::string& note = "") {
  Members members = {
      {"[Content_Types].xml",
       ContentTypes("<Default Extension=\"rels\" ContentType=\"application/"
                    "vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                    Override("/word/document.xml", kWordMain) +
                    Override("/word/footnotes.xml",
                             "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/_rels/document.xml.rels",
       RootRels(Rel("rId9", "hyperlink", "http://old.example/", " TargetMode=\"External\"") +
                (note.empty() ? "" : Rel("rId4", "footnotes", "footnotes.xml")))},
      {"word/document.xml", Document(body)}};
  if (!note.empty())
    members.push_back({"word/footnotes.xml", std::string(kProlog) + "<w:footnotes " + kNamespaces +
                                                 "><w:footnote w:id=\"1\">" + note + "</w:footnote></w:footnotes>"});
  return members;
}

std::string Bookmark(const std::string& id, const std::string& name, const std::string& text) {
  return "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + name + "\"/><w:r><w:t>" + text +
         "</w:t></w:r><w:bookmarkEnd w:id=\"" + id + "\"/>";
}

// A UTF-16 text as the engine's string.
struct Text16 : VString {
  explicit Text16(const std::u16string& text) {
    SetString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<unsigned>(text.size()),
              VString::kEncodingUTF16LE);
  }
};

std::u16string Units(const VString& text) {
  std::u16string units;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
  return units;
}

struct LinkedPackage : xml_model_test::OpenedPackage {
  using OpenedPackage::OpenedPackage;
  BrmResult Select(unsigned start, unsigned end) {
    const DSelection selection{start, end};
    return model.SetSelection(kDomainMain, 1, &selection, lettrino::kSelectionSourceModel, lettrino::kNoLimit,
                              lettrino::kNoLimit);
  }
  std::string Main() { return xml_model_test::StoryPartBytes(model.GetDomainPart(kDomainMain)); }
  // The body of the main part (between w:body's tags, the section properties left out).
  std::string Body() {
    const std::string bytes = Main();
    const size_t from = bytes.find("<w:body>"), to = bytes.find("<w:sectPr/>");
    return from == std::string::npos || to == std::string::npos ? bytes : bytes.substr(from + 8, to - from - 8);
  }
  unsigned IndexOf(const std::u16string& name) {
    lettrino::DBkmkMgr* bookmarks = nullptr;
    uint32_t index = 0xFFFF;
    if (model.GetBookmarkManagerPointer(&bookmarks) != NO_ERROR || bookmarks == nullptr) return index;
    bookmarks->GetBookmarkIndexByName(Text16(name), &index);
    return index;
  }
  // Colour and underline of the character at cp ("-" where mixed is impossible for one character).
  std::string Look(unsigned cp) {
    DCharFormat format;
    if (Select(cp, cp + 1) != NO_ERROR || model.GetCharacterFormat(kDomainMain, &format) != NO_ERROR)
      return "(unreadable)";
    char out[32];
    std::snprintf(out, sizeof out, "%06X u%u", format.colour, format.underline);
    return out;
  }
};

std::string WriteFixture(const std::string& name, const std::string& body, const std::string& note = "") {
  const std::string path = officina::test::MakeTempDir() + "/" + name;
  WritePackage(path, LinkPackage(body, note));
  return path;
}

// A new bookmark takes the identifier after the highest decimal one the package uses; renaming
// rewrites its start element only; deleting takes both elements away.
TEST(XmlModelLinks, BookmarksAddedRenamedAndDeleted) {
  struct Case {
    const char* name;
    std::string body;  // the first paragraph's text is "Alpha beta"
    const char* id;
  };
  const std::string alpha = "<w:r><w:t xml:space=\"preserve\">Alpha beta</w:t></w:r>";
  std::string eight;
  for (int i = 0; i <= 7; ++i) eight += Bookmark(std::to_string(i), "b" + std::to_string(i), "x");
  const std::vector<Case> cases = {
      {"no bookmarks: the first is 0", "<w:p>" + alpha + "</w:p>", "0"},
      {"identifiers 0 to 7: the next is 8", "<w:p>" + alpha + "</w:p><w:p>" + eight + "</w:p>", "8"},
      {"decimal comparison, other identifiers ignored",
       "<w:p>" + alpha + "</w:p><w:p>" + Bookmark("9", "n", "x") + Bookmark("10", "t", "y") +
           Bookmark("x99", "z", "w") + "</w:p>",
       "11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedPackage p(WriteFixture("marks.docx", c.body));
    ASSERT_EQ(NO_ERROR, p.Open());
    const std::string original = p.Main();
    const std::string rest = c.body.substr(c.body.find("</w:p>") + 6);
    ASSERT_EQ(NO_ERROR, p.Select(0, 5));
    const Text16 fresh(u"Fresh");
    ASSERT_EQ(NO_ERROR, p.model.AddBookmark(&fresh));
    const std::string id = c.id;
    EXPECT_EQ("<w:p><w:bookmarkStart w:id=\"" + id +
                  "\" w:name=\"Fresh\"/><w:r><w:t xml:space=\"preserve\">Alpha</w:t></w:r><w:bookmarkEnd w:id=\"" + id +
                  "\"/><w:r><w:t xml:space=\"preserve\"> beta</w:t></w:r></w:p>" + rest,
              p.Body());
    const Text16 renamed(u"Renamed");
    ASSERT_EQ(NO_ERROR, p.model.RenameBookmark(p.IndexOf(u"Fresh"), &renamed));
    EXPECT_NE(std::string::npos, p.Body().find("<w:bookmarkStart w:id=\"" + id + "\" w:name=\"Renamed\"/>"));
    const std::string afterRename = p.Main();
    ASSERT_EQ(NO_ERROR, p.model.DeleteBookmark(p.IndexOf(u"Renamed")));
    EXPECT_EQ(std::string::npos, p.Body().find("w:id=\"" + id + "\""));
    EXPECT_EQ(0xFFFFu, p.IndexOf(u"Renamed"));
    const std::string afterDelete = p.Main();
    ASSERT_EQ(NO_ERROR, xml_model_test::UndoAll(&p.model));
    EXPECT_EQ(original, p.Main());
    EXPECT_EQ(0xFFFFu, p.IndexOf(u"Fresh"));
    ASSERT_EQ(NO_ERROR, p.model.Redo());
    ASSERT_EQ(NO_ERROR, p.model.Redo());
    EXPECT_EQ(afterRename, p.Main());
    ASSERT_EQ(NO_ERROR, xml_model_test::RedoAll(&p.model));
    EXPECT_EQ(afterDelete, p.Main());
  }
}

// A bookmark whose end would fall on a character no marker can stand beside (the separator of a
// w:hyperlink, which no run holds) is not written half: the part stays as it was.
TEST(XmlModelLinks, BookmarkWithoutAPlaceForItsEndWritesNothing) {
  const std::string body = "<w:p><w:r><w:t>Ab</w:t></w:r><w:hyperlink r:id=\"rId9\"><w:r><w:t>cd</w:t></w:r>"
                           "</w:hyperlink></w:p>";
  LinkedPackage p(WriteFixture("noplace.docx", body));
  ASSERT_EQ(NO_ERROR, p.Open());
  ASSERT_EQ(u"Ab\x13\x14" u"cd\x15\r", p.Text(kDomainMain));
  ASSERT_EQ(NO_ERROR, p.Select(0, 3));
  const Text16 name(u"Half");
  ASSERT_EQ(NO_ERROR, p.model.AddBookmark(&name));
  EXPECT_EQ(std::string::npos, p.Main().find("w:bookmark"));
}

// A link set over a word is a HYPERLINK field around it whose result is blue and underlined; taking
// it away leaves the word as it was. A w:hyperlink of the file is unwrapped, its own colour kept.
TEST(XmlModelLinks, HyperlinkInsertedAndRemoved) {
  const std::string body = "<w:p><w:r><w:t xml:space=\"preserve\">Alpha beta gamma</w:t></w:r></w:p>"
                           "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:rPr><w:color w:val=\"FF0000\"/></w:rPr>"
                           "<w:t>red</w:t></w:r></w:hyperlink></w:p>";
  LinkedPackage p(WriteFixture("link.docx", body));
  ASSERT_EQ(NO_ERROR, p.Open());
  const std::string original = p.Main();
  ASSERT_EQ(u"Alpha beta gamma\r\x13\x14red\x15\r", p.Text(kDomainMain));
  EXPECT_EQ("000000 u0", p.Look(6));

  const std::u16string address = u"http://example.com/a?b=1&c=\"2\"";
  const Text16 link(address), shown(u"beta");
  ASSERT_EQ(NO_ERROR, p.Select(6, 10));
  ASSERT_EQ(NO_ERROR, p.model.SetHyperlink(&link, &shown));
  const std::u16string code = u"\x13 HYPERLINK \"http://example.com/a?b=1&c=%222%22\" \x14";
  const std::u16string linked = u"Alpha " + code + u"beta\x15 gamma\r\x13\x14red\x15\r";
  EXPECT_EQ(linked, p.Text(kDomainMain));
  // The field goes into the run before the word, which keeps its run; the end mark opens the run after.
  EXPECT_EQ("<w:p><w:r><w:t xml:space=\"preserve\">Alpha </w:t><w:fldChar w:fldCharType=\"begin\"/>"
            "<w:instrText xml:space=\"preserve\"> HYPERLINK \"http://example.com/a?b=1&amp;c=%222%22\" </w:instrText>"
            "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:u w:val=\"single\"/>"
            "<w:color w:val=\"0000FF\"/></w:rPr><w:t xml:space=\"preserve\">beta</w:t></w:r><w:r>"
            "<w:fldChar w:fldCharType=\"end\"/><w:t xml:space=\"preserve\"> gamma</w:t></w:r></w:p>" +
                body.substr(body.find("</w:p>") + 6),
            p.Body());
  lettrino::DFieldInfo info;
  ASSERT_EQ(NO_ERROR, p.model.GetFieldInformation(kDomainMain, 6, &info));
  EXPECT_EQ(lettrino::DFieldInfo::kExternalHyperlink, info.GetType());
  const unsigned result = 6 + static_cast<unsigned>(code.size());
  EXPECT_EQ("0000FF u1", p.Look(result));
  EXPECT_EQ("000000 u0", p.Look(result + 5));
  VString readAddress, readText;
  unsigned status = 0;
  ASSERT_EQ(NO_ERROR, p.Select(6, result + 5));
  ASSERT_EQ(NO_ERROR, p.model.GetHyperlink(&readAddress, &readText, &status));
  EXPECT_EQ(0u, status) << "one link";
  EXPECT_EQ(Wide("http://example.com/a?b=1&c=%222%22"), Units(readAddress));
  const std::string afterInsert = p.Main();

  ASSERT_EQ(NO_ERROR, p.Select(6, result + 5));
  ASSERT_EQ(NO_ERROR, p.model.RemoveHyperlink());
  EXPECT_EQ(u"Alpha beta gamma\r\x13\x14red\x15\r", p.Text(kDomainMain));
  EXPECT_EQ("000000 u0", p.Look(6));
  ASSERT_EQ(NO_ERROR, p.Select(17, 23));
  ASSERT_EQ(NO_ERROR, p.model.RemoveHyperlink());
  EXPECT_EQ(u"Alpha beta gamma\rred\r", p.Text(kDomainMain));
  EXPECT_EQ("FF0000 u0", p.Look(17));
  // The old field's runs stay split; its result is black and not underlined. The unwrapped link keeps
  // its own colour.
  EXPECT_EQ("<w:p><w:r><w:t xml:space=\"preserve\">Alpha </w:t></w:r><w:r><w:rPr><w:u w:val=\"none\"/>"
            "<w:color w:val=\"000000\"/></w:rPr><w:t xml:space=\"preserve\">beta</w:t></w:r><w:r>"
            "<w:t xml:space=\"preserve\"> gamma</w:t></w:r></w:p><w:p><w:r><w:rPr><w:color w:val=\"FF0000\"/>"
            "</w:rPr><w:t>red</w:t></w:r></w:p>",
            p.Body());
  const std::string afterRemove = p.Main();

  ASSERT_EQ(NO_ERROR, xml_model_test::UndoAll(&p.model));
  EXPECT_EQ(original, p.Main());
  ASSERT_EQ(NO_ERROR, p.model.Redo());
  EXPECT_EQ(afterInsert, p.Main());
  ASSERT_EQ(NO_ERROR, xml_model_test::RedoAll(&p.model));
  EXPECT_EQ(afterRemove, p.Main());
}

// In a footnote a link and a bookmark go into the footnotes part; undo gives its bytes back.
TEST(XmlModelLinks, LinkAndBookmarkInAFootnote) {
  const std::string body = "<w:p><w:r><w:t>Ab</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>";
  const std::string note = "<w:p><w:r><w:t xml:space=\"preserve\">Note words</w:t></w:r></w:p>";
  LinkedPackage p(WriteFixture("note.docx", body, note));
  ASSERT_EQ(NO_ERROR, p.Open());
  lettrino::DXmlDomainPart* notes = p.model.GetDomainPart(lettrino::kDomainFootnote);
  const std::string original = xml_model_test::StoryPartBytes(notes);
  const std::u16string text = p.Text(lettrino::kDomainFootnote);
  const size_t words = text.find(u"words");
  ASSERT_NE(std::u16string::npos, words);
  const auto at = static_cast<unsigned>(words);
  auto select = [&](unsigned start, unsigned end) {
    const DSelection selection{start, end};
    return p.model.SetSelection(lettrino::kDomainFootnote, 1, &selection, lettrino::kSelectionSourceModel,
                                lettrino::kNoLimit, lettrino::kNoLimit);
  };
  const Text16 link(u"http://note.example/"), shown(u"words"), name(u"InNote");
  ASSERT_EQ(NO_ERROR, select(at, at + 5));
  ASSERT_EQ(NO_ERROR, p.model.AddBookmark(&name));
  ASSERT_EQ(NO_ERROR, select(at, at + 5));
  ASSERT_EQ(NO_ERROR, p.model.SetHyperlink(&link, &shown));
  const std::u16string code = u"\x13 HYPERLINK \"http://note.example/\" \x14";
  std::u16string linked = text;
  linked.replace(words, 5, code + u"words\x15");
  EXPECT_EQ(linked, p.Text(lettrino::kDomainFootnote));
  const std::string edited = xml_model_test::StoryPartBytes(notes);
  EXPECT_NE(std::string::npos, edited.find("w:name=\"InNote\""));
  EXPECT_NE(std::string::npos, edited.find("HYPERLINK \"http://note.example/\""));
  ASSERT_EQ(NO_ERROR, select(at, at + static_cast<unsigned>(code.size()) + 6));
  ASSERT_EQ(NO_ERROR, p.model.RemoveHyperlink());
  EXPECT_EQ(text, p.Text(lettrino::kDomainFootnote));
  ASSERT_EQ(NO_ERROR, xml_model_test::UndoAll(&p.model));
  EXPECT_EQ(original, xml_model_test::StoryPartBytes(notes));
  EXPECT_EQ(text, p.Text(lettrino::kDomainFootnote));
}

// Setting a link over a whole link changes its address in place: the old field goes, a new one stands
// around the same text; a file's w:hyperlink becomes a field the same way. Undo gives the bytes back.
TEST(XmlModelLinks, LinkSetOverALinkReplacesIt) {
  const std::string body = "<w:p><w:r><w:t xml:space=\"preserve\">Go </w:t></w:r><w:hyperlink r:id=\"rId9\">"
                           "<w:r><w:t>there</w:t></w:r></w:hyperlink></w:p>";
  LinkedPackage p(WriteFixture("relink.docx", body));
  ASSERT_EQ(NO_ERROR, p.Open());
  const std::string original = p.Main();
  ASSERT_EQ(u"Go \x13\x14there\x15\r", p.Text(kDomainMain));
  const Text16 first(u"http://first.example/"), second(u"http://second.example/"), shown(u"there");
  ASSERT_EQ(NO_ERROR, p.Select(3, 11));
  // The file's link is known as one before anything asked about its field.
  VString address, text;
  unsigned status = 0xFF;
  ASSERT_EQ(NO_ERROR, p.model.GetHyperlink(&address, &text, &status));
  EXPECT_EQ(0u, status);
  EXPECT_EQ(u"http://old.example/", Units(address));
  ASSERT_EQ(NO_ERROR, p.model.SetHyperlink(&first, &shown));
  const std::u16string firstCode = u"\x13 HYPERLINK \"http://first.example/\" \x14";
  ASSERT_EQ(u"Go " + firstCode + u"there\x15\r", p.Text(kDomainMain));
  ASSERT_EQ(NO_ERROR, p.Select(3, 3 + static_cast<unsigned>(firstCode.size()) + 6));
  ASSERT_EQ(NO_ERROR, p.model.SetHyperlink(&second, &shown));
  EXPECT_EQ(u"Go \x13 HYPERLINK \"http://second.example/\" \x14there\x15\r", p.Text(kDomainMain));
  EXPECT_EQ(std::string::npos, p.Main().find("first.example"));
  ASSERT_EQ(NO_ERROR, xml_model_test::UndoAll(&p.model));
  EXPECT_EQ(original, p.Main());
}

// Edited, saved in place and read by python3-docx and lxml (the bookmarks paired, the new link's field
// code and result, the file's own link still reaching its target through the relationships) and by
// LibreOffice (both links' targets and both bookmarks in the OpenDocument text it stores).
TEST(XmlModelLinks, SavedLinksAndBookmarksReadBack) {
  if (!officina::test::PythonHasModules({"docx", "lxml"})) GTEST_SKIP() << "python3-docx or lxml is not installed";
  const std::string body = "<w:p><w:r><w:t xml:space=\"preserve\">Alpha beta gamma</w:t></w:r></w:p><w:p>" +
                           Bookmark("4", "keep", "Kept words") +
                           "<w:r><w:t xml:space=\"preserve\"> and </w:t></w:r><w:hyperlink r:id=\"rId9\">"
                           "<w:r><w:t>old link</w:t></w:r></w:hyperlink></w:p>";
  xml_save_test::SavedPackage p(xml_save_test::Bytes(WriteFixture("saved.docx", body)), "saved.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  auto select = [&](unsigned start, unsigned end) {
    const DSelection selection{start, end};
    return p.model.SetSelection(kDomainMain, 1, &selection, lettrino::kSelectionSourceModel, lettrino::kNoLimit,
                                lettrino::kNoLimit);
  };
  const Text16 fresh(u"Fresh"), kept(u"kept"), link(u"www.example.org/x"), shown(u"gamma");
  ASSERT_EQ(NO_ERROR, select(0, 5));
  ASSERT_EQ(NO_ERROR, p.model.AddBookmark(&fresh));
  ASSERT_EQ(NO_ERROR, select(11, 16));
  ASSERT_EQ(NO_ERROR, p.model.SetHyperlink(&link, &shown));
  lettrino::DBkmkMgr* bookmarks = nullptr;
  uint32_t index = 0;
  ASSERT_EQ(NO_ERROR, p.model.GetBookmarkManagerPointer(&bookmarks));
  ASSERT_EQ(NO_ERROR, bookmarks->GetBookmarkIndexByName(Text16(u"keep"), &index));
  ASSERT_EQ(NO_ERROR, p.model.RenameBookmark(index, &kept));
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  std::string output;
  ASSERT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/links_readback_oracle.py", {p.path},
                   &output));
  // python3-docx leaves the text of w:hyperlink out of a paragraph's text.
  EXPECT_EQ("F 0\n"
            "P Alpha%20beta%20gamma\n"
            "P Kept%20words%20and%20\n"
            "B Fresh paired\n"
            "B kept paired\n"
            "C %20HYPERLINK%20%22http%3A%2F%2Fwww.example.org%2Fx%22%20 gamma\n"
            "H http%3A%2F%2Fold.example%2F old%20link\n",
            output);
  // LibreOffice, storing the package as OpenDocument, follows both links and keeps both bookmarks.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::LibreOfficeStore({p.path}, "writer8", "odt");
  ASSERT_FALSE(folder.empty());
  const std::string content = xml_save_test::ZipText(folder + "/saved.odt", "content.xml");
  for (const char* wanted : {"xlink:href=\"http://www.example.org/x\"", "xlink:href=\"http://old.example/\"",
                             "text:name=\"Fresh\"", "text:name=\"kept\""})
    EXPECT_NE(std::string::npos, content.find(wanted)) << wanted;
}

}  // namespace xml_model_links_test
