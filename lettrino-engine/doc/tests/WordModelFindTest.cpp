// Find and replace of the binary word model on find.doc (made by fixtures/make_find_doc.py): the
// phases walked call by call for each kind of selection and procedure flags, the budget continued
// across calls, the options, overlapping matches, the selected word passed over, the header never
// searched; replace, replace-all as one undo step with the user's selection kept, its count across
// continued calls, the saved copy as antiword reads it; multi-find over adjoining ranges.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/IFindCallback.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/IListener.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

constexpr unsigned kFound = 0, kSelectionEnd = 1, kDocumentEnd = 2, kNotYet = 3, kComplete = 4, kStopped = 5;
constexpr unsigned kFlagsStop = 3, kFlagsRunOn = 0, kFlagBudget = 4;
constexpr unsigned kMatchCase = 1, kWholeWord = 2, kMainOnly = 0x10;

// Selection-change messages of multi-find, by story.
class MultiFindListener : public IListener {
 public:
  BrmResult HandleMessage(uint32_t, IMessage* message) override {
    if (message->GetType() != kMessageSelectionChange) return NO_ERROR;
    auto* change = static_cast<DSelectionChangeMessage*>(message);
    if (change->GetSource() == 4) heard.push_back({change->GetStory(), change->GetCount()});
    return NO_ERROR;
  }
  std::vector<std::pair<uint32_t, uint32_t>> heard;  // story, ranges
};

struct FindDocument {
  explicit FindDocument(const std::string& name = "find.doc")
      : folder(officina::test::MakeTempDir()), extender(folder) {
    const std::string path =
        name[0] == '/' ? name : officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    if (opened == NO_ERROR) extender.GetListenerManager()->RegisterListener(kChannelSelection, &listener);
    if (opened == NO_ERROR) Select(kDomainMain, 0, 0);
  }
  ~FindDocument() {
    extender.GetListenerManager()->UnregisterListener(kChannelSelection, &listener);
    model.CloseFile();
  }

  void Select(DomainType story, unsigned start, unsigned end) {
    const DSelection selection{start, end};
    ASSERT_EQ(model.SetSelection(story, 1, &selection, kSelectionSourceModel, kNoLimit, kNoLimit), NO_ERROR);
  }
  // The first selection as "story:start-end".
  std::string Selected() {
    DSelection selection{};
    EXPECT_EQ(model.GetSelectionManager()->GetAt(0, &selection, true), NO_ERROR);
    return std::to_string(model.GetSelectionManager()->GetStory()) + ":" + std::to_string(selection.start) + "-" +
           std::to_string(selection.end);
  }
  BrmResult Parameters(const std::string& find, const std::string* replace, unsigned options) {
    const Utf16 f(find);
    if (replace == nullptr) return model.SetFindReplaceParameters(&f, nullptr, options);
    const Utf16 r(*replace);
    return model.SetFindReplaceParameters(&f, &r, options);
  }
  std::string Text(DomainType story) { return StoryText(model, story); }
  // Types the text (| for paragraph marks) at the start of the main text in a step of its own.
  void TypeAtStart(const std::string& typed) {
    std::string units = typed;
    for (char& c : units) c = c == '|' ? '\r' : c;
    const Utf16 text(units);
    DSelection document{0, 0}, story{0, 0};
    ASSERT_EQ(model.SetDataDomain(kDomainMain), NO_ERROR);
    ASSERT_EQ(model.StartLinkedChange(kChangeText, true), NO_ERROR);
    ASSERT_EQ(model.EditText(&document, &story, &text, model.GetDataChangeMessage(), 0), NO_ERROR);
    ASSERT_EQ(model.EndLinkedChange(), NO_ERROR);
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
  MultiFindListener listener;
  BrmResult opened = NO_ERROR;
};

// Every occurrence of a word in a story text, as "story:start-end".
std::vector<std::string> Occurrences(const std::string& text, const std::string& word, DomainType story) {
  std::vector<std::string> out;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    out.push_back(std::to_string(story) + ":" + std::to_string(at) + "-" + std::to_string(at + word.size()));
  return out;
}

// One FindNext call's answer: its status and, when found, the selection.
std::string Step(FindDocument& doc) {
  unsigned status = 99;
  const BrmResult rc = doc.model.FindNext(&status);
  if (rc != NO_ERROR) return "error " + std::to_string(rc);
  return status == kFound ? doc.Selected() : "status " + std::to_string(status);
}

struct PhaseCase {
  const char* name;
  const char* find;
  unsigned options;
  unsigned flags;
  // The selection before the first call: a word of the main text (its first occurrence) or an
  // insertion point at 0 when empty.
  const char* selected;
  // What each FindNext answers: "M" / "F" / "E" with the occurrence's index in the main, footnote or
  // endnote text (the word searched for, in the case given by the word column), or a status.
  std::vector<std::string> steps;
};

class WordModelFindPhases : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(doc.opened, NO_ERROR);
    main = doc.Text(kDomainMain);
    foot = doc.Text(kDomainFootnote);
    end = doc.Text(kDomainEndnote);
  }
  // Resolves "M2:cat" to the selection of the third "cat" of the main text.
  std::string Where(const std::string& step) {
    if (step.rfind("status", 0) == 0) return step;
    const char story = step[0];
    const size_t colon = step.find(':');
    const unsigned index = static_cast<unsigned>(std::stoul(step.substr(1, colon - 1)));
    const std::string word = step.substr(colon + 1);
    const std::string& text = story == 'M' ? main : story == 'F' ? foot : end;
    const DomainType d = story == 'M' ? kDomainMain : story == 'F' ? kDomainFootnote : kDomainEndnote;
    const std::vector<std::string> all = Occurrences(text, word, d);
    return index < all.size() ? all[index] : "no such occurrence " + step;
  }
  FindDocument doc;
  std::string main, foot, end;
};

TEST_F(WordModelFindPhases, FixtureReadsAsWritten) {
  EXPECT_EQ(main, "the cat sat on the mat^|aaa catalog cat's concat cat-like xcat|The end CAT^|");
  EXPECT_NE(foot.find("foot cat"), std::string::npos) << foot;
  EXPECT_NE(end.find("end cat"), std::string::npos) << end;
  EXPECT_NE(doc.Text(kDomainHeader).find("cat header"), std::string::npos);
}

TEST_F(WordModelFindPhases, EachCallAnswersAsThePhaseTableSays) {
  const std::string s1 = "status 1", s2 = "status 2", s4 = "status 4";
  const std::vector<PhaseCase> cases = {
      {"insertion point, flags 3: to the end, stories in order, headers never", "cat", 0, kFlagsStop, "",
       {"M0:cat", "M1:cat", "M2:cat", "M3:cat", "M4:cat", "M5:cat", "M0:CAT", "F0:cat", "E0:cat", s4}},
      {"match case", "cat", kMatchCase, kFlagsStop, "",
       {"M0:cat", "M1:cat", "M2:cat", "M3:cat", "M4:cat", "M5:cat", "F0:cat", "E0:cat", s4}},
      {"whole word: joiners after the match count as word ends", "cat", kWholeWord, kFlagsStop, "",
       {"M0:cat", "M2:cat", "M4:cat", "M0:CAT", "F0:cat", "E0:cat", s4}},
      {"main text only", "cat", kMatchCase | kMainOnly, kFlagsStop, "",
       {"M0:cat", "M1:cat", "M2:cat", "M3:cat", "M4:cat", "M5:cat", s4}},
      {"overlapping matches", "aa", 0, kFlagsStop, "", {"M0:aa", "M1:aa", s4}},
      {"header text is never found", "header", 0, kFlagsStop, "", {s4}},
      {"selected word passed over, end of document reported, then from the beginning to the anchor", "cat",
       kMatchCase, kFlagsStop, "cat",
       {"M1:cat", "M2:cat", "M3:cat", "M4:cat", "M5:cat", "F0:cat", "E0:cat", s2, "M0:cat", s4}},
      {"several words: within, selection end, to the end, document end, to the anchor", "at", kMatchCase,
       kFlagsStop, "the cat sat",
       {"M0:at", "M1:at", s1, "M2:at", "M3:at", "M4:at", "M5:at", "M6:at", "M7:at", "F0:at", "E0:at", s2, s4}},
      {"flags 0: the same search runs through every phase in one call", "at", kMatchCase, kFlagsRunOn,
       "the cat sat",
       {"M0:at", "M1:at", "M2:at", "M3:at", "M4:at", "M5:at", "M6:at", "M7:at", "F0:at", "E0:at", s4}},
      {"insertion point, flags 0", "mat", 0, kFlagsRunOn, "", {"M0:mat", s4}},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    FindDocument d;
    ASSERT_EQ(d.opened, NO_ERROR);
    const std::string selected = c.selected;
    if (!selected.empty()) {
      const size_t at = main.find(selected);
      ASSERT_NE(at, std::string::npos);
      d.Select(kDomainMain, static_cast<unsigned>(at), static_cast<unsigned>(at + selected.size()));
    }
    ASSERT_EQ(d.model.InitializeFindReplace(c.flags, 0), NO_ERROR);
    ASSERT_EQ(d.Parameters(c.find, nullptr, c.options), NO_ERROR);
    EXPECT_TRUE(d.model.IsFindReplaceInitialized());
    for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(Step(d), Where(c.steps[i])) << "call " << i;
    // A completed cycle starts afresh from the selection left by the last match.
    ASSERT_EQ(d.model.EndFindReplace(), NO_ERROR);
    EXPECT_FALSE(d.model.IsFindReplaceInitialized());
  }
}

// With the budget flag each call searches at most budget + n characters; the calls go on where the
// last stopped, so the one match is found once, and the cycle still completes.
TEST_F(WordModelFindPhases, BudgetIsContinuedAcrossCalls) {
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsStop | kFlagBudget, 10), NO_ERROR);
  ASSERT_EQ(doc.Parameters("xcat", nullptr, kMatchCase), NO_ERROR);
  std::vector<std::string> answers;
  for (int i = 0; i < 200; ++i) {
    answers.push_back(Step(doc));
    if (answers.back() == "status 4" || answers.back().rfind("error", 0) == 0) break;
  }
  ASSERT_EQ(answers.back(), "status 4");
  unsigned found = 0, waits = 0;
  for (const std::string& a : answers) {
    if (a == "status 3") ++waits;
    else if (a != "status 4") {
      ++found;
      EXPECT_EQ(a, Where("M0:xcat"));
    }
  }
  EXPECT_EQ(found, 1u);
  // 76 characters of main text in steps of about 10 before the match.
  EXPECT_GE(waits, 5u);
  // A budget of 0 still moves on by a character a call.
  FindDocument zero;
  ASSERT_EQ(zero.model.InitializeFindReplace(kFlagsStop | kFlagBudget, 0), NO_ERROR);
  ASSERT_EQ(zero.Parameters("xcat", nullptr, kMatchCase), NO_ERROR);
  std::string answer;
  int calls = 0;
  for (; calls < 500 && (answer = Step(zero)) == "status 3"; ++calls) {
  }
  EXPECT_EQ(answer, Where("M0:xcat"));
  EXPECT_LE(calls, 60);
  // Without the flag the same search takes one call.
  FindDocument d;
  ASSERT_EQ(d.model.InitializeFindReplace(kFlagsStop, 10), NO_ERROR);
  ASSERT_EQ(d.Parameters("xcat", nullptr, kMatchCase), NO_ERROR);
  EXPECT_EQ(Step(d), Where("M0:xcat"));
}

// The progress callback can stop a search; the direct form reports a completed search as 3.
TEST_F(WordModelFindPhases, DirectFindReportsCompletionAsNotYetAndCallbackStops) {
  class Stopper : public IFindCallback {
   public:
    BrmResult Progress(float fraction, bool* stop) override {
      EXPECT_GE(fraction, 0.0f);
      ++calls;
      *stop = true;
      return NO_ERROR;
    }
    int calls = 0;
  } stopper;
  unsigned status = 99;
  ASSERT_EQ(doc.model.Find(Utf16("nowhere"), 0, &stopper, &status), NO_ERROR);
  EXPECT_EQ(status, kStopped);
  EXPECT_EQ(stopper.calls, 1);
  FindDocument d;
  ASSERT_EQ(d.model.Find(Utf16("mat"), 0, nullptr, &status), NO_ERROR);
  EXPECT_EQ(status, kFound);
  EXPECT_EQ(d.Selected(), Where("M0:mat"));
  ASSERT_EQ(d.model.FindNext(0, nullptr, &status), NO_ERROR);
  EXPECT_EQ(status, kNotYet);  // the search completed; the direct form reports it as 3
}

// A field cannot be edited in part, yet find reads it as the view shows it: its code is passed over,
// its result is found (fixtures/make_field_revisions_doc.py: "Page " PAGE " end", "Then " PAGE " tail",
// a link's text "on " PAGE).
TEST(WordModelFindFields, FieldCodesArePassedOverAndResultsFound) {
  FindDocument d("field_revisions.doc");
  ASSERT_EQ(d.opened, NO_ERROR);
  struct Case {
    const char* text;
    bool found;
    const char* selected;
  };
  const Case cases[] = {{"PAGE", false, "0:0-0"}, {"1", true, "0:13-14"}, {"tail", true, "0:36-40"}, {"on ", true, "0:97-100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    d.Select(kDomainMain, 0, 0);
    unsigned status = 99;
    ASSERT_EQ(d.model.Find(Utf16(c.text), kMatchCase, nullptr, &status), NO_ERROR);
    EXPECT_EQ(status == kFound, c.found) << status;
    EXPECT_EQ(d.Selected(), c.selected);
  }
}

TEST_F(WordModelFindPhases, EmptyFindTextFindsNothingAndChangesNothing) {
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsStop, 0), NO_ERROR);
  ASSERT_EQ(doc.Parameters("", nullptr, 0), NO_ERROR);
  EXPECT_FALSE(doc.model.IsFindReplaceInitialized());
  EXPECT_EQ(Step(doc), "status 4");
  unsigned status = 99, count = 99;
  EXPECT_EQ(doc.model.Find(Utf16(""), 0, nullptr, &status), NO_ERROR);
  EXPECT_EQ(doc.model.Replace(&status), NO_ERROR);
  EXPECT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(doc.Text(kDomainMain), main);
  EXPECT_EQ(doc.model.FindNext(nullptr), generalErrNULLPointer);
}

TEST_F(WordModelFindPhases, DefaultFindStringIsTheSelectedWord) {
  VString text;
  doc.Select(kDomainMain, 3, 8);  // " cat "
  ASSERT_EQ(doc.model.GetDefaultFindString(&text), NO_ERROR);
  EXPECT_EQ(Narrow(text), "cat");
  ASSERT_EQ(doc.Parameters("mat", nullptr, 0), NO_ERROR);
  doc.Select(kDomainMain, 0, 11);  // several words: the current find text
  ASSERT_EQ(doc.model.GetDefaultFindString(&text), NO_ERROR);
  EXPECT_EQ(Narrow(text), "mat");
  EXPECT_EQ(doc.model.GetDefaultFindString(nullptr), generalErrNULLPointer);
}

TEST_F(WordModelFindPhases, ReplaceReplacesTheSelectedMatchAndFindsTheNext) {
  const std::string replacement = "dog";
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsStop, 0), NO_ERROR);
  ASSERT_EQ(doc.Parameters("cat", &replacement, kMatchCase | kWholeWord), NO_ERROR);
  unsigned status = 99;
  // The insertion point holds no match: the first Replace only finds.
  ASSERT_EQ(doc.model.Replace(&status), NO_ERROR);
  EXPECT_EQ(status, kFound);
  EXPECT_EQ(doc.Selected(), Where("M0:cat"));
  ASSERT_EQ(doc.model.Replace(&status), NO_ERROR);
  EXPECT_EQ(status, kFound);
  std::string expected = main;
  expected.replace(4, 3, "dog");
  EXPECT_EQ(doc.Text(kDomainMain), expected);
  EXPECT_EQ(doc.Selected(), Where("M2:cat"));  // cat's
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.Text(kDomainMain), main);
}

// Replace-all of a text by a longer one, through all phases in one call: one undo step, the user's
// selection on its own text afterwards, headers untouched, the count reported and then reset.
TEST_F(WordModelFindPhases, ReplaceAllIsOneStepAndKeepsTheSelectionOnItsText) {
  const std::string replacement = "tiger";
  const size_t sat = main.find("on the mat");
  doc.Select(kDomainMain, static_cast<unsigned>(sat), static_cast<unsigned>(sat + 10));
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
  ASSERT_EQ(doc.Parameters("cat", &replacement, kMatchCase), NO_ERROR);
  unsigned status = 99, count = 0;
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(count, 8u);
  std::string expected = main;
  for (size_t at = expected.find("cat"); at != std::string::npos; at = expected.find("cat", at + 5))
    expected.replace(at, 3, replacement);
  EXPECT_EQ(doc.Text(kDomainMain), expected);
  EXPECT_NE(doc.Text(kDomainFootnote).find("foot tiger"), std::string::npos);
  EXPECT_NE(doc.Text(kDomainEndnote).find("end tiger"), std::string::npos);
  EXPECT_NE(doc.Text(kDomainHeader).find("cat header"), std::string::npos);
  const size_t moved = expected.find("on the mat");
  EXPECT_EQ(doc.Selected(), "0:" + std::to_string(moved) + "-" + std::to_string(moved + 10));
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
  // The count was reset after the final report.
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.Text(kDomainMain), main);
  EXPECT_NE(doc.Text(kDomainFootnote).find("foot cat"), std::string::npos);
  EXPECT_NE(doc.Text(kDomainEndnote).find("end cat"), std::string::npos);
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(doc.Text(kDomainMain), expected);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// With procedure flags 3 the replace-all stops at the selection's end and at the document's end; the
// count runs on over the calls and is reset after the final one.
TEST_F(WordModelFindPhases, ReplaceAllCountGrowsAcrossContinuedCalls) {
  const std::string replacement = "c";
  doc.Select(kDomainMain, 0, static_cast<unsigned>(main.find("on")));  // "the cat sat "
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsStop, 0), NO_ERROR);
  ASSERT_EQ(doc.Parameters("at", &replacement, kMatchCase), NO_ERROR);
  unsigned status = 99, count = 0;
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(status, kSelectionEnd);
  EXPECT_EQ(count, 2u);  // cat, sat
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(status, kDocumentEnd);
  EXPECT_EQ(count, 10u);  // + mat, catalog, cat's, concat, cat-like, xcat; foot cat; end cat
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(doc.Text(kDomainMain).find("at"), std::string::npos);
  EXPECT_EQ(doc.Selected(), "0:0-10");  // the selection, two characters shorter
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  // All three calls undo as one step.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.Text(kDomainMain), main);
}

// The direct forms store their texts and options on each call.
TEST_F(WordModelFindPhases, DirectReplaceAndReplaceAll) {
  Utf16 find("cat"), replace("");
  unsigned status = 99, count = 0;
  ASSERT_EQ(doc.model.ReplaceAll(find, replace, kMatchCase | kWholeWord, nullptr, &count, &status), NO_ERROR);
  EXPECT_EQ(count, 5u);  // cat, cat's, cat-like, foot cat, end cat: from the insertion point on, then to it
  EXPECT_EQ(status, kNotYet);  // completed, reported as 3
  FindDocument d;
  ASSERT_EQ(d.model.Replace(find, replace, 0, nullptr, &status), NO_ERROR);
  EXPECT_EQ(status, kFound);
  EXPECT_EQ(d.Selected(), Where("M0:cat"));
}

TEST_F(WordModelFindPhases, MultiFindCollectsAdjoiningRangesAndEndTellsEachView) {
  unsigned first = 0, last = 30, count = 0;
  ltn_find_result* results = nullptr;
  ASSERT_EQ(doc.model.MultiFind(Utf16("cat"), kDomainMain, &first, &last, &results, &count), NO_ERROR);
  ASSERT_EQ(count, 1u);  // "catalog" crosses 30: found by the next range, which overlaps by n - 1
  EXPECT_EQ(results[0].start, 4u);
  EXPECT_EQ(doc.Selected(), "0:0-0");  // the selection is given back
  const unsigned storyEnd = static_cast<unsigned>(main.size());
  first = 30;
  last = storyEnd;
  ASSERT_EQ(doc.model.MultiFind(Utf16("cat"), kDomainMain, &first, &last, &results, &count), NO_ERROR);
  EXPECT_EQ(count, 7u);
  for (unsigned i = 1; i < count; ++i) EXPECT_LT(results[i - 1].start, results[i].start);
  EXPECT_EQ(results[1].start, 28u);
  // A range that neither starts at the covered range's end nor ends at its start.
  first = 2;
  last = 3;
  EXPECT_EQ(doc.model.MultiFind(Utf16("cat"), kDomainMain, &first, &last, &results, &count),
            wdmErrMultiFindNoncontiguousSearchRange);
  // The footnotes follow the main text.
  unsigned footEnd = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainFootnote, nullptr, &footEnd), NO_ERROR);
  first = 0;
  last = footEnd;
  ASSERT_EQ(doc.model.MultiFind(Utf16("cat"), kDomainFootnote, &first, &last, &results, &count), NO_ERROR);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(results[7].view, LTN_VIEW_MODE_FOOTNOTES);
  DVector<ltn_find_result>* kept = nullptr;
  ASSERT_EQ(doc.model.GetMultiFindResults(&kept), NO_ERROR);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetCount(), 8u);
  EXPECT_EQ(doc.model.MultiFind(Utf16("cat"), kDomainMain, nullptr, &last, &results, &count),
            generalErrInvalidParameter);
  doc.listener.heard.clear();
  ASSERT_EQ(doc.model.EndMultiFind(), NO_ERROR);
  ASSERT_EQ(doc.listener.heard.size(), 2u);
  EXPECT_EQ(doc.listener.heard[0], std::make_pair(uint32_t{kDomainMain}, 7u));
  EXPECT_EQ(doc.listener.heard[1], std::make_pair(uint32_t{kDomainFootnote}, 1u));
  EXPECT_EQ(kept->GetCount(), 0u);
}

// Text boxes are searched after the other stories, unless only the main text is.
TEST(WordModelFind, TextBoxesAreSearchedUnlessMainTextOnly) {
  for (unsigned options : {kMatchCase, kMatchCase | kMainOnly}) {
    FindDocument doc("notes.doc");
    ASSERT_EQ(doc.opened, NO_ERROR);
    const size_t at = doc.Text(kDomainTextbox).find("Boxed");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
    ASSERT_EQ(doc.Parameters("Boxed", nullptr, options), NO_ERROR);
    EXPECT_EQ(Step(doc), options == kMatchCase ? std::to_string(kDomainTextbox) + ":" + std::to_string(at) + "-" +
                                                     std::to_string(at + 5)
                                               : "status 4");
  }
}

// A long main text (pseudo-random letters typed into edits.doc) searched chunk by chunk, run by run:
// every overlapping occurrence found once in order, a find text longer than a chunk found, and a
// replace-all counting what a plain left-to-right scan counts.
TEST(WordModelFind, LongTextIsSearchedAcrossChunksAndRuns) {
  FindDocument doc("edits.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  std::string typed;
  uint32_t seed = 12345;
  for (int i = 0; i < 26000; ++i) {
    seed = seed * 1103515245u + 12345u;
    typed += static_cast<char>('a' + (seed >> 16) % 3);
  }
  doc.TypeAtStart(typed);
  const std::string main = doc.Text(kDomainMain);
  ASSERT_EQ(main.substr(0, typed.size()), typed);
  // Overlapping occurrences of a short text, one FindNext each.
  const std::string word = "abcab";
  std::vector<std::string> expected = Occurrences(main, word, kDomainMain), found;
  ASSERT_GT(expected.size(), 50u);
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsStop, 0), NO_ERROR);
  ASSERT_EQ(doc.Parameters(word, nullptr, kMatchCase), NO_ERROR);
  for (size_t i = 0; i <= expected.size() + 1; ++i) {
    const std::string step = Step(doc);
    if (step.rfind("status", 0) == 0) break;
    found.push_back(step);
  }
  EXPECT_EQ(found, expected);
  // A find text longer than a chunk: 10500 characters from position 7000.
  FindDocument again("edits.doc");
  ASSERT_EQ(again.opened, NO_ERROR);
  again.TypeAtStart(typed);
  const std::string longText = typed.substr(7000, 10500);
  ASSERT_EQ(again.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
  ASSERT_EQ(again.Parameters(longText, nullptr, kMatchCase), NO_ERROR);
  const size_t first = main.find(longText);
  EXPECT_EQ(Step(again), "0:" + std::to_string(first) + "-" + std::to_string(first + longText.size()));
  // Replace-all of a short text by a shorter one: the count of a left-to-right scan.
  const std::string replacement = "c";
  ASSERT_EQ(doc.model.EndFindReplace(), NO_ERROR);
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
  ASSERT_EQ(doc.Parameters(word, &replacement, kMatchCase), NO_ERROR);
  doc.Select(kDomainMain, 0, 0);
  unsigned status = 99, count = 0, scanned = 0;
  std::string replaced = main;
  for (size_t at = replaced.find(word); at != std::string::npos; at = replaced.find(word, at + 1)) {
    replaced.replace(at, word.size(), replacement);
    ++scanned;
  }
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  EXPECT_EQ(status, kComplete);
  EXPECT_GT(scanned, 20u);
  EXPECT_EQ(count, scanned);
  EXPECT_EQ(doc.Text(kDomainMain), replaced);
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// Whole words at a chunk's edges: the letters of the story around a match count even where the
// search buffer ends (a match at the second chunk's start, and one ending at the first chunk's end).
TEST(WordModelFind, WholeWordLooksPastTheChunkEdges) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"letter before the second chunk's first match", std::string(10238, 'b') + "cat tail|"},
      {"letter after the first chunk's last match", std::string(10237, ' ') + "catbird|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FindDocument doc("edits.doc");
    ASSERT_EQ(doc.opened, NO_ERROR);
    doc.TypeAtStart(c.text);
    ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
    ASSERT_EQ(doc.Parameters("cat", nullptr, kWholeWord), NO_ERROR);
    EXPECT_EQ(Step(doc), "status 4");
    // Without the option the same text is found.
    FindDocument plain("edits.doc");
    ASSERT_EQ(plain.opened, NO_ERROR);
    plain.TypeAtStart(c.text);
    ASSERT_EQ(plain.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
    ASSERT_EQ(plain.Parameters("cat", nullptr, 0), NO_ERROR);
    const size_t at = c.text.find("cat");
    EXPECT_EQ(Step(plain), "0:" + std::to_string(at) + "-" + std::to_string(at + 3));
  }
}

// Over the fixtures and some corpus documents, a case-sensitive search through every phase finds, story
// by story, as many matches as LibreOffice's findAll in the main text (with its cells) and in the
// notes; what LibreOffice finds in headers and footers the search never visits. Replace-all replaces
// as many, and antiword reads the saved copy as the model reads it.
TEST(WordModelFindCorpus, CaseSensitiveSearchFindsWhatLibreOfficeFinds) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string fixtures = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/";
  std::vector<std::string> files = {fixtures + "find.doc", fixtures + "edits.doc", fixtures + "notes.doc"};
  const std::string corpus = officina::test::CorpusDir();
  if (!corpus.empty()) {
    for (const char* name : {"SimpleHeadThreeColFoot.doc", "DiffFirstPageHeadFoot.doc",
                             "cap.stanford.edu_profiles_viewbiosketch_facultyid=4009&name=m_maciver.doc", "test2.doc",
                             "Bug45877.doc", "GaiaTest.doc"})
      files.push_back(corpus + "/document/" + name);
  }
  const std::vector<std::string> words = {"the", "cat", "and"};
  std::vector<std::string> args = {officina::test::kOracleOutputFolder, "the,cat,and"};
  args.insert(args.end(), files.begin(), files.end());
  const std::string answers = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_find_all.py", args);
  ASSERT_FALSE(answers.empty());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(answers + "/counts.txt", &bytes));
  const std::string out(bytes.begin(), bytes.end());
  // file -> "word kind" -> count
  std::map<std::string, std::map<std::string, unsigned>> theirs;
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) current = line.substr(2);
    if (line.rfind("R ", 0) == 0) theirs.erase(current);
    if (line.rfind("C ", 0) != 0) continue;
    std::istringstream fields(line.substr(2));
    std::string word, kind;
    unsigned count = 0;
    fields >> word >> kind >> count;
    theirs[current][word + " " + kind] = count;
  }
  unsigned compared = 0, matches = 0;
  const std::string saved = officina::test::MakeTempDir();
  std::map<std::string, std::string> copies;  // saved copy -> the model's letters of its main text
  std::vector<std::array<std::string, 4>> sides;  // original, LibreOffice's copy of it, its replaced one, ours
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string number = std::to_string(&path - files.data());
    sides.push_back({path, answers + "/" + number + ".original.doc", answers + "/" + number + ".replaced.doc",
                     saved + "/" + number + ".doc"});
    if (out.find("F " + path + "\nR ") != std::string::npos) continue;
    FindDocument doc(path);
    ASSERT_EQ(doc.opened, NO_ERROR);
    for (const std::string& word : words) {
      SCOPED_TRACE(word);
      ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
      ASSERT_EQ(doc.Parameters(word, nullptr, kMatchCase), NO_ERROR);
      doc.Select(kDomainMain, 0, 0);
      std::map<std::string, unsigned> ours;
      unsigned status = kFound;
      for (int i = 0; i < 10000 && status == kFound; ++i) {
        ASSERT_EQ(doc.model.FindNext(&status), NO_ERROR);
        if (status != kFound) break;
        const uint32_t story = doc.model.GetSelectionManager()->GetStory();
        EXPECT_NE(story, uint32_t{kDomainHeader});
        ++ours[story == kDomainMain ? "body" : story == kDomainFootnote || story == kDomainEndnote ? "note" : "other"];
      }
      EXPECT_EQ(status, kComplete);
      for (const char* kind : {"body", "note"}) {
        EXPECT_EQ(ours[kind], theirs[path][word + " " + kind]) << kind;
        matches += ours[kind];
      }
      ++compared;
      // Replace-all counts the same matches (these words never overlap) and replaces each in place.
      const std::string before = doc.Text(kDomainMain), replacement = word + "X";
      ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
      ASSERT_EQ(doc.Parameters(word, &replacement, kMatchCase), NO_ERROR);
      unsigned count = 0;
      ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
      EXPECT_EQ(count, theirs[path][word + " body"] + theirs[path][word + " note"]);
      std::string expected = before;
      for (size_t at = expected.find(word); at != std::string::npos; at = expected.find(word, at + replacement.size()))
        expected.replace(at, word.size(), replacement);
      EXPECT_EQ(doc.Text(kDomainMain), expected);
    }
    // The replaced document saved as a copy: antiword reads the model's text of it.
    const std::string copyPath = sides.back()[3];
    VFile copy;
    ASSERT_EQ(copy.Init(copyPath.c_str()), NO_ERROR);
    ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
    unsigned end = 0;
    VString text;
    ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    ASSERT_EQ(doc.model.GetText(kDomainMain, 0, end, &text), NO_ERROR);
    std::u16string units;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) units.push_back(static_cast<char16_t>(text.GetUCharAt(i)));
    const bool known = !corpus.empty() && path.rfind(corpus, 0) == 0 &&
                       KnownAntiwordDifference(path.substr(corpus.size() + 1)) != nullptr;
    if (!known) copies[copyPath] = LettersOutsideFieldCodes(units);
  }
  EXPECT_GE(compared, 3 * words.size());
  EXPECT_GT(matches, 100u);
  std::vector<std::string> all;
  for (const auto& side : sides) all.insert(all.end(), side.begin(), side.end());
  const std::map<std::string, std::string> antiword = AntiwordLetters(all);
  for (const auto& c : copies) {
    auto found = antiword.find(c.first);
    if (found == antiword.end()) continue;  // antiword refuses a few small documents
    // antiword prints the notes after the main text.
    EXPECT_EQ(found->second.substr(0, c.second.size()), c.second) << c.first;
  }
  // Where LibreOffice's copy of the original reads as the original, its replaced copy reads as ours.
  unsigned alike = 0;
  for (const auto& side : sides) {
    auto text = [&](const std::string& file) {
      auto found = antiword.find(file);
      return found == antiword.end() ? std::string("(refused)") : found->second;
    };
    if (text(side[0]) == "(refused)" || text(side[0]) != text(side[1])) continue;
    EXPECT_EQ(text(side[3]), text(side[2])) << side[0];
    ++alike;
  }
  EXPECT_GE(alike, 3u);
}

// A replace-all saved under a new name: antiword reads the replaced text, and so does the model when
// it opens the saved file again.
TEST(WordModelFind, ReplaceAllSavedAsReadsAsReplaced) {
  FindDocument doc("edits.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string before = doc.Text(kDomainMain);
  const std::string replacement = "Zed";
  ASSERT_EQ(doc.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
  ASSERT_EQ(doc.Parameters("a", &replacement, 0), NO_ERROR);
  unsigned status = 99, count = 0;
  ASSERT_EQ(doc.model.ReplaceAll(&status, &count), NO_ERROR);
  std::string expected;
  unsigned replaced = 0;
  for (char c : before) {
    if (c == 'a' || c == 'A') {
      expected += replacement;
      ++replaced;
    } else {
      expected += c;
    }
  }
  EXPECT_EQ(count, replaced);
  EXPECT_EQ(doc.Text(kDomainMain), expected);
  const std::string path = officina::test::MakeTempDir() + "/replaced.doc";
  VFile target;
  ASSERT_EQ(target.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(doc.model.SaveFileAs(&target, false), NO_ERROR);
  EXPECT_EQ(doc.Text(kDomainMain), expected);
  const std::map<std::string, std::string> antiword = AntiwordLetters({path});
  auto found = antiword.find(path);
  ASSERT_NE(found, antiword.end());
  std::string letters;
  for (char c : expected)
    if (std::isalnum(static_cast<unsigned char>(c))) letters += c;
  EXPECT_EQ(found->second, letters);
  FindDocument reopened(path);
  ASSERT_EQ(reopened.opened, NO_ERROR);
  EXPECT_EQ(reopened.Text(kDomainMain), expected);
  EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
}

// Replace-all goes on after each replacement with the text it read already; replacing match by
// match through the find cycle reads afresh each time. Both give every story the same text and
// count the same replacements, over fields, revisions, hidden text and every kind of story.
TEST(WordModelFind, ReplaceAllGivesWhatReplacingEachMatchGives) {
  const struct {
    const char* fixture;
    const char* word;
    const char* replacement;
  } cases[] = {
      {"field_revisions.doc", "e", "EEE"}, {"field_revisions.doc", "in", ""},  {"formats_hidden.doc", "i", "iii"},
      {"formats_hidden.doc", "d", ""},      {"edit_every_story.doc", "e", "E|"}, {"edit_every_story.doc", "o", ""},
      {"find.doc", "at", "ATTA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.word + " -> " + c.replacement);
    std::string replacement = c.replacement;
    // A mark in the replacement is replaced with the text around it read afresh.
    for (char& unit : replacement) unit = unit == '|' ? '\r' : unit;
    FindDocument all(c.fixture), each(c.fixture);
    ASSERT_EQ(all.opened, NO_ERROR);
    ASSERT_EQ(each.opened, NO_ERROR);
    unsigned status = 99, count = 0;
    ASSERT_EQ(all.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
    ASSERT_EQ(all.Parameters(c.word, &replacement, kMatchCase), NO_ERROR);
    ASSERT_EQ(all.model.ReplaceAll(&status, &count), NO_ERROR);
    EXPECT_EQ(status, kComplete);
    ASSERT_EQ(each.model.InitializeFindReplace(kFlagsRunOn, 0), NO_ERROR);
    ASSERT_EQ(each.Parameters(c.word, &replacement, kMatchCase), NO_ERROR);
    unsigned replaced = 0;
    for (int i = 0; i < 5000; ++i) {
      DSelection selection{};
      ASSERT_EQ(each.model.GetSelectionManager()->GetAt(0, &selection, true), NO_ERROR);
      const bool onMatch = selection.end - selection.start == std::string(c.word).size();
      ASSERT_EQ(each.model.Replace(&status), NO_ERROR);
      if (onMatch) ++replaced;
      if (status == kComplete) break;
    }
    EXPECT_EQ(status, kComplete);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(count, replaced);
    for (DomainType story : {kDomainMain, kDomainFootnote, kDomainComment, kDomainEndnote, kDomainTextbox})
      EXPECT_EQ(all.Text(story), each.Text(story)) << story;
    EXPECT_EQ(all.model.VerifyData(), NO_ERROR);
  }
}

}  // namespace
}  // namespace lettrino::test
