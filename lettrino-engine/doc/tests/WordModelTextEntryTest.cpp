// Typing, the control keys and deletion through SetText on edits.doc and edit_notes.doc (made by
// fixtures/make_edit_doc.py): a table of key sequences at given selections, each checked for its
// text, its caret, its number of undo steps (undo back to the original, redo to the edited text),
// and its copy saved as read by antiword and by the model opening it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace text_entry_test {

// In these strings | is a paragraph mark, # a cell mark, and the second # of a ## pair the mark
// that ends a table row. Every character counts as one position: "Alpha one|" takes 0 to 9, "Beta
// two|" 10 to 18 and "Gamma|" 19 to 24, so the table starts at 25.
const std::string kEdits = "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|";
// Offsets into kEdits, to be changed together with it. A1 takes 25 and 26 and its cell mark 27; B1
// starts at 28, its mark is at 30 and the row's end mark at 31, which puts A2 at 32.
constexpr unsigned kA1 = 25, kB1 = 28, kA2 = 32, kB2 = 35, kOmega = 39, kLastMark = 44;
const std::string kNotes = "Note^ here|Second^|";
// The note's own letters start at 2, behind the two leading marks. The closing || is the note's
// paragraph mark followed by one more that ends the story, as the two-note string shows: one |
// after each note and a single extra one at the end.
const std::string kFootnote = "^?Foot text||";
const std::string kTwoFootnotes = "^?First note|^?Second note||";

// One key: a text (| stands for a paragraph mark, ~ for a page break; empty for a deletion) and the
// flags the action manager gives it.
struct Key {
  const char* text;
  // Decides what the key does beyond its text: 1 turns an empty text from a backspace into a
  // forward delete, 0x20 marks a tab and 0x40 a tab with shift. Ordinary typing passes 0.
  unsigned flags;
};
// Backspace and forward delete share the empty text, so only the flags tell them apart, and that
// matters only at a caret: over a selection either one removes the selected text.
const Key kBackspace{"", 0};
const Key kDelete{"", 1};
const Key kReturn{"|", 0};
const Key kPageBreak{"~", 0};
const Key kTab{"\t", 0x20};
const Key kShiftTab{"\t", 0x40};

// The positional initializers in Cases() depend on the order of these fields, and the last three
// may be left out because they have defaults. A new field belongs at the end, with a default.
struct EntryCase {
  const char* name;
  const char* fixture;
  DomainType story;
  // Handed to the model exactly as written, so a range may run backwards and the list may be out
  // of order. {6, 0} deletes the same six characters as {0, 6} and leaves the caret at 0.
  std::vector<DSelection> selections;
  std::vector<Key> keys;
  // Compared by content, since the other side is a std::string. Example: a tab in the last cell of
  // kEdits adds a row of two empty cells, so "B2##" becomes "B2#####", where the three new marks
  // are two cell marks and a row end, at 39 to 41.
  const char* expected;  // the story's text afterwards
  // Both ends are checked. A tab into a filled cell expects its contents selected without the cell
  // mark, so moving to B1 gives {28, 30}; after typing both ends are equal.
  DSelection caret;      // the first selection afterwards, the only one after an edit
  // Must be exact, as the test fails on too few and on too many. For "a", "b", Return, "c" it is
  // 2: Return joins the letters before it and closes their step, and "c" opens the next one. Keys
  // that change nothing count 0.
  unsigned undoSteps;    // undo steps back to the original
  // Caret-only mode is given to the tab cases that expect no edit: there a tab in the last cell
  // adds no row and a tab inside a paragraph types nothing.
  DAppState::AppEditMode mode = DAppState::kEditModeNormal;
  // antiword prints a row line by line, so the second paragraph of a cell follows the row's other cells.
  bool cellOfTwoLines = false;
  // What else holds afterwards (may be null).
  std::function<void(DWordModel&)> check;
};

// The empty paragraph is the single mark at 11; "Third" starts at 12, "Heading" at 18 with its
// mark at 25, and "Body" at 26. The checks below use these offsets, shifted by what was typed.
const std::string kList = "First item||Third|Heading|Body|";
const std::string kTableTop = "T1#T2##After|";
// Two PAGE fields (marks shown as ?): the first spans 5 to 14, the second 25 to 34; then a link
// holding a third.
const std::string kFields =
    "Page ? PAGE ?1? end|Then ? PAGE ?1? tail|Last words here|Link ? HYPERLINK \"http://example.com/\"??on ? PAGE "
    "?1?? done|";
// The second column's first two cells are merged vertically: the second row's cell continues it.
const std::string kMerged = "Before|M1#N1##M2###M3#N3##After|";
// Offsets into kMerged: M2 takes 14 and 15 with its mark at 16. The cell continuing the merge is
// empty, so it is nothing but its mark at 17, and the row ends at 18. A tab from M2 must therefore
// land on 19, not on 17.
constexpr unsigned kM2 = 14, kMergedCell = 17, kM3 = 19;

// Whether the paragraph at a main-story position is in a list, and its style.
bool InList(DWordModel& model, unsigned cp) {
  wdSmallPAP pap;
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used in
  // a function that returns one. The same holds for the three helpers below.
  EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
  // A list index of 0 means that the paragraph belongs to no list.
  return pap.ilfo != 0;
}
// The value is an index into the document's own style sheet, so the checks compare it with another
// paragraph's index or with GetFollowStyle, not with a fixed number.
int Istd(DWordModel& model, unsigned cp) {
  wdSmallPAP pap;
  EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
  return pap.istd;
}
// Used for differences only: a tab at a paragraph's start adds 720 and a shift-tab takes 720 away,
// so tab, tab, shift-tab leaves 720 more than the untouched first paragraph, in three undo steps.
int LeftIndent(DWordModel& model, unsigned cp) {
  wdSmallPAP pap;
  EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
  return pap.dxaLeft;
}
// Table nesting depth: 0 for a paragraph outside any table, 1 inside a table that is not nested.
unsigned Depth(DWordModel& model, unsigned cp) {
  wdSmallPAP pap;
  EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
  return pap.itap;
}

// The table is built on the first call, from within a test, when the strings above whose c_str()
// it stores already exist. It then stays in place until the program ends, which
// SavedCopiesReadAsTyped needs because it keeps pointers to the entries. A check runs after the
// keys, after the redo and, if the main text changed, on the reopened copy, so it must hold in
// each of these states.
const std::vector<EntryCase>& Cases() {
  static const std::vector<EntryCase> cases = {
      {"typed letters", "edits.doc", kDomainMain, {{5, 5}}, {{"x", 0}, {"y", 0}, {"z", 0}},
       "Alphaxyz one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {8, 8}, 1},
      {"typed text of several characters", "edits.doc", kDomainMain, {{0, 0}}, {{"Hi ", 0}},
       "Hi Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {3, 3}, 1},
      {"backspace", "edits.doc", kDomainMain, {{5, 5}}, {kBackspace}, "Alph one|Beta two|Gamma|A1#B1##A2#B2##Omega|",
       {4, 4}, 1},
      {"typing and backspace are one step", "edits.doc", kDomainMain, {{5, 5}},
       {{"x", 0}, {"y", 0}, kBackspace, kBackspace, kBackspace}, "Alph one|Beta two|Gamma|A1#B1##A2#B2##Omega|",
       {4, 4}, 1},
      {"backspace joins two paragraphs", "edits.doc", kDomainMain, {{10, 10}}, {kBackspace},
       "Alpha oneBeta two|Gamma|A1#B1##A2#B2##Omega|", {9, 9}, 1},
      {"backspace at the story start", "edits.doc", kDomainMain, {{0, 0}}, {kBackspace}, kEdits.c_str(), {0, 0}, 0},
      {"backspace at a cell start", "edits.doc", kDomainMain, {{kA2, kA2}}, {kBackspace, kBackspace}, kEdits.c_str(),
       {kA2, kA2}, 0},
      {"backspace at a second cell", "edits.doc", kDomainMain, {{kB1, kB1}}, {kBackspace}, kEdits.c_str(),
       {kB1, kB1}, 0},
      {"backspace after a table", "edits.doc", kDomainMain, {{kOmega, kOmega}}, {kBackspace}, kEdits.c_str(),
       {kOmega, kOmega}, 0},
      {"backspace at a table's first cell", "edits.doc", kDomainMain, {{kA1, kA1}}, {kBackspace}, kEdits.c_str(),
       {kA1, kA1}, 0},
      {"backspace inside a cell", "edits.doc", kDomainMain, {{kB2 + 1, kB2 + 1}}, {kBackspace},
       "Alpha one|Beta two|Gamma|A1#B1##A2#2##Omega|", {kB2, kB2}, 1},
      {"backspace after a field leaves it whole", "field_revisions.doc", kDomainMain, {{15, 15}}, {kBackspace},
       kFields.c_str(), {15, 15}, 0},
      {"forward delete before a field leaves it whole", "field_revisions.doc", kDomainMain, {{25, 25}}, {kDelete},
       kFields.c_str(), {25, 25}, 0},
      {"forward delete", "edits.doc", kDomainMain, {{0, 0}}, {kDelete, kDelete},
       "pha one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {0, 0}, 2},
      {"forward delete on a cell mark", "edits.doc", kDomainMain, {{kA1 + 2, kA1 + 2}}, {kDelete}, kEdits.c_str(),
       {kA1 + 2, kA1 + 2}, 0},
      {"forward delete on the story's last mark", "edits.doc", kDomainMain, {{kLastMark, kLastMark}}, {kDelete},
       kEdits.c_str(), {kLastMark, kLastMark}, 0},
      {"forward delete closes the typing step", "edits.doc", kDomainMain, {{5, 5}}, {{"a", 0}, {"b", 0}, kDelete},
       "Alphaabone|Beta two|Gamma|A1#B1##A2#B2##Omega|", {7, 7}, 2},
      {"a selection deleted", "edits.doc", kDomainMain, {{6, 0}}, {kBackspace},
       "one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {0, 0}, 1},
      {"a selection replaced by typing", "edits.doc", kDomainMain, {{0, 5}}, {{"B", 0}, {"e", 0}},
       "Be one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {2, 2}, 1},
      {"return splits a paragraph", "edits.doc", kDomainMain, {{5, 5}}, {kReturn},
       "Alpha| one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {6, 6}, 1},
      {"return closes its typing step", "edits.doc", kDomainMain, {{5, 5}}, {{"a", 0}, {"b", 0}, kReturn, {"c", 0}},
       "Alphaab|c one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {9, 9}, 2},
      {"return at a paragraph's end", "edits.doc", kDomainMain, {{24, 24}}, {kReturn, {"N", 0}},
       "Alpha one|Beta two|Gamma|N|A1#B1##A2#B2##Omega|", {26, 26}, 2},
      {"return in a cell", "edits.doc", kDomainMain, {{kA1 + 1, kA1 + 1}}, {kReturn},
       "Alpha one|Beta two|Gamma|A|1#B1##A2#B2##Omega|", {kA1 + 2, kA1 + 2}, 1, DAppState::kEditModeNormal, true},
      {"soft return", "edits.doc", kDomainMain, {{5, 5}}, {{"\v", 0}},
       "Alpha? one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {6, 6}, 1},
      {"page break in the main text", "edits.doc", kDomainMain, {{5, 5}}, {kPageBreak},
       "Alpha? one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {6, 6}, 1},
      {"page break in a table is ignored", "edits.doc", kDomainMain, {{kA1 + 1, kA1 + 1}}, {kPageBreak},
       kEdits.c_str(), {kA1 + 1, kA1 + 1}, 0},
      {"page break with two selections is ignored", "edits.doc", kDomainMain, {{0, 1}, {3, 4}}, {kPageBreak},
       kEdits.c_str(), {0, 1}, 0},
      {"several selections deleted as one step", "edits.doc", kDomainMain, {{0, 2}, {10, 12}, {19, 20}},
       {kBackspace}, "pha one|ta two|amma|A1#B1##A2#B2##Omega|", {0, 0}, 1},
      {"several selections listed backwards", "edits.doc", kDomainMain, {{19, 20}, {10, 12}, {0, 2}}, {kDelete},
       "pha one|ta two|amma|A1#B1##A2#B2##Omega|", {0, 0}, 1},
      {"typing over several selections replaces the earliest", "edits.doc", kDomainMain, {{10, 12}, {0, 2}},
       {{"Z", 0}}, "Zpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {1, 1}, 1},
      {"tab in a cell moves to the next", "edits.doc", kDomainMain, {{kA1 + 1, kA1 + 1}}, {kTab}, kEdits.c_str(),
       {kB1, kB1 + 2}, 0},
      {"tab in a row's last cell moves to the next row", "edits.doc", kDomainMain, {{kB1, kB1}}, {kTab},
       kEdits.c_str(), {kA2, kA2 + 2}, 0},
      {"tab in the last cell stays outside the normal edit mode", "edits.doc", kDomainMain, {{kB2, kB2}}, {kTab},
       kEdits.c_str(), {kB2, kB2}, 0, DAppState::kEditModeCaretOnly},
      {"tab in the last cell adds a row", "edits.doc", kDomainMain, {{kB2, kB2}}, {kTab},
       "Alpha one|Beta two|Gamma|A1#B1##A2#B2#####Omega|", {kB2 + 4, kB2 + 4}, 1},
      {"shift-tab moves to the previous row's last cell", "edits.doc", kDomainMain, {{kA2 + 1, kA2 + 1}},
       {kShiftTab}, kEdits.c_str(), {kB1, kB1 + 2}, 0},
      {"shift-tab in the first cell stays", "edits.doc", kDomainMain, {{kA1, kA1}}, {kShiftTab}, kEdits.c_str(),
       {kA1, kA1}, 0},
      {"tab passes over a cell continuing a merge", "edit_merged.doc", kDomainMain, {{kM2 + 1, kM2 + 1}}, {kTab},
       kMerged.c_str(), {kM3, kM3 + 2}, 0},
      {"shift-tab passes over a cell continuing a merge", "edit_merged.doc", kDomainMain, {{kM3, kM3}}, {kShiftTab},
       kMerged.c_str(), {kM2, kM2 + 2}, 0},
      {"tab from a merge's first cell", "edit_merged.doc", kDomainMain, {{kM2 - 3, kM2 - 3}}, {kTab},
       kMerged.c_str(), {kM2, kM2 + 2}, 0},
      {"typing in the cell continuing a merge", "edit_merged.doc", kDomainMain, {{kMergedCell, kMergedCell}},
       {{"z", 0}}, "Before|M1#N1##M2#z##M3#N3##After|", {kMergedCell + 1, kMergedCell + 1}, 1},
      {"tab inside a paragraph is typed", "edits.doc", kDomainMain, {{5, 5}}, {kTab, {"x", 0}},
       "Alpha?x one|Beta two|Gamma|A1#B1##A2#B2##Omega|", {7, 7}, 1},
      {"tab outside the normal edit mode", "edits.doc", kDomainMain, {{5, 5}}, {kTab}, kEdits.c_str(), {5, 5}, 0,
       DAppState::kEditModeCaretOnly},
      {"return in an empty list paragraph takes both out of the list", "edit_list.doc", kDomainMain, {{11, 11}},
       {kReturn, {"x", 0}}, "First item||x|Third|Heading|Body|", {13, 13}, 2, DAppState::kEditModeNormal, false,
       [](DWordModel& m) {
         EXPECT_TRUE(InList(m, 0));
         // The text is now "First item||x|Third|...": the empty paragraph is still at 11, the new
         // one with "x" starts at 12 and "Third" has moved to 14. Both 11 and 12 must have left
         // the list while their neighbours stay in it.
         EXPECT_FALSE(InList(m, 11));
         EXPECT_FALSE(InList(m, 12));
         EXPECT_TRUE(InList(m, 14));
       }},
      {"return at a list paragraph's end keeps both in the list", "edit_list.doc", kDomainMain, {{10, 10}},
       {kReturn, {"y", 0}}, "First item|y||Third|Heading|Body|", {12, 12}, 2, DAppState::kEditModeNormal, false,
       [](DWordModel& m) {
         EXPECT_TRUE(InList(m, 0));
         // "y" stands at 11 with its mark at 12, so 13 is the paragraph that was empty from the
         // start. It must keep its list membership too.
         EXPECT_TRUE(InList(m, 11));
         EXPECT_TRUE(InList(m, 13));
       }},
      {"return inside a list paragraph", "edit_list.doc", kDomainMain, {{5, 5}}, {kReturn},
       "First| item||Third|Heading|Body|", {6, 6}, 1, DAppState::kEditModeNormal, false,
       [](DWordModel& m) {
         EXPECT_TRUE(InList(m, 0));
         // The split puts a mark at 5, so the second half starts at 6.
         EXPECT_TRUE(InList(m, 6));
       }},
      {"return after a heading gives its follow style", "edit_list.doc", kDomainMain, {{25, 25}},
       {kReturn, {"z", 0}}, "First item||Third|Heading|z|Body|", {27, 27}, 2, DAppState::kEditModeNormal, false,
       [](DWordModel& m) {
         unsigned follow = 0;
         // The heading still starts at 18, since the edit comes after it. ASSERT is allowed here
         // because the lambda returns nothing, and it stops before an unset follow style is
         // compared.
         ASSERT_EQ(m.GetFollowStyle(static_cast<unsigned short>(Istd(m, 18)), &follow), NO_ERROR);
         // Guards the next check: if the heading were followed by its own style, a Return that
         // merely copied the style would pass as well.
         EXPECT_NE(static_cast<int>(follow), Istd(m, 18));
         // "z" is at 26, right behind the heading's mark at 25.
         EXPECT_EQ(Istd(m, 26), static_cast<int>(follow));
       }},
      {"return inside a heading keeps its style", "edit_list.doc", kDomainMain, {{21, 21}}, {kReturn},
       "First item||Third|Hea|ding|Body|", {22, 22}, 1, DAppState::kEditModeNormal, false,
       [](DWordModel& m) { EXPECT_EQ(Istd(m, 22), Istd(m, 18)); }},
      {"return at the start of a table at the top", "edit_table_top.doc", kDomainMain, {{0, 0}}, {kReturn, {"P", 0}},
       "P|T1#T2##After|", {1, 1}, 2, DAppState::kEditModeNormal, false,
       [](DWordModel& m) {
         // The new paragraph "P|" takes 0 and 1 and must lie outside the table, whose first cell
         // now starts at 2.
         EXPECT_EQ(Depth(m, 0), 0u);
         EXPECT_EQ(Depth(m, 2), 1u);
       }},
      {"tab at a paragraph's start indents it", "edits.doc", kDomainMain, {{10, 10}}, {kTab}, kEdits.c_str(),
       {10, 10}, 1, DAppState::kEditModeNormal, false,
       [](DWordModel& m) { EXPECT_EQ(LeftIndent(m, 10), LeftIndent(m, 0) + 720); }},
      {"shift-tab at a paragraph's start after a tab", "edits.doc", kDomainMain, {{10, 10}}, {kTab, kTab, kShiftTab},
       kEdits.c_str(), {10, 10}, 3, DAppState::kEditModeNormal, false,
       [](DWordModel& m) { EXPECT_EQ(LeftIndent(m, 10), LeftIndent(m, 0) + 720); }},
      {"typing in a footnote", "edit_notes.doc", kDomainFootnote, {{6, 6}}, {{"s", 0}, kBackspace, kBackspace},
       "^?Foo text||", {5, 5}, 1},
      {"backspace at a footnote's start", "edit_notes.doc", kDomainFootnote, {{0, 0}}, {kBackspace},
       kFootnote.c_str(), {0, 0}, 0},
      {"backspace at a second footnote's start", "edit_two_notes.doc", kDomainFootnote, {{13, 13}}, {kBackspace},
       kTwoFootnotes.c_str(), {13, 13}, 0},
      {"forward delete on a footnote's last mark", "edit_two_notes.doc", kDomainFootnote, {{12, 12}}, {kDelete},
       kTwoFootnotes.c_str(), {12, 12}, 0},
      {"backspace inside a second footnote", "edit_two_notes.doc", kDomainFootnote, {{16, 16}}, {kBackspace},
       "^?First note|^?econd note||", {15, 15}, 1},
      {"page break in a footnote is ignored", "edit_notes.doc", kDomainFootnote, {{3, 3}}, {kPageBreak},
       kFootnote.c_str(), {3, 3}, 0},
      {"return in a footnote", "edit_notes.doc", kDomainFootnote, {{6, 6}}, {kReturn, {"x", 0}},
       "^?Foot|x text||", {8, 8}, 2},
  };
  return cases;
}

// Turns a key's text into UTF-16, with | becoming a carriage return and ~ a form feed, the
// characters Word stores for a paragraph mark and a page break. The other characters are widened
// one by one, which is right for ASCII only. An empty text gives a string of length 0, which is
// how a deletion reaches SetText.
void KeyText(const char* text, VString* string) {
  std::u16string units;
  for (const char* c = text; *c != 0; ++c)
    units.push_back(*c == '|' ? u'\r' : *c == '~' ? u'\f' : static_cast<char16_t>(*c));
  string->SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                    VString::kEncodingUTF16LE);
}

// One open document together with what the model needs to run. A constructor cannot return a
// result, so the outcome of the opening is kept in opened, and a test must check it before using
// the model.
struct EntryDocument {
  explicit EntryDocument(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    // The extender gets the address of the state, not a fixed mode, so the edit mode that RunKeys
    // sets after the opening still takes effect.
    extender.SetAppState(&state);
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  // The destructor body runs before any member is destroyed, so the model closes while its file,
  // extender and state still exist.
  ~EntryDocument() { model.CloseFile(); }

  BrmResult Select(DomainType story, const std::vector<DSelection>& selections) {
    return model.GetSelectionChanger()->SetSelection(story, static_cast<unsigned>(selections.size()),
                                                     selections.data(), kSelectionSourceModel, kNoLimit, kNoLimit);
  }
  // Typing, deletion, Return and tabs all enter through SetText; the model tells them apart by the
  // text and the flags alone.
  BrmResult Press(const Key& key) {
    VString text;
    KeyText(key.text, &text);
    return model.SetText(&text, key.flags);
  }
  std::vector<DSelection> Selections(DomainType story) {
    unsigned count = 0;
    const DSelection* selections = nullptr;
    EXPECT_EQ(model.GetSelection(story, &count, &selections), NO_ERROR);
    // Copies the model's array, so the result does not depend on its storage. If the call fails,
    // the count stays 0 and the result is empty, which callers must rule out before taking the
    // first element.
    return std::vector<DSelection>(selections, selections + count);
  }

  // Members are constructed in this order and destroyed in reverse: folder must precede extender,
  // which is built from it, and model stands after the objects it is given pointers to.
  std::string folder;
  FakeExtender extender;
  DAppState state;
  VFile file;
  DWordModel model;
  BrmResult opened = NO_ERROR;
};

std::string FixturePath(const char* name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

// Gives the text a case starts from. The fixture name is wrapped in a std::string so that contents
// and not pointers are compared. A main-story fixture missing from this list falls through to
// kNotes and fails the starting-text check, so a new fixture needs an entry here.
std::string Original(const EntryCase& c) {
  if (c.story != kDomainMain) return std::string(c.fixture) == "edit_two_notes.doc" ? kTwoFootnotes : kFootnote;
  const std::string fixture = c.fixture;
  return fixture == "edits.doc"              ? kEdits
         : fixture == "edit_list.doc"          ? kList
         : fixture == "edit_table_top.doc"     ? kTableTop
         : fixture == "edit_merged.doc"        ? kMerged
         : fixture == "field_revisions.doc"    ? kFields
                                               : kNotes;
}

// Puts an expected text through the same kind of reduction as antiword's output, so that marks and
// field codes do not count as differences.
std::string Letters(const std::string& text) {
  return LettersOutsideFieldCodes(std::u16string(text.begin(), text.end()));
}

// Runs a case's keys; false when a step failed (reported).
bool RunKeys(EntryDocument& doc, const EntryCase& c) {
  doc.state.SetAppEditMode(c.mode);
  EXPECT_EQ(doc.Select(c.story, c.selections), NO_ERROR);
  for (const Key& key : c.keys) {
    const BrmResult rc = doc.Press(key);
    EXPECT_EQ(rc, NO_ERROR) << "key \"" << key.text << "\" flags " << key.flags;
    // The remaining keys would act on an unexpected state, so the case ends here; the callers then
    // go on with the next one.
    if (rc != NO_ERROR) return false;
  }
  return true;
}

TEST(WordModelTextEntry, KeysEditTheStoryPlaceTheCaretAndUndoInSteps) {
  for (const EntryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case keeps the edits and undo steps of one out of the next.
    EntryDocument doc(FixturePath(c.fixture));
    ASSERT_EQ(doc.opened, NO_ERROR);
    const std::string original = Original(c);
    // The selections are plain offsets into this text, so nothing after this point would mean
    // anything if the fixture differed.
    ASSERT_EQ(StoryText(doc.model, c.story), original);
    if (!RunKeys(doc, c)) continue;
    EXPECT_EQ(StoryText(doc.model, c.story), c.expected);
    const std::vector<DSelection> after = doc.Selections(c.story);
    ASSERT_FALSE(after.empty());
    // Only an edit reduces the selections to one. The page break that is ignored keeps both of its
    // selections, and then just the first is compared.
    if (c.undoSteps > 0) EXPECT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].start, c.caret.start);
    EXPECT_EQ(after[0].end, c.caret.end);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    if (c.check) c.check(doc.model);
    for (unsigned step = 0; step < c.undoSteps; ++step) {
      // Together with the check after the loop this pins the number of steps from below: the
      // original text must not be back before the last undo. Tabs that only change an indent leave
      // the text alone throughout, so they are excluded.
      if (c.expected != original) EXPECT_NE(StoryText(doc.model, c.story), original) << "undo step " << step;
      ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    }
    EXPECT_EQ(StoryText(doc.model, c.story), original);
    // Starts as true so that a call that leaves it unset fails the test. With nothing left to
    // undo, the stated number of steps is not too low either.
    bool more = true;
    EXPECT_EQ(doc.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &more), NO_ERROR);
    EXPECT_FALSE(more);
    for (unsigned step = 0; step < c.undoSteps; ++step) ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(StoryText(doc.model, c.story), c.expected);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    // Formatting is not visible in the text, so the check shows that redo restored the list, style
    // or indent as well.
    if (c.check) c.check(doc.model);
  }
}

// Every case that changes the main story, saved as a copy: antiword reads its letters, and the model
// opening the copy reads its text.
TEST(WordModelTextEntry, SavedCopiesReadAsTyped) {
  const std::string out = officina::test::MakeTempDir();
  std::vector<std::string> files;
  std::vector<const EntryCase*> saved;
  for (const EntryCase& c : Cases()) {
    // Cases that change only an indent have the same text as before and are skipped here too, so
    // their formatting is not tested in a saved copy.
    if (c.story != kDomainMain || c.expected == Original(c)) continue;
    SCOPED_TRACE(c.name);
    EntryDocument doc(FixturePath(c.fixture));
    ASSERT_EQ(doc.opened, NO_ERROR);
    if (!RunKeys(doc, c)) continue;
    // Numbered by the copies made so far, not by the case, so skipped cases leave no gaps and each
    // name is used once.
    const std::string path = out + "/typed" + std::to_string(files.size()) + ".doc";
    VFile copy;
    ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
    ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
    files.push_back(path);
    // Pushed together with the path, so that index i means the same case in both vectors.
    saved.push_back(&c);
  }
  // Runs after the loop, when each edited document has been closed by its destructor.
  const std::map<std::string, std::string> antiword = AntiwordLetters(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(saved[i]->name);
    auto found = antiword.find(files[i]);
    ASSERT_NE(found, antiword.end());
    std::string read = found->second, expected = Letters(saved[i]->expected);
    // For "A|1#B1" antiword prints A, B1 and then 1, while the expected text has A, 1, B1. Sorting
    // both sides compares only which letters occur; their order is still covered by the reopened
    // copy below.
    if (saved[i]->cellOfTwoLines) {
      std::sort(read.begin(), read.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(read, expected);
    EntryDocument reopened(files[i]);
    ASSERT_EQ(reopened.opened, NO_ERROR);
    EXPECT_EQ(StoryText(reopened.model, kDomainMain), saved[i]->expected);
    EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
    if (saved[i]->check) saved[i]->check(reopened.model);
  }
}

// Words typed whole are a step each, unless the predictive-text helper types them: then they and a
// deleted selection join one step.
TEST(WordModelTextEntry, PredictiveTextJoinsItsWords) {
  for (bool predictive : {false, true}) {
    SCOPED_TRACE(predictive ? "predictive" : "plain");
    EntryDocument doc(FixturePath("edits.doc"));
    ASSERT_EQ(doc.opened, NO_ERROR);
    // Set before the first word, so that both words are typed under the same mode.
    ASSERT_EQ(doc.model.SetPredictiveTextMode(predictive), NO_ERROR);
    ASSERT_EQ(doc.Select(kDomainMain, {{5, 5}}), NO_ERROR);
    ASSERT_EQ(doc.Press({"ab", 0}), NO_ERROR);
    // Typed at the caret the first word left, at 7, with no new selection in between, since the
    // test is about two words in direct succession.
    ASSERT_EQ(doc.Press({"cd", 0}), NO_ERROR);
    ASSERT_EQ(StoryText(doc.model, kDomainMain), "Alphaabcd one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
    // A single undo tells the modes apart: it removes just "cd" in plain mode and all of "abcd" in
    // predictive mode.
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(StoryText(doc.model, kDomainMain),
              predictive ? kEdits : "Alphaab one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  }
}

// uncovered.doc (fixtures/make_uncovered_doc.py) leaves its first four characters in no character
// run: typing after them works, undo and redo step over it, and the saved copy reads as typed.
TEST(WordModelTextEntry, TypingAfterTextNoRunCoversWorks) {
  EntryDocument doc(FixturePath("uncovered.doc"));
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string original = StoryText(doc.model, kDomainMain);
  // Makes sure that there is text beyond the four uncovered characters, and that position 3 below
  // exists.
  ASSERT_GT(original.size(), 4u);
  std::string typed = original;
  typed.insert(3, "xy");
  // Position 3 lies between the third and the fourth uncovered character, so the typed letters
  // have uncovered text on both sides.
  ASSERT_EQ(doc.Select(kDomainMain, {{3, 3}}), NO_ERROR);
  ASSERT_EQ(doc.Press({"x", 0}), NO_ERROR);
  ASSERT_EQ(doc.Press({"y", 0}), NO_ERROR);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), typed);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  // One undo is enough for both letters, as letters typed one after the other form one step.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), original);
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), typed);
  const std::string path = officina::test::MakeTempDir() + "/typed.doc";
  VFile copy;
  ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
  // The edited document is still open at this point; the copy is read by a second model with its
  // own extender and folder.
  EntryDocument reopened(path);
  ASSERT_EQ(reopened.opened, NO_ERROR);
  EXPECT_EQ(StoryText(reopened.model, kDomainMain), typed);
  EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
}

// Keys without a selection, on a model without a document, and deleting nothing change nothing.
TEST(WordModelTextEntry, NothingToEditIsNoError) {
  DWordModel closed;
  VString letter;
  KeyText("a", &letter);
  // The one call in this test that reports an error: without a document the model refuses the key,
  // whereas with a document and no selection it ignores it.
  EXPECT_EQ(closed.SetText(&letter, 0), generalErrNotInitialized);
  EntryDocument doc(FixturePath("edits.doc"));
  ASSERT_EQ(doc.opened, NO_ERROR);
  // An empty list sets a count of 0, which leaves the model without even a caret, so the letter
  // that follows has no place to go.
  ASSERT_EQ(doc.Select(kDomainMain, {}), NO_ERROR);
  EXPECT_EQ(doc.model.SetText(&letter, 0), NO_ERROR);
  // A null text is accepted as well while nothing is selected.
  EXPECT_EQ(doc.model.SetText(nullptr, 0), NO_ERROR);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), kEdits);
}

}  // namespace text_entry_test
}  // namespace lettrino::test
