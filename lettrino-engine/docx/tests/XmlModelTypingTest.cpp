// Typing into the stories of an opened word package through its story parts: the main story and the
// text boxes share the main document part, so typing into one moves the other's paragraphs; the typed
// package, opened afresh, reads the same stories and paragraphs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "lettrino-engine/store/tests/support/StreamBufferBytes.h"
#include "package/stream/DStreamBuffer.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace xml_model_typing_test {

using namespace word_package_test;
using namespace lettrino;
using xml_model_test::OpenedPackage;

// Each of the three word parts that use it is an XML document of its own, so each root element has
// to declare the w prefix again. Package puts this attribute into document, footnotes and comments
// alike.
constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string Para(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
std::string Text(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// A text box as one run of the paragraph that holds it, with a paragraph of its own nested inside.
// In the main story the run counts as the single character 0x08, while the text inside is read
// from the text box story. That is how typing into the box can shift main-story paragraphs within
// the same part. The v prefix is declared only on the document root that Package writes.
std::string Box(const std::string& text) {
  return "<w:r><w:pict><v:shape style=\"width:100pt;height:40pt\"><v:textbox><w:txbxContent>" + Para(Text(text)) +
         "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
}

// Builds the members of a small package around the given body. The comments part and its content
// type are there either way; the flag only decides whether the document has a relationship to it.
// Texts go in unescaped, so a body has to be well-formed XML already.
Members Package(const std::string& body, bool comments = false) {
  const std::string document = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") +
                               kW + " xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" + body + "</w:body></w:document>";
  const std::string types =
      ContentTypes("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                   Override("/word/document.xml", kWordMain) +
                   Override("/word/footnotes.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml") +
                   Override("/word/comments.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"));
  // The order matters: StoriesOfTheMainPartMoveTogether swaps in typed parts by index, with 2 as
  // the document and 3 as the footnotes. A member added before them would send the typed bytes to
  // the wrong part.
  return {{"[Content_Types].xml", types},
          {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
          {"word/document.xml", document},
          {"word/footnotes.xml", std::string("<w:footnotes ") + kW + "><w:footnote w:id=\"1\">" + Para(Text("Note")) +
                                     "</w:footnote></w:footnotes>"},
          {"word/_rels/document.xml.rels",
           RootRels(Rel("rId4", "footnotes", "footnotes.xml") + (comments ? Rel("rId5", "comments", "comments.xml") : ""))},
          {"word/comments.xml", std::string("<w:comments ") + kW + "><w:comment w:id=\"0\" w:author=\"A\" w:initials=\"A\">" +
                                    Para(Text("Remark")) + "</w:comment></w:comments>"}};
}

// The bytes of a story part as they stand.
std::string PartBytes(DXmlDomainPart* part) { return lettrino::test::StreamBufferBytes(part->GetStreamBuffer()); }

// The paragraph ranges of the whole document and the byte offset of each.
std::string Paragraphs(DXmlWordModel* model) {
  DLvc* lvc = nullptr;
  EXPECT_EQ(model->GetLvcPointer(&lvc), NO_ERROR);
  std::string out;
  // Gives a string such as "[0,7)[7,12)", so two models can be compared with one EXPECT_EQ and a
  // difference shows in the failure message. A null table is reported by the check above and then
  // gives an empty string instead of a crash.
  for (uint32_t i = 0; lvc != nullptr && i < lvc->GetCount(); ++i) {
    uint32_t first = 0, end = 0;
    EXPECT_EQ(lvc->GetRangeByIndex(i, &first, &end, nullptr), NO_ERROR);
    out += "[" + std::to_string(first) + "," + std::to_string(end) + ")";
  }
  return out;
}

// The lines LibreOffice's story reading prints for a story: one line per paragraph with the tag, or
// one line of the paragraphs joined by "|" (joined); characters below a space other than tabs (references,
// anchors) are not shown.
std::vector<std::string> LibreOfficeLines(const char* tag, const std::u16string& story, bool joined) {
  std::vector<std::string> lines;
  std::u16string paragraph, all;
  for (char16_t c : story) {
    // A paragraph counts only once its mark is reached, so characters after the last mark are
    // dropped. With joined set, "y\rBox\r" gives one line, the tag followed by "y|Box". An empty
    // paragraph at the start adds no bar, because the bar depends on text gathered so far.
    if (c == u'\r') {
      if (!joined) lines.push_back(tag + officina::test::Utf8(paragraph));
      all += (all.empty() ? u"" : u"|") + paragraph;
      paragraph.clear();
    } else if (c >= 0x20 || c == u'\t') {
      paragraph += c;
    }
  }
  if (joined) lines.push_back(tag + officina::test::Utf8(all));
  return lines;
}

// One insertion: the story, the position in UTF-16 units from that story's start, and the text,
// where "\r" splits a paragraph. The position counts what earlier entries typed into the same
// story, so the order of entries in a list matters.
struct Typing {
  DomainType story;
  uint32_t storyCp;
  std::u16string text;
};

TEST(XmlModelTyping, StoriesOfTheMainPartMoveTogether) {
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/typed.docx";
  const std::string body = Para(Text("Hello") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") + Para(Box("Box") + Text("End")) +
                           Para(Text("Tail"));
  WritePackage(path, Package(body));
  // The stories alternate so that each typing starts from positions the previous ones have moved.
  // The main story goes from "Hello" to "Heabllo" to "\rZHeabllo", and position 9 is then just
  // before the footnote reference, giving "\rZHeabllo q". The text box goes from "Box" to "B\tXox"
  // to "y\rB\tXox".
  const Typing typings[] = {{kDomainMain, 2, u"ab"}, {kDomainTextbox, 1, u"\tX"}, {kDomainMain, 0, u"\rZ"},
                            {kDomainFootnote, 4, u"!"}, {kDomainTextbox, 0, u"y\r"}, {kDomainMain, 9, u" q"}};
  // What each story should read, kept as plain strings beside the model. 0x10 stands where the
  // footnote reference is and 0x08 where the text box run is; each takes one position.
  std::u16string main = u"Hello\x10\r\x08" u"End\rTail\r", textbox = u"Box\r", footnote = u"Note\r";
  std::string typedXml, notesXml, paragraphs;
  {
    // The block closes the first model before the second package is opened. Whatever the later
    // comparison needs is therefore copied into the strings declared outside it.
    OpenedPackage opened(path);
    ASSERT_EQ(opened.Open(), NO_ERROR);
    DDataMessenger* messenger = nullptr;
    ASSERT_EQ(opened.model.GetDataMessengerPointer(&messenger), NO_ERROR);
    for (const Typing& typing : typings) {
      SCOPED_TRACE(std::to_string(typing.story) + " at " + std::to_string(typing.storyCp));
      // DomainCP2DocumentCP is given no story, so the domain is selected first. AddText takes the
      // document-wide position it returns, not the offset within the story.
      ASSERT_EQ(opened.model.SetDataDomain(typing.story), NO_ERROR);
      uint32_t cp = 0;
      opened.model.GetDomainManager()->DomainCP2DocumentCP(typing.storyCp, &cp);
      DXmlDomainPart* part = opened.model.GetDomainPart(typing.story);
      ASSERT_NE(part, nullptr);
      const std::vector<uint16_t> units(typing.text.begin(), typing.text.end());
      // Every AddText is bracketed by a start and an end notification, and the end has to go out
      // before the stories are read back.
      ASSERT_EQ(messenger->SendStartChangeNotification(), NO_ERROR);
      ASSERT_EQ(part->AddText(cp, units.data(), static_cast<uint32_t>(units.size())), NO_ERROR);
      ASSERT_EQ(messenger->SendEndChangeNotification(), NO_ERROR);
      std::u16string* text = typing.story == kDomainMain ? &main : typing.story == kDomainTextbox ? &textbox : &footnote;
      // The same insertion is made in the expected string at the story offset, not at the document
      // position.
      text->insert(typing.storyCp, typing.text);
      // The caches are emptied so that the texts below are read anew. All three stories are
      // checked after each typing, because an insertion in one that disturbs another would
      // otherwise show up only at the end, with no hint of which step did it.
      opened.model.ClearDataCaches();
      EXPECT_EQ(opened.Text(kDomainMain), main);
      EXPECT_EQ(opened.Text(kDomainTextbox), textbox);
      EXPECT_EQ(opened.Text(kDomainFootnote), footnote);
    }
    typedXml = PartBytes(opened.model.GetDomainPart(kDomainMain));
    notesXml = PartBytes(opened.model.GetDomainPart(kDomainFootnote));
    paragraphs = Paragraphs(&opened.model);
  }
  // The typed parts in a package of their own read the same.
  Members members = Package(body);
  // Only the two typed parts are replaced; content types and relationships are built anew. The
  // second model thus has nothing but the bytes to go by, and any position that was right only in
  // the first model's memory shows as a difference.
  members[2].second = typedXml;
  members[3].second = notesXml;
  const std::string again = folder + "/again.docx";
  WritePackage(again, members);
  OpenedPackage fresh(again);
  ASSERT_EQ(fresh.Open(), NO_ERROR);
  EXPECT_EQ(fresh.Text(kDomainMain), main);
  EXPECT_EQ(fresh.Text(kDomainTextbox), textbox);
  EXPECT_EQ(fresh.Text(kDomainFootnote), footnote);
  EXPECT_EQ(Paragraphs(&fresh.model), paragraphs);
  // The two entries are typed.docx and again.docx. Any further file left in the folder by opening
  // or typing fails the test, and the second model is still open at this point.
  EXPECT_EQ(xml_model_test::FolderEntries(folder).size(), 2u);
}

// Typed into the main story, a footnote, a comment and a text box and saved: the story oracle (over
// python3-docx's package layer) reads every story with the typed text where it was typed and every
// other paragraph as it was.
TEST(XmlModelTyping, TypedStoriesReadBackAfterTheSave) {
  if (!officina::test::PythonHasModules({"docx", "lxml"})) GTEST_SKIP() << "python3-docx is not installed";
  const std::string body = Para(Text("Hello") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" +
                                "<w:r><w:commentReference w:id=\"0\"/></w:r>") +
                           Para(Box("Box") + Text("End")) + Para(Text("Tail"));
  const std::string folder = officina::test::MakeTempDir();
  const std::string source = folder + "/source.docx";
  WritePackage(source, Package(body, true));
  // The fixture is given the bytes of source.docx under another name, so the source stays as
  // written and can be compared with the saved package further down.
  xml_save_test::SavedPackage saved(xml_save_test::Bytes(source), "typed.docx");
  ASSERT_EQ(saved.Open(), NO_ERROR);
  DDataMessenger* messenger = nullptr;
  ASSERT_EQ(saved.model.GetDataMessengerPointer(&messenger), NO_ERROR);
  const Typing typings[] = {{kDomainMain, 2, u"ab\r"}, {kDomainFootnote, 0, u"X\t"}, {kDomainComment, 6, u"!"},
                            {kDomainTextbox, 3, u" more\u00e9"}};
  std::u16string main = u"Hello\x10\x12\r\x08" u"End\rTail\r", footnote = u"Note\r", comment = u"Remark\r",
                 textbox = u"Box\r";
  for (const Typing& typing : typings) {
    ASSERT_EQ(saved.model.SetDataDomain(typing.story), NO_ERROR);
    uint32_t cp = 0;
    saved.model.GetDomainManager()->DomainCP2DocumentCP(typing.storyCp, &cp);
    const std::vector<uint16_t> units(typing.text.begin(), typing.text.end());
    ASSERT_EQ(messenger->SendStartChangeNotification(), NO_ERROR);
    ASSERT_EQ(saved.model.GetDomainPart(typing.story)->AddText(cp, units.data(), static_cast<uint32_t>(units.size())),
              NO_ERROR);
    ASSERT_EQ(messenger->SendEndChangeNotification(), NO_ERROR);
    std::u16string* text = typing.story == kDomainMain       ? &main
                           : typing.story == kDomainFootnote ? &footnote
                           : typing.story == kDomainComment  ? &comment
                                                             : &textbox;
    text->insert(typing.storyCp, typing.text);
  }
  saved.model.ClearDataCaches();
  saved.MarkEdited();
  ASSERT_EQ(saved.model.SaveFile(), NO_ERROR);
  // The script reads the saved file without the engine, so an error the engine makes alike in
  // writing and reading cannot hide here.
  std::string out;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/lettrino-engine/docx-story/tests/story_text_oracle.py",
                                      {saved.path}, &out),
            0);
  std::vector<std::string> texts, stories;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("T ", 0) == 0) texts.push_back(line.substr(2));
    // Takes the word after "S ", up to the next space. With no space left, find gives npos, the
    // length stays huge and substr takes the rest of the line.
    if (line.rfind("S ", 0) == 0) stories.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  // The main story has no "S" line of its own, hence three names but four texts, with the main
  // text first. These are ASSERTs because the indexes below rely on the count.
  ASSERT_EQ(stories, (std::vector<std::string>{"footnotes", "comments", "textboxes"})) << out;
  ASSERT_EQ(texts.size(), 4u) << out;
  EXPECT_EQ(texts[0], story_test::HexUnits(main));
  EXPECT_EQ(texts[1], story_test::HexUnits(footnote));
  EXPECT_EQ(texts[2], story_test::HexUnits(comment));
  EXPECT_EQ(texts[3], story_test::HexUnits(textbox));
  // The other parts of the package keep their bytes.
  EXPECT_EQ(xml_save_test::ZipText(saved.path, "_rels/.rels"), xml_save_test::ZipText(source, "_rels/.rels"));
  // LibreOffice shows the typed text of every story (its command-line conversion: an office driven over
  // its bridge stops at a package holding a comment).
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py",
                                            {"--stories", saved.path}, &answer),
            0);
  // The main story gives one "P" line per paragraph: "Heab", "llo", "End" and "Tail". Each other
  // story gives one joined line. The comparison includes the order, so notes, comments and text
  // boxes have to be appended in the order the script prints them.
  std::vector<std::string> shown, expected = LibreOfficeLines("P ", main, false);
  for (const auto& story : {LibreOfficeLines("N ", footnote, true), LibreOfficeLines("C ", comment, true),
                            LibreOfficeLines("T ", textbox, true)})
    expected.insert(expected.end(), story.begin(), story.end());
  std::istringstream read(answer);
  for (std::string line; std::getline(read, line);)
    if (line.rfind("F ", 0) != 0) shown.push_back(line);
  EXPECT_EQ(shown, expected) << answer;
}

}  // namespace xml_model_typing_test
