// List paragraphs of a word package under edits through the model: after a paragraph is put into a
// list, taken out of one, split with the return key or joined with the next, the number of every
// paragraph is the one a fresh open of the saved package gives, and the label LibreOffice shows; undo
// and redo give the numbers back.
// Also the format chosen at a caret: the text typed there takes it, text typed elsewhere does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/IListFormat.h"
#include "lettrino-engine/store/lists/IListManager.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/lists/tests/oracle/ListLabelOracle.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace xml_list_paragraphs_test {

using namespace word_package_test;
using lettrino::DSelection;
using lettrino::kDomainMain;
using xml_save_test::SavedPackage;

constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string P(const std::string& text, const std::string& numbering = "") {
  return "<w:p>" + (numbering.empty() ? "" : "<w:pPr><w:numPr>" + numbering + "</w:numPr></w:pPr>") +
         "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}
std::string Num(int id, int level = 0) {
  return "<w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" + std::to_string(id) + "\"/>";
}

const std::string kListBody = P("Intro") + P("One", Num(1)) + P("Two", Num(1)) + P("Plain") + P("Three", Num(1)) +
                              P("Other", Num(2)) + P("Sub", Num(1, 1)) + P("Four", Num(1)) + "<w:sectPr/>";

// Two lists: "1." with "a)" below it, and "(1)".
// styles: the w:style elements of a styles part ("": none).
std::vector<uint8_t> ListPackage(const std::string& body = kListBody, const std::string& styles = "") {
  const std::string numbering =
      std::string("<w:numbering ") + kW +
      "><w:abstractNum w:abstractNumId=\"4\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/>"
      "<w:lvlText w:val=\"%2)\"/></w:lvl></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"7\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"(%1)\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"4\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"7\"/>"
      "</w:num></w:numbering>";
  Members members = {
      {"[Content_Types].xml",
       ContentTypes("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                    Override("/word/document.xml", kWordMain) +
                    Override("/word/numbering.xml",
                             "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/_rels/document.xml.rels", RootRels(Rel("rId1", "numbering", "numbering.xml"))},
      {"word/document.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") +
                                kW + "><w:body>" + body + "</w:body></w:document>"},
      {"word/numbering.xml", numbering},
  };
  if (!styles.empty()) {
    members[2].second = RootRels(Rel("rId1", "numbering", "numbering.xml") + Rel("rId2", "styles", "styles.xml"));
    members.push_back({"word/styles.xml", std::string("<w:styles ") + kW + ">" + styles + "</w:styles>"});
  }
  const std::string path = officina::test::MakeTempDir() + "/lists.docx";
  WritePackage(path, members);
  return xml_save_test::Bytes(path);
}

// Each paragraph of the main text with its number (and the result of asking for it), in order.
void ForEachNumber(SavedPackage* p,
                   const std::function<void(const std::u16string& text, const VString& number, BrmResult rc)>& take) {
  const std::u16string text = p->MainText();
  unsigned start = 0;
  for (unsigned i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') continue;
    VString number;
    const BrmResult rc = p->model.GetAutoNumber(kDomainMain, start, &number, nullptr, nullptr, nullptr, nullptr);
    take(text.substr(start, i - start), number, rc);
    start = i + 1;
  }
}

// Paragraphs of a style that carries the second list, one of them with a list of its own.
std::vector<uint8_t> StyledListPackage() {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Steps\"><w:name w:val=\"Steps\"/><w:pPr><w:numPr>" + Num(2) +
      "</w:numPr></w:pPr></w:style>";
  const std::string steps = "<w:pPr><w:pStyle w:val=\"Steps\"/></w:pPr>";
  const std::string body = "<w:p>" + steps + "<w:r><w:t>Mix</w:t></w:r></w:p>" + P("One", Num(1)) +
                           "<w:p>" + steps + "<w:r><w:t>Bake</w:t></w:r></w:p>" +
                           "<w:p><w:pPr><w:pStyle w:val=\"Steps\"/><w:numPr>" + Num(1, 1) +
                           "</w:numPr></w:pPr><w:r><w:t>Own</w:t></w:r></w:p>" + P("Plain") +
                           "<w:p>" + steps + "<w:r><w:t>Cool</w:t></w:r></w:p><w:sectPr/>";
  return ListPackage(body, styles);
}

// Every paragraph's text with its number before it: "1.One|Plain|...".
std::string Numbered(SavedPackage* p) {
  std::string out;
  ForEachNumber(p, [&out](const std::u16string& text, const VString& number, BrmResult rc) {
    if (rc != NO_ERROR) out += "(" + std::to_string(rc) + ")";
    for (unsigned k = 0; k < number.GetNumChars(); ++k) out += static_cast<char>(number.GetUCharAt(k));
    out += officina::test::Utf8(text) + "|";
  });
  return out;
}

// The numbered paragraphs as the list oracle prints them: "text label-units" lines.
std::string Labelled(SavedPackage* p) {
  std::string out;
  ForEachNumber(p, [&out](const std::u16string& text, const VString& number, BrmResult rc) {
    if (rc == NO_ERROR && number.GetNumChars() > 0)
      out += list_label_oracle::Plain(text) + " " + list_label_oracle::Units(number) + "\n";
  });
  return out;
}

// What a fresh open of the package saved now numbers; a copy of the saved package is kept as copy.
std::string NumberedAfterReopening(SavedPackage* p, const std::string& copy = "") {
  if (p->model.SaveFile() != NO_ERROR) return "(not saved)";
  if (!copy.empty()) officina::test::WriteFileBytes(copy, xml_save_test::Bytes(p->path));
  SavedPackage again(xml_save_test::Bytes(p->path), "again.docx");
  if (again.Open() != NO_ERROR) return "(not opened)";
  return Numbered(&again);
}

BrmResult Select(SavedPackage* p, unsigned start, unsigned end) {
  const DSelection selection{start, end};
  return p->model.SetSelection(kDomainMain, 1, &selection, lettrino::kSelectionSourceModel, lettrino::kNoLimit,
                               lettrino::kNoLimit);
}

// Typed at the selection through the model's text entry (an empty text deletes the selection).
BrmResult Type(SavedPackage* p, const std::u16string& text) {
  VString string;
  string.SetString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<unsigned>(text.size()),
                   VString::kEncodingUTF16LE);
  return p->model.SetText(&string, 0);
}

// The selection [start, end) replaced by text typed through the text entry.
BrmResult TypeOver(SavedPackage* p, unsigned start, unsigned end, const std::u16string& text) {
  const BrmResult rc = Select(p, start, end);
  return rc == NO_ERROR ? Type(p, text) : rc;
}

BrmResult InList(SavedPackage* p, unsigned cp, uint16_t list, uint8_t level) {
  lettrino::DParaFormat format;
  format.list = list;
  format.listLevel = level;
  format.SetAttributeChange(lettrino::DParaFormat::kList, true);
  format.SetAttributeChange(lettrino::DParaFormat::kListLevel, list != 0);
  BrmResult rc = Select(p, cp, cp);
  return rc == NO_ERROR ? p->model.SetParagraphFormat(&format) : rc;
}

// The paragraph at cp put into a new list of the predefined numbered format, as the list command does.
BrmResult NewNumberedList(SavedPackage* p, unsigned cp) {
  lettrino::IListManager* manager = nullptr;
  BrmResult rc = p->model.GetListManager(&manager);
  std::unique_ptr<lettrino::IListManager> owned(manager);
  lettrino::IListFormat* numbered = nullptr;
  if (rc == NO_ERROR) rc = manager->GetDefaultListFormat(lettrino::kListFormatNumbered, &numbered);
  if (rc == NO_ERROR) rc = Select(p, cp, cp);
  if (rc == NO_ERROR) rc = p->model.SetAutoNumberFormat(numbered, manager, false);
  if (numbered != nullptr) numbered->Release();
  return rc;
}

TEST(XmlModelListParagraphs, NumbersFollowEachEditAsAFreshOpenGivesThem) {
  SavedPackage p(ListPackage(), "lists.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  const std::string opened = Numbered(&p);
  ASSERT_EQ(opened, "Intro|1.One|2.Two|Plain|3.Three|(1)Other|a)Sub|4.Four|");
  // Text positions: Intro 0, One 6, Two 10, Plain 14, Three 20, Other 26, Sub 32, Four 36.
  struct Step {
    const char* name;
    std::function<BrmResult(SavedPackage*)> edit;
    const char* numbered;
  };
  const std::vector<Step> steps = {
      {"a plain paragraph put into the list", [](SavedPackage* q) { return InList(q, 16, 1, 1); },
       "Intro|1.One|2.Two|3.Plain|4.Three|(1)Other|a)Sub|5.Four|"},
      {"the list's first paragraph taken out of it", [](SavedPackage* q) { return InList(q, 7, 0, 0); },
       "Intro|One|1.Two|2.Plain|3.Three|(1)Other|a)Sub|4.Four|"},
      {"the introduction put into the second list, before its first paragraph",
       [](SavedPackage* q) { return InList(q, 1, 2, 1); },
       "(1)Intro|One|1.Two|2.Plain|3.Three|(2)Other|a)Sub|4.Four|"},
      {"a numbered paragraph split with the return key",
       [](SavedPackage* q) { return TypeOver(q, 12, 12, u"\r"); },
       "(1)Intro|One|1.Tw|2.o|3.Plain|4.Three|(2)Other|a)Sub|5.Four|"},
      {"numbered paragraphs of two lists joined",
       [](SavedPackage* q) { return TypeOver(q, 26, 27, u""); },
       "(1)Intro|One|1.Tw|2.o|3.Plain|4.ThreeOther|a)Sub|5.Four|"},
      {"the first paragraph of the second list joined with the next",
       [](SavedPackage* q) { return TypeOver(q, 5, 6, u""); },
       "(1)IntroOne|1.Tw|2.o|3.Plain|4.ThreeOther|a)Sub|5.Four|"},
      {"a new numbered list made for a paragraph of a list", [](SavedPackage* q) { return NewNumberedList(q, 15); },
       "(1)IntroOne|1.Tw|2.o|1.Plain|3.ThreeOther|a)Sub|4.Four|"},
  };
  // A save ends the undo history: the numbers after each edit are compared with a fresh open here, and
  // undone and redone on a second copy edited alike and never saved.
  std::vector<std::string> states = {opened};
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> copies;
  std::map<std::string, std::string> ours;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_EQ(NO_ERROR, step.edit(&p));
    EXPECT_EQ(Numbered(&p), step.numbered);
    copies.push_back(folder + "/step" + std::to_string(copies.size()) + ".docx");
    EXPECT_EQ(NumberedAfterReopening(&p, copies.back()), step.numbered);
    ours[copies.back()] = Labelled(&p);
    states.push_back(step.numbered);
  }
  // LibreOffice numbers the saved copies alike.
  if (officina::test::LibreOfficeAvailable()) {
    std::string out;
    ASSERT_EQ(0, officina::test::RunPythonCached(list_label_oracle::ListOracle("lo_list_labels.py"), copies, &out));
    const auto shown = list_label_oracle::ParseLabels(out);
    for (const std::string& copy : copies) {
      std::string theirs;
      const auto found = shown.find(copy);
      if (found != shown.end())
        for (const list_label_oracle::Label& label : found->second) theirs += label.text + " " + label.label + "\n";
      EXPECT_EQ(ours[copy], theirs) << copy;
    }
  }
  SavedPackage unsaved(ListPackage(), "unsaved.docx");
  ASSERT_EQ(NO_ERROR, unsaved.Open());
  for (const Step& step : steps) ASSERT_EQ(NO_ERROR, step.edit(&unsaved)) << step.name;
  for (size_t i = steps.size(); i-- > 0;) {
    ASSERT_EQ(NO_ERROR, unsaved.model.Undo()) << steps[i].name;
    EXPECT_EQ(Numbered(&unsaved), states[i]) << "undone: " << steps[i].name;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(NO_ERROR, unsaved.model.Redo()) << steps[i].name;
    EXPECT_EQ(Numbered(&unsaved), states[i + 1]) << "redone: " << steps[i].name;
  }
}

// The list data of every paragraph's entry in the paragraph-level cache: list override, level, list
// id and list start.
std::string Entries(SavedPackage* p) {
  lettrino::DLvc* cache = nullptr;
  if (p->model.GetLvcPointer(&cache) != NO_ERROR || cache == nullptr) return "(no cache)";
  std::string out;
  for (uint32_t i = 0; i < cache->GetCount(); ++i) {
    const lettrino::LvcEntry entry = cache->Entry(i);
    out += std::to_string(entry.lfo) + "." + std::to_string(entry.Level()) + "." + std::to_string(entry.lsid) +
           (entry.Has(lettrino::LvcEntry::kListStart) ? "s " : " ");
  }
  return out;
}

// One seeded edit of a list paragraph package: a paragraph put into a list or taken out of one, a
// return typed, a paragraph mark deleted (a join) or a range across paragraphs deleted.
BrmResult RandomListEdit(SavedPackage* p, std::mt19937* random, std::string* what) {
  const std::u16string text = p->MainText();
  const auto length = static_cast<unsigned>(text.size());
  if (length < 3) return NO_ERROR;
  const unsigned at = (*random)() % (length - 1);
  switch ((*random)() % 4) {
    case 0: {
      const auto list = static_cast<uint16_t>((*random)() % 3);
      const auto level = static_cast<uint8_t>(1 + (*random)() % 2);
      *what = "list " + std::to_string(list) + " level " + std::to_string(level) + " at " + std::to_string(at);
      return InList(p, at, list, level);
    }
    case 1: {
      *what = "return at " + std::to_string(at);
      return TypeOver(p, at, at, u"\r");
    }
    case 2: {
      const size_t mark = text.find(u'\r', at);
      if (mark == std::u16string::npos || mark + 1 >= text.size()) return NO_ERROR;
      *what = "join at " + std::to_string(mark);
      return TypeOver(p, static_cast<unsigned>(mark), static_cast<unsigned>(mark) + 1, u"");
    }
    default: {
      const unsigned end = std::min<unsigned>(length - 1, at + 1 + (*random)() % 12);
      *what = "delete " + std::to_string(at) + "-" + std::to_string(end);
      return TypeOver(p, at, end, u"");
    }
  }
}

TEST(XmlModelListParagraphs, SeededListEditsNumberAsAFreshOpen) {
  // Two seeds over the plain lists, one over lists that also come from a paragraph style.
  struct Run {
    unsigned seed;
    std::vector<uint8_t> package;
  };
  for (const Run& run : {Run{7u, ListPackage()}, Run{20261216u, ListPackage()}, Run{11u, StyledListPackage()}}) {
    const unsigned seed = run.seed;
    SCOPED_TRACE("seed " + std::to_string(seed));
    SavedPackage p(run.package, "random.docx"), unsaved(run.package, "unsaved.docx");
    ASSERT_EQ(NO_ERROR, p.Open());
    ASSERT_EQ(NO_ERROR, unsaved.Open());
    const std::string original = Numbered(&unsaved), originalEntries = Entries(&unsaved);
    std::mt19937 random(seed), again(seed);
    for (int step = 0; step < 14; ++step) {
      std::string what, ignored;
      ASSERT_EQ(NO_ERROR, RandomListEdit(&p, &random, &what)) << what;
      ASSERT_EQ(NO_ERROR, RandomListEdit(&unsaved, &again, &ignored)) << what;
      SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
      const std::string numbered = Numbered(&p), entries = Entries(&p);
      ASSERT_EQ(NO_ERROR, p.model.SaveFile());
      SavedPackage fresh(xml_save_test::Bytes(p.path), "fresh.docx");
      ASSERT_EQ(NO_ERROR, fresh.Open());
      ASSERT_EQ(numbered, Numbered(&fresh));
      ASSERT_EQ(entries, Entries(&fresh));
    }
    const std::string last = Numbered(&unsaved);
    ASSERT_EQ(last, Numbered(&p));
    lettrino::DWordState* state = nullptr;
    ASSERT_EQ(NO_ERROR, unsaved.model.GetWordStatePointer(&state));
    while (state->GetCurrentChangeNumber() > 0) ASSERT_EQ(NO_ERROR, unsaved.model.Undo());
    EXPECT_EQ(Numbered(&unsaved), original);
    EXPECT_EQ(Entries(&unsaved), originalEntries);
    while (state->GetCurrentChangeNumber() < state->GetChangeCount()) ASSERT_EQ(NO_ERROR, unsaved.model.Redo());
    EXPECT_EQ(Numbered(&unsaved), last);
  }
}

// Each character of the main text with "*" after it when bold, "/" when italic.
std::string Styled(SavedPackage* p) {
  const std::u16string text = p->MainText();
  std::string out;
  for (unsigned cp = 0; cp < text.size(); ++cp) {
    unsigned start = 0, end = 0;
    lettrino::wdSmallCHP chp;
    if (p->model.GetCharacterFormat(kDomainMain, cp, &start, &end, &chp) != NO_ERROR) return "(unreadable)";
    out += text[cp] == u'\r' ? '|' : static_cast<char>(text[cp]);
    if ((chp.flags & lettrino::kChpBold) != 0) out += '*';
    if ((chp.flags & lettrino::kChpItalic) != 0) out += '/';
  }
  return out;
}

TEST(XmlModelListParagraphs, FormatChosenAtTheCaretGoesToTheTextTypedThere) {
  SavedPackage p(ListPackage(), "caret.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  lettrino::DCharFormat bold, italic;
  bold.bold = 1;
  bold.SetAttributeChange(lettrino::DCharFormat::kBold, true);
  italic.italic = 1;
  italic.SetAttributeChange(lettrino::DCharFormat::kItalic, true);
  // Bold and italic chosen at a caret in "Intro" go to the two letters typed there, then the format is
  // gone: the letter typed next continues its run.
  ASSERT_EQ(NO_ERROR, Select(&p, 2, 2));
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&bold));
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&italic));
  ASSERT_EQ(NO_ERROR, Type(&p, u"XY"));
  EXPECT_EQ(p.model.GetInsertionPointFormat(2), nullptr);
  EXPECT_EQ(p.model.GetInsertionPointFormat(4), nullptr);
  // A format chosen at a caret that then moves goes nowhere.
  ASSERT_EQ(NO_ERROR, Select(&p, 0, 0));
  ASSERT_EQ(NO_ERROR, p.model.SetCharacterFormat(&bold));
  ASSERT_EQ(NO_ERROR, Select(&p, 12, 12));
  ASSERT_EQ(NO_ERROR, Type(&p, u"Q"));
  const std::string styled = "InX*/Y*/tro|One|QTwo|Plain|Three|Other|Sub|Four|";
  EXPECT_EQ(Styled(&p), styled);
  ASSERT_EQ(NO_ERROR, p.model.Undo());
  ASSERT_EQ(NO_ERROR, p.model.Undo());
  EXPECT_EQ(Styled(&p), "Intro|One|Two|Plain|Three|Other|Sub|Four|");
  ASSERT_EQ(NO_ERROR, p.model.Redo());
  ASSERT_EQ(NO_ERROR, p.model.Redo());
  EXPECT_EQ(Styled(&p), styled);
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  SavedPackage again(xml_save_test::Bytes(p.path), "again.docx");
  ASSERT_EQ(NO_ERROR, again.Open());
  EXPECT_EQ(Styled(&again), styled);
}

// A list override the numbering part does not define (a damaged package) names no list: the package
// opens, the paragraph takes no number and the lists around it count on.
TEST(XmlModelListParagraphs, UndefinedListOverrideTakesNoNumber) {
  SavedPackage p(ListPackage(P("One", Num(1)) + P("Lost", Num(9)) + P("Two", Num(1)) + "<w:sectPr/>"), "lost.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  EXPECT_EQ(Numbered(&p), "1.One|Lost|2.Two|");
  ASSERT_EQ(NO_ERROR, InList(&p, 5, 9, 1));
  EXPECT_EQ(Numbered(&p), "1.One|Lost|2.Two|");
}

// A paragraph holding only a section break takes no number and does not count in its list, even when
// its properties name the list, as LibreOffice shows it: the list after it starts at "1.". Put into a
// list again it stays out; with text it takes its number.
TEST(XmlModelListParagraphs, ASectionBreakParagraphStaysOutOfItsList) {
  const std::string section = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  const std::string body = P("Intro") + "<w:p><w:pPr><w:numPr>" + Num(1) + "</w:numPr>" + section + "</w:pPr></w:p>" +
                           P("One", Num(1)) + P("Two", Num(1)) + "<w:p><w:pPr>" + section + "</w:pPr></w:p>" +
                           P("Three", Num(1)) + "<w:sectPr/>";
  SavedPackage p(ListPackage(body), "section.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  EXPECT_EQ(Numbered(&p), "Intro||1.One|2.Two||3.Three|");
  // Text positions: Intro 0, the first break 6, One 7, Two 11, the second break 15, Three 16.
  ASSERT_EQ(NO_ERROR, InList(&p, 15, 1, 1));
  EXPECT_EQ(Numbered(&p), "Intro||1.One|2.Two||3.Three|");
  EXPECT_EQ(NumberedAfterReopening(&p), "Intro||1.One|2.Two||3.Three|");
  ASSERT_EQ(NO_ERROR, TypeOver(&p, 6, 6, u"Sect"));
  EXPECT_EQ(Numbered(&p), "Intro|1.Sect|2.One|3.Two||4.Three|");
  ASSERT_EQ(NO_ERROR, p.model.Undo());
  EXPECT_EQ(Numbered(&p), "Intro||1.One|2.Two||3.Three|");
  ASSERT_EQ(NO_ERROR, p.model.Redo());
  EXPECT_EQ(Numbered(&p), "Intro|1.Sect|2.One|3.Two||4.Three|");
  EXPECT_EQ(NumberedAfterReopening(&p), "Intro|1.Sect|2.One|3.Two||4.Three|");
  if (!officina::test::LibreOfficeAvailable()) return;
  const std::string copy = officina::test::MakeTempDir() + "/section.docx";
  officina::test::WriteFileBytes(copy, ListPackage(body));
  SavedPackage opened(ListPackage(body), "labelled.docx");
  ASSERT_EQ(NO_ERROR, opened.Open());
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(list_label_oracle::ListOracle("lo_list_labels.py"), {copy}, &out));
  std::string theirs;
  const auto shown = list_label_oracle::ParseLabels(out);
  const auto found = shown.find(copy);
  ASSERT_NE(found, shown.end());
  for (const list_label_oracle::Label& label : found->second)
    theirs += label.text + " " + label.label + "\n";
  EXPECT_EQ(Labelled(&opened), theirs);
}

// A list that comes from the paragraph's style numbers the paragraph like its own list; the paragraph's
// own list override or level goes before the style's, and switching the list off leaves both.
TEST(XmlModelListParagraphs, ListOfTheParagraphStyle) {
  SavedPackage p(StyledListPackage(), "styled.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  EXPECT_EQ(Numbered(&p), "(1)Mix|1.One|(2)Bake|a)Own|Plain|(3)Cool|");
  // Switched off, a paragraph leaves its own list and its style's (written as list override 0).
  ASSERT_EQ(NO_ERROR, InList(&p, 14, 0, 0));
  EXPECT_EQ(Numbered(&p), "(1)Mix|1.One|(2)Bake|Own|Plain|(3)Cool|");
  EXPECT_EQ(NumberedAfterReopening(&p), "(1)Mix|1.One|(2)Bake|Own|Plain|(3)Cool|");
  ASSERT_EQ(NO_ERROR, InList(&p, 9, 0, 0));
  EXPECT_EQ(Numbered(&p), "(1)Mix|1.One|Bake|Own|Plain|(2)Cool|");
  EXPECT_EQ(NumberedAfterReopening(&p), "(1)Mix|1.One|Bake|Own|Plain|(2)Cool|");
  EXPECT_NE(xml_save_test::ZipText(p.path, "word/document.xml").find("<w:numPr><w:numId w:val=\"0\"/></w:numPr>"),
            std::string::npos);
}

// Run properties as stored, read at a character and written over one; the return key in a list
// paragraph hands out its mark's run properties (they format the number) without tracked-property
// children, and writes them over a character.
TEST(XmlModelListParagraphs, RawRunPropertiesAndTheNumbersFormat) {
  const std::string bold = "<w:rPr><w:b/></w:rPr>";
  const std::string body =
      "<w:p><w:pPr><w:numPr>" + Num(1) + "</w:numPr><w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"A\"><w:rPr/>"
      "</w:rPrChange></w:rPr></w:pPr><w:r><w:t>ab</w:t></w:r><w:r>" + bold + "<w:t>cd</w:t></w:r></w:p>" + P("Plain") +
      "<w:sectPr/>";
  SavedPackage p(ListPackage(body), "raw.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  ASSERT_EQ(Styled(&p), "abc*d*|*Plain|");
  char raw[64] = {};
  unsigned length = sizeof raw;
  ASSERT_EQ(NO_ERROR, p.model.GetRawCharFormat(2, raw, &length));
  EXPECT_EQ(std::string(raw, length), bold);
  length = sizeof raw;
  ASSERT_EQ(NO_ERROR, p.model.GetRawCharFormat(0, raw, &length));
  EXPECT_EQ(length, 0u) << "a run without properties";
  length = 4;
  EXPECT_EQ(wdmErrMemoryError, p.model.GetRawCharFormat(2, raw, &length)) << "properties longer than the room";
  EXPECT_EQ(generalErrNULLPointer, p.model.GetRawCharFormat(2, raw, nullptr));

  // Written as the edits that replace text write them: inside a change.
  const auto setRaw = [&p](unsigned cp, const std::string& bytes) {
    BrmResult rc = p.model.StartLinkedChange(lettrino::kChangeText, true);
    if (rc == NO_ERROR) rc = p.model.SetRawCharFormat(cp, bytes.data(), static_cast<unsigned>(bytes.size()));
    return rc == NO_ERROR ? p.model.EndLinkedChange() : rc;
  };
  ASSERT_EQ(NO_ERROR, setRaw(3, "<w:rPr><w:i/></w:rPr>"));
  ASSERT_EQ(NO_ERROR, setRaw(0, ""));
  EXPECT_EQ(Styled(&p), "abc*d/|*Plain|") << "the character's own properties replaced, its neighbours' kept";
  ASSERT_EQ(NO_ERROR, setRaw(6, bold));
  EXPECT_EQ(Styled(&p), "abc*d/|*Pl*ain|");

  bool applies = false;
  char* kept = nullptr;
  unsigned keptLength = 0;
  const DSelection inList{1, 1}, plain{7, 9};
  ASSERT_EQ(NO_ERROR, p.model.CheckPreserveAutoNumberFormatRule(&plain, &applies, &kept, &keptLength));
  EXPECT_FALSE(applies);
  EXPECT_EQ(kept, nullptr);
  ASSERT_EQ(NO_ERROR, p.model.CheckPreserveAutoNumberFormatRule(&inList, &applies, &kept, &keptLength));
  ASSERT_TRUE(applies);
  EXPECT_EQ(std::string(kept, keptLength), bold) << "the mark's properties without the tracked change";
  // The plain paragraph's mark takes them, in a change of the edit's own.
  ASSERT_EQ(NO_ERROR, p.model.StartLinkedChange(lettrino::kChangeText, true));
  const BrmResult applied = p.model.ApplyPreserveAutoNumberFormatRule(10, kept, keptLength);
  delete[] kept;
  ASSERT_EQ(NO_ERROR, applied);
  ASSERT_EQ(NO_ERROR, p.model.EndLinkedChange());
  EXPECT_EQ(Styled(&p), "abc*d/|*Pl*ain|*");
  ASSERT_EQ(NO_ERROR, p.model.Undo());
  EXPECT_EQ(Styled(&p), "abc*d/|*Pl*ain|") << "the number's format is one step of the undo";
}

// Text typed up to the end of a list paragraph redraws the paragraph from its start (its number may
// change width); elsewhere the redraw stays where the text went.
TEST(XmlModelListParagraphs, TypingAtTheEndOfANumberedParagraphRedrawsItsNumber) {
  SavedPackage p(ListPackage(), "redraw.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  struct Case {
    unsigned cp;
    bool fromParagraphStart;
  };
  // "Intro" 0-4, "One" 6-8 with its mark at 9.
  for (const Case& c : {Case{9, true}, Case{7, false}, Case{5, false}}) {
    SCOPED_TRACE(c.cp);
    lettrino::DDataChangeMessage* message = p.model.GetDataChangeMessage();
    ASSERT_EQ(NO_ERROR, message->InitDataChanges());
    VString text;
    text.SetString("x", 1, VString::kEncodingUTF8);
    DSelection document{c.cp, c.cp}, story{c.cp, c.cp};
    ASSERT_EQ(NO_ERROR, p.model.StartLinkedChange(lettrino::kChangeText, true));
    ASSERT_EQ(NO_ERROR, p.model.EditText(&document, &story, &text, message, 0));
    EXPECT_EQ((message->GetFlags() & lettrino::DDataChangeMessage::kExtendToParagraphStart) != 0, c.fromParagraphStart);
    ASSERT_EQ(NO_ERROR, p.model.BroadcastDataChange());
    ASSERT_EQ(NO_ERROR, p.model.EndLinkedChange());
  }
}

}  // namespace xml_list_paragraphs_test
