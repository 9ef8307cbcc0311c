/*
 * Tests an undo log that gathers edits into one record in memory and appends it to a file as 18
 * bytes. BeginChangeRun opens a run together with its first change, the edit calls fold into that
 * change, and ending the change writes it and clears the memory. The file position is the shared
 * state: loading, seeking, truncating and recovery all work from it, so many tests check it after
 * each step. Expected records are spelled out as bytes, which fixes the file format as well as the
 * behaviour.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/tests/TestBytes.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::Join;
using test::LogRecord;
using test::SelectionRecord;

// An edit made with this value is stored in the log with 0x7FFE7FFE as its text box.
constexpr int kNone = DGenericChange::kNoTextbox;

// A change log over a private temporary file.
class GenericChangeTest : public ::testing::Test {
 protected:
  // Starts with an empty log: 0 is the record to resume at, and true lets the file be created. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(log.Load(&domains, &extender, "42", 0, true), NO_ERROR); }
  // Opens a run in a story of the fixture's document.
  BrmResult BeginRunIn(DomainType story) {
    // The story must be made current first, because the run takes its story from the domain
    // manager when it begins.
    domains.SetCurrentDomain(story, nullptr);
    return log.BeginChangeRun();
  }

  Bytes FileBytes() { return test::FileContent(log.GetLogFile()); }

  unsigned Position() {
    unsigned position = 0;
    EXPECT_EQ(log.GetPosition(&position), NO_ERROR);
    return position;
  }

  // Appends raw records: each is {start, textbox, removed, added, flags word}.
  void WriteRaw(const Bytes& bytes) {
    unsigned written = 0;
    // Writes at the current file position and moves it on, so afterwards the log stands behind the
    // new records.
    ASSERT_EQ(log.GetLogFile()->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written), NO_ERROR);
  }

  // Declaration order matters: domains is built on fib, and log, declared last, is destroyed
  // before the objects it was loaded with.
  test::FakeExtender extender{officina::test::MakeTempDir()};
  test::FakeFib fib{{100, 20, 30, 0, 10, 5, 7}};
  DDomainManager domains{&fib};
  DGenericChange log;
};

struct RecordCase {
  const char* name;
  DomainType story;
  std::function<void(DGenericChange&)> edit;
  Bytes expected;
};

TEST_F(GenericChangeTest, SingleRecordRunsAreWrittenAsStored) {
  // The flags word holds the story in its low three bits, the kind above them and the flags in the
  // high byte. 0x0309 is story 1, kind 1, and 0x03 marks a record that both opens and closes its
  // run. A deletion's start is the end of the removed range, so 10 to 13 is stored as start 13,
  // removed 3. Formatting stores its end position in the removed field. Backspaces first cancel
  // typed text: removing 39 to 42 after typing two characters leaves 1 removed and 0 added.
  const std::vector<RecordCase> cases = {
      {"five typed, two backspaces", kDomainMain,
       [](DGenericChange& g) {
         for (unsigned i = 0; i < 5; ++i) g.AddText(kNone, 10 + i, 1);
         g.RemoveText(kNone, 14, 15);
         g.RemoveText(kNone, 13, 14);
       },
       LogRecord(10, 0x7FFE7FFE, 0, 3, 0x0300)},
      {"deletion of 10 to 13", kDomainMain, [](DGenericChange& g) { g.RemoveText(kNone, 10, 13); },
       LogRecord(13, 0x7FFE7FFE, 3, 0, 0x0300)},
      {"formatting of 4 to 9 in a footnote", kDomainFootnote,
       [](DGenericChange& g) {
         g.SetKind(kChangeFormat);
         g.FormatText(kNone, 4, 9);
       },
       LogRecord(4, 0x7FFE7FFE, 9, 0, 0x0309)},
      {"typing past a backspace over earlier text", kDomainTextbox,
       [](DGenericChange& g) {
         g.AddText(3, 40, 2);
         g.RemoveText(3, 39, 42);
       },
       LogRecord(40, 3, 1, 0, 0x0305)},
      {"a hyperlink with every flag", kDomainHeaderTextbox,
       [](DGenericChange& g) {
         g.SetKind(kChangeHyperlink);
         g.AddText(kNone, 7, 4);
         for (auto flag : {DGenericChange::kRedrawFromParagraphStart, DGenericChange::kRedrawToParagraphEnd,
                           DGenericChange::kEditsPropagated, DGenericChange::kSeveralSelections,
                           DGenericChange::kSeveralPlaces, DGenericChange::kRepaginate})
           g.SetFlag(flag, true);
       },
       LogRecord(7, 0x7FFE7FFE, 0, 4, 0xFF2E)},
      {"no position recorded", kDomainMain, [](DGenericChange& g) { g.SetKind(kChangeFormat); },
       LogRecord(0x3FFFFFFF, 0x7FFE7FFE, 0, 0, 0x0308)},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one log, so each starts from an empty file and can compare the whole
    // content.
    ASSERT_EQ(log.ResetChangeFile(), NO_ERROR);
    ASSERT_EQ(BeginRunIn(c.story), NO_ERROR);
    c.edit(log);
    EXPECT_TRUE(log.IsInRun());
    EXPECT_EQ(log.EndChangeRun(), NO_ERROR);
    EXPECT_FALSE(log.IsInRun());
    EXPECT_FALSE(log.IsInChange());
    EXPECT_EQ(FileBytes(), c.expected);
    // Once written, the record in memory is blank again: no start, and 7 as the story, which none
    // of the cases uses.
    EXPECT_FALSE(log.HasStart());
    EXPECT_EQ(log.GetStory(), 7);
  }
}

TEST_F(GenericChangeTest, TwoRecordRunMarksItsEnds) {
  ASSERT_EQ(BeginRunIn(kDomainMain), NO_ERROR);
  log.AddText(kNone, 0, 2);
  ASSERT_EQ(log.EndChange(), NO_ERROR);
  ASSERT_EQ(log.BeginChange(), NO_ERROR);
  log.SetKind(kChangeFormat);
  log.FormatText(kNone, 0, 2);
  ASSERT_EQ(log.EndChangeRun(), NO_ERROR);
  // The first record carries only the opening bit 0x01 and the second only the closing bit 0x02.
  // Undo needs these marks to find where a run ends.
  EXPECT_EQ(FileBytes(), Join({LogRecord(0, 0x7FFE7FFE, 0, 2, 0x0100), LogRecord(0, 0x7FFE7FFE, 2, 0, 0x0208)}));
  EXPECT_EQ(Position(), 36u);
}

TEST_F(GenericChangeTest, FormatTextLeavesTextKindsAlone) {
  ASSERT_EQ(BeginRunIn(kDomainMain), NO_ERROR);
  log.AddText(kNone, 5, 1);
  // The change is still a text edit, so the call must not overwrite its start, counts or text box.
  // After SetKind the same call replaces all four.
  log.FormatText(4, 1, 9);
  EXPECT_EQ(log.GetStart(), 5u);
  EXPECT_EQ(log.GetAdded(), 1u);
  EXPECT_EQ(log.GetRemoved(), 0u);
  EXPECT_EQ(log.GetTextboxId(), kNone);
  log.SetKind(kChangeTableColumns);
  log.FormatText(4, 1, 9);
  EXPECT_EQ(log.GetStart(), 1u);
  EXPECT_EQ(log.GetRemoved(), 9u);
  EXPECT_EQ(log.GetAdded(), 0u);
  EXPECT_EQ(log.GetTextboxId(), 4);
}

TEST_F(GenericChangeTest, ReversedRemovalCountsNothing) {
  ASSERT_EQ(BeginRunIn(kDomainMain), NO_ERROR);
  // The end lies before the start, and an unsigned 10 - 13 would wrap to a huge count. The removed
  // count stays 0 and the start is still taken from the end argument.
  log.RemoveText(kNone, 13, 10);
  EXPECT_EQ(log.GetStart(), 10u);
  EXPECT_EQ(log.GetRemoved(), 0u);
}

TEST_F(GenericChangeTest, WalksBackAndForthOverRecords) {
  WriteRaw(
      Join({LogRecord(1, 0x7FFE7FFE, 0, 1, 0x0300), LogRecord(2, 9, 5, 0, 0x010D), LogRecord(3, 9, 7, 0, 0xA20D)}));
  ASSERT_EQ(Position(), 54u);

  // Going back moves the position down by one record, 54 to 36, and leaves it at the start of the
  // record just loaded. Going forward leaves it behind the record, so a step forward after a step
  // back loads the same one again.
  ASSERT_EQ(log.LoadPreviousChange(), NO_ERROR);
  EXPECT_EQ(Position(), 36u);
  EXPECT_EQ(log.GetStart(), 3u);
  EXPECT_EQ(log.GetRemoved(), 7u);
  EXPECT_EQ(log.GetTextboxId(), 9);
  EXPECT_EQ(log.GetStory(), 5);
  EXPECT_EQ(log.GetKind(), 1u);
  EXPECT_TRUE(log.GetFlag(DGenericChange::kLastOfRun));
  EXPECT_TRUE(log.GetFlag(DGenericChange::kSeveralSelections));
  EXPECT_TRUE(log.GetFlag(DGenericChange::kRepaginate));
  EXPECT_FALSE(log.GetFlag(DGenericChange::kFirstOfRun));

  ASSERT_EQ(log.LoadPreviousChange(), NO_ERROR);
  ASSERT_EQ(log.LoadPreviousChange(), NO_ERROR);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(log.GetStart(), 1u);
  // Blanking the record first makes the next check meaningful: if the call below loaded anything,
  // HasStart would be true.
  log.ClearLoadedChange();
  EXPECT_FALSE(log.HasStart());
  // Nothing before the first record: the position and record stay.
  ASSERT_EQ(log.LoadPreviousChange(), NO_ERROR);
  EXPECT_EQ(Position(), 0u);
  EXPECT_FALSE(log.HasStart());

  ASSERT_EQ(log.LoadNextChange(), NO_ERROR);
  EXPECT_EQ(Position(), 18u);
  EXPECT_EQ(log.GetStart(), 1u);
  ASSERT_EQ(log.SeekToChange(2), NO_ERROR);
  ASSERT_EQ(log.LoadNextChange(), NO_ERROR);
  EXPECT_EQ(Position(), 54u);
  log.ClearLoadedChange();
  ASSERT_EQ(log.LoadNextChange(), NO_ERROR);
  EXPECT_EQ(Position(), 54u);
  EXPECT_FALSE(log.HasStart());
}

TEST_F(GenericChangeTest, ClearLoadedChangeKeepsARecordBeingBuilt) {
  ASSERT_EQ(BeginRunIn(kDomainMain), NO_ERROR);
  log.AddText(kNone, 3, 1);
  // A change is open here, so the record is unsaved work and not a loaded copy, and it must
  // survive.
  log.ClearLoadedChange();
  EXPECT_EQ(log.GetStart(), 3u);
}

TEST_F(GenericChangeTest, DamagedTailIsNeverRead) {
  WriteRaw(Join({LogRecord(1, 0x7FFE7FFE, 0, 1, 0x0300), Bytes(10, 0xEE)}));
  // The file has 18 + 10 = 28 bytes, so only one whole record counts. LoadNextChange treats the
  // tail as the end of the log and succeeds without loading, while LoadChange reports a position
  // error.
  ASSERT_EQ(log.SeekToChange(1), NO_ERROR);
  EXPECT_EQ(Position(), 18u);
  EXPECT_EQ(log.LoadNextChange(), NO_ERROR);
  EXPECT_FALSE(log.HasStart());
  EXPECT_EQ(Position(), 18u);
  EXPECT_EQ(log.LoadChange(), wdmErrFilePositionError);
  // A resume number beyond the log stops at its last whole record and grows nothing.
  ASSERT_EQ(log.SeekToChange(0xFFFFFFFF), NO_ERROR);
  EXPECT_EQ(Position(), 18u);
  EXPECT_EQ(FileBytes().size(), 28u);
}

TEST_F(GenericChangeTest, TruncateAndResetCutTheLog) {
  WriteRaw(Join({LogRecord(1, 0x7FFE7FFE, 0, 1, 0x0300), LogRecord(2, 0x7FFE7FFE, 0, 1, 0x0300)}));
  ASSERT_EQ(log.SeekToChange(1), NO_ERROR);
  // The cut falls at the current position, here 18, so the second record goes. A second call finds
  // nothing behind the position and changes nothing.
  ASSERT_EQ(log.TruncateChangeFile(), NO_ERROR);
  EXPECT_EQ(FileBytes().size(), 18u);
  ASSERT_EQ(log.TruncateChangeFile(), NO_ERROR);
  EXPECT_EQ(FileBytes().size(), 18u);
  ASSERT_EQ(log.ResetChangeFile(), NO_ERROR);
  EXPECT_TRUE(FileBytes().empty());
  EXPECT_EQ(Position(), 0u);
}

TEST_F(GenericChangeTest, RecoveryCountsWholeRuns) {
  // Runs: [0], [1 2], [3 ...cut off.
  WriteRaw(Join({LogRecord(0, 0, 0, 1, 0x0300), LogRecord(0, 0, 0, 1, 0x0100), LogRecord(0, 0, 0, 1, 0x0200),
                 LogRecord(0, 0, 0, 1, 0x0100)}));
  ASSERT_EQ(log.SeekToChange(1), NO_ERROR);
  struct Case {
    unsigned count;
    unsigned valid;
  };
  // The records up to the last one among the first `count` that closes a run.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{5, 3}, Case{0xFFFFFFFF, 3}}) {
    SCOPED_TRACE(c.count);
    unsigned valid = 99;
    ASSERT_EQ(log.GetNumberOfCompleteRecords(&valid, c.count), NO_ERROR);
    EXPECT_EQ(valid, c.valid);
    // The scan must put the position back where SeekToChange left it.
    EXPECT_EQ(Position(), 18u);
  }
  EXPECT_EQ(log.GetNumberOfCompleteRecords(nullptr), generalErrInvalidParameter);
}

TEST(GenericChangeNoFile, FailedWriteStillEndsTheChange) {
  DGenericChange log;
  ASSERT_EQ(log.BeginChangeRun(), NO_ERROR);
  EXPECT_EQ(log.GetStory(), DGenericChange::kNoStory);
  log.AddText(kNone, 1, 1);
  // No file is bound, so the write fails. The change is closed and its record cleared all the
  // same, but the run stays open.
  EXPECT_NE(log.EndChangeRun(), NO_ERROR);
  EXPECT_FALSE(log.IsInChange());
  EXPECT_TRUE(log.IsInRun());
  EXPECT_FALSE(log.HasStart());
  EXPECT_EQ(log.FlushChangeFile(), NO_ERROR);
  EXPECT_EQ(log.BindLogFile(nullptr, 0), generalErrInvalidParameter);
  EXPECT_EQ(log.Load(nullptr, nullptr, "1", 0, true), generalErrInvalidParameter);
  EXPECT_EQ(log.GetCurrentChangeNumber(), 0u);
  EXPECT_EQ(log.UnLoad(true), NO_ERROR);
}

// The log file lives beside the other working files; reopening finds the resume record, and unloading
// with remove deletes it. The change numbers are the save state's.
TEST_F(GenericChangeTest, WorkingFileAndSaveState) {
  const std::string path = extender.PathOf("42GChange.brm");
  for (unsigned i = 0; i < 3; ++i) {
    ASSERT_EQ(BeginRunIn(kDomainMain), NO_ERROR);
    log.AddText(kNone, i, 1);
    ASSERT_EQ(log.EndChangeRun(), NO_ERROR);
  }
  // Unloading with false keeps the file, which now holds three records of 18 bytes.
  ASSERT_EQ(log.UnLoad(false), NO_ERROR);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &bytes));
  EXPECT_EQ(bytes.size(), 54u);
  // Resuming at record 2 puts the position at 2 * 18 = 36, so the step back loads the second
  // record, whose start is 1.
  ASSERT_EQ(log.Load(&domains, &extender, "42", 2, false), NO_ERROR);
  EXPECT_EQ(Position(), 36u);
  ASSERT_EQ(log.LoadPreviousChange(), NO_ERROR);
  EXPECT_EQ(log.GetStart(), 1u);

  DataLoadParams params;
  params.extender = &extender;
  params.workingFilePrefix = "42";
  DWordState state;
  ASSERT_EQ(state.Load(&params, nullptr, nullptr), NO_ERROR);
  log.SetWordState(&state);
  // Two changes ended and one undone leave the current number at 1, while the count stays 2.
  ASSERT_EQ(state.EndChange(), NO_ERROR);
  ASSERT_EQ(state.EndChange(), NO_ERROR);
  ASSERT_EQ(state.Undo(), NO_ERROR);
  EXPECT_EQ(log.GetCurrentChangeNumber(), 1u);
  EXPECT_EQ(log.GetChangeCount(), 2u);

  ASSERT_EQ(log.UnLoad(true), NO_ERROR);
  EXPECT_FALSE(officina::test::ReadFileBytes(path, &bytes));
  DGenericChange missing;
  // No log was created under this prefix, and with false as the last argument Load must fail
  // instead of making one.
  EXPECT_NE(missing.Load(&domains, &extender, "43", 0, false), NO_ERROR);
}

}  // namespace
}  // namespace lettrino
