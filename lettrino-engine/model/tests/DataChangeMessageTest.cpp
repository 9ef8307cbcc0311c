/*
 * Exercises the message that collects changed text ranges per story, each record holding a range
 * before the edit, a range after it and a delta. Records are added or found by story, index or
 * text box, then widened, merged, shifted and sorted in place. The tests keep the returned record
 * pointers and read later effects through them, so they also show which record a call touched. The
 * two helpers below set up ranges and read them back as pairs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"

namespace lettrino {
namespace {

constexpr uint32_t kUnset = kPositionNotSet;

// The message is reference counted: the tests hold it like its owner does.
struct MessageHolder {
  MessageHolder() : message(new DDataChangeMessage()) {}
  // Drops the holder's reference instead of deleting the message. A holder must not be copied, or
  // the same reference would be released twice.
  ~MessageHolder() { message->Release(); }
  DDataChangeMessage* operator->() { return message; }
  DDataChangeMessage* message;
};

// Appends a record whose ranges before and after the edit are equal, as if nothing had been typed
// yet. The pointer refers to the message's own record, so a test can adjust it afterwards. EXPECT
// is used because ASSERT cannot appear in a function that returns a value.
DataChange* Add(DDataChangeMessage* message, uint32_t story, uint32_t preStart, uint32_t preEnd) {
  DataChange* record = nullptr;
  EXPECT_EQ(message->AddDataChangeForDomain(story, &record), NO_ERROR);
  record->preStart = record->postStart = preStart;
  record->preEnd = record->postEnd = preEnd;
  return record;
}

std::vector<std::pair<uint32_t, uint32_t>> PreRanges(DDataChangeMessage* message, uint32_t story) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (uint32_t i = 0; i < message->GetNumChangesForDomain(story); ++i) {
    DataChange* record = nullptr;
    // With false as the third argument a lookup does not create a record, so reading the ranges
    // leaves the story as it was.
    EXPECT_EQ(message->GetDataChangeForDomainAndIndex(story, i, false, &record), NO_ERROR);
    out.emplace_back(record->preStart, record->preEnd);
  }
  return out;
}

TEST(DataChangeRecord, StartsUnsetAndWidens) {
  DataChange a(3);
  EXPECT_EQ(a.story, 3u);
  EXPECT_EQ(a.preStart, kUnset);
  EXPECT_EQ(a.postEnd, kUnset);
  EXPECT_EQ(a.textboxId, static_cast<int32_t>(kUnset));
  EXPECT_EQ(a.lowestDepth, kUnset);
  EXPECT_EQ(a.delta, 0);
  a.preStart = 10, a.preEnd = 20, a.postStart = 10, a.postEnd = 22, a.delta = 2, a.flags = 1, a.undoSpan = 9;
  a.lowestDepth = 2;
  DataChange b(3);
  b.preStart = 5, b.preEnd = 12, b.postStart = 5, b.postEnd = 30, b.delta = -1, b.flags = 4;
  b.lowestDepth = 1, b.highestDepth = 3;
  // Union takes the outer bounds (10..20 with 5..12 gives 5..20), adds the deltas (2 - 1 = 1) and
  // joins the flags (1 | 4 = 5). The undoSpan of 9 does not survive.
  EXPECT_EQ(a.Union(b), NO_ERROR);
  EXPECT_EQ(a.preStart, 5u);
  EXPECT_EQ(a.preEnd, 20u);
  EXPECT_EQ(a.postEnd, 30u);
  EXPECT_EQ(a.delta, 1);
  EXPECT_EQ(a.flags, 5u);
  EXPECT_EQ(a.lowestDepth, 1u);
  EXPECT_EQ(a.highestDepth, 3u);
  EXPECT_EQ(a.undoSpan, 0u);
  DataChange other(4);
  // Records of different stories cannot be joined.
  EXPECT_EQ(a.Union(other), wpViewErrInvalidParam);
  DataChange copy;
  copy.Copy(a);
  EXPECT_EQ(copy.preEnd, a.preEnd);
  EXPECT_EQ(copy.story, a.story);
}

TEST(DataChangeMessage, SortsByPreThenPostStart) {
  MessageHolder message;
  Add(message.message, 0, 50, 60);
  Add(message.message, 0, 10, 20);
  DataChange* tie = Add(message.message, 0, 10, 15);
  // Both records start at 10 before the edit, so the start after it decides: 4 sorts before 10,
  // which puts 10..15 ahead of 10..20.
  tie->postStart = 4;
  Add(message.message, 2, 9, 9);
  message->SortChangesForBroadcast();
  EXPECT_EQ(PreRanges(message.message, 0), (std::vector<std::pair<uint32_t, uint32_t>>{{10, 15}, {10, 20}, {50, 60}}));
  // Despite its name, CheckEmpty gives true here with records present and false once
  // InitDataChanges has cleared them.
  EXPECT_TRUE(message->CheckEmpty());
  message->SetFlags(0x41);
  message->SetKind(2);
  ASSERT_EQ(message->InitDataChanges(), NO_ERROR);
  EXPECT_FALSE(message->CheckEmpty());
  EXPECT_EQ(message->GetFlags(), 0u);
  EXPECT_EQ(message->GetKind(), 0u);
  EXPECT_EQ(message->GetNumChangesForDomain(0), 0u);
  EXPECT_EQ(message->GetNumChangesForDomain(2), 0u);
}

TEST(DataChangeMessage, CombiningSwallowsRecordsInside) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> before;
    uint32_t start, end;
    bool createNew;
    std::vector<std::pair<uint32_t, uint32_t>> after;
  };
  // The first record inside the new range is widened to it and others inside are dropped. If the
  // last record already contains the range, or starts at the same place, it stays as it is, even
  // when the new end lies further on (10..12 against 10..40). Otherwise createNew comes back true
  // and the list is unchanged, leaving the adding to the caller.
  const std::vector<Case> cases = {
      {"two inside 0..100", {{10, 20}, {30, 40}}, 0, 100, false, {{0, 100}}},
      {"last contains it", {{70, 90}, {0, 50}}, 10, 20, false, {{70, 90}, {0, 50}}},
      {"last starts there", {{10, 12}}, 10, 40, false, {{10, 12}}},
      {"none inside", {{10, 20}}, 30, 40, true, {{10, 20}}},
      {"one of three inside", {{0, 5}, {12, 14}, {50, 70}}, 11, 20, false, {{0, 5}, {11, 20}, {50, 70}}},
      {"empty story", {}, 1, 2, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageHolder message;
    for (auto& r : c.before) Add(message.message, 1, r.first, r.second);
    // Seeded with the opposite of the expected answer, so the call has to write the flag itself.
    bool createNew = !c.createNew;
    DataChange* record = nullptr;
    ASSERT_EQ(message->ConditionallyCombineDataChanges(1, c.start, c.end, &createNew, &record), NO_ERROR);
    EXPECT_EQ(createNew, c.createNew);
    EXPECT_EQ(PreRanges(message.message, 1), c.after);
  }
}

TEST(DataChangeMessage, LookupsAndBadArguments) {
  MessageHolder message;
  DataChange* record = nullptr;
  EXPECT_EQ(message->GetDataChangeForDomainAndIndex(7, 0, true, &record), generalErrInvalidParameter);
  EXPECT_EQ(message->GetDataChangeForDomainAndIndex(0, 0, true, nullptr), generalErrInvalidParameter);
  // These two refusals must run while story 0 is still empty. Creation on demand works for index
  // 0, as the next lookup shows, but not for index 1 in an empty story.
  EXPECT_EQ(message->GetDataChangeForDomainAndIndex(0, 0, false, &record), generalErrInvalidParameter);
  EXPECT_EQ(message->GetDataChangeForDomainAndIndex(0, 1, true, &record), generalErrInvalidParameter);
  ASSERT_EQ(message->GetDataChangeForDomainAndIndex(0, 0, true, &record), NO_ERROR);
  EXPECT_EQ(message->GetNumChangesForDomain(0), 1u);
  EXPECT_EQ(message->AddDataChangeForDomain(9, &record), generalErrInvalidParameter);
  DataChange* last = nullptr;
  ASSERT_EQ(message->GetLastDataChangeForDomain(4, &last), NO_ERROR);  // an empty story gets one
  EXPECT_EQ(message->GetNumChangesForDomain(4), 1u);
  ASSERT_EQ(message->AddFlagForDomain(4, DataChange::kListParagraphs), NO_ERROR);
  // The flag is read through the pointer fetched earlier, which shows that AddFlagForDomain marked
  // the existing last record.
  EXPECT_EQ(last->flags, DataChange::kListParagraphs);
}

TEST(DataChangeMessage, TextboxRecordsFollowEachOther) {
  MessageHolder message;
  DataChange* first = nullptr;
  // The last record of the text box story without an identifier takes the first one asked for.
  ASSERT_EQ(message->GetLastDataChangeForDomain(5, &first), NO_ERROR);
  DataChange* record = nullptr;
  // This lookup takes the box before the story, while StoreInitialSelection and the update calls
  // take the story first.
  ASSERT_EQ(message->GetLastDataChangeForTextboxId(7, 5, &record), NO_ERROR);
  EXPECT_EQ(record, first);
  EXPECT_EQ(record->textboxId, 7);
  ASSERT_EQ(message->StoreInitialSelection(5, 7, 40, 40), NO_ERROR);
  ASSERT_EQ(message->StoreInitialSelection(5, 3, 10, 10), NO_ERROR);
  EXPECT_EQ(message->GetNumChangesForDomain(5), 2u);
  // Box 3 lies before box 7: typing 4 characters in it moves box 7's record.
  ASSERT_EQ(message->UpdateDelta(5, 3, 4), NO_ERROR);
  ASSERT_EQ(message->UpdatePostEditRangeByDelta(5, 3, 4), NO_ERROR);
  EXPECT_EQ(first->postStart, 44u);
  EXPECT_EQ(first->postEnd, 44u);
  DataChange* box3 = nullptr;
  ASSERT_EQ(message->GetLastDataChangeForTextboxId(3, 5, &box3), NO_ERROR);
  EXPECT_EQ(box3->postEnd, 14u);
  EXPECT_EQ(box3->delta, 4);
  // Deleting 2 in box 7 now counts box 3's delta as lying before it.
  ASSERT_EQ(message->UpdateDelta(5, 7, -2), NO_ERROR);
  ASSERT_EQ(message->UpdatePostEditRangeByDelta(5, 7, -2), NO_ERROR);
  // The deletion pulls the start back from 44 to 42 and leaves the end at 44.
  EXPECT_EQ(first->postStart, 42u);
  EXPECT_EQ(first->postEnd, 44u);
  // 36 is the stored 40 less box 3's delta of 4.
  EXPECT_EQ(first->preStart, 36u);
  EXPECT_EQ(first->preEnd, 36u);
}

TEST(DataChangeMessage, PreEditRangeByDelta) {
  MessageHolder message;
  Add(message.message, 0, 10, 20);
  ASSERT_EQ(message->UpdatePreEditRangeByDelta(0, -15), NO_ERROR);
  // The end moves to 20 - 15 = 5, below the old start of 10, and the range comes out in order as
  // 5..10.
  EXPECT_EQ(PreRanges(message.message, 0), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 10}}));
  Add(message.message, 6, 3, 4);
  ASSERT_EQ(message->UpdatePreEditRangeByDelta(6, -10), NO_ERROR);
  // 4 - 10 would fall below zero; the unsigned positions stop at 0 instead of wrapping.
  EXPECT_EQ(PreRanges(message.message, 6), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
}

}  // namespace
}  // namespace lettrino
