// The action manager's editing, selection, clipboard and pointer commands on a real word document:
// edit modes, the pointer sequence and which failures tear the document down.
#include <gtest/gtest.h>

#include <string>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/action/DPredictiveTextHelper.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace actioneditingtest {

// An extender that lends the manager an application state the test also holds, so a mode set
// through extender.state is the mode the manager sees on its next command.
struct StateExtender : test::FakeExtender {
  StateExtender() : FakeExtender(officina::test::MakeTempDir()) {}
  DAppState* GetAppState() override { return &state; }
  DAppState state;
};

// Fixture with one initialised manager and no document. Tests call Open for the plain fixture or,
// where they need another document, load it themselves.
class ActionEditing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(NO_ERROR, manager.Init(&extender, &locale)); }
  // Sets the edit mode on every call but loads plain.doc only when nothing is open. Repeated calls
  // therefore keep earlier edits, and a call after a teardown starts from a fresh copy. A failing
  // ASSERT leaves only this helper, not the calling test.
  void Open(int32_t mode) {
    extender.state.SetAppEditMode(static_cast<DAppState::AppEditMode>(mode));
    if (IsOpen()) return;
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init((officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/plain.doc").c_str()));
    ASSERT_EQ(NO_ERROR, manager.OpenFile(&file, nullptr, nullptr, nullptr));
  }
  // Starts from false, so a call that wrote nothing would read as "not open".
  bool IsOpen() const {
    bool open = false;
    manager.IsFileOpen(&open);
    return open;
  }
  // Copies out the first range of the story. With a count of 0 it answers kPositionNotSet at both
  // ends instead of reading selections[0].
  DSelection Selection(DomainType story = kDomainMain) {
    unsigned count = 0;
    const DSelection* selections = nullptr;
    EXPECT_EQ(NO_ERROR, manager.GetModel()->GetSelection(story, &count, &selections));
    return count == 0 ? DSelection{kPositionNotSet, kPositionNotSet} : selections[0];
  }

  // The manager is given pointers to the extender and the locale, so both are declared before it
  // and destroyed after it.
  StateExtender extender;
  LTNLocale locale;
  DActionManager manager;
};

// Each text command in edit modes 2, 3 and 4 with the caret inside the first paragraph: refused
// modes answer 0 and change nothing; the others edit the text (the smart tab only in mode 3, where
// it types a tab); the document stays open either way.
TEST_F(ActionEditing, TextCommandsByEditMode) {
  VString word;
  ASSERT_EQ(NO_ERROR, word.SetString("word", 4, VString::kEncodingWindows1252));
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain pointer, which gives commands with different
    // parameters one signature; those that take no text ignore the second argument.
    BrmResult (*run)(DActionManager&, VString*);
    int32_t actsIn;  // -1: every mode
  };
  const Case cases[] = {
      {"EnterText", [](DActionManager& m, VString* w) { return m.EnterText(w); }, 3},
      {"EnterReturn", [](DActionManager& m, VString*) { return m.EnterReturn(); }, 3},
      {"EnterSoftReturn", [](DActionManager& m, VString*) { return m.EnterSoftReturn(); }, 3},
      {"EnterPageBreak", [](DActionManager& m, VString*) { return m.EnterPageBreak(); }, 3},
      {"EnterBackspace", [](DActionManager& m, VString*) { return m.EnterBackspace(); }, 3},
      {"EnterForwardDelete", [](DActionManager& m, VString*) { return m.EnterForwardDelete(); }, 3},
      {"EnterSmartTab", [](DActionManager& m, VString*) { return m.EnterSmartTab(true); }, -1},
      {"CorrectWord", [](DActionManager& m, VString* w) { return m.CorrectWord(w); }, 4},
  };
  for (const Case& c : cases) {
    // All commands and modes run on the same document as long as it stays open, so the text
    // differs from run to run and only relative checks are possible.
    for (int32_t mode : {2, 3, 4}) {
      SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
      Open(mode);
      // Placed again for each run because earlier edits move the caret. Position 1 has one
      // character before it, which the backspace needs; at 0 there would be nothing to remove.
      const DSelection caret{1, 1};
      ASSERT_EQ(NO_ERROR, manager.GetModel()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &caret,
                                                                                kSelectionSourceModel, kNoLimit,
                                                                                kNoLimit));
      unsigned before = 0, after = 0;
      // The story's end, taken before and after, is the only sign of an edit. A replacement of
      // equal length would pass for no change.
      ASSERT_EQ(NO_ERROR, manager.GetModel()->GetDomainRange(kDomainMain, nullptr, &before));
      // A row with -1 acts in mode 3 alone: for EnterSmartTab this gives false, true, false over
      // modes 2, 3 and 4, and for CorrectWord, with 4 in its row, false, false, true.
      const bool acts = c.actsIn == mode || (c.actsIn < 0 && mode == 3);
      EXPECT_EQ(NO_ERROR, c.run(manager, &word));
      ASSERT_EQ(NO_ERROR, manager.GetModel()->GetDomainRange(kDomainMain, nullptr, &after));
      EXPECT_EQ(acts, after != before);
      // Checked on each run, since the next Open would otherwise load a new copy and hide a
      // teardown.
      EXPECT_TRUE(IsOpen());
    }
  }
  // Without a document: 0x07370A02, nothing torn down.
  DActionManager empty;
  // This manager has had neither Init nor OpenFile, and the commands still answer with a code.
  EXPECT_EQ(wpActionErrInvalidParam, empty.EnterText(&word));
  EXPECT_EQ(wpActionErrInvalidParam, empty.Undo());
  EXPECT_EQ(wpActionErrInvalidParam, empty.ClearSelection());
  // The document is still open from the loop, so this only moves the mode from 4 back to 3. In
  // mode 3 CorrectWord with a word answers 0, yet with null it is refused: the argument check
  // comes before the mode check.
  Open(3);
  EXPECT_EQ(wpActionErrInvalidParam, manager.EnterText(nullptr));
  EXPECT_EQ(wpActionErrInvalidParam, manager.CorrectWord(nullptr));
  EXPECT_TRUE(IsOpen());
}

// Every expected position is derived from the story's range, so the test does not depend on the
// length of plain.doc.
TEST_F(ActionEditing, SelectionCommands) {
  Open(3);
  unsigned start = 0, end = 0;
  ASSERT_EQ(NO_ERROR, manager.GetModel()->GetDomainRange(kDomainMain, &start, &end));
  // Leaves room for the range 0 to 2 used further down without touching the final mark: with an
  // end of 3 the mark sits at position 2, just after that range.
  ASSERT_GT(end, 2u);
  ASSERT_EQ(NO_ERROR, manager.SetSelectionToEndOfDocument());
  // Start and end are both compared, because a caret is a range whose two ends are equal.
  EXPECT_EQ(end - 1, Selection().start) << "before the final paragraph mark";
  EXPECT_EQ(end - 1, Selection().end);
  ASSERT_EQ(NO_ERROR, manager.SetSelectionToStartOfDocument());
  EXPECT_EQ(0u, Selection().end);
  // A selection ending after a paragraph mark collapses to a caret before it; inside, at its end.
  const DSelection whole{0, end};
  ASSERT_EQ(NO_ERROR, manager.GetModel()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &whole,
                                                                            kSelectionSourceModel, kNoLimit, kNoLimit));
  ASSERT_EQ(NO_ERROR, manager.ClearSelection());
  EXPECT_EQ(end - 1, Selection().start);
  const DSelection inside{0, 2};
  ASSERT_EQ(NO_ERROR, manager.GetModel()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &inside,
                                                                            kSelectionSourceModel, kNoLimit, kNoLimit));
  ASSERT_EQ(NO_ERROR, manager.ClearSelection());
  EXPECT_EQ(2u, Selection().start);
  EXPECT_TRUE(IsOpen());
}

// A clipboard file still open: 0x07370A07 through the error handler, which tears the document down.
TEST_F(ActionEditing, OpenClipboardFilesTearDown) {
  const std::string folder = officina::test::MakeTempDir();
  VFile closed, open;
  // This file is only named and never created; not being open is all the check asks of it.
  ASSERT_EQ(NO_ERROR, closed.Init((folder + "/closed.txt").c_str()));
  ASSERT_EQ(NO_ERROR, open.Init((folder + "/open.txt").c_str()));
  // The folder is new, so the file has to be created before it can be opened.
  ASSERT_EQ(NO_ERROR, open.Create());
  ASSERT_EQ(NO_ERROR, open.Open(VFile::kReadWrite));
  DVector<CoreClipboard> clipboards;
  // The list stores pointers to the two local files, which must therefore outlive every command
  // below.
  clipboards.AddItem(CoreClipboard{CoreClipboard::kPlainText, &closed});
  EXPECT_EQ(NO_ERROR, manager.EnsureClipboardsAreClosed(&clipboards));
  // One open file is enough to refuse the whole list, although the closed one before it passed
  // alone.
  clipboards.AddItem(CoreClipboard{CoreClipboard::kRichText, &open});
  EXPECT_EQ(wpActionErrClipboardFileOpen, manager.EnsureClipboardsAreClosed(&clipboards));
  struct Case {
    const char* name;
    BrmResult (*run)(DActionManager&, DVector<CoreClipboard>*);
  };
  // Copy and Cut take the whole list. Paste takes a single clipboard, and index 1 is the open file
  // only because it was added second.
  const Case cases[] = {
      {"Copy", [](DActionManager& m, DVector<CoreClipboard>* c) { return m.Copy(c); }},
      {"Cut", [](DActionManager& m, DVector<CoreClipboard>* c) { return m.Cut(c); }},
      {"Paste", [](DActionManager& m, DVector<CoreClipboard>* c) { return m.Paste(&(*c)[1]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case closed the document, so each round loads it anew; without this the next
    // command would have no document to tear down.
    Open(3);
    EXPECT_EQ(wpActionErrClipboardFileOpen, c.run(manager, &clipboards));
    EXPECT_FALSE(IsOpen());
  }
  open.Close();
}

// The pointer sequence: down, moves, up. Out of order, and every sequence-checked command while a
// down is pending, answer 0x0737000F and keep the document; edit mode 4 disables the pointer.
TEST_F(ActionEditing, PointerSequence) {
  Open(3);
  testing::LayoutHarness harness;
  ltn_pagination_settings s{};
  s.width = 320;
  s.viewModeMask = 1;
  s.height = 480;
  s.textWidth = 300;
  s.margin = 4;
  s.dpi = 72;
  DPagination* pagination = nullptr;
  // Pointer positions are resolved against a laid-out document, so the layout has to be finished
  // before the first pointer command.
  ASSERT_EQ(NO_ERROR, manager.CreateWordWrapPagination(harness.manager, s, 0x7fff7fff, this, &pagination));
  BrmResult laid = NO_ERROR;
  // PaginateChunk answers NO_ERROR while work remains and wpViewErrPaginationComplete at the end.
  // The limit of 100 rounds stops an endless layout; reaching it leaves laid at NO_ERROR and fails
  // the assertion below.
  for (int i = 0; i < 100 && laid == NO_ERROR; ++i) laid = manager.PaginateChunk(pagination, nullptr);
  ASSERT_EQ(wpViewErrPaginationComplete, laid);
  const DPoint point{20, 5};
  bool changed = false;
  // No down has come yet, so both a move and an up are out of order.
  EXPECT_EQ(generalErrImproperMouseSeq, manager.MouseMove(pagination, point, &changed));
  EXPECT_EQ(generalErrImproperMouseSeq, manager.MouseUp(pagination, point, &changed));
  ASSERT_EQ(NO_ERROR, manager.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, point, &changed));
  EXPECT_TRUE(changed);
  // The refused second down does not cancel the first: the move and the up further on still
  // succeed.
  EXPECT_EQ(generalErrImproperMouseSeq, manager.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, point, &changed));
  VString word;
  ASSERT_EQ(NO_ERROR, word.SetString("w", 1, VString::kEncodingWindows1252));
  // An empty list holds no open file, so the refusal of Copy can only come from the pending down.
  DVector<CoreClipboard> none;
  EXPECT_EQ(generalErrImproperMouseSeq, manager.EnterText(&word));
  EXPECT_EQ(generalErrImproperMouseSeq, manager.Copy(&none));
  EXPECT_EQ(generalErrImproperMouseSeq, manager.Undo());
  EXPECT_EQ(generalErrImproperMouseSeq, manager.SetSelectionToEndOfDocument());
  // The refusals above left the down pending, so the drag from x 20 to x 60 can go on and be
  // ended.
  EXPECT_EQ(NO_ERROR, manager.MouseMove(pagination, DPoint{60, 5}, &changed));
  EXPECT_EQ(NO_ERROR, manager.MouseUp(pagination, DPoint{60, 5}, &changed));
  EXPECT_TRUE(IsOpen());
  // The up before it used the down, so another up is out of order again.
  EXPECT_EQ(generalErrImproperMouseSeq, manager.MouseUp(pagination, point, &changed));
  EXPECT_EQ(NO_ERROR, manager.SelectLine(pagination, LTN_VIEW_MODE_MAIN, point));
  EXPECT_EQ(NO_ERROR, manager.SetSelectionToEndOfDocument()) << "the sequence is over";
  extender.state.SetAppEditMode(DAppState::kEditModeSpellCheck);
  // The same error code has two outcomes: a refused MouseDown keeps the document, while SelectLine
  // closes it. SelectLine therefore has to come last.
  EXPECT_EQ(generalErrMouseDisabled, manager.MouseDown(pagination, LTN_VIEW_MODE_MAIN, 0, 1, 0, point, &changed));
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(generalErrMouseDisabled, manager.SelectLine(pagination, LTN_VIEW_MODE_MAIN, point));
  EXPECT_FALSE(IsOpen()) << "a line selection sends the disabled pointer through the error handler";
}

// A spell check with a callback works in edit mode 4: editing and format changes answer 0 and change
// nothing, a word correction reaches the model, the pointer is disabled; its end restores the mode
// it began in.
TEST_F(ActionEditing, SpellCheckRunsInItsOwnMode) {
  Open(DAppState::kEditModeNormal);
  // Open's own assertions do not end this test, so success is checked here before the model is
  // used.
  ASSERT_TRUE(IsOpen());
  // The three selected characters are what the correction replaces later.
  const DSelection word{0, 3};
  ASSERT_EQ(NO_ERROR, manager.GetModel()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &word,
                                                                             kSelectionSourceModel, 0x7FFE7FFE,
                                                                             0x7FFE7FFE));
  DCharFormat before;
  ASSERT_EQ(NO_ERROR, manager.GetCharacterFormat(&before));
  // The model refuses a check without a callback: its answer comes back directly and the mode is set.
  EXPECT_EQ(generalErrInvalidParameter, manager.BeginSpellCheck(nullptr, nullptr));
  EXPECT_EQ(DAppState::kEditModeSpellCheck, extender.state.GetAppEditMode());
  DCharFormat bold;
  // The opposite of the present value, so that an applied change would show: 0 becomes 1, and a
  // non-zero value becomes 0.
  bold.bold = before.bold != 0 ? 0 : 1;
  bold.SetAttributeChange(DCharFormat::kBold, true);
  EXPECT_EQ(NO_ERROR, manager.SetCharacterFormat(&bold));
  VString text;
  ASSERT_EQ(NO_ERROR, text.Copy("x", VString::kEncodingWindows1252));
  EXPECT_EQ(NO_ERROR, manager.EnterText(&text));
  EXPECT_EQ(NO_ERROR, manager.Undo());
  EXPECT_EQ(NO_ERROR, manager.ClearStyles());
  DCharFormat during;
  ASSERT_EQ(NO_ERROR, manager.GetCharacterFormat(&during));
  EXPECT_EQ(before.bold, during.bold) << "format changes wait for the end of the spell check";
  // Set to true so that the false below must have been written by the call. It proves that none of
  // the four refused commands marked the file as changed, and so has to be read before
  // CorrectWord.
  bool changed = true;
  EXPECT_EQ(NO_ERROR, manager.IsFileChanged(&changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(NO_ERROR, manager.CorrectWord(&text));
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(NO_ERROR, manager.IsFileChanged(&changed));
  EXPECT_TRUE(changed) << "a correction reaches the model";
  EXPECT_EQ(NO_ERROR, manager.EndSpellCheck());
  EXPECT_EQ(DAppState::kEditModeNormal, extender.state.GetAppEditMode());
  // "x" has replaced the three characters 0 to 3, so the corrected word now spans 0 to 1.
  const DSelection corrected{0, 1};
  ASSERT_EQ(NO_ERROR, manager.GetModel()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &corrected,
                                                                             kSelectionSourceModel, 0x7FFE7FFE,
                                                                             0x7FFE7FFE));
  // The same format object that was ignored during the check takes effect once the mode is normal
  // again.
  EXPECT_EQ(NO_ERROR, manager.SetCharacterFormat(&bold));
  ASSERT_EQ(NO_ERROR, manager.GetCharacterFormat(&during));
  EXPECT_EQ(bold.bold, during.bold);
  // The plain begin remembers the mode without changing it.
  extender.state.SetAppEditMode(DAppState::kEditModeCaretOnly);
  EXPECT_EQ(NO_ERROR, manager.BeginSpellCheck());
  EXPECT_EQ(DAppState::kEditModeCaretOnly, extender.state.GetAppEditMode());
  // Changed by hand so that the restoring is visible; had the mode stayed at caret only, an
  // EndSpellCheck that did nothing would pass as well.
  extender.state.SetAppEditMode(DAppState::kEditModeSpellCheck);
  EXPECT_EQ(NO_ERROR, manager.EndSpellCheck());
  EXPECT_EQ(DAppState::kEditModeCaretOnly, extender.state.GetAppEditMode());
}

// The input method's helper on edits.doc and clipboard.doc: a second proposal replaces the first
// and stays selected; commit keeps the word with the caret after it, cancel withdraws it; a tab
// reads as a blank; an empty paragraph is 0 long; offsets count from the paragraph's start.
TEST_F(ActionEditing, PredictiveTextProposesCommitsAndCancels) {
  // No document is open yet, and without one the manager gives out no helper.
  DPredictiveTextHelper* none = nullptr;
  EXPECT_EQ(wpActionErrInvalidParam, manager.GetPredictiveTextHelper(&none));
  extender.state.SetAppEditMode(DAppState::kEditModeNormal);
  // Unlike Open, this closes the current document first, so each call starts from the untouched
  // fixture. It leaves the edit mode alone, which is why the mode is set beforehand. Its
  // assertions leave only the lambda, hence the ASSERT_NO_FATAL_FAILURE around the calls.
  auto open = [&](const char* name) {
    manager.CloseFile();
    VFile file;
    ASSERT_EQ(NO_ERROR,
              file.Init((officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name).c_str()));
    ASSERT_EQ(NO_ERROR, manager.OpenFile(&file, nullptr, nullptr, nullptr));
  };
  auto caret = [&](uint32_t at) {
    const DSelection range{at, at};
    ASSERT_EQ(NO_ERROR, manager.GetModel()->GetSelectionChanger()->SetSelection(kDomainMain, 1, &range,
                                                                                kSelectionSourceModel, kNoLimit,
                                                                                kNoLimit));
  };
  // Reads count characters from position start. The text is converted to UTF-8 before its narrow
  // pointer is taken, and a null pointer becomes an empty string.
  auto text = [&](uint32_t start, uint32_t count) {
    VString read;
    EXPECT_EQ(NO_ERROR, manager.GetModel()->GetText(kDomainMain, start, count, &read));
    EXPECT_EQ(NO_ERROR, read.Convert(VString::kEncodingUTF8));
    return std::string(read.GetNarrowStringPointer() != nullptr ? read.GetNarrowStringPointer() : "");
  };
  auto word = [](const char* w, VString* out) { ASSERT_EQ(NO_ERROR, out->Copy(w, VString::kEncodingUTF8)); };
  ASSERT_NO_FATAL_FAILURE(open("edits.doc"));  // "Alpha one", "Beta two", "Gamma", ...
  DPredictiveTextHelper* helper = nullptr;
  ASSERT_EQ(NO_ERROR, manager.GetPredictiveTextHelper(&helper));
  // Asking twice gives the same object. It belongs to the manager and not to the document: the
  // test goes on using it after another file is opened and after the last one is closed.
  DPredictiveTextHelper* again = nullptr;
  ASSERT_EQ(NO_ERROR, manager.GetPredictiveTextHelper(&again));
  EXPECT_EQ(helper, again);
  // Just before "one": five letters and a blank come first. The length of 9 below is "Alpha one"
  // without its paragraph mark.
  caret(6);
  uint32_t length = 0;
  ASSERT_EQ(NO_ERROR, helper->GetTextLength(&length));
  EXPECT_EQ(9u, length);
  EXPECT_EQ(0u, helper->ContextStart());
  VString first, second;
  word("xy", &first);
  word("zzz", &second);
  ASSERT_EQ(NO_ERROR, helper->StartPredictiveText());
  ASSERT_EQ(NO_ERROR, helper->SetPredictedText(&first));
  ASSERT_EQ(NO_ERROR, helper->SetPredictedText(&second));
  // Nine characters and three proposed ones make 12. Had the first proposal stayed, the text would
  // read "Alpha xyzzz".
  EXPECT_EQ("Alpha zzzone", text(0, 12));
  EXPECT_EQ(6u, Selection().start);
  EXPECT_EQ(9u, Selection().end);
  uint32_t start = 0, end = 0;
  // The helper counts from the paragraph's start and the model from the story's; the numbers agree
  // here only because this paragraph starts at 0.
  ASSERT_EQ(NO_ERROR, helper->GetSelection(&start, &end));
  EXPECT_EQ(6u, start);
  EXPECT_EQ(9u, end);
  ASSERT_EQ(NO_ERROR, helper->CommitPredictiveText(true));
  EXPECT_EQ(9u, Selection().start);
  EXPECT_EQ(9u, Selection().end);
  EXPECT_FALSE(helper->HasPrediction());
  // A commit ends the context as well, so the next proposal needs StartPredictiveText again.
  EXPECT_EQ(DPredictiveTextHelper::kNoContext, helper->ContextStart());
  // The second paragraph: offsets count from its start; a withdrawn proposal leaves nothing.
  caret(13 + 2);  // inside "Beta", which the three typed letters moved to 13
  ASSERT_EQ(NO_ERROR, helper->StartPredictiveText());
  EXPECT_EQ(13u, helper->ContextStart());
  ASSERT_EQ(NO_ERROR, helper->SetPredictedText(&first));
  EXPECT_EQ("Bexyta two", text(13, 10));
  // Offsets 0 to 4 become positions 13 to 17 once the paragraph's start is added.
  ASSERT_EQ(NO_ERROR, helper->SetSelection(0, 4));
  EXPECT_EQ(13u, Selection().start);
  EXPECT_EQ(17u, Selection().end);
  // With "xy" in it the paragraph has 10 characters, so an end of 11 lies outside and is refused.
  EXPECT_EQ(generalErrInvalidParameter, helper->SetSelection(0, 11));
  // Puts the selection back on the proposed "xy", positions 15 to 17, before it is withdrawn.
  ASSERT_EQ(NO_ERROR, helper->SetSelection(2, 4));
  ASSERT_EQ(NO_ERROR, helper->CancelPredictiveText());
  EXPECT_EQ("Beta two", text(13, 8));
  // An empty paragraph made by a return at the end of "Gamma" is 0 long.
  caret(22 + 5);
  ASSERT_EQ(NO_ERROR, manager.EnterReturn());
  ASSERT_EQ(NO_ERROR, helper->GetTextLength(&length));
  EXPECT_EQ(0u, length);
  // A tab reads as a blank.
  ASSERT_NO_FATAL_FAILURE(open("clipboard.doc"));
  unsigned storyEnd = 0;
  ASSERT_EQ(NO_ERROR, manager.GetModel()->GetDomainRange(kDomainMain, nullptr, &storyEnd));
  const std::string all = text(0, storyEnd);
  // The search gives a byte offset in UTF-8 text, which equals the document position only while
  // everything before it takes one byte per character.
  const size_t tab = all.find("Tab\tbed");
  ASSERT_NE(std::string::npos, tab);
  caret(static_cast<uint32_t>(tab + 1));
  ASSERT_EQ(NO_ERROR, helper->StartPredictiveText());
  VString read;
  // The story position is turned into a paragraph offset by taking off the context's start; 7
  // covers "Tab", the tab and "bed".
  ASSERT_EQ(NO_ERROR, helper->GetText(static_cast<uint32_t>(tab) - helper->ContextStart(), 7, &read));
  ASSERT_EQ(NO_ERROR, read.Convert(VString::kEncodingUTF8));
  EXPECT_STREQ("Tab bed", read.GetNarrowStringPointer());
  VString* nothing = nullptr;
  EXPECT_EQ(generalErrNULLPointer, helper->GetText(0, 1, nothing));
  // The helper stays usable with no document open and reports a length of 0 without an error.
  manager.CloseFile();
  EXPECT_EQ(NO_ERROR, helper->GetTextLength(&length));
  EXPECT_EQ(0u, length);
}

}  // namespace actioneditingtest
}  // namespace lettrino
