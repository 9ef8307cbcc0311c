// The spell check of the binary word model on spell.doc (made by fixtures/make_spell_doc.py): the
// words handed out phase by phase from carets and selections in the main text, a table and a
// footnote (apostrophes, hyphens and full stops; hidden text, fields and the header left out, a shown
// field parting a word); the current word selected and corrected as one undo step, saved and read
// back by antiword; typing during a check; the callback form's three actions.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/ISpellCheckCallback.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/IListener.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// Every word of spell.doc from the start, in document order: the main text, then the footnote.
const char* const kAllWords = "Tis don't e-mail U.S wrk Hidword Mixed CaSe 42 ab cd cel one two last wurd foot nte";

// Counts the show-selection messages and accepts other messages without counting them.
// SpellDocument registers it, and the callback test reads the count.
class ShowListener : public IListener {
 public:
  BrmResult HandleMessage(uint32_t, IMessage* message) override {
    if (message->GetType() == kMessageShowSelection) ++heard;
    return NO_ERROR;
  }
  int heard = 0;
};

// Opens a document and listens for shown selections. A constructor can return no result, so the
// outcome is kept in opened, which a test must check before it uses the model. The destructor
// takes the listener off first, because shows is a member and is destroyed with the struct.
struct SpellDocument {
  explicit SpellDocument(const std::string& name = "spell.doc")
      : folder(officina::test::MakeTempDir()), extender(folder) {
    // A name that starts with a slash is taken as a full path, which lets a test reopen a copy it
    // has saved; other names are looked up among the fixtures.
    const std::string path =
        name[0] == '/' ? name : officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    if (opened == NO_ERROR) extender.GetListenerManager()->RegisterListener(kChannelShowSelection, &shows);
  }
  ~SpellDocument() {
    extender.GetListenerManager()->UnregisterListener(kChannelShowSelection, &shows);
    model.CloseFile();
  }
  // The assertion leaves only this helper: a failure is recorded, but the calling test goes on.
  void Select(DomainType story, unsigned start, unsigned end) {
    const DSelection selection{start, end};
    ASSERT_EQ(model.SetSelection(story, 1, &selection, kSelectionSourceModel, kNoLimit, kNoLimit), NO_ERROR);
  }
  // The first occurrence of a text in a story, plus offset.
  unsigned At(DomainType story, const std::string& text, unsigned offset = 0) {
    // The index in the narrow text is used as a story position, so this holds only while each
    // character of the story gives one byte.
    const size_t at = StoryText(model, story).find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return static_cast<unsigned>(at) + offset;
  }
  DSelection Selected() {
    DSelection selection{};
    EXPECT_EQ(model.GetSelectionManager()->GetAt(0, &selection, true), NO_ERROR);
    return selection;
  }
  // One word request: the word, or #n for the end of a phase; the word's place is checked against
  // the story's text (a word spanning hidden text is longer there).
  std::string Next() {
    // The outcomes are told apart in a fixed order: a failed call gives "error" and its code, a
    // phase end gives # and the numeric value of the result, and only then is the word read. The
    // expected strings in the tests therefore depend on the numbers behind the enumerators.
    ltn_spell_check_result result{};
    VString* word = nullptr;
    ltn_find_result place{};
    const BrmResult rc = model.SpellCheckGetNextWord(&result, &word, &place);
    if (rc != NO_ERROR) return "error " + std::to_string(rc);
    if (result != LTN_SPELL_CHECK_WORD_FOUND) return "#" + std::to_string(result);
    if (word == nullptr) return "null word";
    const std::string text = Narrow(*word);
    // Any view but the main one is read as the footnote story, which is enough here because the
    // expected words come from these two stories only.
    const DomainType story = place.view == LTN_VIEW_MODE_MAIN ? kDomainMain : kDomainFootnote;
    const std::string shown = StoryText(model, story).substr(place.start, place.end - place.start);
    // The hidden "den" is left out of the word but lies inside its place: seven characters are
    // handed out for a range of ten.
    if (text == "Hidword") {
      EXPECT_EQ(shown, "Hiddenword");
    } else {
      EXPECT_EQ(shown, text) << "story " << story << " at " << place.start;
    }
    return text;
  }
  // Word requests until the check is complete (or fails), joined by spaces.
  std::string Walk(unsigned limit = 60) {
    // The limit counts phase marks as well as words and keeps a check that never completes from
    // looping for ever. A full walk needs at most 21 steps: 18 words and three marks. A smaller
    // limit stops in the middle and leaves the check running.
    std::string out;
    for (unsigned i = 0; i < limit; ++i) {
      const std::string step = Next();
      out += (out.empty() ? "" : " ") + step;
      if (step == "#3" || step.rfind("error", 0) == 0) break;
    }
    return out;
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
  ShowListener shows;
  BrmResult opened = NO_ERROR;
};

// A selection given by text instead of by numbers. Both ends are searched from the story's start,
// so a text that occurs twice means its first place.
struct WalkCase {
  const char* name;
  DomainType story;
  const char* from;  // the selection starts in the first occurrence of this text...
  unsigned fromOffset;
  const char* to;  // ...and ends here (null: a caret)
  unsigned toOffset;
  std::string expected;
};

TEST(WordModelSpellCheck, WordsPhaseByPhase) {
  const std::string all = kAllWords;
  // The marks show the phases: #1 after the words of a selection, #2 where the check wraps to the
  // start, #3 when it is complete. Selecting from don't + 1 to e-mail + 3 widens both ends to
  // whole words, so don't and e-mail come before #1, the rest up to nte before #2, and Tis before
  // #3. With no word ahead of the start point there is nothing to wrap to, and #2 is missing.
  const std::vector<WalkCase> cases = {
      {"caret at the story's start: one pass to the end", kDomainMain, "'Tis", 0, nullptr, 0, all + " #3"},
      {"caret inside a word: the whole word first, then the wrap", kDomainMain, "e-mail", 3, nullptr, 0,
       "e-mail U.S wrk Hidword Mixed CaSe 42 ab cd cel one two last wurd foot nte #2 Tis don't #3"},
      {"caret after a leading apostrophe", kDomainMain, "'Tis", 1, nullptr, 0, all + " #3"},
      {"selection ending mid-word: up to the word's end", kDomainMain, "don't", 1, "e-mail", 3,
       "don't e-mail #1 U.S wrk Hidword Mixed CaSe 42 ab cd cel one two last wurd foot nte #2 Tis #3"},
      {"selection from the story's start", kDomainMain, "'Tis", 0, "wrk", 3,
       "Tis don't e-mail U.S wrk #1 Hidword Mixed CaSe 42 ab cd cel one two last wurd foot nte #3"},
      {"caret in a table cell", kDomainMain, "one", 1, nullptr, 0,
       "one two last wurd foot nte #2 Tis don't e-mail U.S wrk Hidword Mixed CaSe 42 ab cd cel #3"},
      {"caret in the footnote: the main text after the wrap", kDomainFootnote, "nte", 0, nullptr, 0,
       "nte #2 " + all.substr(0, all.find(" nte")) + " #3"},
      {"caret at the main text's end", kDomainMain, "wurd", 4, nullptr, 0,
       "foot nte #2 " + all.substr(0, all.find(" foot")) + " #3"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the document anew, so neither a selection nor a check from the case before
    // can affect it.
    SpellDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    const unsigned start = doc.At(c.story, c.from, c.fromOffset);
    const unsigned end = c.to != nullptr ? doc.At(c.story, c.to, c.toOffset) : start;
    doc.Select(c.story, start, end);
    ASSERT_EQ(doc.model.BeginSpellCheck(), NO_ERROR);
    EXPECT_EQ(doc.Walk(), c.expected);
    // Reaching #3 ends the check by itself, so a further request fails as if none had begun, while
    // EndSpellCheck still succeeds.
    EXPECT_EQ(doc.Next(), "error " + std::to_string(wdmErrSpellCheckNotStarted)) << "after the end";
    EXPECT_EQ(doc.model.EndSpellCheck(), NO_ERROR);
  }
}

TEST(WordModelSpellCheck, RequestsOutsideACheck) {
  SpellDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  EXPECT_EQ(doc.Next(), "error " + std::to_string(wdmErrSpellCheckNotStarted));
  EXPECT_EQ(doc.model.SpellCheckSelectWord(), wdmErrSpellCheckNoWord);
  Utf16 text("x");
  EXPECT_EQ(doc.model.CorrectWord(&text), wdmErrSpellCheckNoWord);
  // Parameters are checked before the state: a null text is an invalid parameter even though there
  // is no current word either. The null arguments below likewise win over the check not being
  // started.
  EXPECT_EQ(doc.model.CorrectWord(nullptr), generalErrInvalidParameter);
  ltn_spell_check_result result{};
  VString* word = nullptr;
  ltn_find_result place{};
  EXPECT_EQ(doc.model.SpellCheckGetNextWord(nullptr, &word, &place), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.SpellCheckGetNextWord(&result, nullptr, &place), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.SpellCheckGetNextWord(&result, &word, nullptr), generalErrInvalidParameter);
  SpellCheckResult found;
  EXPECT_EQ(doc.model.BeginSpellCheck(nullptr, &found), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.ContinueSpellCheck(nullptr, &found), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.EndSpellCheck(), NO_ERROR) << "an end without a check is no error";
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// The current word selected; the user's selection given back at the end, moved with a correction
// of another length inside it.
TEST(WordModelSpellCheck, SelectCorrectAndGiveTheSelectionBack) {
  SpellDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  // The offset 4 puts the end of the selection behind the last full stop of "U.S.", which is not
  // part of the word handed out.
  const unsigned from = doc.At(kDomainMain, "don't"), to = doc.At(kDomainMain, "U.S.", 4);
  doc.Select(kDomainMain, from, to);
  ASSERT_EQ(doc.model.BeginSpellCheck(), NO_ERROR);
  EXPECT_EQ(doc.Next(), "don't");
  // This replaces the user's selection with the word's own range, so the model has to remember the
  // former one until the check ends.
  ASSERT_EQ(doc.model.SpellCheckSelectWord(), NO_ERROR);
  EXPECT_EQ(doc.Selected().start, from);
  EXPECT_EQ(doc.Selected().end, from + 5);
  Utf16 correction("do not");
  ASSERT_EQ(doc.model.CorrectWord(&correction), NO_ERROR);
  EXPECT_EQ(doc.model.SpellCheckSelectWord(), wdmErrSpellCheckNoWord) << "the corrected word is no current word";
  // The limit of 4 stops right after U.S, before the phase mark. The correction comes back as two
  // words because it now holds a space.
  EXPECT_EQ(doc.Walk(4), "do not e-mail U.S") << "the correction is looked at again";
  ASSERT_EQ(doc.model.EndSpellCheck(), NO_ERROR);
  EXPECT_EQ(doc.Selected().start, from);
  // "do not" is one character longer than "don't", so the end moves by one; the start stays, since
  // the correction begins exactly there.
  EXPECT_EQ(doc.Selected().end, to + 1);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// A correction of another length before the start point keeps the wrapped phase ending where the
// check began; the correction is one undo step, undone, redone and saved.
TEST(WordModelSpellCheck, CorrectionKeepsTheRangesAndIsOneUndoStep) {
  SpellDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string original = StoryText(doc.model, kDomainMain);
  doc.Select(kDomainMain, doc.At(kDomainMain, "Mixed", 2), doc.At(kDomainMain, "Mixed", 2));
  ASSERT_EQ(doc.model.BeginSpellCheck(), NO_ERROR);
  std::string walked;
  // The bound on walked matters because an error text never equals "Tis": without it a failing
  // request would repeat for ever.
  for (std::string step = doc.Next(); step != "Tis"; step = doc.Next()) {
    walked += step + " ";
    ASSERT_LT(walked.size(), 200u) << walked;
  }
  EXPECT_EQ(walked, "Mixed CaSe 42 ab cd cel one two last wurd foot nte #2 ");
  const std::string longer = "Tisxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
  Utf16 correction(longer);
  ASSERT_EQ(doc.model.CorrectWord(&correction), NO_ERROR);
  // The correction lies before the start point and pushes Mixed to the right. The end of the
  // wrapped phase must move with it: an end left at the old position would cut off the last words,
  // and one too far along would hand out Mixed again.
  EXPECT_EQ(doc.Walk(), longer + " don't e-mail U.S wrk Hidword #3");
  ASSERT_EQ(doc.model.EndSpellCheck(), NO_ERROR);

  // "wrk" becomes "work": one undo step.
  doc.Select(kDomainMain, doc.At(kDomainMain, "wrk"), doc.At(kDomainMain, "wrk"));
  ASSERT_EQ(doc.model.BeginSpellCheck(), NO_ERROR);
  ASSERT_EQ(doc.Next(), "wrk");
  Utf16 work("work");
  ASSERT_EQ(doc.model.CorrectWord(&work), NO_ERROR);
  ASSERT_EQ(doc.model.EndSpellCheck(), NO_ERROR);
  std::string expected = original;
  // The apostrophe is put back by hand because the word handed out, and so the range corrected,
  // begins after it.
  expected.replace(expected.find("'Tis"), 4, "'" + longer);
  // The search includes the full stop but only three characters are replaced, so the stop stays in
  // the text.
  expected.replace(expected.find("wrk."), 3, "work");
  EXPECT_EQ(StoryText(doc.model, kDomainMain), expected);
  // The latest correction goes first: work turns back into wrk while the long word stays.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  std::string firstOnly = original;
  firstOnly.replace(firstOnly.find("'Tis"), 4, "'" + longer);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), firstOnly);
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), original);
  // Starts as true, so a call that left it unset would fail the test. Two undos used up
  // everything: selecting, beginning and ending a check added no steps.
  bool more = true;
  EXPECT_EQ(doc.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &more), NO_ERROR);
  EXPECT_FALSE(more) << "each correction is one step";
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), expected);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);

  const std::string path = officina::test::MakeTempDir() + "/corrected.doc";
  VFile target;
  ASSERT_EQ(target.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(doc.model.SaveFileAs(&target, false), NO_ERROR);
  const std::map<std::string, std::string> antiword = AntiwordLetters({path});
  const auto read = antiword.find(path);
  ASSERT_NE(read, antiword.end());
  EXPECT_NE(read->second.find("TisxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxdontemailUSwork"), std::string::npos)
      << read->second;
  // The copy is opened in a second model, so the text compared comes from the saved file and not
  // from the edited model's memory.
  SpellDocument reopened(path);
  ASSERT_EQ(reopened.opened, NO_ERROR);
  EXPECT_EQ(StoryText(reopened.model, kDomainMain), expected);
}

// Typing during a check starts it again from the selection, the typed word whole.
TEST(WordModelSpellCheck, TypingRestartsTheCheck) {
  SpellDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  doc.Select(kDomainMain, 0, 0);
  ASSERT_EQ(doc.model.BeginSpellCheck(), NO_ERROR);
  EXPECT_EQ(doc.Walk(2), "Tis don't");
  const unsigned at = doc.At(kDomainMain, "e-mail");
  doc.Select(kDomainMain, at, at);
  Utf16 typed("Z");
  ASSERT_EQ(doc.model.SetText(&typed, 0), NO_ERROR);
  // The caret now stands behind the Z, inside Ze-mail, and the check begins with that whole word.
  // Tis and don't were handed out before the typing, yet they come again after the wrap because
  // the restarted check keeps nothing of the earlier walk.
  EXPECT_EQ(doc.Walk(), "Ze-mail U.S wrk Hidword Mixed CaSe 42 ab cd cel one two last wurd foot nte #2 Tis don't #3");
  ASSERT_EQ(doc.model.EndSpellCheck(), NO_ERROR);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// The callback form: stop at one word (selected and shown), replace another, go on past the rest.
class ScriptedCallback : public ISpellCheckCallback {
 public:
  // The word goes both ways: on a replacement the new text is written into the same string, so the
  // original is copied out first for seen. For other words the action is left as the caller set
  // it, and the check goes on.
  BrmResult CheckWord(VString* word, uint32_t* action) override {
    const std::string text = Narrow(*word);
    seen += (seen.empty() ? "" : " ") + text;
    if (text == "e-mail") *action = kStop;
    if (text == "wrk") {
      *action = kReplace;
      const Utf16 replacement("work");
      word->Copy(replacement);
    }
    return NO_ERROR;
  }
  std::string seen;
};

TEST(WordModelSpellCheck, CallbackForm) {
  SpellDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string original = StoryText(doc.model, kDomainMain);
  doc.Select(kDomainMain, doc.At(kDomainMain, "don't"), doc.At(kDomainMain, "don't"));
  ScriptedCallback callback;
  SpellCheckResult result;
  // The call runs through the words by itself and returns only at the stop. The word that stopped
  // it is already in seen, because the callback notes each word before choosing an action.
  ASSERT_EQ(doc.model.BeginSpellCheck(&callback, &result), NO_ERROR);
  EXPECT_EQ(result.value, SpellCheckResult::kWordFound);
  EXPECT_EQ(callback.seen, "don't e-mail");
  EXPECT_EQ(doc.Selected().start, doc.At(kDomainMain, "e-mail"));
  EXPECT_EQ(doc.Selected().end, doc.At(kDomainMain, "e-mail", 6));
  // Read before the check continues, so the count covers the stop at e-mail alone.
  EXPECT_EQ(doc.shows.heard, 1);
  // Goes on behind e-mail without offering it again, replaces wrk on the way without stopping, and
  // returns at the end of the document.
  ASSERT_EQ(doc.model.ContinueSpellCheck(&callback, &result), NO_ERROR);
  EXPECT_EQ(result.value, SpellCheckResult::kDocumentEnd);
  EXPECT_EQ(callback.seen, "don't e-mail U.S wrk Hidword Mixed CaSe 42 ab cd cel one two last wurd foot nte")
      << "the replacement is not looked at again";
  // The wrap takes a call of its own. Only Tis lies before the caret at don't, so it is the one
  // word added, and the check is then complete.
  ASSERT_EQ(doc.model.ContinueSpellCheck(&callback, &result), NO_ERROR);
  EXPECT_EQ(result.value, SpellCheckResult::kComplete);
  EXPECT_EQ(callback.seen.substr(callback.seen.size() - 8), " nte Tis");
  EXPECT_EQ(doc.model.ContinueSpellCheck(&callback, &result), wdmErrSpellCheckNotStarted);
  std::string expected = original;
  expected.replace(expected.find("wrk."), 3, "work");
  EXPECT_EQ(StoryText(doc.model, kDomainMain), expected);
  ASSERT_EQ(doc.model.EndSpellCheck(), NO_ERROR);
  // A single undo brings the original back, so the replacement made through the callback is one
  // step and the stop at e-mail added none.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(StoryText(doc.model, kDomainMain), original);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

}  // namespace
}  // namespace lettrino::test
