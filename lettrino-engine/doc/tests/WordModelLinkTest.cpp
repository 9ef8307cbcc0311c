// Hyperlinks and bookmarks through the binary word model on links.doc (made by
// fixtures/make_link_doc.py): tables of cases read back after the command, after undo and after redo,
// and from saved copies read by antiword and by the model opening them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace link_tests {

constexpr char16_t kBegin = 0x13;
constexpr char16_t kSeparator = 0x14;
constexpr char16_t kEnd = 0x15;

// Keeps one document open in the model for as long as the object lives. The helpers read the model
// afresh on each call, so a position taken before an edit must be looked up again after it.
struct LinkDocument {
  explicit LinkDocument(const std::string& path = officina::test::SourceDir() +
                                                  "/lettrino-engine/doc/tests/fixtures/links.doc")
      : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
    unsigned flags = 0;
    // Only stored here, because gtest's fatal assertions cannot be used in a constructor. Each
    // test asserts opened before it touches the model.
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  ~LinkDocument() { model.CloseFile(); }

  // Reads the main story from 0 to its end, field marks and codes included, so an index into the
  // string is also a character position in the model. An empty story gives an empty string without
  // calling GetText.
  std::u16string Text() {
    unsigned end = 0;
    EXPECT_EQ(model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    VString all;
    if (end > 0) EXPECT_EQ(model.GetText(kDomainMain, 0, end, &all), NO_ERROR);
    return UnitsOf(all);
  }
  // Gives the first match at or after from, with case taken into account and hidden field codes
  // searched too. A missing word fails the test but returns 0, so the caller runs on with a usable
  // position.
  unsigned At(const std::u16string& what, unsigned from = 0) {
    const size_t found = Text().find(what, from);
    EXPECT_NE(found, std::u16string::npos) << std::string(what.begin(), what.end());
    return static_cast<unsigned>(found == std::u16string::npos ? 0 : found);
  }
  // The whole field whose result holds the word: begin mark to end mark inclusive.
  DSelection FieldOf(const std::u16string& word) {
    // Takes the nearest begin mark before the word and the nearest end mark after it, which is
    // right as long as fields do not nest. The word must lie inside a field, as a missing mark is
    // not checked for here.
    const std::u16string text = Text();
    const unsigned at = At(word);
    const size_t begin = text.rfind(kBegin, at);
    const size_t end = text.find(kEnd, at);
    // Ranges are half open, so one is added to take in the end mark itself.
    return {static_cast<unsigned>(begin), static_cast<unsigned>(end + 1)};
  }
  DSelection Word(const std::u16string& word) {
    const unsigned at = At(word);
    return {at, at + static_cast<unsigned>(word.size())};
  }
  // Several ranges may be passed at once, which is how the table of statuses builds its case of
  // several selections.
  BrmResult Select(std::vector<DSelection> set) {
    return model.SetSelection(kDomainMain, static_cast<unsigned>(set.size()), set.data(),
                              static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
  }
  // Reads the first range of the selection only. Many checks use it after a command to see what
  // the command left selected.
  DSelection Selected() {
    DSelection s{};
    EXPECT_EQ(model.GetSelectionManager()->GetAt(0, &s, true), NO_ERROR);
    return s;
  }
  // Selects the ranges and then asks for the hyperlink, so the model's selection is changed by the
  // call and stays so afterwards.
  unsigned Status(std::vector<DSelection> set, std::u16string* address = nullptr, std::u16string* shown = nullptr) {
    EXPECT_EQ(Select(set), NO_ERROR);
    VString a, t;
    // A value that no test expects, so a GetHyperlink that never wrote the status would fail the
    // comparison.
    unsigned status = 0xFFFF;
    EXPECT_EQ(model.GetHyperlink(&a, &t, &status), NO_ERROR);
    if (address != nullptr) *address = UnitsOf(a);
    if (shown != nullptr) *shown = UnitsOf(t);
    return status;
  }
  // The field types registered at begin marks of the main story, in order.
  std::vector<unsigned> FieldTypes() {
    DPointPlex* plex = nullptr;
    EXPECT_EQ(model.GetFieldPlex(kDomainMain, &plex), NO_ERROR);
    std::vector<unsigned> types;
    // A null plex ends the loop before its first round and gives an empty list.
    for (uint32_t i = 0; plex != nullptr && i < plex->GetCount(); ++i) {
      uint32_t cp = 0;
      uint8_t fld[2] = {};
      EXPECT_EQ(plex->GetPointByIndex(i, &cp, fld), NO_ERROR);
      // The low five bits of the first byte hold the mark's character. Only a begin mark has the
      // field type in the second byte, so separators and end marks are passed over and each field
      // is counted once: three links and one page reference give 88, 88, 88, 37.
      if ((fld[0] & 0x1F) == kBegin) types.push_back(fld[1]);
    }
    return types;
  }
  // The result points at the member chars, which the next call clears and fills again. Read what
  // is needed before asking for another range.
  DCharFormat* Format(DSelection range) {
    chars.Clear();
    EXPECT_EQ(Select({range}), NO_ERROR);
    EXPECT_EQ(model.GetCharacterFormat(kDomainMain, &chars), NO_ERROR);
    return &chars;
  }
  // Writes each bookmark as name=text, in the order of the model's indexes. The expected lists
  // follow the place in the text and not the time of adding: New_one, added after Target, comes
  // before it because Plain stands before Marked.
  std::vector<std::u16string> Bookmarks() {
    unsigned count = 0;
    EXPECT_EQ(model.GetNumBookmarks(&count), NO_ERROR);
    std::vector<std::u16string> out;
    for (unsigned i = 0; i < count; ++i) {
      VString name;
      EXPECT_EQ(model.GetBookmarkName(i, &name), NO_ERROR);
      DomainType story = kDomainNone;
      unsigned start = 0, end = 0;
      EXPECT_EQ(model.GetBookmarkRange(i, &story, &start, &end), NO_ERROR);
      // The range is cut from the main story's text, so this helper suits only documents whose
      // bookmarks all lie there. The header test lists story and positions instead.
      out.push_back(UnitsOf(name) + u"=" + Text().substr(start, end - start));
    }
    return out;
  }

  // The order of the members matters: the extender is built from folder, and file and extender
  // come before model so that they are destroyed after it, the model having been given pointers to
  // both.
  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
  BrmResult opened = NO_ERROR;
  DCharFormat chars;
};

// The text of a main story with each field as {code|result}.
std::string Shown(const std::u16string& text) {
  // Each character of the story gives exactly one character here, so lengths stay the same. A
  // paragraph mark (13) becomes / and a character 7 becomes #. Everything else outside printable
  // ASCII becomes ?, so two such characters cannot be told apart in the output.
  std::string out;
  for (char16_t c : text) {
    out += c == kBegin ? '{' : c == kSeparator ? '|' : c == kEnd ? '}' : c == 13 ? '/' : c == 7 ? '#' :
           (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  }
  return out;
}

// Pins the fixture's fields first, so that a changed links.doc fails there and not in the cases.
// The table then fixes the status for each kind of selection, and the address and text that come
// with it.
TEST(WordModelLink, StatusOfSelections) {
  LinkDocument d;
  ASSERT_EQ(d.opened, NO_ERROR);
  ASSERT_EQ(d.FieldTypes(), (std::vector<unsigned>{88, 88, 88, 37}));
  struct Case {
    const char* name;
    std::function<std::vector<DSelection>(LinkDocument&)> select;
    unsigned status;
    std::u16string address;
    std::u16string shown;
  };
  // Status 0 is one link, 1 several links, 2 a field of another type, 4 no field, 8 a selection
  // that crosses cells or has several ranges. 0x14 is the 4 with 0x10 added for the control
  // character. With one link in a paragraph the text is all of "Visit Example today", without the
  // field code. The page reference case ends only three characters into its field.
  const std::vector<Case> cases = {
      {"one hyperlink field", [](LinkDocument& d) { return std::vector<DSelection>{d.FieldOf(u"Example")}; }, 0,
       u"http://example.com/", u"Example"},
      {"a paragraph with one link",
       [](LinkDocument& d) { return std::vector<DSelection>{{0, d.At(u" today") + 6}}; }, 0, u"http://example.com/",
       u"Visit Example today"},
      {"two links", [](LinkDocument& d) { return std::vector<DSelection>{{d.At(u"Two"), d.At(u" links")}}; }, 1,
       u"", u""},
      {"a page reference",
       [](LinkDocument& d) { return std::vector<DSelection>{{d.At(u"See"), d.At(u"See") + 12}}; }, 2, u"", u""},
      {"no field", [](LinkDocument& d) { return std::vector<DSelection>{d.Word(u"Plain words")}; }, 4, u"",
       u"Plain words"},
      {"a caret inside a word selects it",
       [](LinkDocument& d) { return std::vector<DSelection>{{d.At(u"words") + 2, d.At(u"words") + 2}}; }, 4, u"",
       u"words"},
      {"crossing cells", [](LinkDocument& d) { return std::vector<DSelection>{{d.At(u"C1"), d.At(u"C2") + 1}}; },
       8, u"", u""},
      {"several selections",
       [](LinkDocument& d) { return std::vector<DSelection>{d.Word(u"Plain"), d.Word(u"here")}; }, 8, u"", u""},
      {"text with a control character",
       [](LinkDocument& d) { return std::vector<DSelection>{{d.At(u"Plain"), d.At(u"Filler") + 3}}; }, 0x14, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string address, shown;
    EXPECT_EQ(d.Status(c.select(d), &address, &shown), c.status);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(shown, c.shown);
  }
  // Repeats the caret case to look at the selection it leaves: a caret two characters into "words"
  // has grown to the whole word, from its start to start + 5.
  EXPECT_EQ(d.Status({{d.At(u"words") + 2, d.At(u"words") + 2}}), 4u);
  EXPECT_EQ(d.Selected().start, d.At(u"words"));
  EXPECT_EQ(d.Selected().end, d.At(u"words") + 5);
}

TEST(WordModelLink, FieldScanAndPageReferenceToItsBookmark) {
  LinkDocument d;
  ASSERT_EQ(d.opened, NO_ERROR);
  const unsigned end = static_cast<unsigned>(d.Text().size());
  unsigned cp = 0;
  ASSERT_EQ(d.model.ScanForFieldType(kDomainMain, 0, end, 88, &cp), NO_ERROR);
  EXPECT_EQ(cp, d.FieldOf(u"Example").start);
  // Starts one past the begin mark just found, as a scan from cp itself would meet the same field
  // again.
  ASSERT_EQ(d.model.ScanForFieldType(kDomainMain, cp + 1, end, 88, &cp), NO_ERROR);
  EXPECT_EQ(cp, d.FieldOf(u"Left").start);
  ASSERT_EQ(d.model.ScanForFieldType(kDomainMain, 0, end, 37, &cp), NO_ERROR);
  // The begin mark of the page reference stands nine characters after the start of "See".
  EXPECT_EQ(cp, d.At(u"See") + 9);
  DFieldInfo info;
  ASSERT_EQ(d.model.GetFieldInformation(kDomainMain, cp, &info), NO_ERROR);
  EXPECT_EQ(info.GetType(), DFieldInfo::kPageReference);
  // Starts at a value that is no index, so the 0 below must have been written by the call. Index 0
  // is Target, the only bookmark in links.doc.
  int32_t bookmark = -5;
  info.GetPageRefData(&bookmark);
  EXPECT_EQ(bookmark, 0);
  // No hyperlink lies between "Plain" and "See". The scan still answers NO_ERROR and puts
  // 0x7FFE7FFE in cp, so a caller has to test the position and not the result.
  ASSERT_EQ(d.model.ScanForFieldType(kDomainMain, d.At(u"Plain"), d.At(u"See"), 88, &cp), NO_ERROR);
  EXPECT_EQ(cp, 0x7FFE7FFEu);
}

// Find searches what the view shows: a link's text is found, its hidden field code is not (neither
// the field's name nor its address), and replace-all leaves the code alone.
TEST(WordModelLink, FindPassesOverFieldCodes) {
  LinkDocument d;
  ASSERT_EQ(d.opened, NO_ERROR);
  const std::u16string before = d.Text();
  // Makes sure the word is in the raw text, so that the empty find results below show it was
  // passed over and not simply absent.
  ASSERT_NE(before.find(u"HYPERLINK"), std::u16string::npos);
  // Collects the matches by calling FindNext until its status is no longer 0. Each match is read
  // from the selection, which is where FindNext leaves it.
  auto findAll = [&](const std::u16string& what) {
    std::vector<std::pair<unsigned, unsigned>> found;
    EXPECT_EQ(d.model.InitializeFindReplace(0, 0), NO_ERROR);
    const WideText text(what);
    EXPECT_EQ(d.model.SetFindReplaceParameters(&text, nullptr, 1), NO_ERROR);
    // The search before this one may have left the selection further on, so each search starts
    // from a caret at the top.
    EXPECT_EQ(d.Select({{0, 0}}), NO_ERROR);
    unsigned status = 0;
    // The bound of 20 keeps a search that never reports its end from hanging the test.
    for (int i = 0; i < 20 && status == 0; ++i) {
      EXPECT_EQ(d.model.FindNext(&status), NO_ERROR);
      if (status == 0) found.emplace_back(d.Selected().start, d.Selected().end);
    }
    return found;
  };
  const std::vector<std::pair<unsigned, unsigned>> none;
  EXPECT_EQ(findAll(u"HYPERLINK"), none);
  EXPECT_EQ(findAll(u"example.com"), none);
  EXPECT_EQ(findAll(u"left.org"), none);
  const DSelection example = d.Word(u"Example");
  EXPECT_EQ(findAll(u"Example"), (std::vector<std::pair<unsigned, unsigned>>{{example.start, example.end}}));

  unsigned status = 0, count = 0;
  ASSERT_EQ(d.model.InitializeFindReplace(0, 0), NO_ERROR);
  // "http" stands in the links' addresses, so a replace-all that looked into field codes would
  // count at least one and alter the text.
  const WideText find(u"http"), replace(u"gopher");
  ASSERT_EQ(d.model.SetFindReplaceParameters(&find, &replace, 1), NO_ERROR);
  ASSERT_EQ(d.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(d.Text(), before);
}

// A selection reaching the end of its footnote may not become a link; one inside it may.
TEST(WordModelLink, NoteEntryEndRefusesALink) {
  LinkDocument d(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edit_notes.doc");
  ASSERT_EQ(d.opened, NO_ERROR);
  unsigned start = 0, end = 0;
  ASSERT_EQ(d.model.GetDomainRange(kDomainFootnote, &start, &end), NO_ERROR);
  // The footnote story must be longer than four characters, or the range 2 to 4 would itself reach
  // the end and the two cases would be the same.
  ASSERT_GT(end - start, 4u);
  // Positions count from the footnote story's own start. Reaching its end gives 0x20, while the
  // range 2 to 4 gives the ordinary 4 for no field.
  for (const auto& [range, status] : std::vector<std::pair<DSelection, unsigned>>{
           {{2, end - start}, 0x20}, {{2, 4}, 4}}) {
    ASSERT_EQ(d.model.SetSelection(kDomainFootnote, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit,
                                   kNoLimit),
              NO_ERROR);
    VString address, text;
    unsigned got = 0;
    EXPECT_EQ(d.model.GetHyperlink(&address, &text, &got), NO_ERROR);
    EXPECT_EQ(got, status);
    bool possible = false;
    // The edit type is asked for on the same selection, so whether the insert command is possible
    // must agree with the status: yes for 4, no for 0x20.
    EXPECT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_INSERT_HYPERLINK, &possible), NO_ERROR);
    EXPECT_EQ(possible, status == 4);
  }
}

// The range comes from a function because positions are known only once the document is open, and
// each case runs on a newly opened one.
struct SetCase {
  const char* name;
  std::function<DSelection(LinkDocument&)> select;
  std::u16string address;
  std::u16string shown;
  // The edited paragraph as Shown gives it, and where it starts.
  std::string expected;
  // The edit must leave this text in the paragraph, and its first occurrence in the story must be
  // there, since the checks find the paragraph by it.
  const char16_t* paragraph;
};

const std::vector<SetCase>& SetCases() {
  static const std::vector<SetCase> cases = {
      {"a word with its own text", [](LinkDocument& d) { return d.Word(u"Plain"); }, u"plain.org", u"Plain",
       "{ HYPERLINK \"http://plain.org\" |Plain} words here/", u"Plain"},
      {"a word without display text: the address shown",
       [](LinkDocument& d) { return d.Word(u"words"); }, u"me@mail.org", u"",
       "Plain { HYPERLINK \"mailto:me@mail.org\" |mailto:me@mail.org} here/", u"Plain"},
      {"a caret", [](LinkDocument& d) { return DSelection{d.At(u"here"), d.At(u"here")}; }, u"ftp://files.org",
       u"Files", "Plain words { HYPERLINK \"ftp://files.org\" |Files}here/", u"Plain"},
      {"a selection replaced by the display text", [](LinkDocument& d) { return d.Word(u"words here"); },
       u"MAILTO:x", u"New", "Plain { HYPERLINK \"MAILTO:x\" |New}/", u"Plain"},
      {"an existing link replaced in place", [](LinkDocument& d) { return d.FieldOf(u"Example"); },
       u"https://other.org/", u"Other",
       "Visit { HYPERLINK \"https://other.org/\" |Other} today/", u"Visit"},
      {"an existing link given a new address only", [](LinkDocument& d) { return d.FieldOf(u"Example"); },
       u"other.org", u"Example", "Visit { HYPERLINK \"http://other.org\" |Example} today/", u"Visit"},
      {"quotes and control characters escaped", [](LinkDocument& d) { return d.Word(u"here"); },
       u"a\"b\x15" u"c.org", u"here", "Plain words { HYPERLINK \"http://a%22b%15c.org\" |here}/", u"Plain"},
  };
  return cases;
}

std::string ParagraphFrom(LinkDocument& d, const char16_t* start) {
  const std::u16string text = d.Text();
  const size_t found = text.find(start);
  if (found == std::u16string::npos) return "(missing)";
  // Back to the paragraph's start: a field may open it.
  const size_t previous = text.rfind(u'\r', found);
  // The first paragraph has no mark before it and so starts at 0, as the one with "Visit" does.
  const size_t at = previous == std::u16string::npos ? 0 : previous + 1;
  // The paragraph mark is included, which is why the expected strings end with /.
  const size_t mark = text.find(u'\r', at);
  return Shown(text.substr(at, mark - at + 1));
}

// Runs both after the command and after redo, so it relies only on the text and the case and not
// on the selection. A failed ASSERT leaves this helper but not the test that called it.
void CheckLinkSet(LinkDocument& d, const SetCase& c) {
  EXPECT_EQ(ParagraphFrom(d, c.paragraph), c.expected);
  const std::u16string text = d.Text();
  const size_t at = text.find(c.paragraph);
  const size_t paragraph = text.rfind(u'\r', at);
  // The first separator after the paragraph's start belongs to the link, because each edited
  // paragraph in the table holds a single field.
  const size_t separator = text.find(kSeparator, paragraph == std::u16string::npos ? 0 : paragraph);
  const size_t end = text.find(kEnd, separator);
  // Covers a missing separator as well, because a search that starts from npos finds nothing. The
  // positions below are used without further checks.
  ASSERT_NE(end, std::u16string::npos);
  // The three marks carry the special-character property.
  for (size_t mark : {text.rfind(kBegin, separator), separator, end}) {
    wdSmallCHP chp;
    EXPECT_EQ(d.model.GetCharacterFormat(kDomainMain, static_cast<unsigned>(mark), nullptr, nullptr, &chp), NO_ERROR);
    EXPECT_NE(chp.flags & kChpSpec, 0) << mark;
  }
  // Only the result between separator and end mark is asked for, as that is the part that must
  // look like a link.
  DCharFormat* look = d.Format({static_cast<unsigned>(separator + 1), static_cast<unsigned>(end)});
  EXPECT_EQ(look->underline, 1);
  EXPECT_EQ(look->colour, 255u);
  std::u16string address;
  EXPECT_EQ(d.Status({{static_cast<unsigned>(text.rfind(kBegin, separator)), static_cast<unsigned>(end + 1)}},
                     &address),
            0u);
  const std::string code = c.expected.substr(c.expected.find("\"") + 1);
  EXPECT_EQ(std::string(address.begin(), address.end()), code.substr(0, code.find("\"")));
}

// Each case opens its own document, so one undo must bring back the fixture's state and no case
// sees another's edits.
TEST(WordModelLink, SetHyperlinkCasesUndoAndRedo) {
  for (const SetCase& c : SetCases()) {
    SCOPED_TRACE(c.name);
    LinkDocument d;
    ASSERT_EQ(d.opened, NO_ERROR);
    const std::u16string original = d.Text();
    const std::vector<unsigned> types = d.FieldTypes();
    ASSERT_EQ(d.Select({c.select(d)}), NO_ERROR);
    const WideText address(c.address), shown(c.shown);
    ASSERT_EQ(d.model.SetHyperlink(&address, &shown), NO_ERROR);
    const std::u16string edited = d.Text();
    const DSelection selected = d.Selected();
    // The command leaves the whole new field selected, from its begin mark to just after its end
    // mark.
    EXPECT_EQ(edited[selected.start], kBegin);
    EXPECT_EQ(edited[selected.end - 1], kEnd);
    CheckLinkSet(d, c);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(d.model.Undo(), NO_ERROR);
    EXPECT_EQ(Shown(d.Text()), Shown(original));
    // Compared apart from the text, because the fields are registered in a plex of their own that
    // could keep an entry after the characters are gone.
    EXPECT_EQ(d.FieldTypes(), types);
    ASSERT_EQ(d.model.Redo(), NO_ERROR);
    EXPECT_EQ(Shown(d.Text()), Shown(edited));
    CheckLinkSet(d, c);
  }
}

TEST(WordModelLink, RemoveHyperlinkKeepsTheTextAndResetsTheLook) {
  LinkDocument d;
  ASSERT_EQ(d.opened, NO_ERROR);
  const std::u16string original = d.Text();
  // Partly underlined by hand first: the removal takes the underline from all of the text.
  DCharFormat plain;
  plain.underline = 0;
  // Only attributes flagged as changed are meant to be applied, so the 0 needs its flag to count
  // as a request to take the underline off.
  plain.SetAttributeChange(DCharFormat::kUnderline, true);
  // Takes the underline from "Ex" alone, so the link's text has a mixed look when the link is
  // removed.
  ASSERT_EQ(d.Select({{d.At(u"Example"), d.At(u"Example") + 2}}), NO_ERROR);
  ASSERT_EQ(d.model.SetCharacterFormat(&plain), NO_ERROR);
  ASSERT_EQ(d.Select({d.FieldOf(u"Example")}), NO_ERROR);
  ASSERT_EQ(d.model.RemoveHyperlink(), NO_ERROR);
  EXPECT_EQ(ParagraphFrom(d, u"Visit"), "Visit Example today/");
  // The text of the former link stays selected, seven characters without any marks.
  EXPECT_EQ(d.Selected().start, d.At(u"Example"));
  EXPECT_EQ(d.Selected().end, d.At(u"Example") + 7);
  // One 88 fewer than in the fixture; the other two links and the page reference stay registered.
  EXPECT_EQ(d.FieldTypes(), (std::vector<unsigned>{88, 88, 37}));
  EXPECT_EQ(d.Format(d.Word(u"Example"))->underline, 0);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.FieldTypes(), (std::vector<unsigned>{88, 88, 88, 37}));
  // Nothing to remove: no field, or a field that is not a hyperlink.
  const std::u16string before = d.Text();
  ASSERT_EQ(d.Select({d.Word(u"Plain")}), NO_ERROR);
  // Answers NO_ERROR although there is nothing to remove, so only the unchanged text shows that
  // the call did nothing.
  EXPECT_EQ(d.model.RemoveHyperlink(), NO_ERROR);
  ASSERT_EQ(d.Select({{d.At(u"See"), d.At(u"See") + 12}}), NO_ERROR);
  EXPECT_EQ(d.model.RemoveHyperlink(), NO_ERROR);
  EXPECT_EQ(d.Text(), before);
}

TEST(WordModelBookmark, NamesValidAndMadeValid) {
  LinkDocument d;
  ASSERT_EQ(d.opened, NO_ERROR);
  struct Case {
    std::u16string name;
    bool valid;
    bool used;
    std::u16string made;
  };
  const std::u16string forty(40, u'x');
  // A name may have 40 characters, and a 41st is cut off. A leading digit becomes a, as in 1st to
  // ast, and a hyphen or a space becomes an underscore. Note that a_b is refused by
  // IsValidBookmarkName although it is what MakeValidBookmarkName makes of a-b, so a made name
  // does not always pass the first check.
  const std::vector<Case> cases = {
      {u"Target", true, true, u"Target"},
      {u"Other", true, false, u"Other"},
      {forty, true, false, forty},
      {forty + u"y", false, false, forty},
      {u"1st", false, false, u"ast"},
      {u"a-b", false, false, u"a_b"},
      {u"a_b", false, false, u"a_b"},
      {u"", false, false, u"a"},
      {u"two words", false, false, u"two_words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    const WideText name(c.name);
    // Both start as the opposite of what is expected, so a call that leaves them unwritten fails.
    bool valid = !c.valid, used = !c.used;
    EXPECT_EQ(d.model.IsValidBookmarkName(&name, &valid, &used), NO_ERROR);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(used, c.used);
    // The name is changed in place, so each case works on its own copy.
    WideText made(c.name);
    EXPECT_EQ(d.model.MakeValidBookmarkName(&made), NO_ERROR);
    EXPECT_EQ(UnitsOf(made), c.made);
  }
}

TEST(WordModelBookmark, AddRenameDeleteSelectWithUndo) {
  LinkDocument d;
  ASSERT_EQ(d.opened, NO_ERROR);
  const std::vector<std::u16string> original = {u"Target=Marked"};
  ASSERT_EQ(d.Bookmarks(), original);
  VString name;
  // A start value other than 0 shows that the flags are really written.
  unsigned flags = 9;
  ASSERT_EQ(d.model.GetBookmarkName(0, &name, &flags), NO_ERROR);
  EXPECT_EQ(flags, 0u);

  ASSERT_EQ(d.Select({d.Word(u"Plain")}), NO_ERROR);
  const WideText hyphen(u"New-one");
  // The name is made valid on the way in: New-one is stored as New_one, with no error to tell the
  // caller.
  ASSERT_EQ(d.model.AddBookmark(&hyphen), NO_ERROR);
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"New_one=Plain", u"Target=Marked"}));
  // An existing name moves, in one undo step.
  ASSERT_EQ(d.Select({d.Word(u"quick")}), NO_ERROR);
  const WideText target(u"Target");
  ASSERT_EQ(d.model.AddBookmark(&target), NO_ERROR);
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"New_one=Plain", u"Target=quick"}));
  // The move takes the old Target away and sets a new one. A single undo has to reverse both, or
  // the name would be missing or still on "quick".
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"New_one=Plain", u"Target=Marked"}));
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"New_one=Plain", u"Target=quick"}));

  const WideText hidden(u"_Hidden");
  ASSERT_EQ(d.model.RenameBookmark(0, &hidden), NO_ERROR);
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"_Hidden=Plain", u"Target=quick"}));
  ASSERT_EQ(d.model.GetBookmarkName(0, &name, &flags), NO_ERROR);
  // A leading underscore marks the bookmark as hidden, which is reported as flag 1.
  EXPECT_EQ(flags, 1u);
  ASSERT_EQ(d.model.SelectBookmark(1), NO_ERROR);
  EXPECT_EQ(d.Selected().start, d.At(u"quick"));
  EXPECT_EQ(d.Selected().end, d.At(u"quick") + 5);
  ASSERT_EQ(d.model.DeleteBookmark(1), NO_ERROR);
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"_Hidden=Plain"}));
  // The first undo brings back the deleted Target and the second the old name New_one.
  // SelectBookmark came between the two edits and adds no undo step of its own.
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"New_one=Plain", u"Target=quick"}));

  // A range ending at the story's end loses its final paragraph mark.
  unsigned end = 0;
  ASSERT_EQ(d.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
  ASSERT_EQ(d.Select({{d.At(u"End"), end}}), NO_ERROR);
  const WideText last(u"Last");
  ASSERT_EQ(d.model.AddBookmark(&last), NO_ERROR);
  EXPECT_EQ(d.Bookmarks().back(), u"Last=End");
  // Text typed before a bookmark moves it.
  WideText typed(u"More ");
  DSelection document{0, 0}, story{0, 0};
  // The edit is made between StartLinkedChange and EndLinkedChange, and the pair must be closed
  // before the bookmarks are read.
  ASSERT_EQ(d.model.StartLinkedChange(kChangeText, true), NO_ERROR);
  ASSERT_EQ(d.model.EditText(&document, &story, &typed, d.model.GetDataChangeMessage(), 0), NO_ERROR);
  ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
  // Five characters went in at position 0, so every range must move by five. Bookmarks cuts the
  // text by range, so one left behind would show other characters here.
  EXPECT_EQ(d.Bookmarks(), (std::vector<std::u16string>{u"New_one=Plain", u"Target=quick", u"Last=End"}));
}

// A bookmark of the header (links_header.doc) is listed as lying in a story not shown (flag 4);
// renaming or deleting it answers 0 and changes nothing, not even the undo history, while the main
// text's bookmark is renamed as usual.
TEST(WordModelBookmark, HeaderBookmarksAreListedButNeverChanged) {
  LinkDocument d(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/links_header.doc");
  ASSERT_EQ(d.opened, NO_ERROR);
  // Lists name, story, flags and positions but no text, since a header bookmark's positions do not
  // count in the main story.
  auto listed = [&d] {
    unsigned count = 0;
    EXPECT_EQ(d.model.GetNumBookmarks(&count), NO_ERROR);
    std::vector<std::string> out;
    for (unsigned i = 0; i < count; ++i) {
      VString name;
      unsigned flags = 0, start = 0, end = 0;
      DomainType story = kDomainNone;
      EXPECT_EQ(d.model.GetBookmarkName(i, &name, &flags), NO_ERROR);
      EXPECT_EQ(d.model.GetBookmarkRange(i, &story, &start, &end), NO_ERROR);
      const std::u16string units = UnitsOf(name);
      out.push_back(std::string(units.begin(), units.end()) + " story " + std::to_string(int(story)) + " flags " +
                    std::to_string(flags) + " " + std::to_string(start) + "-" + std::to_string(end));
    }
    return out;
  };
  const std::vector<std::string> before = listed();
  ASSERT_EQ(before.size(), 2u);
  // The order of the two bookmarks is not assumed: head is the index of the header's one, and 1 -
  // head is the other.
  const unsigned head = before[0].rfind("InHead ", 0) == 0 ? 0 : 1;
  // The positions are copied from the reading itself, so this check fixes only the story and the
  // flag.
  EXPECT_EQ(before[head], "InHead story " + std::to_string(int(kDomainHeader)) + " flags 4 " +
                              before[head].substr(before[head].rfind(' ') + 1));
  EXPECT_NE(before[1 - head].find(" flags 0 "), std::string::npos) << before[1 - head];
  const WideText name(u"Renamed");
  // The answer is NO_ERROR even though the rename is refused, so the listing has to prove that
  // nothing changed.
  EXPECT_EQ(d.model.RenameBookmark(head, &name), NO_ERROR);
  EXPECT_EQ(listed(), before);
  EXPECT_EQ(d.model.DeleteBookmark(head), NO_ERROR);
  EXPECT_EQ(listed(), before);
  // Starts true, so the call must write false for the check to pass.
  bool undo = true;
  ASSERT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &undo), NO_ERROR);
  EXPECT_FALSE(undo);
  ASSERT_EQ(d.model.RenameBookmark(1 - head, &name), NO_ERROR);
  const std::vector<std::string> after = listed();
  // Searched for by value, so that the check holds wherever the renamed bookmark ends up in the
  // list.
  EXPECT_NE(std::find(after.begin(), after.end(), before[head]), after.end());
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& b) { return b.rfind("Renamed ", 0) == 0; }),
            1);
}

// Links and bookmarks saved as copies: antiword reads the result texts, the model reopening a copy
// finds the fields and the bookmarks.
TEST(WordModelLink, SavedCopiesKeepFieldsAndBookmarks) {
  const std::string out = officina::test::MakeTempDir();
  const std::string linked = out + "/linked.doc", unlinked = out + "/unlinked.doc";
  std::string expectedText;
  {
    // The block closes the model before the copies are read by others. One document gives both
    // copies: it is saved with the link, goes on being edited, and is saved again without it.
    LinkDocument d;
    ASSERT_EQ(d.opened, NO_ERROR);
    ASSERT_EQ(d.Select({d.Word(u"Plain")}), NO_ERROR);
    const WideText address(u"plain.org"), shown(u"Shown");
    ASSERT_EQ(d.model.SetHyperlink(&address, &shown), NO_ERROR);
    ASSERT_EQ(d.Select({d.Word(u"quick")}), NO_ERROR);
    const WideText name(u"Fast");
    ASSERT_EQ(d.model.AddBookmark(&name), NO_ERROR);
    // Taken before the link is removed, as it is compared with the first copy only.
    expectedText = Shown(d.Text());
    VFile file;
    ASSERT_EQ(file.Init(linked.c_str()), NO_ERROR);
    ASSERT_EQ(d.model.CopyFileAs(&file), NO_ERROR);
    ASSERT_EQ(d.Select({d.FieldOf(u"Shown")}), NO_ERROR);
    ASSERT_EQ(d.model.RemoveHyperlink(), NO_ERROR);
    VFile second;
    ASSERT_EQ(second.Init(unlinked.c_str()), NO_ERROR);
    ASSERT_EQ(d.model.CopyFileAs(&second), NO_ERROR);
  }
  const std::map<std::string, std::string> antiword = AntiwordLetters({linked, unlinked});
  ASSERT_EQ(antiword.count(linked), 1u);
  ASSERT_EQ(antiword.count(unlinked), 1u);
  // The letters come without blanks, and the link's display text "Shown" stands in the place of
  // "Plain" with no field code around it.
  EXPECT_NE(antiword.at(linked).find("VisitExampletodayTwoLeftandRightlinksShownwordshere"), std::string::npos);
  // Removing a link keeps its text, and antiword shows no codes, so both copies must read the
  // same.
  EXPECT_EQ(antiword.at(linked), antiword.at(unlinked));
  LinkDocument reopened(linked);
  ASSERT_EQ(reopened.opened, NO_ERROR);
  EXPECT_EQ(Shown(reopened.Text()), expectedText);
  EXPECT_EQ(reopened.FieldTypes(), (std::vector<unsigned>{88, 88, 88, 88, 37}));
  EXPECT_EQ(reopened.Bookmarks(), (std::vector<std::u16string>{u"Fast=quick", u"Target=Marked"}));
  std::u16string address;
  EXPECT_EQ(reopened.Status({reopened.FieldOf(u"Shown")}, &address), 0u);
  // The copy holds the address as completed when the link was set, not the plain.org that was
  // passed in.
  EXPECT_EQ(address, u"http://plain.org");
  EXPECT_EQ(reopened.Format(reopened.Word(u"Shown"))->underline, 1);
  LinkDocument second(unlinked);
  ASSERT_EQ(second.opened, NO_ERROR);
  EXPECT_EQ(second.FieldTypes(), (std::vector<unsigned>{88, 88, 88, 37}));
  // The removed underline must survive saving too, not only the removed field.
  EXPECT_EQ(second.Format(second.Word(u"Shown"))->underline, 0);

  // LibreOffice reads each copy's links (address and text), bookmarks and the page reference.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // The checks above have already run by now, so without LibreOffice only this last part is
  // skipped.
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py",
                                            {"--links", linked, unlinked}, &answer),
            0)
      << answer;
  std::map<std::string, std::vector<std::string>> lines = LinesByFile(answer);
  EXPECT_EQ(lines[linked], (std::vector<std::string>{"L http://example.com/ Example", "L http://left.org/ Left",
                                                     "L http://right.org/ Right", "L http://plain.org/ Shown",
                                                     "B Fast quick", "B Target Marked", "R Target 1"}));
  // The same list without the plain.org link: the bookmarks and the page reference are not touched
  // by the removal.
  EXPECT_EQ(lines[unlinked], (std::vector<std::string>{"L http://example.com/ Example", "L http://left.org/ Left",
                                                       "L http://right.org/ Right", "B Fast quick",
                                                       "B Target Marked", "R Target 1"}));
}

// A link set on the first word of a document holding a table, the copy saved: LibreOffice still reads
// the table's rows as a table (the link's field marks must not unsettle the paragraphs after them).
TEST(WordModelLink, ALinkLeavesTheTableAfterItATableForLibreOffice) {
  // One folder for every run, so that LibreOffice's answer is kept while the copy stays the same.
  const std::string copy = officina::test::StableTempDir("word_link_table_copy") + "/linked_table.doc";
  {
    // The block ends before the script runs, so the model has closed its document by the time
    // LibreOffice opens the copy.
    LinkDocument d(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc");
    ASSERT_EQ(d.opened, NO_ERROR);
    ASSERT_EQ(d.Select({{0, 4}}), NO_ERROR);
    const WideText address(u"http://example.com/first");
    ASSERT_EQ(d.model.SetHyperlink(&address, nullptr), NO_ERROR);
    ASSERT_EQ(SaveCopy(d.model, copy), NO_ERROR);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string answer;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py";
  ASSERT_EQ(officina::test::RunPythonCached(script, {"--tables", copy}, &answer), 0) << answer;
  // Two rows of two cells must come back with their texts, A1 and B1, then A2 and B2.
  EXPECT_EQ(LinesByFile(answer)[copy], (std::vector<std::string>{"W 1 2,2 A1;B1/A2;B2"})) << answer;
}

}  // namespace link_tests
}  // namespace lettrino::test
