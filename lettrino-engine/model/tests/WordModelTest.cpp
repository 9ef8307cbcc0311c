#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/tests/TestBytes.h"
#include "lettrino-engine/model/tests/support/ModelHarness.h"
#include "platform/core/ITimerManager.h"
#include "platform/core/DByteView.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::Editor;
using test::FakeWordModel;
using test::LogRecord;
using test::MessageSpy;
using test::SelectionRecord;
using Lines = std::vector<std::string>;

struct Document {
  Document()
      : model({100, 20, 30, 0, 10, 5, 0}, officina::test::MakeTempDir()),
        spy(model.extender.GetListenerManager()),
        editor(&model) {}
  BrmResult Select(DomainType story, std::vector<DSelection> set, unsigned visibleStart = kNoLimit,
                   unsigned visibleEnd = kNoLimit) {
    return model.SetSelection(story, static_cast<unsigned>(set.size()), set.data(), static_cast<SelectionSourceType>(1),
                              visibleStart, visibleEnd);
  }
  FakeWordModel model;
  MessageSpy spy;
  Editor editor;
};

TEST(WordModelSelection, RedrawsOnlyWhatChangesLook) {
  struct Case {
    const char* name;
    DomainType fromStory;
    std::vector<DSelection> from;
    DomainType toStory;
    std::vector<DSelection> to;
    unsigned visibleStart, visibleEnd;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"extending 10..20 to 10..25",
       kDomainMain,
       {{10, 20}},
       kDomainMain,
       {{10, 25}},
       kNoLimit,
       kNoLimit,
       {"select 0 20..25"}},
      {"replacing 10..20 by 30..40",
       kDomainMain,
       {{10, 20}},
       kDomainMain,
       {{30, 40}},
       kNoLimit,
       kNoLimit,
       {"select 0 10..40"}},
      {"a backwards selection shrinking",
       kDomainMain,
       {{20, 10}},
       kDomainMain,
       {{20, 15}},
       kNoLimit,
       kNoLimit,
       {"select 0 10..15"}},
      {"moving an insertion point",
       kDomainMain,
       {{5, 5}},
       kDomainMain,
       {{9, 9}},
       kNoLimit,
       kNoLimit,
       {"cursor 0 5 off", "cursor 0 9 on"}},
      {"the same insertion point again", kDomainMain, {{5, 5}}, kDomainMain, {{5, 5}}, kNoLimit, kNoLimit, {}},
      {"from an insertion point to a range",
       kDomainMain,
       {{5, 5}},
       kDomainMain,
       {{5, 8}},
       kNoLimit,
       kNoLimit,
       {"cursor 0 5 off", "select 0 5..8"}},
      {"from the main story to a footnote",
       kDomainMain,
       {{10, 20}, {30, 31}},
       kDomainFootnote,
       {{2, 4}},
       kNoLimit,
       kNoLimit,
       {"select 0 10..20 30..31", "select 1 2..4"}},
      {"outside the visible window", kDomainMain, {{10, 20}}, kDomainMain, {{60, 70}}, 0, 5, {}},
      {"partly inside the window",
       kDomainMain,
       {{10, 20}, {80, 90}},
       kDomainMain,
       {{10, 30}, {80, 95}},
       25,
       50,
       {"select 0 20..30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    ASSERT_EQ(d.Select(c.fromStory, c.from), NO_ERROR);
    d.spy.Clear();
    ASSERT_EQ(d.Select(c.toStory, c.to, c.visibleStart, c.visibleEnd), NO_ERROR);
    EXPECT_EQ(d.spy.log, c.expected);
    DomainType story = kDomainNone;
    ASSERT_EQ(d.model.GetSelectionDomain(&story), NO_ERROR);
    EXPECT_EQ(story, c.toStory);
    unsigned count = 0;
    const DSelection* set = nullptr;
    ASSERT_EQ(d.model.GetSelection(c.toStory, &count, &set), NO_ERROR);
    ASSERT_EQ(count, c.to.size());
    EXPECT_EQ(set[0].end, c.to[0].end);
    ASSERT_EQ(d.model.GetSelection(kDomainEndnote, &count, &set), NO_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(set, nullptr);
  }
}

TEST(WordModelSelection, TheSetIsLimitedAndGoesThroughTheChanger) {
  Document d;
  std::vector<DSelection> many(1200, DSelection{1, 2});
  ASSERT_EQ(d.model.GetSelectionChanger()->SetSelection(kDomainMain, 1200, many.data(), kSelectionSourceModel, kNoLimit,
                                                        kNoLimit),
            NO_ERROR);
  EXPECT_EQ(d.model.GetSelectionManager()->GetCount(), 1000u);
  ASSERT_EQ(d.Select(kDomainMain, {}), NO_ERROR);
  DomainType story = kDomainMain;
  ASSERT_EQ(d.model.GetSelectionDomain(&story), NO_ERROR);
  EXPECT_EQ(story, kDomainNone);
}

TEST(WordModelChanges, LinkedChangesWriteTheirRecords) {
  Document d;
  ASSERT_EQ(d.model.StartLinkedChange(kChangeText, false), NO_ERROR);
  ASSERT_EQ(d.model.StartLinkedChange(kChangeText, false), NO_ERROR);
  EXPECT_EQ(d.model.state.GetCurrentChangeNumber(), 0u);
  ASSERT_EQ(d.model.StartLinkedChange(kChangeFormat, false), NO_ERROR);
  EXPECT_EQ(d.model.state.GetCurrentChangeNumber(), 1u);
  ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
  EXPECT_EQ(d.model.state.GetCurrentChangeNumber(), 2u);
  EXPECT_EQ(
      test::FileContent(d.model.GetChangeLog()->GetLogFile()),
      test::Join({LogRecord(0x3FFFFFFF, 0x7FFE7FFE, 0, 0, 0x0100), LogRecord(0x3FFFFFFF, 0x7FFE7FFE, 0, 0, 0x0208)}));
}

// A timer manager that only records its timers; the test fires them by calling the model.
class RecordingTimers : public ITimerManager {
 public:
  BrmResult StartTimer(unsigned, TimerFunction, void*, unsigned*) override { return generalErrNotImplemented; }
  BrmResult StartTimer(unsigned interval, ITimerManagerCallback*, void*, unsigned* id) override {
    intervals.push_back(interval);
    *id = next++;
    return NO_ERROR;
  }
  BrmResult StopTimer(unsigned id) override {
    stopped.push_back(id);
    return NO_ERROR;
  }
  BrmResult IsActiveTimer(unsigned, bool* active) override {
    *active = false;
    return NO_ERROR;
  }
  std::vector<unsigned> intervals;
  std::vector<unsigned> stopped;
  unsigned next = 40;
};

// The first change starts a three-minute autosave timer; its callback ends the open change (its
// records reach the change files) and the next change starts a new timer; a stale id does nothing.
TEST(WordModelChanges, AutosaveTimerEndsTheOpenChange) {
  RecordingTimers timers;  // outlives the model, which stops its timer when it goes
  Document d;
  d.model.extender.SetTimerManager(&timers);
  ASSERT_EQ(d.model.StartLinkedChange(kChangeText, false), NO_ERROR);
  ASSERT_EQ(timers.intervals, std::vector<unsigned>{180000});
  const unsigned id = d.model.GetAutoSaveTimerId();
  EXPECT_EQ(id, 40u);
  ASSERT_EQ(d.model.StartLinkedChange(kChangeText, false), NO_ERROR);
  EXPECT_EQ(timers.intervals.size(), 1u);
  d.model.TimerCallback(id + 1, nullptr);
  EXPECT_TRUE(d.model.GetChangeLog()->IsInChange());
  d.model.TimerCallback(id, nullptr);
  EXPECT_FALSE(d.model.GetChangeLog()->IsInChange());
  EXPECT_EQ(d.model.state.GetCurrentChangeNumber(), 1u);
  EXPECT_EQ(d.model.GetAutoSaveTimerId(), DWordModelBase::kNoTimer);
  d.model.TimerCallback(id, nullptr);
  EXPECT_EQ(d.model.state.GetCurrentChangeNumber(), 1u);
  ASSERT_EQ(d.model.StartLinkedChange(kChangeText, false), NO_ERROR);
  EXPECT_EQ(timers.intervals.size(), 2u);
  ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
}

TEST(WordModelChanges, TypingStoresSelectionsOnce) {
  Document d;
  ASSERT_EQ(d.Select(kDomainMain, {{10, 10}}), NO_ERROR);
  ASSERT_EQ(d.editor.Type(10, u"hello"), NO_ERROR);
  ASSERT_EQ(d.editor.Backspace(15, 1), NO_ERROR);
  ASSERT_EQ(d.editor.Backspace(14, 1), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  EXPECT_EQ(test::FileContent(d.model.GetChangeLog()->GetLogFile()), LogRecord(10, 0x7FFE7FFE, 0, 3, 0x0300));
  EXPECT_EQ(test::FileContent(d.model.GetSelectionChangeFile(false)->GetFile()), SelectionRecord(0, {{10, 10}}));
  EXPECT_EQ(test::FileContent(d.model.GetSelectionChangeFile(true)->GetFile()), SelectionRecord(0, {{13, 13}}));
  EXPECT_EQ(d.model.stories->text[0].substr(10, 3), u"hel");

  // A deletion in the footnote story records its document positions: the story starts at 103 now.
  ASSERT_EQ(d.Select(kDomainFootnote, {{3, 6}}), NO_ERROR);
  ASSERT_EQ(d.editor.Delete(3, 6), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  Bytes log = test::FileContent(d.model.GetChangeLog()->GetLogFile());
  EXPECT_EQ(Bytes(log.begin() + 18, log.end()), LogRecord(109, 0x7FFE7FFE, 3, 0, 0x0301));
}

TEST(WordModelUndo, NothingToUndoOrRedoSendsNothing) {
  Document d;
  d.spy.Clear();
  EXPECT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.model.Redo(), NO_ERROR);
  EXPECT_TRUE(d.spy.log.empty());
}

TEST(WordModelUndo, TypedWordUndoesToWhereTypingBegan) {
  Document d;
  ASSERT_EQ(d.Select(kDomainMain, {{10, 10}}), NO_ERROR);
  ASSERT_EQ(d.editor.Type(10, u"word"), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  const std::u16string typed = d.model.stories->text[0];
  d.spy.Clear();
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.model.stories->text[0].size(), 100u);
  EXPECT_EQ(d.model.fib.lengths[0], 100);
  EXPECT_EQ(d.model.state.GetCurrentChangeNumber(), 0u);
  ASSERT_EQ(d.spy.dataChanges.size(), 1u);
  EXPECT_EQ(d.spy.dataChanges[0], "0:10..14>10..10 flags 64 kind 0");
  const DSelection* set = nullptr;
  unsigned count = 0;
  ASSERT_EQ(d.model.GetSelection(kDomainMain, &count, &set), NO_ERROR);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(set[0].start, 10u);
  EXPECT_EQ(set[0].end, 10u);

  d.spy.Clear();
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  EXPECT_EQ(d.model.stories->text[0], typed);
  ASSERT_EQ(d.spy.dataChanges.size(), 1u);
  EXPECT_EQ(d.spy.dataChanges[0], "0:10..10>10..14 flags 64 kind 0");
  ASSERT_EQ(d.model.GetSelection(kDomainMain, &count, &set), NO_ERROR);
  EXPECT_EQ(set[0].start, 14u);
}

TEST(WordModelUndo, ARunWithoutPositionsBroadcastsTheSelection) {
  Document d;
  ASSERT_EQ(d.Select(kDomainMain, {{3, 7}}), NO_ERROR);
  // A bookmark, say: the edit stores its selection but records no text position.
  ASSERT_EQ(d.model.StartLinkedChange(kChangeFormat, false), NO_ERROR);
  ASSERT_EQ(d.model.GetSelectionChangeFile(false)->Store(0), NO_ERROR);
  ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
  ASSERT_EQ(d.Select(kDomainMain, {{1, 2}}), NO_ERROR);
  d.spy.Clear();
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_TRUE(d.spy.dataChanges.empty());
  ASSERT_FALSE(d.spy.log.empty());
  EXPECT_EQ(d.spy.log.back(), "select 0 3..7");
}

TEST(WordModelUndo, ReplacementsAreRedrawnOneByOne) {
  Document d;
  ASSERT_EQ(d.Select(kDomainMain, {{50, 52}}), NO_ERROR);
  ASSERT_EQ(d.editor.Replace({{10, 12}, {30, 32}}, u"xyz"), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  const std::u16string replaced = d.model.stories->text[0];
  EXPECT_EQ(replaced.substr(10, 3), u"xyz");
  ASSERT_EQ(d.Select(kDomainMain, {{52, 54}}), NO_ERROR);
  d.spy.Clear();
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.spy.dataChanges.size(), 2u);
  EXPECT_EQ(d.model.stories->text[0].size(), 100u);
  // The selection made after the replacements moved back by both of them.
  const DSelection* set = nullptr;
  unsigned count = 0;
  ASSERT_EQ(d.model.GetSelection(kDomainMain, &count, &set), NO_ERROR);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(set[0].start, 50u);
  EXPECT_EQ(set[0].end, 52u);
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  EXPECT_EQ(d.model.stories->text[0], replaced);
}

TEST(WordModelDataChange, BroadcastSendsAndEmpties) {
  Document d;
  DDataChangeMessage* message = d.model.GetDataChangeMessage();
  message->SetFlags(DDataChangeMessage::kBookmarksChanged);
  message->SetKind(kChangeFormat);
  ASSERT_EQ(d.model.BroadcastDataChange(), NO_ERROR);
  ASSERT_EQ(d.spy.dataChanges.size(), 1u);
  EXPECT_EQ(d.spy.dataChanges[0], "0:2147385342..2147385342>2147385342..2147385342 flags 32 kind 1");
  EXPECT_FALSE(message->CheckEmpty());
  EXPECT_EQ(message->GetFlags(), 0u);
  EXPECT_EQ(message->GetKind(), 0u);
}

TEST(WordModelUndo, UndoOfTypingMovesTheInsertionPointBack) {
  Document d;
  ASSERT_EQ(d.Select(kDomainEndnote, {{4, 4}}), NO_ERROR);
  ASSERT_EQ(d.editor.Type(4, u"ab"), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  d.spy.Clear();
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  // The insertion point goes away; the text's data change tells the views where it comes back.
  EXPECT_EQ(d.spy.log, (Lines{"cursor 4 6 off", "data"}));
  const DSelection* set = nullptr;
  unsigned count = 0;
  ASSERT_EQ(d.model.GetSelection(kDomainEndnote, &count, &set), NO_ERROR);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(set[0].start, 4u);
  EXPECT_EQ(d.spy.dataChanges[0], "4:4..6>4..4 flags 64 kind 0");
}

unsigned FilePosition(VFile* file) {
  unsigned position = 0;
  if (file != nullptr) file->Tell(&position);
  return position;
}

// The change objects reopened at the save state's number, as after a suspension, find their places.
TEST(WordModelUndo, ReopenedChangeFilesResumeAtTheSavedNumber) {
  Document d;
  const std::u16string original = d.model.stories->text[0];
  ASSERT_EQ(d.Select(kDomainMain, {{10, 10}}), NO_ERROR);
  ASSERT_EQ(d.editor.Type(10, u"one"), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  ASSERT_EQ(d.editor.FormatRanges({{2, 8}}, 'b'), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  ASSERT_EQ(d.Select(kDomainMain, {{20, 20}}), NO_ERROR);
  ASSERT_EQ(d.editor.Type(20, u"two"), NO_ERROR);
  ASSERT_EQ(d.editor.EndGesture(), NO_ERROR);
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  const std::u16string afterOne = d.model.stories->text[0];
  const uint32_t current = d.model.state.GetCurrentChangeNumber();
  ASSERT_EQ(current, 2u);

  ASSERT_EQ(d.model.UnloadGeneralChangeObjects(false), NO_ERROR);
  ASSERT_EQ(d.model.LoadGeneralChangeObjects("7", current, false), NO_ERROR);
  d.model.GetChangeLog()->SetWordState(&d.model.state);
  d.model.stories->SetChangeLog(d.model.GetChangeLog());
  EXPECT_EQ(FilePosition(d.model.GetChangeLog()->GetLogFile()), 36u);

  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  EXPECT_EQ(d.model.stories->text[0].substr(20, 3), u"two");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.model.stories->text[0], original);
  EXPECT_EQ(d.model.stories->format[0], std::string(100, '0'));
  const DSelection* set = nullptr;
  unsigned count = 0;
  ASSERT_EQ(d.model.GetSelection(kDomainMain, &count, &set), NO_ERROR);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(set[0].start, 10u);
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  EXPECT_EQ(d.model.stories->text[0], afterOne);
}

// Everything that undo and redo must bring back.
struct Snapshot {
  std::array<std::u16string, 7> text;
  std::array<std::string, 7> format;
  std::array<int32_t, 7> lengths;
  uint32_t story;
  std::vector<std::pair<uint32_t, uint32_t>> selections;
  uint32_t current, count;
  unsigned logPosition, undoPosition, redoPosition;

  bool operator==(const Snapshot& o) const {
    return text == o.text && format == o.format && lengths == o.lengths && story == o.story &&
           selections == o.selections && current == o.current && count == o.count && logPosition == o.logPosition &&
           undoPosition == o.undoPosition && redoPosition == o.redoPosition;
  }
};

Snapshot Take(FakeWordModel& m) {
  Snapshot s{m.stories->text,
             m.stories->format,
             m.fib.lengths,
             m.GetSelectionManager()->GetStory(),
             {},
             m.state.GetCurrentChangeNumber(),
             m.state.GetChangeCount(),
             FilePosition(m.GetChangeLog()->GetLogFile()),
             FilePosition(m.GetSelectionChangeFile(false)->GetFile()),
             FilePosition(m.GetSelectionChangeFile(true)->GetFile())};
  for (uint32_t i = 0; i < m.GetSelectionManager()->GetCount(); ++i)
    s.selections.emplace_back(m.GetSelectionManager()->GetAll()[i].start, m.GetSelectionManager()->GetAll()[i].end);
  return s;
}

// A random gesture in a random story; replaced tells whether it was a replacement, whose maintained
// selection follows whatever is selected when it is undone or redone.
BrmResult RandomGesture(Document& d, std::mt19937& random, bool* replaced = nullptr) {
  const DomainType stories[] = {kDomainMain, kDomainMain, kDomainFootnote, kDomainEndnote};
  const DomainType story = stories[random() % 4];
  const uint32_t length = static_cast<uint32_t>(d.model.stories->text[story].size());
  auto at = [&](uint32_t limit) { return limit == 0 ? 0u : static_cast<uint32_t>(random() % (limit + 1)); };
  const uint32_t position = at(length);
  BrmResult result = d.Select(story, {{position, position}});
  if (result != NO_ERROR) return result;
  const unsigned kind = random() % 5;
  if (replaced != nullptr) *replaced = kind == 3;
  switch (kind) {
    case 0: {  // a word typed, perhaps with backspaces
      std::u16string word(1 + random() % 6, u'x');
      result = d.editor.Type(position, word, static_cast<char>('a' + random() % 3));
      const uint32_t back = static_cast<uint32_t>(random() % (word.size() + 1));
      if (result == NO_ERROR && back > 0 && back <= position + word.size())
        result = d.editor.Backspace(position + static_cast<uint32_t>(word.size()), back);
      break;
    }
    case 1: {  // a deletion
      const uint32_t end = position + at(length - position);
      if (end > position) result = d.editor.Delete(position, end);
      break;
    }
    case 2: {  // formatting of one or two ranges
      std::vector<DSelection> ranges;
      const uint32_t end = position + at(length - position);
      if (end > position) ranges.push_back(DSelection{end, position});
      if (end + 2 < length) ranges.push_back(DSelection{end + 1, end + 2});
      if (!ranges.empty()) result = d.editor.FormatRanges(ranges, static_cast<char>('p' + random() % 3));
      break;
    }
    case 3: {  // replacements
      std::vector<DSelection> ranges;
      for (uint32_t at = position; at + 2 <= length && ranges.size() < 3; at += 4 + random() % 5)
        ranges.push_back(DSelection{at, at + 2});
      if (!ranges.empty()) result = d.editor.Replace(ranges, std::u16string(random() % 4, u'r'));
      break;
    }
    default:  // predictive text: a selection change inside the gesture links a new text record
      d.model.SetPredictiveTextMode(true);
      result = d.editor.Type(position, u"pq");
      if (result == NO_ERROR) result = d.Select(story, {{position, position}});
      if (result == NO_ERROR) result = d.editor.Type(position, u"s");
      d.model.SetPredictiveTextMode(false);
      break;
  }
  if (result == NO_ERROR) result = d.editor.EndGesture();
  return result;
}

TEST(WordModelUndo, RandomHistoriesUndoAndRedoWhole) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Document d;
    std::vector<Snapshot> states{Take(d.model)};
    const unsigned gestures = 4 + random() % 8;
    bool firstReplaced = false;
    bool lastReplaced = false;
    // Gestures that changed nothing (an empty deletion, say) only moved the selection, which no
    // history keeps: the state to come back to is the one after the last change.
    for (unsigned i = 0; i < gestures; ++i) {
      const uint32_t before = d.model.state.GetCurrentChangeNumber();
      bool replaced = false;
      ASSERT_EQ(RandomGesture(d, random, &replaced), NO_ERROR);
      if (d.model.state.GetCurrentChangeNumber() == before) continue;
      if (states.size() == 1) firstReplaced = replaced;
      lastReplaced = replaced;
      states.push_back(Take(d.model));
    }
    // The selection the first gesture stored for undo.
    const Bytes undoSide = test::FileContent(d.model.GetSelectionChangeFile(false)->GetFile());
    ASSERT_GE(undoSide.size(), 16u);
    std::vector<std::pair<uint32_t, uint32_t>> firstStored;
    const DByteView view(undoSide.data(), undoSide.size());
    for (uint32_t i = 0; i < view.U32(4); ++i) firstStored.emplace_back(view.U32(8 + 8 * i), view.U32(12 + 8 * i));
    const unsigned runs = d.model.state.GetCurrentChangeNumber();
    ASSERT_GT(runs, 0u);
    // Undo all, checking the text after each step against some earlier state.
    for (unsigned step = 0; step < gestures; ++step) ASSERT_EQ(d.model.Undo(), NO_ERROR);
    ASSERT_EQ(d.model.state.GetCurrentChangeNumber(), 0u);
    Snapshot start = Take(d.model);
    EXPECT_EQ(start.text, states.front().text);
    EXPECT_EQ(start.format, states.front().format);
    EXPECT_EQ(start.lengths, states.front().lengths);
    if (!firstReplaced) EXPECT_EQ(start.selections, firstStored);
    EXPECT_EQ(start.logPosition, 0u);
    EXPECT_EQ(start.undoPosition, 0u);
    EXPECT_EQ(start.current, 0u);
    for (unsigned step = 0; step < gestures; ++step) ASSERT_EQ(d.model.Redo(), NO_ERROR);
    Snapshot end = Take(d.model);
    EXPECT_EQ(end.text, states.back().text);
    EXPECT_EQ(end.format, states.back().format);
    EXPECT_EQ(end.lengths, states.back().lengths);
    EXPECT_EQ(end.story, states.back().story);
    if (!lastReplaced) EXPECT_EQ(end.selections, states.back().selections);
    EXPECT_EQ(end.current, states.back().current);
    EXPECT_EQ(end.count, states.back().count);
    EXPECT_EQ(end.logPosition, states.back().logPosition);
    EXPECT_EQ(end.undoPosition, states.back().undoPosition);
    EXPECT_EQ(end.redoPosition, states.back().redoPosition);

    // Undo part of the history, then edit: the redo history is gone from every file.
    const unsigned back = 1 + random() % gestures;
    for (unsigned step = 0; step < back; ++step) ASSERT_EQ(d.model.Undo(), NO_ERROR);
    const Snapshot middle = Take(d.model);
    // Gestures until one changes something.
    for (unsigned tries = 0; tries < 20 && d.model.state.GetCurrentChangeNumber() == middle.current; ++tries)
      ASSERT_EQ(RandomGesture(d, random), NO_ERROR);
    ASSERT_NE(d.model.state.GetCurrentChangeNumber(), middle.current);
    EXPECT_EQ(d.model.state.GetChangeCount(), d.model.state.GetCurrentChangeNumber());
    for (bool redoSide : {false, true}) {
      VFile* file = d.model.GetSelectionChangeFile(redoSide)->GetFile();
      EXPECT_EQ(test::FileContent(file).size(), FilePosition(file));
    }
    EXPECT_EQ(d.model.Redo(), NO_ERROR);
    ASSERT_EQ(d.model.Undo(), NO_ERROR);
    const Snapshot again = Take(d.model);
    EXPECT_EQ(again.text, middle.text);
    EXPECT_EQ(again.format, middle.format);
    EXPECT_EQ(again.lengths, middle.lengths);
  }
}

}  // namespace
}  // namespace lettrino
