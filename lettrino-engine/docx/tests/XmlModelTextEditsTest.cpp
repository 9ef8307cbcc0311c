// Typing, deleting and replacing text of a word-processing package through the model: the story
// texts after each edit, the position tables that follow it, and undo giving the parts' bytes back.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"
#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "lettrino-engine/docx/tests/XmlModelUndo.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/DWordState.h"
#include "package/stream/DStreamBuffer.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace xml_model_test {

namespace {

using namespace word_package_test;
using lettrino::DomainType;
using lettrino::DSelection;
using lettrino::kDomainFootnote;
using lettrino::kDomainMain;

constexpr const char* kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string EditDocument(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + kWordNs +
         "><w:body>" + body + "</w:body></w:document>";
}
std::string P(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
std::string R(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

Members EditPackage(const std::string& body, const std::string& footnotes, const std::string& endnotes = "") {
  Members members = {
      {"[Content_Types].xml",
       ContentTypes("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                    Override("/word/document.xml", kWordMain) +
                    Override("/word/footnotes.xml",
                             "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/document.xml", EditDocument(body)},
  };
  if (!footnotes.empty()) {
    members.push_back({"word/_rels/document.xml.rels",
                       RootRels(Rel("rId4", "footnotes", "footnotes.xml") +
                                (endnotes.empty() ? "" : Rel("rId5", "endnotes", "endnotes.xml")))});
    members.push_back({"word/footnotes.xml", std::string("<?xml version=\"1.0\"?><w:footnotes ") + kWordNs + ">" +
                                                 footnotes + "</w:footnotes>"});
  }
  if (!endnotes.empty())
    members.push_back({"word/endnotes.xml", std::string("<?xml version=\"1.0\"?><w:endnotes ") + kWordNs + ">" +
                                                endnotes + "</w:endnotes>"});
  return members;
}

std::string PartBytes(lettrino::DXmlDomainPart* part) { return StoryPartBytes(part); }

struct EditedPackage : OpenedPackage {
  using OpenedPackage::OpenedPackage;
  // Replaces [start, start + removed) of the story by text in a change of its own.
  BrmResult Edit(DomainType story, unsigned start, unsigned removed, const std::u16string& text) {
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<unsigned>(text.size()),
                     VString::kEncodingUTF16LE);
    BrmResult rc = model.SetDataDomain(story);
    if (rc != NO_ERROR) return rc;
    const uint32_t base = model.GetDomainManager()->StoryStart(story);
    DSelection storyRange{start, start + removed};
    DSelection document{base + start, base + start + removed};
    rc = model.StartLinkedChange(lettrino::kChangeText, true);
    if (rc == NO_ERROR)
      rc = model.EditText(&document, &storyRange, text.empty() ? nullptr : &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }
  // Typed at a caret through the model's text entry.
  BrmResult Type(DomainType story, unsigned caret, const std::u16string& text) {
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<unsigned>(text.size()),
                     VString::kEncodingUTF16LE);
    const DSelection at{caret, caret};
    BrmResult rc = model.SetDataDomain(story);
    if (rc == NO_ERROR)
      rc = model.GetSelectionChanger()->SetSelection(story, 1, &at, lettrino::kSelectionSourceModel, 0x7FFFFFFF,
                                                     0x7FFFFFFF);
    return rc == NO_ERROR ? model.SetText(&string, 0) : rc;
  }
  BrmResult UndoAll() { return xml_model_test::UndoAll(&model); }
  BrmResult RedoAll() { return xml_model_test::RedoAll(&model); }
};

// Where each section of the main text ends.
std::vector<unsigned> SectionEnds(EditedPackage* opened) {
  std::vector<unsigned> ends;
  const auto length = static_cast<unsigned>(opened->Text(kDomainMain).size());
  for (unsigned cp = 0, start = 0, end = 0; cp < length; cp = end) {
    if (opened->model.GetSectionProperties(cp, &start, &end, nullptr) != NO_ERROR || end <= cp) break;
    ends.push_back(end);
  }
  return ends;
}

// The main text's paragraph ranges and entries (list data included), one line each.
std::string MainParagraphEntries(EditedPackage* opened) {
  lettrino::DLvc* paragraphs = nullptr;
  if (opened->model.GetLvcPointer(&paragraphs) != NO_ERROR || paragraphs == nullptr) return "(none)";
  const auto length = static_cast<uint32_t>(opened->Text(kDomainMain).size());
  std::string out;
  for (uint32_t i = 0, first = 0, end = 0; end < length; ++i) {
    lettrino::LvcEntry entry;
    if (paragraphs->GetRangeByIndex(i, &first, &end, &entry) != NO_ERROR) return out + "(unreadable)";
    out += std::to_string(first) + "-" + std::to_string(end) + ":";
    const auto* bytes = reinterpret_cast<const uint8_t*>(&entry);
    for (size_t b = 0; b < sizeof entry; ++b) out += " " + std::to_string(bytes[b]);
    out += "\n";
  }
  return out;
}


// A join through the model: the package made from the case's body (by package), the edit, its
// undo and redo and a save; exact bytes and text, the sections (when the case names them) and the
// paragraph entries and sections of a fresh model of the save.
struct JoinCase {
  const char* name;
  std::string body;
  unsigned start, removed;
  std::string after;
  std::u16string text;
  std::vector<unsigned> sectionsBefore, sectionsAfter;
};

void RunJoinCase(const JoinCase& c, const std::string& path,
                 const std::function<Members(const std::string&)>& package) {
  SCOPED_TRACE(c.name);
  WritePackage(path, package(c.body));
  std::string entries;
  std::vector<unsigned> sections;
  {
    EditedPackage opened(path);
    ASSERT_EQ(NO_ERROR, opened.Open());
    lettrino::DXmlDomainPart* main = opened.model.GetDomainPart(kDomainMain);
    const std::string original = PartBytes(main);
    const std::vector<unsigned> before = SectionEnds(&opened);
    if (!c.sectionsBefore.empty()) ASSERT_EQ(c.sectionsBefore, before);
    ASSERT_EQ(NO_ERROR, opened.Edit(kDomainMain, c.start, c.removed, u""));
    EXPECT_EQ(c.text, opened.Text(kDomainMain));
    EXPECT_EQ(EditDocument(c.after), PartBytes(main));
    sections = SectionEnds(&opened);
    entries = MainParagraphEntries(&opened);
    if (!c.sectionsAfter.empty()) EXPECT_EQ(c.sectionsAfter, sections);
    ASSERT_EQ(NO_ERROR, opened.UndoAll());
    EXPECT_EQ(original, PartBytes(main));
    EXPECT_EQ(before, SectionEnds(&opened));
    ASSERT_EQ(NO_ERROR, opened.RedoAll());
    EXPECT_EQ(EditDocument(c.after), PartBytes(main));
    EXPECT_EQ(sections, SectionEnds(&opened));
    ASSERT_EQ(NO_ERROR, opened.model.SaveFile());
  }
  EditedPackage reopened(path);
  ASSERT_EQ(NO_ERROR, reopened.Open());
  EXPECT_EQ(c.text, reopened.Text(kDomainMain));
  EXPECT_EQ(sections, SectionEnds(&reopened));
  EXPECT_EQ(entries, MainParagraphEntries(&reopened));
}

}  // namespace

TEST(XmlModelTextEdits, TypingDeletingAndReplacing) {
  const std::string body = P(R("Hello world")) + P(R("Second line")) + P(R("Third")) + "<w:sectPr/>";
  const std::string path = officina::test::MakeTempDir() + "/edits.docx";
  WritePackage(path, EditPackage(body, ""));
  EditedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  lettrino::DXmlDomainPart* main = opened.model.GetDomainPart(kDomainMain);
  const std::string original = PartBytes(main);
  struct Step {
    const char* name;
    unsigned start, removed;
    std::u16string text;
    std::u16string after;
  };
  const std::vector<Step> steps = {
      {"typing inside a word", 2, 0, u"XY", u"HeXYllo world\rSecond line\rThird\r"},
      {"deleting inside a word", 0, 2, u"", u"XYllo world\rSecond line\rThird\r"},
      {"deleting across paragraphs", 5, 10, u"", u"XYlloond line\rThird\r"},
      {"replacing a selection", 0, 2, u"Be", u"Belloond line\rThird\r"},
      {"typing a paragraph mark", 4, 0, u"\r", u"Bell\roond line\rThird\r"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_EQ(NO_ERROR, opened.Edit(kDomainMain, step.start, step.removed, step.text));
    EXPECT_EQ(step.after, opened.Text(kDomainMain));
  }
  ASSERT_EQ(NO_ERROR, opened.UndoAll());
  EXPECT_EQ(u"Hello world\rSecond line\rThird\r", opened.Text(kDomainMain));
  EXPECT_EQ(original, PartBytes(main));
}

TEST(XmlModelTextEdits, TypedThroughTheTextEntry) {
  const std::string body = P(R("Hello")) + "<w:sectPr/>";
  const std::string path = officina::test::MakeTempDir() + "/typed.docx";
  WritePackage(path, EditPackage(body, ""));
  EditedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  ASSERT_EQ(NO_ERROR, opened.Type(kDomainMain, 5, u"!"));
  ASSERT_EQ(NO_ERROR, opened.Type(kDomainMain, 6, u"?"));
  EXPECT_EQ(u"Hello!?\r", opened.Text(kDomainMain));
  ASSERT_EQ(NO_ERROR, opened.UndoAll());
  EXPECT_EQ(u"Hello\r", opened.Text(kDomainMain));
}

TEST(XmlModelTextEdits, DeletedFootnoteReferenceTakesItsText) {
  const std::string body = P(R("Ab") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + R("cd")) + "<w:sectPr/>";
  const std::string notes = "<w:footnote w:id=\"1\">" + P(R("Note text")) + "</w:footnote>";
  const std::string path = officina::test::MakeTempDir() + "/note.docx";
  WritePackage(path, EditPackage(body, notes));
  EditedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  ASSERT_EQ(u"Ab\x10" u"cd\r", opened.Text(kDomainMain));
  const std::u16string noteText = opened.Text(kDomainFootnote);
  ASSERT_NE(std::u16string::npos, noteText.find(u"Note text"));
  ASSERT_EQ(NO_ERROR, opened.Edit(kDomainMain, 1, 2, u""));
  EXPECT_EQ(u"Acd\r", opened.Text(kDomainMain));
  EXPECT_EQ(std::u16string::npos, opened.Text(kDomainFootnote).find(u"Note text"));
  // One undo step brings both back.
  ASSERT_EQ(NO_ERROR, opened.model.Undo());
  EXPECT_EQ(u"Ab\x10" u"cd\r", opened.Text(kDomainMain));
  EXPECT_EQ(noteText, opened.Text(kDomainFootnote));
}

}  // namespace xml_model_test

namespace xml_model_test {

namespace {

// The main story's field marks as the field plex records them: "cp:mark" for each.
std::string PlexFieldMarks(lettrino::DXmlWordModel& model) {
  lettrino::DPointPlex* plex = nullptr;
  if (model.GetFieldPlex(kDomainMain, &plex) != NO_ERROR || plex == nullptr) return "(no plex)";
  std::string out;
  for (uint32_t i = 0; i < plex->GetCount(); ++i) {
    uint32_t cp = 0;
    uint8_t record[2] = {};
    if (plex->GetPointByIndex(i, &cp, record) != NO_ERROR) return "(unreadable)";
    out += std::to_string(cp) + ":" + std::to_string(record[0] & 0x1F) + " ";
  }
  return out;
}

// The same read from the story's characters.
std::string TextFieldMarks(const std::u16string& text) {
  std::string out;
  for (size_t cp = 0; cp < text.size(); ++cp)
    if (text[cp] >= 19 && text[cp] <= 21) out += std::to_string(cp) + ":" + std::to_string(text[cp]) + " ";
  return out;
}

}  // namespace

// A paragraph mark typed inside a hyperlink or a simple field closes the field before the mark: its end
// character and the field plex's end mark move there together, the fields after it shift by the typed
// count, and undo and redo give both the plex and the text back.
TEST(XmlModelTextEdits, ParagraphMarkInsideFields) {
  const std::string later = P(R("Then ") + "<w:fldSimple w:instr=\" NUMPAGES \">" + R("9") + "</w:fldSimple>");
  const std::string link = P(R("Go ") + "<w:hyperlink w:anchor=\"a\">" + R("linktext") + "</w:hyperlink>" + R(" end")) + later;
  const std::string simple = P(R("Page ") + "<w:fldSimple w:instr=\" PAGE \">" + R("12") + "</w:fldSimple>" + R(" of")) + later;
  const std::string nested = P(R("A ") + "<w:fldSimple w:instr=\" PAGE \"><w:hyperlink w:anchor=\"a\">" + R("link") +
                                "</w:hyperlink></w:fldSimple>" + R(" z")) + later;
  struct Case {
    const char* name;
    const std::string& body;
    unsigned beforeEnd;  // the typing goes this many characters before the first field's end
  };
  const std::vector<Case> cases = {
      {"before a hyperlink's end", link, 0},
      {"inside a hyperlink's text", link, 4},
      {"before a simple field's end", simple, 0},
      {"inside a simple field's result", simple, 1},
      {"inside a hyperlink inside a simple field", nested, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = officina::test::MakeTempDir() + "/fields.docx";
    WritePackage(path, EditPackage(c.body + "<w:sectPr/>", ""));
    EditedPackage opened(path);
    ASSERT_EQ(NO_ERROR, opened.Open());
    const std::u16string text = opened.Text(kDomainMain);
    const std::string marks = PlexFieldMarks(opened.model);
    ASSERT_EQ(TextFieldMarks(text), marks);
    const size_t end = text.find(u'\x15');
    ASSERT_NE(std::u16string::npos, end);
    ASSERT_EQ(NO_ERROR, opened.Edit(kDomainMain, static_cast<unsigned>(end - c.beforeEnd), 0, u"m\rn"));
    const std::u16string typed = opened.Text(kDomainMain);
    // The fields end before the new mark, after the typed "m".
    EXPECT_EQ(end - c.beforeEnd, typed.find(u"m\x15")) << officina::test::Utf8(typed);
    const std::string moved = PlexFieldMarks(opened.model);
    EXPECT_EQ(TextFieldMarks(typed), moved);
    ASSERT_EQ(NO_ERROR, opened.model.Undo());
    EXPECT_EQ(text, opened.Text(kDomainMain));
    EXPECT_EQ(marks, PlexFieldMarks(opened.model));
    ASSERT_EQ(NO_ERROR, opened.model.Redo());
    EXPECT_EQ(typed, opened.Text(kDomainMain));
    EXPECT_EQ(moved, PlexFieldMarks(opened.model));
  }
}

// A paragraph mark or a letter typed at every place of a paragraph with a simple field and a hyperlink:
// the typing is taken or refused, and either way the text reads on, its field marks agree with the plex, and
// undo gives back what was there.
TEST(XmlModelTextEdits, ParagraphMarkAtEveryPlaceOfFields) {
  const std::string body = P(R("x") + "<w:fldSimple w:instr=\" PAGE \">" + R("0a") + "</w:fldSimple>" + R("y") +
                             "<w:hyperlink w:anchor=\"a\">" + R("li") + "</w:hyperlink>" + R("z")) +
                           "<w:sectPr/>";
  const std::string path = officina::test::MakeTempDir() + "/places.docx";
  WritePackage(path, EditPackage(body, ""));
  EditedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  const std::u16string text = opened.Text(kDomainMain);
  const std::string marks = PlexFieldMarks(opened.model);
  for (const char16_t* key : {u"\r", u"q"}) {
    for (unsigned at = 0; at + 1 < text.size(); ++at) {
      SCOPED_TRACE(officina::test::Utf8(key) + " at " + std::to_string(at));
      const BrmResult typed = opened.Edit(kDomainMain, at, 0, key);
      const std::u16string after = opened.Text(kDomainMain);
      ASSERT_EQ(typed == NO_ERROR ? text.size() + 1 : text.size(), after.size()) << officina::test::Utf8(after);
      EXPECT_EQ(TextFieldMarks(after), PlexFieldMarks(opened.model));
      if (typed != NO_ERROR) continue;
      ASSERT_EQ(NO_ERROR, opened.model.Undo());
      EXPECT_EQ(text, opened.Text(kDomainMain));
      EXPECT_EQ(marks, PlexFieldMarks(opened.model));
    }
  }
}

// The same typed key by key through the text entry, the mark in the middle of the typing: the field
// plex follows every key, and undoing all and redoing all give the plex back with the text.
TEST(XmlModelTextEdits, ParagraphMarkTypedKeyByKeyInsideAHyperlink) {
  const std::string body = P(R("Go ") + "<w:hyperlink w:anchor=\"a\">" + R("linktext") + "</w:hyperlink>" + R(" end")) +
                           P(R("Then ") + "<w:fldSimple w:instr=\" NUMPAGES \">" + R("9") + "</w:fldSimple>") + "<w:sectPr/>";
  const std::string path = officina::test::MakeTempDir() + "/keys.docx";
  WritePackage(path, EditPackage(body, ""));
  EditedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  const std::u16string text = opened.Text(kDomainMain);
  const std::string marks = PlexFieldMarks(opened.model);
  const auto caret = static_cast<unsigned>(text.find(u"text"));
  unsigned at = caret;
  for (const char16_t* key : {u"x", u"\r", u"y", u"\r", u"z"}) {
    SCOPED_TRACE(officina::test::Utf8(key));
    ASSERT_EQ(NO_ERROR, opened.Type(kDomainMain, at, key));
    // A mark that closes the hyperlink goes after its end character.
    at = static_cast<unsigned>(opened.Text(kDomainMain).find(key, at)) + 1;
    EXPECT_EQ(TextFieldMarks(opened.Text(kDomainMain)), PlexFieldMarks(opened.model));
  }
  const std::u16string typed = opened.Text(kDomainMain);
  const std::string moved = PlexFieldMarks(opened.model);
  EXPECT_NE(std::u16string::npos, typed.find(u"linkx\x15\ry\rz")) << officina::test::Utf8(typed);
  ASSERT_EQ(NO_ERROR, opened.UndoAll());
  EXPECT_EQ(text, opened.Text(kDomainMain));
  EXPECT_EQ(marks, PlexFieldMarks(opened.model));
  ASSERT_EQ(NO_ERROR, opened.RedoAll());
  EXPECT_EQ(typed, opened.Text(kDomainMain));
  EXPECT_EQ(moved, PlexFieldMarks(opened.model));
}

namespace {

// Text quoted as the oracle quotes it (Python's urllib quote: letters, digits, "_.-~/" kept).
std::string Quoted(const std::u16string& text) {
  const std::string bytes = officina::test::Utf8(text);
  if (bytes.empty()) return "-";
  std::string out;
  char piece[4];
  for (unsigned char c : bytes) {
    if (std::isalnum(c) != 0 || c == '_' || c == '.' || c == '-' || c == '~' || c == '/') {
      out += static_cast<char>(c);
      continue;
    }
    std::snprintf(piece, sizeof piece, "%%%02X", c);
    out += piece;
  }
  return out;
}

// The paragraphs python3-docx reads from a main text: marks split, note references are no text.
std::string ExpectedParagraphs(const std::u16string& text) {
  std::string out;
  std::u16string paragraph;
  for (char16_t c : text) {
    if (c == u'\r') {
      out += (out.empty() ? "" : " ") + Quoted(paragraph);
      paragraph.clear();
    } else if (c != 0x10) {
      paragraph += c;
    }
  }
  return out;
}

// Every bookmark and comment range of the XML has its start and its end.
std::string UnpairedMarkers(const std::string& xml) {
  std::map<std::string, int> open;
  for (const char* kind : {"bookmark", "commentRange"}) {
    for (const char* side : {"Start", "End"}) {
      const std::string tag = std::string("<w:") + kind + side + " w:id=\"";
      for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        const size_t from = at + tag.size();
        open[std::string(kind) + " " + xml.substr(from, xml.find('"', from) - from)] += side[0] == 'S' ? 1 : -1;
      }
    }
  }
  std::string out;
  for (const auto& entry : open)
    if (entry.second != 0) out += entry.first + " ";
  return out;
}

}  // namespace

TEST(XmlModelTextEdits, SeededScriptsSavedAndReadBack) {
  const std::string body =
      P(R("First paragraph of the text")) +
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + R("Listed") + "</w:p>" +
      P("<w:bookmarkStart w:id=\"3\" w:name=\"mark\"/>" + R("Bookmarked words") + "<w:bookmarkEnd w:id=\"3\"/>" +
        R(" and a note") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
      P("<w:commentRangeStart w:id=\"0\"/>" + R("Commented words") + "<w:commentRangeEnd w:id=\"0\"/>" + R(" end")) +
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr>" + R("Section end") + "</w:p>" +
      P(R("Last one")) + "<w:sectPr/>";
  const std::string notes = "<w:footnote w:id=\"1\">" + P(R("The note")) + "</w:footnote>";
  const std::vector<std::u16string> typed = {u"a", u" ", u"xyz", u"\r", u"\u00e9t\u00e9", u"<&>"};
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> saved;
  std::vector<std::u16string> expected;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string path = folder + "/script" + std::to_string(seed) + ".docx";
    WritePackage(path, EditPackage(body, notes));
    std::u16string text;
    std::vector<unsigned> sections;
    {
      EditedPackage opened(path);
      ASSERT_EQ(NO_ERROR, opened.Open());
      text = opened.Text(kDomainMain);
      const std::string original = PartBytes(opened.model.GetDomainPart(kDomainMain));
      std::mt19937 random(seed);
      for (int step = 0; step < 15; ++step) {
        const auto length = static_cast<uint32_t>(text.size());
        const uint32_t start = random() % (length - 1);
        const uint32_t removed = random() % 2 == 0 ? 0 : 1 + random() % std::min<uint32_t>(12, length - 1 - start);
        const std::u16string piece = random() % 3 == 0 ? u"" : typed[random() % typed.size()];
        if (removed == 0 && piece.empty()) continue;
        SCOPED_TRACE("step " + std::to_string(step) + " at " + std::to_string(start) + " removing " +
                     std::to_string(removed));
        ASSERT_EQ(NO_ERROR, opened.Edit(kDomainMain, start, removed, piece));
        text.replace(start, removed, piece);
        ASSERT_EQ(text, opened.Text(kDomainMain));
        // The model's paragraph and byte caches are what a fresh scan of the edited part makes of it.
        lettrino::DLvc* paragraphs = nullptr;
        ASSERT_EQ(NO_ERROR, opened.model.GetLvcPointer(&paragraphs));
        ASSERT_EQ("", story_test::CompareMainStoryWithFreshScan(paragraphs, opened.model.GetByteCache(), text,
                                                                PartBytes(opened.model.GetDomainPart(kDomainMain))));
      }
      // The note's text goes with its reference.
      if (text.find(char16_t(0x10)) == std::u16string::npos)
        EXPECT_EQ(std::u16string::npos, opened.Text(kDomainFootnote).find(u"The note"));
      // Undo of everything gives the part's original bytes back, redo the script's text.
      const std::string edited = PartBytes(opened.model.GetDomainPart(kDomainMain));
      ASSERT_EQ(NO_ERROR, opened.UndoAll());
      EXPECT_EQ(original, PartBytes(opened.model.GetDomainPart(kDomainMain)));
      ASSERT_EQ(NO_ERROR, opened.RedoAll());
      EXPECT_EQ(edited, PartBytes(opened.model.GetDomainPart(kDomainMain)));
      EXPECT_EQ(text, opened.Text(kDomainMain));
      sections = SectionEnds(&opened);
      ASSERT_EQ(NO_ERROR, opened.model.SaveFile());
    }
    // A fresh model reads what the script made, its sections included.
    EditedPackage reopened(path);
    ASSERT_EQ(NO_ERROR, reopened.Open());
    EXPECT_EQ(text, reopened.Text(kDomainMain));
    EXPECT_EQ(sections, SectionEnds(&reopened));
    const std::string xml = xml_save_test::ZipText(path, "word/document.xml");
    EXPECT_EQ("", UnpairedMarkers(xml));
    if (text.find(char16_t(0x10)) == std::u16string::npos)
      EXPECT_EQ(std::string::npos, xml_save_test::ZipText(path, "word/footnotes.xml").find("The note"));
    saved.push_back(path);
    expected.push_back(text);
  }
  // python3-docx reads the paragraphs the scripts expect (one run for every saved file).
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/package_save_oracle.py", saved, &output));
  std::istringstream lines(output);
  size_t file = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("L ", 0) == 0) EXPECT_EQ("L ok", line) << saved[file];
    if (line.rfind("D ", 0) != 0) continue;
    ASSERT_LT(file, expected.size());
    EXPECT_EQ(ExpectedParagraphs(expected[file]), line.substr(2)) << saved[file];
    ++file;
  }
  EXPECT_EQ(saved.size(), file);
  // LibreOffice opens every saved package with the same body text; it shows the note's reference as
  // the note's number.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string texts = officina::test::LibreOfficeStore(saved, "Text (encoded)", "txt");
  ASSERT_FALSE(texts.empty());
  for (size_t i = 0; i < saved.size(); ++i) {
    std::u16string lines = expected[i];
    for (char16_t& c : lines) c = c == u'\r' ? u'\n' : c == 0x10 ? u'1' : c;
    const std::string wanted = "\xef\xbb\xbf" + officina::test::Utf8(lines);
    std::vector<uint8_t> read;
    const std::string name = saved[i].substr(saved[i].rfind('/') + 1);
    ASSERT_TRUE(officina::test::ReadFileBytes(texts + "/" + name.substr(0, name.size() - 5) + ".txt", &read)) << name;
    EXPECT_EQ(wanted, std::string(read.begin(), read.end())) << name;
  }
}

}  // namespace xml_model_test

namespace xml_model_test {

TEST(XmlModelTextEdits, DeletedTextboxAnchorTakesOnlyItsText) {
  const std::string box = "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>" +
                          P(R("Box text")) + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  const std::string body = P(R("Ab") + box + R("cd")) + P(R("Ef") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
                           "<w:sectPr/>";
  const std::string notes = "<w:footnote w:id=\"1\">" + P(R("Kept note")) + "</w:footnote>";
  const std::string path = officina::test::MakeTempDir() + "/box.docx";
  WritePackage(path, EditPackage(body, notes));
  EditedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  ASSERT_EQ(u"Ab\x08" u"cd\rEf\x10\r", opened.Text(kDomainMain));
  const std::u16string boxText = opened.Text(lettrino::kDomainTextbox);
  const std::u16string noteText = opened.Text(kDomainFootnote);
  ASSERT_NE(std::u16string::npos, boxText.find(u"Box text"));
  const std::string original = PartBytes(opened.model.GetDomainPart(kDomainMain));
  // The anchor goes: the box's story range goes without an edit of XML that is no longer there, and
  // the footnotes are left alone.
  ASSERT_EQ(NO_ERROR, opened.Edit(kDomainMain, 1, 3, u""));
  EXPECT_EQ(u"Ad\rEf\x10\r", opened.Text(kDomainMain));
  EXPECT_EQ(std::u16string::npos, opened.Text(lettrino::kDomainTextbox).find(u"Box text"));
  EXPECT_EQ(noteText, opened.Text(kDomainFootnote));
  ASSERT_EQ(NO_ERROR, opened.model.Undo());
  EXPECT_EQ(u"Ab\x08" u"cd\rEf\x10\r", opened.Text(kDomainMain));
  EXPECT_EQ(boxText, opened.Text(lettrino::kDomainTextbox));
  EXPECT_EQ(original, PartBytes(opened.model.GetDomainPart(kDomainMain)));
}

}  // namespace xml_model_test

namespace xml_model_test {

TEST(XmlModelTextEdits, DeletedEndnoteReferenceTakesItsEndnote) {
  const std::string body = P(R("Ab") + "<w:r><w:endnoteReference w:id=\"2\"/></w:r>" + R("cd") +
                             "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") + "<w:sectPr/>";
  const std::string path = officina::test::MakeTempDir() + "/endnote.docx";
  WritePackage(path, EditPackage(body, "<w:footnote w:id=\"1\">" + P(R("Foot")) + "</w:footnote>",
                                 "<w:endnote w:id=\"2\">" + P(R("Endnote text")) + "</w:endnote>"));
  EditedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  const std::u16string foot = opened.Text(kDomainFootnote);
  const std::u16string end = opened.Text(lettrino::kDomainEndnote);
  ASSERT_NE(std::u16string::npos, end.find(u"Endnote text"));
  ASSERT_EQ(NO_ERROR, opened.Edit(kDomainMain, 2, 1, u""));
  EXPECT_EQ(std::u16string::npos, opened.Text(lettrino::kDomainEndnote).find(u"Endnote text"));
  EXPECT_EQ(foot, opened.Text(kDomainFootnote));
  ASSERT_EQ(NO_ERROR, opened.model.Undo());
  EXPECT_EQ(end, opened.Text(lettrino::kDomainEndnote));
}

}  // namespace xml_model_test

namespace xml_model_test {

// A paragraph that ends a section, joined with the next one: the joined paragraph ends where the
// second one did and carries the second one's section break, or the first one's when the second had
// none (unless it is the last paragraph); the sections table agrees with the XML, through undo, redo
// and a fresh model of the save.
TEST(XmlModelTextEdits, JoinedParagraphsKeepTheirSectionBreaks) {
  const std::string portrait = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
  const std::string landscape = "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/></w:sectPr>";
  const auto ending = [](const std::string& section, const std::string& runs) {
    return "<w:p><w:pPr>" + section + "</w:pPr>" + runs + "</w:p>";
  };
  const std::string last = P(R("Three")) + "<w:sectPr/>";
  const std::vector<JoinCase> cases = {
      {"the first one's break stays", ending(portrait, R("One")) + P(R("Two")) + last, 3, 1,
       ending(portrait, R("One") + R("Two")) + last, u"OneTwo\rThree\r", {4, 14}, {7, 13}},
      {"the second one's break goes to the joined paragraph", P(R("One")) + ending(landscape, R("Two")) + last, 3, 1,
       ending(landscape, R("One") + R("Two")) + last, u"OneTwo\rThree\r", {8, 14}, {7, 13}},
      {"of two breaks the second one's stays", ending(portrait, R("One")) + ending(landscape, R("Two")) + last, 3, 1,
       ending(landscape, R("One") + R("Two")) + last, u"OneTwo\rThree\r", {4, 8, 14}, {7, 13}},
      {"joined with the last paragraph, whose section the body describes, the first one's break goes",
       ending(portrait, R("One")) + P(R("Two")) + "<w:sectPr/>", 3, 1,
       "<w:p><w:pPr></w:pPr>" + R("One") + R("Two") + "</w:p><w:sectPr/>", u"OneTwo\r", {4, 8}, {7}},
      {"a deletion inside a last paragraph that holds a break leaves the break",
       ending(portrait, R("One")) + "<w:sectPr/>", 0, 1, ending(portrait, "<w:r><w:t xml:space=\"preserve\">ne</w:t></w:r>") +
           "<w:sectPr/>", u"ne\r", {4}, {3}},
      {"a selection from inside the first paragraph into the third",
       ending(portrait, R("One")) + P(R("Two")) + P(R("Four")) + last, 1, 9,
       ending(portrait, R("O") + R("ur")) + last, u"Our\rThree\r", {4, 19}, {4, 10}},
  };
  const std::string folder = officina::test::MakeTempDir();
  int number = 0;
  for (const JoinCase& c : cases)
    RunJoinCase(c, folder + "/section" + std::to_string(++number) + ".docx",
                [](const std::string& body) { return EditPackage(body, ""); });
}

}  // namespace xml_model_test

namespace xml_model_test {

// Joining numbered paragraphs: a deletion from inside the first keeps the first one's list, level and
// paragraph entry; one from the first's first character takes it whole and the second keeps its own;
// a plain first paragraph stays plain. The bytes are exact, the entries those of a fresh model of the
// save, and undo and redo give the bytes back.
TEST(XmlModelTextEdits, JoinedNumberedParagraphs) {
  const auto listed = [](const char* list, const std::string& runs) {
    return std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"") + list +
           "\"/></w:numPr></w:pPr>" + runs + "</w:p>";
  };
  const std::string numbering =
      std::string("<?xml version=\"1.0\"?><w:numbering ") + kWordNs +
      "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\">"
      "<w:start w:val=\"1\"/><w:numFmt w:val=\"upperLetter\"/><w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/>"
      "</w:num></w:numbering>";
  const std::string third = listed("1", R("Three")) + "<w:sectPr/>";
  const std::vector<JoinCase> cases = {
      {"from inside the first the first one's list stays", listed("1", R("One")) + listed("2", R("Two")) + third, 1, 5,
       listed("1", R("O") + R("o")) + third, u"Oo\rThree\r"},
      {"from the first character the second one's list stays", listed("1", R("One")) + listed("2", R("Two")) + third, 0,
       6, listed("2", R("o")) + third, u"o\rThree\r"},
      {"a plain first paragraph stays plain", P(R("One")) + listed("2", R("Two")) + third, 1, 5,
       "<w:p><w:pPr></w:pPr>" + R("O") + R("o") + "</w:p>" + third, u"Oo\rThree\r"},
  };
  const auto package = [numbering](const std::string& body) {
    return Members{
        {"[Content_Types].xml",
         ContentTypes("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                      Override("/word/document.xml", kWordMain) +
                      Override("/word/numbering.xml",
                               "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"))},
        {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
        {"word/_rels/document.xml.rels", RootRels(Rel("rId3", "numbering", "numbering.xml"))},
        {"word/document.xml", EditDocument(body)},
        {"word/numbering.xml", numbering},
    };
  };
  const std::string folder = officina::test::MakeTempDir();
  int number = 0;
  for (const JoinCase& c : cases) RunJoinCase(c, folder + "/numbered" + std::to_string(++number) + ".docx", package);
}

}  // namespace xml_model_test

namespace xml_model_test {

// Seeded removals, joins and typing through the model over copies of small corpus packages: after
// every accepted step the model's paragraph and byte caches and main text are a fresh scan's of the
// edited part, and undo of everything gives the part's original bytes back.
TEST(XmlModelTextEdits, SeededScriptsOverCorpusPackages) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  constexpr long kMaxBytes = 40 * 1024;
  constexpr size_t kPackages = 8;
  const std::vector<std::u16string> typed = {u"a", u" ", u"\r", u"xyz"};
  const std::string folder = officina::test::MakeTempDir();
  size_t edited = 0;
  for (const std::string& source : story_test::StoryCorpusPackages(corpus + "/document")) {
    if (edited == kPackages) break;
    std::vector<uint8_t> bytes;
    if (!officina::test::ReadFileBytes(source, &bytes) || static_cast<long>(bytes.size()) > kMaxBytes) continue;
    const std::string path = folder + "/corpus" + std::to_string(edited) + ".docx";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));
    EditedPackage opened(path);
    if (opened.Open() != NO_ERROR) continue;
    lettrino::DXmlDomainPart* main = opened.model.GetDomainPart(kDomainMain);
    const std::string original = PartBytes(main);
    ++edited;
    std::mt19937 random(static_cast<uint32_t>(edited));
    for (int step = 0; step < 12; ++step) {
      const auto length = static_cast<uint32_t>(opened.Text(kDomainMain).size());
      if (length < 2) break;
      const uint32_t start = random() % (length - 1);
      const uint32_t removed = random() % 3 == 0 ? 0 : 1 + random() % std::min<uint32_t>(20, length - 1 - start);
      const std::u16string piece = removed != 0 && random() % 2 == 0 ? u"" : typed[random() % typed.size()];
      SCOPED_TRACE(source + " step " + std::to_string(step) + " at " + std::to_string(start) + " removing " +
                   std::to_string(removed));
      if (opened.Edit(kDomainMain, start, removed, piece) != NO_ERROR) continue;
      lettrino::DLvc* paragraphs = nullptr;
      ASSERT_EQ(NO_ERROR, opened.model.GetLvcPointer(&paragraphs));
      ASSERT_EQ("", story_test::CompareMainStoryWithFreshScan(paragraphs, opened.model.GetByteCache(),
                                                              opened.Text(kDomainMain), PartBytes(main)));
    }
    ASSERT_EQ(NO_ERROR, opened.UndoAll()) << source;
    EXPECT_EQ(original, PartBytes(main)) << source;
  }
  if (edited == 0) GTEST_SKIP() << "no small word packages in " << corpus;
}

}  // namespace xml_model_test
namespace xml_model_test {

// A range that takes the story's last paragraph mark ends before it (a paragraph, or a table, then the
// last paragraph): the deletion keeps the mark, and undo gives the part's bytes back.
TEST(XmlModelTextEdits, ADeletionKeepsTheStorysLastMark) {
  const std::string cell = "<w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>";
  const std::string bodies[] = {
      P(R("x")) + P(R("yz")) + "<w:sectPr/>",
      P(R("x")) + "<w:tbl><w:tr>" + cell + cell + "</w:tr></w:tbl>" + P(R("yz")) + "<w:sectPr/>",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    const std::string path = officina::test::MakeTempDir() + "/last.docx";
    WritePackage(path, EditPackage(body, ""));
    EditedPackage opened(path);
    ASSERT_EQ(NO_ERROR, opened.Open());
    lettrino::DXmlDomainPart* main = opened.model.GetDomainPart(lettrino::kDomainMain);
    const std::string original = PartBytes(main);
    const std::u16string text = opened.Text(lettrino::kDomainMain);
    const auto length = static_cast<unsigned>(text.size());
    ASSERT_EQ(NO_ERROR, opened.Edit(lettrino::kDomainMain, 1, length - 1, u""));
    EXPECT_EQ(u"x\r", opened.Text(lettrino::kDomainMain));
    ASSERT_EQ(NO_ERROR, opened.UndoAll());
    EXPECT_EQ(text, opened.Text(lettrino::kDomainMain));
    EXPECT_EQ(original, PartBytes(main));
  }
}

}  // namespace xml_model_test
