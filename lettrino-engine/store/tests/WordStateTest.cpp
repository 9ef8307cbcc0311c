// The save state: its change numbering, its file "SavedState.brm" written and read back, a recovery
// after a failure, and damaged or newer files.
#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/INonWordFibInfoProvider.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/RecordingViewSuspender.h"
#include "platform/core/DByteView.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

class RangeProvider : public INonWordFibInfoProvider {
 public:
  uint32_t GetDataPos(NonWordPlexTypes type) override { return values[2 * type]; }
  uint32_t GetDataLength(NonWordPlexTypes type) override { return values[2 * type + 1]; }
  void SetDataPos(NonWordPlexTypes type, uint32_t value) override { values[2 * type] = value; }
  void SetDataLength(NonWordPlexTypes type, uint32_t value) override { values[2 * type + 1] = value; }
  uint32_t values[4] = {};
};

// Each test declares the fixture before its states, so the extender that params points to outlives
// them. The prefix is joined directly to the name: "42" gives "42SavedState.brm". Tests that read
// an existing file turn params.create off first.
struct StateFixture {
  StateFixture() : extender(officina::test::MakeTempDir()) {
    params.extender = &extender;
    params.workingFilePrefix = "42";
  }
  std::string Path() const { return extender.PathOf("42SavedState.brm"); }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes;
    officina::test::ReadFileBytes(Path(), &bytes);
    return bytes;
  }
  test::FakeExtender extender;
  DataLoadParams params;
};

TEST(SaveState, ChangeNumbersFollowChangesUndosAndRedos) {
  StateFixture f;
  DWordState state;
  ASSERT_EQ(state.Load(&f.params, nullptr, nullptr), NO_ERROR);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(state.EndChange(), NO_ERROR);
  ASSERT_EQ(state.Undo(), NO_ERROR);
  ASSERT_EQ(state.Undo(), NO_ERROR);
  EXPECT_EQ(state.GetCurrentChangeNumber(), 1u);
  EXPECT_EQ(state.GetChangeCount(), 3u);
  // At change 1 of 3, a new change takes number 2 and cuts the count from 3 to 2: the undone
  // changes 2 and 3 can no longer be redone.
  ASSERT_EQ(state.EndChange(), NO_ERROR);
  EXPECT_EQ(state.GetCurrentChangeNumber(), 2u);
  EXPECT_EQ(state.GetChangeCount(), 2u);
  // Current number and count are both 2, so nothing is left to redo. The call must still succeed
  // and move nothing.
  ASSERT_EQ(state.Redo(), NO_ERROR);
  EXPECT_EQ(state.GetCurrentChangeNumber(), 2u);
  // Three undos from change 2: the third finds nothing to undo, and the unsigned number must stay
  // at 0 instead of wrapping round.
  state.Undo();
  state.Undo();
  state.Undo();
  EXPECT_EQ(state.GetCurrentChangeNumber(), 0u);
}

TEST(SaveState, TheFileIsWrittenAndReadBack) {
  StateFixture f;
  RangeProvider provider;
  // Only the first position and the second length are set, to different values, so a mixed-up
  // order in the file or on the way back would show.
  provider.values[0] = 11;
  provider.values[3] = 44;
  {
    DWordState state;
    ASSERT_EQ(state.Load(&f.params, nullptr, &provider), NO_ERROR);
    // Two changes and one undo leave current number 1 and count 2. The two counters differ, so
    // swapping them in the file would be noticed.
    state.EndChange();
    state.EndChange();
    state.Undo();
    ASSERT_EQ(state.Flush(), NO_ERROR);
    ASSERT_EQ(state.SetState(DWordState::kStateSuspended), NO_ERROR);
    uint32_t offset = 0;
    ASSERT_EQ(state.GetDataLength(&offset), NO_ERROR);
    // With no selection stored: 18 bytes up to and including the range count, no ranges, then four
    // 32-bit provider values, 18 + 0 + 16 = 34.
    EXPECT_EQ(offset, 34u);
    ASSERT_EQ(state.UnLoad(false), NO_ERROR);
  }
  struct stat status = {};
  ASSERT_EQ(::stat(f.Path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::vector<uint8_t> bytes = f.Bytes();
  ASSERT_EQ(bytes.size(), 34u);
  const DByteView v(bytes.data(), bytes.size());
  // The state at 4 takes only 16 bits, so the 32-bit fields after it are not aligned: current
  // number at 6, count at 10, range count at 14. The provider's values start at 18 here because no
  // range comes before them.
  EXPECT_EQ(v.U32(0), 1u);
  EXPECT_EQ(v.U16(4), DWordState::kStateSuspended);
  EXPECT_EQ(v.U32(6), 1u);
  EXPECT_EQ(v.U32(10), 2u);
  EXPECT_EQ(v.U32(18), 11u);
  EXPECT_EQ(v.U32(30), 44u);
  // With create off, Load takes the numbers from the existing file and passes the stored ranges to
  // the new provider through its setters.
  f.params.create = false;
  RangeProvider restored;
  DWordState state;
  ASSERT_EQ(state.Load(&f.params, nullptr, &restored), NO_ERROR);
  EXPECT_EQ(state.GetState(), DWordState::kStateSuspended);
  EXPECT_EQ(state.GetCurrentChangeNumber(), 1u);
  EXPECT_EQ(state.GetChangeCount(), 2u);
  EXPECT_EQ(restored.values[0], 11u);
  EXPECT_EQ(restored.values[3], 44u);
  // Without a provider the four range values are written as 0.
  DWordState plain;
  f.params.create = true;
  // Another prefix gives the new file its own name, so creating it does not touch the file that
  // the second state has loaded.
  f.params.workingFilePrefix = "43";
  ASSERT_EQ(plain.Load(&f.params, nullptr, nullptr), NO_ERROR);
  std::vector<uint8_t> fresh;
  ASSERT_TRUE(officina::test::ReadFileBytes(f.extender.PathOf("43SavedState.brm"), &fresh));
  EXPECT_EQ(fresh, std::vector<uint8_t>({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The view writes its state after the document's and reads it back from there after a reload; a file
// with nothing after the document's state leaves the view as it is; the view's failure is returned.
TEST(SaveState, TheViewsStateFollowsTheDocumentsAndIsReadBack) {
  StateFixture f;
  test::RecordingViewSuspender view;
  {
    DWordState state;
    EXPECT_EQ(state.WriteViewState(&view), generalErrNotInitialized);
    ASSERT_EQ(state.Load(&f.params, nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(state.WriteViewState(nullptr), generalErrNULLPointer);
    // The file ends at 34, just where a view's state would begin. The read succeeds without
    // calling the view, which the empty readAt shows.
    EXPECT_EQ(state.ReadViewState(&view), NO_ERROR);
    EXPECT_TRUE(view.readAt.empty()) << "no view state stored yet";
    state.EndChange();
    ASSERT_EQ(state.Flush(), NO_ERROR);
    ASSERT_EQ(state.WriteViewState(&view), NO_ERROR);
    ASSERT_EQ(state.UnLoad(false), NO_ERROR);
  }
  // The view is told to write at 34, the length of the document's part without ranges. Its own
  // part adds 12 bytes, so the file grows to 46.
  EXPECT_EQ(view.writtenAt, std::vector<uint32_t>{34});
  const std::vector<uint8_t> bytes = f.Bytes();
  ASSERT_EQ(bytes.size(), 46u);
  EXPECT_EQ(DByteView(bytes.data(), bytes.size()).U32(34), test::RecordingViewSuspender::kWords[0]);

  f.params.create = false;
  DWordState state;
  ASSERT_EQ(state.Load(&f.params, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(state.ReadViewState(nullptr), generalErrNULLPointer);
  ASSERT_EQ(state.ReadViewState(&view), NO_ERROR);
  EXPECT_EQ(view.readAt, std::vector<uint32_t>{34});
  EXPECT_TRUE(view.ReadBackWhole());
  // The view state is present this time, so the view is called and its own code must come back
  // unchanged.
  view.readFailure = wpViewErrInvalidParam;
  EXPECT_EQ(state.ReadViewState(&view), wpViewErrInvalidParam);
}

// Builds the fixed fields of a save file in exactly size bytes, the rest zero. The size is not
// derived from the range count, so a test can make the two disagree. A consistent file has 34 + 8
// * ranges bytes.
std::vector<uint8_t> StateFile(uint32_t version, uint16_t kind, uint32_t current, uint32_t count, uint32_t ranges,
                               size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  DByteWriter w(bytes.data(), bytes.size());
  w.Put32(0, version);
  w.Put16(4, kind);
  w.Put32(6, current);
  w.Put32(10, count);
  w.Put32(14, ranges);
  return bytes;
}

TEST(SaveState, ARecoveryLetsEveryStoredChangeBeRedone) {
  StateFixture f;
  // Stored as change 7 of 9 while recovering. Load makes this 0 of 7: changes 8 and 9 were already
  // undone and are dropped, while 1 to 7 wait to be redone.
  ASSERT_TRUE(officina::test::WriteFileBytes(f.Path(), StateFile(1, DWordState::kStateRecovering, 7, 9, 0, 34)));
  f.params.create = false;
  DWordState state;
  ASSERT_EQ(state.Load(&f.params, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(state.GetCurrentChangeNumber(), 0u);
  EXPECT_EQ(state.GetChangeCount(), 7u);
  const std::vector<uint8_t> bytes = f.Bytes();
  EXPECT_EQ(DByteView(bytes.data(), bytes.size()).U32(14), 0u);
}

TEST(SaveState, NewerDamagedAndShortFilesGetResultCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    BrmResult expected;
  };
  // A range takes 8 bytes. 0x20000000 ranges need 2^32 bytes, which is 0 in 32 bits, so a size
  // check that wraps would accept the 34-byte file. One range needs 42 bytes and 41 are given; two
  // need 50 and fit. Nine bytes end inside the current number, which occupies 6 to 9.
  const Case cases[] = {
      {"a newer version", StateFile(2, 1, 0, 0, 0, 34), wdmErrWorkingFileIsTooNew},
      {"more ranges than the file holds", StateFile(1, 1, 0, 0, 0x20000000, 34), wdmErrUnknown},
      {"one range too many", StateFile(1, 1, 0, 0, 1, 41), wdmErrUnknown},
      {"cut inside the counters", StateFile(1, 1, 0, 0, 0, 9), wdmErrUnknown},
      {"two ranges", StateFile(1, 1, 3, 3, 2, 50), NO_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StateFixture f;
    ASSERT_TRUE(officina::test::WriteFileBytes(f.Path(), c.bytes));
    f.params.create = false;
    RangeProvider provider;
    DWordState state;
    EXPECT_EQ(state.Load(&f.params, nullptr, &provider), c.expected);
  }
}

// A file information block with main text 100 and footnotes 20, over a private temporary stream.
struct StoryFib {
  // 898 bytes are 154 up to the pairs plus 93 pairs of 8. The story lengths lie at 76 and 80. The
  // checks are EXPECT because the ASSERT macros return from the function, which a constructor does
  // not allow.
  StoryFib() : stream(new DStream) {
    std::vector<uint8_t> bytes(898, 0);
    DByteWriter w(bytes.data(), bytes.size());
    w.Put16(0, DFib::kIdentWord97);
    w.Put16(152, 93);
    w.Put32(76, 100);
    w.Put32(80, 20);
    VFile* file = stream->GetFile();
    unsigned written = 0;
    EXPECT_EQ(file->Init(), NO_ERROR);
    EXPECT_EQ(file->Create(), NO_ERROR);
    EXPECT_EQ(file->Open(VFile::kReadWrite), NO_ERROR);
    EXPECT_EQ(file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written), NO_ERROR);
    EXPECT_EQ(fib.Read(stream, 0), NO_ERROR);
  }
  ~StoryFib() {
    // The file is destroyed first, while the stream that hands it out is still held.
    stream->GetFile()->Destroy();
    stream->ReleaseStream();
  }
  DStream* stream;
  DFib fib;
};

TEST(SaveState, ASelectionIsKeptInDocumentPositionsAndRestoredInItsStory) {
  StateFixture f;
  StoryFib storyFib;
  DDomainManager domains(&storyFib.fib);
  f.params.domainManager = &domains;
  DSelectionManager selections;
  // Footnotes follow the 100 characters of main text, so story position 3 is document position
  // 103. The selection 3 to 7 is stored as 103 to 107, and the empty one at 12 as 112 to 112.
  selections.SetStory(kDomainFootnote);
  ASSERT_EQ(selections.Add(3, 7), NO_ERROR);
  ASSERT_EQ(selections.Add(12, 12), NO_ERROR);
  {
    DWordState state;
    ASSERT_EQ(state.Load(&f.params, &selections, nullptr), NO_ERROR);
    // The domain manager is shared, so a load that deals with a footnote selection must still
    // leave it in the main text.
    EXPECT_EQ(domains.GetCurrentDomain(), kDomainMain);
    ASSERT_EQ(state.UnLoad(false), NO_ERROR);
  }
  const std::vector<uint8_t> bytes = f.Bytes();
  const DByteView v(bytes.data(), bytes.size());
  EXPECT_EQ(v.U32(14), 2u);
  EXPECT_EQ(v.U32(18), 103u);
  EXPECT_EQ(v.U32(22), 107u);
  EXPECT_EQ(v.U32(26), 112u);
  DSelectionManager restored;
  f.params.create = false;
  DWordState state;
  ASSERT_EQ(state.Load(&f.params, &restored, nullptr), NO_ERROR);
  // The file holds document positions and the test gives the new manager no story: Load has to
  // find the footnotes from 103 and turn the positions back into 3 to 7.
  EXPECT_EQ(restored.GetStory(), static_cast<uint32_t>(kDomainFootnote));
  ASSERT_EQ(restored.GetCount(), 2u);
  DSelection first{0, 0};
  ASSERT_EQ(restored.GetAt(0, &first, false), NO_ERROR);
  EXPECT_EQ(first.start, 3u);
  EXPECT_EQ(first.end, 7u);
  EXPECT_EQ(domains.GetCurrentDomain(), kDomainMain);
  uint32_t offset = 0;
  ASSERT_EQ(state.GetDataLength(&offset), NO_ERROR);
  // Two ranges move the end of the document's part from 34 to 34 + 2 * 8 = 50.
  EXPECT_EQ(offset, 50u);
}

TEST(SaveState, RangesBeyondTheirStoryAreClampedAndARecoverySelectsTheStart) {
  StateFixture f;
  StoryFib storyFib;
  DDomainManager domains(&storyFib.fib);
  f.params.domainManager = &domains;
  std::vector<uint8_t> bytes = StateFile(1, DWordState::kStateSuspended, 0, 0, 1, 42);
  // The start, 110, lies in the footnotes at 110 - 100 = 10. The end, 5000, is far beyond them and
  // is cut to their length, 20.
  DByteWriter(bytes.data(), bytes.size()).Put32(18, 110);
  DByteWriter(bytes.data(), bytes.size()).Put32(22, 5000);
  ASSERT_TRUE(officina::test::WriteFileBytes(f.Path(), bytes));
  f.params.create = false;
  DSelectionManager selections;
  DWordState state;
  ASSERT_EQ(state.Load(&f.params, &selections, nullptr), NO_ERROR);
  DSelection range{0, 0};
  ASSERT_EQ(selections.GetAt(0, &range, false), NO_ERROR);
  EXPECT_EQ(selections.GetStory(), static_cast<uint32_t>(kDomainFootnote));
  EXPECT_EQ(range.start, 10u);
  EXPECT_EQ(range.end, 20u);

  // The selection manager still holds the footnote range from the first load. The recovery must
  // replace it with one empty range at 0, although the file stores no range.
  ASSERT_TRUE(officina::test::WriteFileBytes(f.Path(), StateFile(1, DWordState::kStateRecovering, 7, 9, 0, 34)));
  DWordState recovered;
  ASSERT_EQ(recovered.Load(&f.params, &selections, nullptr), NO_ERROR);
  ASSERT_EQ(selections.GetCount(), 1u);
  ASSERT_EQ(selections.GetAt(0, &range, false), NO_ERROR);
  EXPECT_EQ(range.start, 0u);
  EXPECT_EQ(range.end, 0u);
}

}  // namespace
}  // namespace lettrino
