// Find and replace of the binary word model on find.doc (made by fixtures/make_find_doc.py): the
// phases walked call by call for each kind of selection and procedure flags, the budget continued
// across calls, the options, overlapping matches, the selected word passed over, the header never
// searched; replace, replace-all as one undo step with the user's selection kept, its count across
// continued calls, the saved copy as antiword reads it; multi-find over adjoining ranges.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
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
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

constexpr unsigned kFound = 0, kSelectionEnd = 1, kDocumentEnd = 2, kNotYet = 3, kComplete = 4, kStopped = 5;
constexpr unsigned kFlagsStop = 3, kFlagsRunOn = 0, kFlagBudget = 4;
constexpr unsigned kMatchCase = 1, kWholeWord = 2, kMainOnly = 0x10;

// An ASCII text as a UTF-16 string.
struct Utf16 : VString {
  explicit Utf16(const std::string& text) {
    const std::u16string units(text.begin(), text.end());
    SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
              VString::kEncodingUTF16LE);
  }
};

std::string Narrow(const VString& text) {
  std::string out;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) out += static_cast<char>(text.GetUCharAt(i));
  return out;
}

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

class FindPhases : public ::testing::Test {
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

TEST_F(FindPhases, FixtureReadsAsWritten) {
  EXPECT_EQ(main, "the cat sat on the mat^|aaa catalog cat's concat cat-like xcat|The end CAT^|");
  EXPECT_NE(foot.find("foot cat"), std::string::npos) << foot;
  EXPECT_NE(end.find("end cat"), std::string::npos) << end;
  EXPECT_NE(doc.Text(kDomainHeader).find("cat header"), std::string::npos);
}

TEST_F(FindPhases, EachCallAnswersAsThePhaseTableSays) {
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
TEST_F(FindPhases, BudgetIsContinuedAcrossCalls) {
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
  // Without the flag the same search takes one call.
  FindDocument d;
  ASSERT_EQ(d.model.InitializeFindReplace(kFlagsStop, 10), NO_ERROR);
  ASSERT_EQ(d.Parameters("xcat", nullptr, kMatchCase), NO_ERROR);
  EXPECT_EQ(Step(d), Where("M0:xcat"));
}

// The progress callback can stop a search; the direct form reports a completed search as 3.
TEST_F(FindPhases, DirectFindReportsCompletionAsNotYetAndCallbackStops) {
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

TEST_F(FindPhases, EmptyFindTextFindsNothingAndChangesNothing) {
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

TEST_F(FindPhases, DefaultFindStringIsTheSelectedWord) {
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

TEST_F(FindPhases, ReplaceReplacesTheSelectedMatchAndFindsTheNext) {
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
TEST_F(FindPhases, ReplaceAllIsOneStepAndKeepsTheSelectionOnItsText) {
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
TEST_F(FindPhases, ReplaceAllCountGrowsAcrossContinuedCalls) {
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
TEST_F(FindPhases, DirectReplaceAndReplaceAll) {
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

TEST_F(FindPhases, MultiFindCollectsAdjoiningRangesAndEndTellsEachView) {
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

// A replace-all saved as a copy: antiword reads the replaced text, and so does the model when it
// opens the copy again.
TEST(WordModelFind, ReplaceAllSavedCopyReadsAsReplaced) {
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
  VFile copy;
  ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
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

}  // namespace
}  // namespace lettrino::test
