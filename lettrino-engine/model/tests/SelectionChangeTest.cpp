/*
 * Checks the file that keeps sets of selections by change number, for the undo and the redo side.
 * Store writes the manager's current selections as a record that carries its number and count at
 * both ends, which lets records be read forwards and backwards. Binding, searching and reading
 * move one shared file position, so the tests seek before a call and check the position after it.
 * Damaged records must end in a position error rather than a wrong selection, and without a file
 * the maintenance calls succeed and do nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/tests/TestBytes.h"
#include "platform/core/VFile.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::Join;
using test::LogRecord;
using test::PutU32;
using test::SelectionRecord;

class SelectionChangeTest : public ::testing::Test {
 protected:
  // Binds a temporary file holding bytes, positioned at resume.
  BrmResult Bind(const Bytes& bytes, uint32_t resume) {
    auto* file = new VFile();
    EXPECT_EQ(file->OpenTemp(), NO_ERROR);
    unsigned written = 0;
    if (!bytes.empty()) EXPECT_EQ(file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written), NO_ERROR);
    return change.BindFile(file, resume);
  }
  Bytes FileBytes() { return test::FileContent(change.GetFile()); }
  unsigned Position() {
    unsigned position = 0;
    EXPECT_EQ(change.GetFile()->Tell(&position), NO_ERROR);
    return position;
  }
  std::vector<std::pair<uint32_t, uint32_t>> Stored() {
    uint32_t count = 0;
    const DSelection* array = nullptr;
    EXPECT_EQ(change.GetStoredSelection(&count, &array), NO_ERROR);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; array != nullptr && i < count; ++i) out.emplace_back(array[i].start, array[i].end);
    return out;
  }

  // Declared before change, which is given its address: members are built in this order and
  // destroyed in reverse.
  DSelectionManager manager;
  DSelectionChange change{DSelectionChange::kUndoSide, &manager};
};

TEST_F(SelectionChangeTest, StoresEachChangeOnce) {
  ASSERT_EQ(Bind({}, 0), NO_ERROR);
  EXPECT_EQ(change.Store(3), NO_ERROR);  // no selections: nothing
  EXPECT_TRUE(FileBytes().empty());
  ASSERT_EQ(manager.Add(10, 20), NO_ERROR);
  ASSERT_EQ(manager.Add(35, 30), NO_ERROR);
  ASSERT_EQ(change.Store(3), NO_ERROR);
  // The second store under number 3 must add nothing, since the file already has a record for that
  // change.
  ASSERT_EQ(change.Store(3), NO_ERROR);
  manager.ClearAll();
  ASSERT_EQ(manager.Add(7, 7), NO_ERROR);
  ASSERT_EQ(change.Store(4), NO_ERROR);
  // The selection 35..30 is stored with its ends unswapped, and the empty selection 7..7 is stored
  // like any other.
  EXPECT_EQ(FileBytes(), Join({SelectionRecord(3, {{10, 20}, {35, 30}}), SelectionRecord(4, {{7, 7}})}));
}

TEST_F(SelectionChangeTest, FindsRecordsBothWays) {
  const Bytes file =
      Join({SelectionRecord(1, {{1, 2}}), SelectionRecord(4, {{4, 5}, {6, 9}}), SelectionRecord(6, {{8, 8}})});
  // A record takes 16 + 8n bytes, so the records with one, two and one pairs end at 24, 56 and 80.
  const unsigned r1 = 24, r4 = r1 + 32;
  ASSERT_EQ(Bind(file, 5), NO_ERROR);
  EXPECT_EQ(Position(), r4);

  struct Case {
    unsigned from;
    bool backward;
    uint32_t n;
    bool found;
    unsigned position;
  };
  // A hit leaves the position where the record can be read in the direction of the search: 4 is
  // found backwards at 56, its end, and forwards at 24, its start. A miss stops at the first
  // record beyond the number: 3 sought backwards from 56 passes record 4 and stops at 24, behind
  // record 1, while 5 sought forwards from 0 stops at 56, before record 6.
  const std::vector<Case> cases = {
      {r4, true, 4, true, r4},       {r4, true, 3, false, r1},
      {r4, true, 0, false, 0},       {0, true, 4, false, 0},
      {0, false, 4, true, r1},       {0, false, 5, false, r4},
      {0, false, 9, false, r4 + 24}, {r4 + 24, false, 1, false, r4 + 24},
      {r1, false, 1, false, r1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.backward ? " back " : " fwd ") << c.n);
    ASSERT_EQ(change.GetFile()->Seek(c.from), NO_ERROR);
    // Preset to the opposite of the expected answer, so the call has to write it.
    bool found = !c.found;
    ASSERT_EQ(change.CheckSelectionStorage(c.backward, c.n, &found), NO_ERROR);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(Position(), c.position);
  }

  ASSERT_EQ(change.GetFile()->Seek(r4), NO_ERROR);
  ASSERT_EQ(change.ReadStoredSelection(true), NO_ERROR);
  EXPECT_EQ(Position(), r1);
  EXPECT_EQ(Stored(), (std::vector<std::pair<uint32_t, uint32_t>>{{4, 5}, {6, 9}}));
  ASSERT_EQ(change.ReadStoredSelection(false), NO_ERROR);
  EXPECT_EQ(Position(), r4);
  change.ClearStoredSelection();
  EXPECT_EQ(change.GetStoredSelection(nullptr, nullptr), generalErrInvalidParameter);
}

TEST_F(SelectionChangeTest, ValidateCutsOnlyAfterUndo) {
  ASSERT_EQ(Bind(Join({SelectionRecord(1, {{1, 2}}), SelectionRecord(2, {{3, 4}})}), 2), NO_ERROR);
  ASSERT_EQ(change.ValidateChangeFile(5, 5), NO_ERROR);
  EXPECT_EQ(FileBytes().size(), 48u);
  // With 1 below 2, the record for change 2 is cut and 24 of the 48 bytes remain; the equal
  // numbers above cut nothing.
  ASSERT_EQ(change.ValidateChangeFile(1, 2), NO_ERROR);
  EXPECT_EQ(FileBytes(), SelectionRecord(1, {{1, 2}}));
  ASSERT_EQ(change.ResetChangeFile(), NO_ERROR);
  EXPECT_TRUE(FileBytes().empty());
}

TEST_F(SelectionChangeTest, DamagedRecordsGiveAPositionError) {
  Bytes lying = SelectionRecord(2, {{1, 1}});
  lying[4] = 2;  // leading count says 2
  // With no pairs the two counts sit at offsets 4 and 8. Both will agree on 1001, one more than a
  // manager accepts, in a record of only 16 bytes.
  Bytes huge = SelectionRecord(2, {});
  huge[4] = 0xE9;
  huge[5] = 0x03;  // 1001 in both counts
  huge[8] = 0xE9;
  huge[9] = 0x03;
  Bytes numbers = SelectionRecord(2, {{1, 1}});
  // Changes the top byte of the trailing number, so it no longer matches the leading 2.
  numbers.back() = 9;
  Bytes cut = SelectionRecord(2, {{1, 1}});
  cut.pop_back();
  const std::vector<Bytes> damaged = {lying, huge, numbers, cut, Bytes{1, 0, 0}};
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    DSelectionChange fresh(DSelectionChange::kRedoSide, &manager);
    auto* file = new VFile();
    ASSERT_EQ(file->OpenTemp(), NO_ERROR);
    unsigned written = 0;
    ASSERT_EQ(file->Write(static_cast<unsigned>(damaged[i].size()), damaged[i].data(), &written), NO_ERROR);
    EXPECT_EQ(fresh.BindFile(file, 0), NO_ERROR);  // resume 0 reads nothing
    EXPECT_EQ(fresh.SeekToChange(5), wdmErrFilePositionError);
    bool found = true;
    EXPECT_EQ(fresh.CheckSelectionStorage(false, 5, &found), wdmErrFilePositionError);
    EXPECT_FALSE(found);
    EXPECT_EQ(fresh.ReadStoredSelection(false), wdmErrFilePositionError);
    ASSERT_EQ(file->Seek(static_cast<unsigned>(damaged[i].size())), NO_ERROR);
    EXPECT_EQ(fresh.CheckSelectionStorage(true, 1, &found), wdmErrFilePositionError);
    EXPECT_EQ(fresh.ReadStoredSelection(true), wdmErrFilePositionError);
  }
}

TEST(SelectionChangeNoFile, NothingToDoWithoutAFile) {
  DSelectionManager manager;
  DSelectionChange change(DSelectionChange::kRedoSide, &manager);
  EXPECT_STREQ(DSelectionChange::GetFileName(DSelectionChange::kUndoSide), "SelChange.brm");
  EXPECT_STREQ(DSelectionChange::GetFileName(DSelectionChange::kRedoSide), "RSelChange.brm");
  bool found = true;
  EXPECT_EQ(change.CheckSelectionStorage(true, 0, &found), NO_ERROR);
  EXPECT_FALSE(found);
  EXPECT_EQ(change.ValidateChangeFile(1, 2), NO_ERROR);
  EXPECT_EQ(change.FlushChangeFile(), NO_ERROR);
  EXPECT_EQ(change.ResetChangeFile(), NO_ERROR);
  EXPECT_EQ(change.TruncateChangeFile(), NO_ERROR);
  EXPECT_EQ(change.SeekToChange(4), NO_ERROR);
  EXPECT_EQ(change.BindFile(nullptr, 0), generalErrInvalidParameter);
}

}  // namespace
}  // namespace lettrino
