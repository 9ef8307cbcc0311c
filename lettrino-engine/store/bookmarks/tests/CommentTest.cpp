// Comment references with their ranges over a hand-made document: removing text that holds a
// reference announces its comment text and takes its range and table entry; other stories leave the
// ranges alone; a reference without a range; the emptied tables; undo and redo of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"
#include "lettrino-engine/store/tests/support/StoredBytes.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

// What the four structures hold, as one comparable text.
std::string State(const DAndRef& comments) {
  // Only the records that GetCount reports are printed, so the closing position of a plex never
  // shows: the reference positions 20, 60, 80 and 131 print as three entries, and no test here
  // checks how that last position moves.
  std::string out = "refs";
  for (uint32_t i = 0; i < comments.GetCount(); ++i) {
    uint32_t cp = 0;
    wdATRD atrd;
    comments.GetPointByIndex(i, &cp, &atrd);
    out += " " + std::to_string(cp) + ":" + std::to_string(atrd.lTagBkmk);
  }
  out += " firsts";
  for (uint32_t i = 0; i < comments.FirstPlex().GetCount(); ++i) {
    uint32_t cp = 0;
    wdBKF bkf;
    comments.FirstPlex().GetPointByIndex(i, &cp, &bkf);
    out += " " + std::to_string(cp) + "->" + std::to_string(bkf.ibkl);
  }
  out += " lasts";
  for (uint32_t i = 0; i < comments.LastPlex().GetCount(); ++i) {
    uint32_t cp = 0;
    // A range end has no record of its own; the link printed after each start is the index of its
    // end in this list.
    comments.LastPlex().GetPointByIndex(i, &cp, nullptr);
    out += " " + std::to_string(cp);
  }
  out += " tags";
  for (uint32_t i = 0; i < comments.Table().EntryCount(); ++i) {
    wdATNBKMK record;
    comments.Table().GetAtnbkmk(i, &record);
    out += " " + std::to_string(record.tag);
  }
  return out;
}

// Keeps each announced deletion as "story:start-end" in order of arrival, so a test can compare
// which comment texts were announced and in what sequence. The channel and type are checked before
// the cast, which is valid only for a delete message.
class Announcements : public IListener {
 public:
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    if (channel != kChannelDeletion || message->GetType() != kMessageDelete) return wdmErrBadDataListenerType;
    auto* deletion = static_cast<DDeleteMessage*>(message);
    seen.push_back(std::to_string(deletion->GetStory()) + ":" + std::to_string(deletion->GetStart()) + "-" +
                   std::to_string(deletion->GetEnd()));
    return NO_ERROR;
  }
  std::vector<std::string> seen;
};

// Comments at 20 (range 10-25, tag 5), 60 (no range) and 80 (range 70-85, tag 7).
struct CommentDocument {
  CommentDocument() : doc(officina::test::MakeTempDir()) {
    doc.SetStory(DFib::kCcpText, 100);
    doc.SetStory(DFib::kCcpAtn, 30);
    Bytes references;
    for (uint32_t cp : {20u, 60u, 80u, 131u}) test::PutLe32(&references, cp);
    for (int32_t tag : {5, -1, 7}) {
      test::PutLe16(&references, 2);
      // The explicit length 9 keeps the embedded zeros; built from the bare literal, the string
      // would stop after "AB" and each record would be 14 bytes short.
      for (char16_t unit : std::u16string(u"AB\0\0\0\0\0\0\0", 9)) test::PutLe16(&references, unit);
      test::PutLe16(&references, 0);
      test::PutLe16(&references, 0);
      test::PutLe16(&references, 0);
      test::PutLe32(&references, static_cast<uint32_t>(tag));
    }
    doc.PutStructure(DAndRef::kReferenceKind, references);
    Bytes texts;
    // The three texts are 0-10, 10-20 and 20-30, in the order of the references, so the comment at
    // 60 owns 10-20.
    for (uint32_t cp : {0u, 10u, 20u, 30u}) test::PutLe32(&texts, cp);
    doc.PutStructure(5, texts);
    Bytes firsts;
    for (uint32_t cp : {10u, 70u, 102u}) test::PutLe32(&firsts, cp);
    // Each start names its end by index: 10 pairs with 25 and 70 with 85.
    for (uint32_t link : {0u, 1u}) test::PutLe32(&firsts, link);
    doc.PutStructure(DAndRef::kFirstKind, firsts);
    Bytes lasts;
    for (uint32_t cp : {25u, 85u, 102u}) test::PutLe32(&lasts, cp);
    doc.PutStructure(DAndRef::kLastKind, lasts);
    Bytes table;
    // The 2 matches the two entries written below, and the 10 matches the bytes each one has after
    // its leading 16-bit zero: 2 + 4 + 2 + 2.
    for (uint32_t value : {0xFFFFu, 2u, 10u}) test::PutLe16(&table, value);
    for (uint32_t tag : {5u, 7u}) {
      test::PutLe16(&table, 0);
      test::PutLe16(&table, 1);
      test::PutLe32(&table, tag);
      test::PutLe16(&table, 255);
      test::PutLe16(&table, 0);
    }
    doc.PutStructure(DAndRef::kTableKind, table);
    EXPECT_EQ(doc.Open(), NO_ERROR);
    EXPECT_EQ(comments.Load(doc.Params(), DAndRef::kReferenceKind), NO_ERROR);
    EXPECT_EQ(commentTexts.Load(doc.Params(), 5), NO_ERROR);
    comments.SetTextPlex(&commentTexts);
    doc.AddObject(&comments);
    doc.Extender()->GetListenerManager()->RegisterListener(kChannelDeletion, &announcements);
  }
  ~CommentDocument() {
    // The listener is a member destroyed before doc, so it has to leave the manager here, or the
    // manager would hold a dangling pointer while doc is torn down.
    doc.Extender()->GetListenerManager()->UnregisterListener(kChannelDeletion, &announcements);
    comments.UnLoad(true);
    commentTexts.UnLoad(true);
  }
  // Runs one removal as a single undoable step: the change is recorded first, then Start, the
  // removal and End. An error stops the sequence, so End is not reached after a failed removal.
  BrmResult Remove(uint32_t a, uint32_t b) {
    Record(a, b);
    BrmResult result = doc.Start();
    if (result == NO_ERROR) result = comments.RemoveText(a, b);
    if (result == NO_ERROR) result = doc.End();
    return result;
  }
  void Record(uint32_t a, uint32_t b) {
    // Clearing first leaves just this removal in the change list, whatever an earlier step
    // recorded.
    doc.Changes()->ClearCurrentChange();
    doc.Changes()->RemoveText(DGenericChange::kNoTextbox, a, b);
  }
  test::HandDocument doc;
  DAndRef comments;
  DRangePlex commentTexts;
  Announcements announcements;
};

const char kOriginal[] = "refs 20:5 60:-1 80:7 firsts 10->0 70->1 lasts 25 85 tags 5 7";

TEST(Comments, RemovingAReferenceTakesItsTextAndRangeWithIt) {
  CommentDocument document;
  ASSERT_EQ(State(document.comments), kOriginal);
  ASSERT_EQ(document.Remove(15, 30), NO_ERROR);
  EXPECT_EQ(document.announcements.seen, std::vector<std::string>{"3:0-10"});
  const std::string removed = State(document.comments);
  // Fifteen characters go, so 60 becomes 45 and the second range 70-85 becomes 55-70. The first
  // range goes whole although 10 lies before the cut, because its reference at 20 is removed. The
  // surviving link drops from 1 to 0, as its end is now the first in the list.
  EXPECT_EQ(removed, "refs 45:-1 65:7 firsts 55->0 lasts 70 tags 7");
  ASSERT_EQ(document.doc.Undo(), NO_ERROR);
  EXPECT_EQ(State(document.comments), kOriginal);
  document.Record(15, 30);
  ASSERT_EQ(document.doc.Redo(), NO_ERROR);
  EXPECT_EQ(State(document.comments), removed);
}

TEST(Comments, ARangeOnlyPartlyRemovedIsGatheredAndUndone) {
  CommentDocument document;
  ASSERT_EQ(document.Remove(75, 90), NO_ERROR);
  const std::string removed = State(document.comments);
  // The reference at 80 lies in the cut, so its range goes too, including the start at 70 that the
  // cut does not reach.
  EXPECT_EQ(removed, "refs 20:5 60:-1 firsts 10->0 lasts 25 tags 5");
  CommentDocument other;
  ASSERT_EQ(other.Remove(22, 28), NO_ERROR);
  // Here the reference at 20 survives and so does its range: the end at 25 lies inside the cut and
  // falls back to the cut's start, 22. Everything behind the cut moves down by 6.
  EXPECT_EQ(State(other.comments), "refs 20:5 54:-1 74:7 firsts 10->0 64->1 lasts 22 79 tags 5 7");
  ASSERT_EQ(other.doc.Undo(), NO_ERROR);
  EXPECT_EQ(State(other.comments), kOriginal);
  other.Record(22, 28);
  ASSERT_EQ(other.doc.Redo(), NO_ERROR);
  EXPECT_EQ(State(other.comments), "refs 20:5 54:-1 74:7 firsts 10->0 64->1 lasts 22 79 tags 5 7");
}

TEST(Comments, AReferenceWithoutARangeLeavesTheRangesAlone) {
  CommentDocument document;
  ASSERT_EQ(document.Remove(58, 62), NO_ERROR);
  EXPECT_EQ(document.announcements.seen, std::vector<std::string>{"3:10-20"});
  // The tag -1 matches no table entry, so both ranges and both tags stay, and only positions
  // behind the cut move down by 4.
  EXPECT_EQ(State(document.comments), "refs 20:5 76:7 firsts 10->0 66->1 lasts 25 81 tags 5 7");
}

TEST(Comments, AnotherStoryCurrentLeavesTheRangesUntouched) {
  CommentDocument document;
  document.doc.Params()->domainManager->SetCurrentDomain(kDomainFootnote, nullptr);
  // With the footnote domain current, the references still shift and the one at 20 still goes, but
  // starts, ends and table entries keep their values, even tag 5, whose reference is gone.
  ASSERT_EQ(document.comments.RemoveText(15, 30), NO_ERROR);
  EXPECT_EQ(State(document.comments), "refs 45:-1 65:7 firsts 10->0 70->1 lasts 25 85 tags 5 7");
}

TEST(Comments, RemovingEveryRangeClearsThePlexesAndTheTableAndUndoRestoresThem) {
  CommentDocument document;
  ASSERT_EQ(document.Remove(5, 95), NO_ERROR);
  // The texts are announced from last to first.
  EXPECT_EQ(document.announcements.seen, (std::vector<std::string>{"3:20-30", "3:10-20", "3:0-10"}));
  EXPECT_EQ(State(document.comments), "refs firsts lasts tags");
  // State prints an empty list from a zero count alone, so these checks are needed to show that
  // the positions and the table themselves are gone.
  EXPECT_FALSE(document.comments.FirstPlex().HasPositions());
  EXPECT_FALSE(document.comments.LastPlex().HasPositions());
  EXPECT_FALSE(document.comments.Table().HasTable());
  ASSERT_EQ(document.doc.Undo(), NO_ERROR);
  EXPECT_EQ(State(document.comments), kOriginal);
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

TEST(Comments, TypingOverASelectionInsideARangeIsUndoneAndRedoneWhole) {
  CommentDocument document;
  auto record = [&document] {
    document.doc.Changes()->ClearCurrentChange();
    document.doc.Changes()->RemoveText(DGenericChange::kNoTextbox, 22, 28);
    document.doc.Changes()->AddText(DGenericChange::kNoTextbox, 22, 3);
  };
  record();
  ASSERT_EQ(document.doc.Start(), NO_ERROR);
  // Both edits sit between one Start and one End, so a single Undo takes back both; the Remove
  // helper would end the step before the text is added.
  ASSERT_EQ(document.comments.RemoveText(22, 28), NO_ERROR);
  ASSERT_EQ(document.comments.AddText(22, 3), NO_ERROR);
  ASSERT_EQ(document.doc.End(), NO_ERROR);
  const std::string typed = State(document.comments);
  // Removing 22-28 pulls the end from 25 to 22, and the three characters added at 22 push it to 25
  // again, so typed text stays inside the range. Later positions change by -6 + 3: 60 becomes 57.
  EXPECT_EQ(typed, "refs 20:5 57:-1 77:7 firsts 10->0 67->1 lasts 25 82 tags 5 7");
  record();
  ASSERT_EQ(document.doc.Undo(), NO_ERROR);
  EXPECT_EQ(State(document.comments), kOriginal);
  record();
  ASSERT_EQ(document.doc.Redo(), NO_ERROR);
  EXPECT_EQ(State(document.comments), typed);
}

}  // namespace
}  // namespace lettrino
