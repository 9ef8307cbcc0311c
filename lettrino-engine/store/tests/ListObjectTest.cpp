// A small list object through random changes, undos, redos, new changes after undos and reloads at a
// change number, against a snapshot of its entries after every change; and the change file's edge
// cases: changes that do not touch the object, an emptied list, damaged records.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DListObject.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/TestListObject.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// A document of one list object (the style sheet's kind) and its save state, driven as the data
// messenger drives them: the list first, the save state last.
struct ListDocument {
  explicit ListDocument(const std::string& folder) : extender(folder) {
    params.extender = &extender;
    params.workingFilePrefix = "9";
    params.genericChange = &changes;
  }
  // Loads the save state and a fresh list at the state's change number; create for a new document.
  void Load(bool create, const std::vector<std::string>& entries) {
    params.create = create;
    state = std::make_unique<DWordState>();
    ASSERT_EQ(state->Load(&params, nullptr, nullptr), NO_ERROR);
    changes.SetWordState(state.get());
    params.changeNumber = create ? 0 : state->GetCurrentChangeNumber();
    list = std::make_unique<test::TestListObject>();
    list->entries = entries;
    ASSERT_EQ(list->Load(&params, 1), NO_ERROR);
    ASSERT_EQ(list->LoadChangeFile(params.changeNumber), NO_ERROR);
  }
  void Suspend() {
    ASSERT_EQ(list->FlushChangeFile(), NO_ERROR);
    ASSERT_EQ(list->UnLoad(false), NO_ERROR);
    ASSERT_EQ(state->Flush(), NO_ERROR);
    ASSERT_EQ(state->UnLoad(false), NO_ERROR);
  }
  BrmResult Start() {
    BrmResult result = list->StartChange();
    return result == NO_ERROR ? state->StartChange() : result;
  }
  BrmResult End() {
    BrmResult result = list->EndChange();
    return result == NO_ERROR ? state->EndChange() : result;
  }
  BrmResult Undo() {
    BrmResult result = list->Undo();
    return result == NO_ERROR ? state->Undo() : result;
  }
  BrmResult Redo() {
    BrmResult result = list->Redo();
    return result == NO_ERROR ? state->Redo() : result;
  }
  std::string ChangeFile() const {
    std::vector<uint8_t> bytes;
    officina::test::ReadFileBytes(extender.PathOf("9stsh.brm"), &bytes);
    return std::string(bytes.begin(), bytes.end());
  }

  test::FakeExtender extender;
  DGenericChange changes;
  DataLoadParams params;
  std::unique_ptr<DWordState> state;
  std::unique_ptr<test::TestListObject> list;
};

TEST(ListObjectChanges, RandomChangesUndosRedosAndReloadsMatchTheSnapshots) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    ListDocument doc(officina::test::MakeTempDir());
    doc.Load(true, {});
    std::vector<std::vector<std::string>> snapshots = {{}};
    for (int step = 0; step < 200; ++step) {
      SCOPED_TRACE(step);
      const uint32_t current = doc.state->GetCurrentChangeNumber();
      const uint32_t op = random() % 10;
      if (op < 5) {
        ASSERT_EQ(doc.Start(), NO_ERROR);
        const uint32_t edits = random() % 4;  // a change may leave the list alone
        for (uint32_t e = 0; e < edits; ++e) {
          if (!doc.list->entries.empty() && random() % 3 == 0) {
            ASSERT_EQ(doc.list->Remove(random() % doc.list->entries.size()), NO_ERROR);
          } else {
            const std::string entry(1 + random() % 40, static_cast<char>('a' + random() % 26));
            ASSERT_EQ(doc.list->Insert(random() % (doc.list->entries.size() + 1), entry), NO_ERROR);
          }
        }
        ASSERT_EQ(doc.End(), NO_ERROR);
        snapshots.resize(current + 1);
        snapshots.push_back(doc.list->entries);
      } else if (op < 7) {
        ASSERT_EQ(doc.Undo(), NO_ERROR);
      } else if (op < 9) {
        ASSERT_EQ(doc.Redo(), NO_ERROR);
      } else {
        const std::vector<std::string> entries = doc.list->entries;
        doc.Suspend();
        doc.Load(false, entries);
      }
      ASSERT_EQ(doc.state->GetChangeCount() + 1, snapshots.size());
      ASSERT_EQ(doc.list->entries, snapshots[doc.state->GetCurrentChangeNumber()]);
    }
  }
}

TEST(ListObjectChanges, OnlyTheChangesThatTouchedTheObjectAreReplayed) {
  ListDocument doc(officina::test::MakeTempDir());
  doc.Load(true, {"x"});
  // Change 0 leaves the list alone and writes no record.
  ASSERT_EQ(doc.Start(), NO_ERROR);
  ASSERT_EQ(doc.End(), NO_ERROR);
  EXPECT_EQ(doc.ChangeFile(), "");
  ASSERT_EQ(doc.Start(), NO_ERROR);
  ASSERT_EQ(doc.list->Remove(0), NO_ERROR);
  ASSERT_EQ(doc.End(), NO_ERROR);
  ASSERT_EQ(doc.list->FlushChangeFile(), NO_ERROR);
  const std::string file = doc.ChangeFile();
  EXPECT_EQ(file.size(), 16u + 10 + 1);
  // Undoing the removal of the last entry makes the list ready first, in the entry's form.
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  EXPECT_EQ(doc.list->entries, std::vector<std::string>{"x"});
  ASSERT_EQ(doc.list->unclears.back(), DListObject::kRemoved);
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  EXPECT_EQ(doc.list->entries, std::vector<std::string>{"x"});
  ASSERT_EQ(doc.Redo(), NO_ERROR);
  EXPECT_EQ(doc.list->entries, std::vector<std::string>{"x"});
  const int clears = doc.list->clears;
  ASSERT_EQ(doc.Redo(), NO_ERROR);
  EXPECT_TRUE(doc.list->entries.empty());
  EXPECT_EQ(doc.list->clears, clears + 1);
}

TEST(ListObjectChanges, ANewChangeAfterUndosDropsTheUndoneRecords) {
  ListDocument doc(officina::test::MakeTempDir());
  doc.Load(true, {});
  for (const char* entry : {"a", "bb", "ccc"}) {
    ASSERT_EQ(doc.Start(), NO_ERROR);
    ASSERT_EQ(doc.list->Insert(doc.list->entries.size(), entry), NO_ERROR);
    ASSERT_EQ(doc.End(), NO_ERROR);
  }
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  ASSERT_EQ(doc.Start(), NO_ERROR);
  ASSERT_EQ(doc.list->FlushChangeFile(), NO_ERROR);
  // The record of change 0 alone is left: 16 bytes of framing pairs and one entry of 1 byte.
  EXPECT_EQ(doc.ChangeFile().size(), 16u + 10 + 1);
  ASSERT_EQ(doc.list->Insert(1, "d"), NO_ERROR);
  ASSERT_EQ(doc.End(), NO_ERROR);
  EXPECT_EQ(doc.state->GetChangeCount(), 2u);
  ASSERT_EQ(doc.Redo(), NO_ERROR);
  EXPECT_EQ(doc.list->entries, (std::vector<std::string>{"a", "d"}));
}

TEST(ListObjectChanges, AKindWithoutAChangeFileIsNotTracked) {
  ListDocument doc(officina::test::MakeTempDir());
  doc.Load(true, {});
  test::TestListObject other;
  ASSERT_EQ(other.Load(&doc.params, 33), NO_ERROR);
  ASSERT_EQ(other.LoadChangeFile(0), NO_ERROR);
  EXPECT_FALSE(other.IsTracking());
  ASSERT_EQ(other.Insert(0, "z"), NO_ERROR);
  ASSERT_EQ(other.EndChange(), NO_ERROR);
  ASSERT_EQ(other.Undo(), NO_ERROR);
  EXPECT_EQ(other.entries, std::vector<std::string>{"z"});
  EXPECT_EQ(DListObject::GetChangeFileName(120), std::string("authors.brm"));
  EXPECT_EQ(DListObject::GetChangeFileName(2), nullptr);
}

TEST(ListObjectChanges, ADamagedChangeFileEndsUndoAndRedoWithAResultCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool undo;
  };
  // Records of change 0 with one entry of type t holding the byte 'q': {0, n} {t, 5, 0, 'q', 5, t} {n, 0}.
  auto record = [](uint8_t type, uint8_t leadLength, uint8_t tailLength, uint8_t leadCount, uint8_t tailCount) {
    return std::vector<uint8_t>{0, 0, 0, 0, leadCount, 0, 0, 0, type, leadLength, 0, 0, 0, 0, 0, 'q',
                                tailLength, 0, type, tailCount, 0, 0, 0, 0, 0, 0, 0};
  };
  const Case cases[] = {
      {"a trailing length below 4, undone", record(0, 5, 2, 1, 1), true},
      {"more entries than the record holds, undone", record(4, 5, 5, 1, 3), true},
      {"a leading length below 4, redone", record(0, 2, 5, 1, 1), false},
      {"more entries than the file holds, redone", record(4, 5, 5, 3, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListDocument doc(officina::test::MakeTempDir());
    doc.Load(true, {});
    ASSERT_TRUE(officina::test::WriteFileBytes(doc.extender.PathOf("9stsh.brm"), c.bytes));
    doc.state->SetChangeNumbers(c.undo ? 1 : 0, 1);
    doc.list = std::make_unique<test::TestListObject>();
    ASSERT_EQ(doc.list->Load(&doc.params, 1), NO_ERROR);
    ASSERT_EQ(doc.list->LoadChangeFile(c.undo ? 1 : 0), NO_ERROR);
    EXPECT_EQ(c.undo ? doc.list->Undo() : doc.list->Redo(), wdmErrUnknown);
  }
}

TEST(ListObjectChanges, ReopeningFindsTheFirstRecordAtOrAfterTheChangeNumber) {
  ListDocument doc(officina::test::MakeTempDir());
  doc.Load(true, {});
  for (int change = 0; change < 5; ++change) {
    ASSERT_EQ(doc.Start(), NO_ERROR);
    if (change != 2) ASSERT_EQ(doc.list->Insert(0, std::string(change + 1, 'k')), NO_ERROR);
    ASSERT_EQ(doc.End(), NO_ERROR);
  }
  doc.Suspend();
  const std::string file = doc.ChangeFile();
  ASSERT_EQ(doc.state->Load(&doc.params, nullptr, nullptr), NO_ERROR);
  for (uint32_t number : {0u, 1u, 2u, 3u, 4u, 5u, 9u}) {
    SCOPED_TRACE(number);
    doc.params.changeNumber = number;
    doc.state->SetChangeNumbers(number, 5);
    test::TestListObject reopened;
    ASSERT_EQ(reopened.Load(&doc.params, 1), NO_ERROR);
    ASSERT_EQ(reopened.LoadChangeFile(number), NO_ERROR);
    // Positioned at change number's record, a redo re-applies it; at change 2 the file is at the
    // record of change 3, which is not this redo's, and at 5 or more it is at its end.
    ASSERT_EQ(reopened.Redo(), NO_ERROR);
    const bool touched = number < 5 && number != 2;
    EXPECT_EQ(reopened.entries,
              touched ? std::vector<std::string>{std::string(number + 1, 'k')} : std::vector<std::string>{});
    ASSERT_EQ(reopened.UnLoad(false), NO_ERROR);
  }
  EXPECT_EQ(file.size(), 116u);
}

}  // namespace
}  // namespace lettrino
