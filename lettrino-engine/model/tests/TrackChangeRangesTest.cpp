/*
 * Checks the functions that find revisions in an ordered list of tracked ranges, and the builder
 * that makes such a list from start and end marks. The functions reach the ranges through
 * ITrackChangeRanges, which MemoryRanges implements over a vector. Neighbouring ranges of one
 * author count as one revision even when their dates differ, author -1 marks untracked text, and
 * the last range closes the list and is not reported as a revision. The builder turns the
 * outermost marks into ranges and fills the gaps before them with untracked ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lettrino-engine/model/TrackChangeRanges.h"

namespace {

using lettrino::DTrackChangeBuilder;
using lettrino::ITrackChangeRanges;
using lettrino::TrackChangeRange;
using lettrino::TrackChangeRevision;

// Ranges in memory, as a plex holds them.
struct MemoryRanges : ITrackChangeRanges {
  std::vector<TrackChangeRange> ranges;

  uint32_t GetRangeCount() override { return static_cast<uint32_t>(ranges.size()); }
  BrmResult GetRange(uint32_t index, TrackChangeRange* range) override {
    if (index >= ranges.size()) return wdmErrEntryIndexOutOfRange;
    *range = ranges[index];
    return NO_ERROR;
  }
  // A range includes its first position and excludes its end, so 20 lies in 20..30 and not in
  // 10..20. When nothing matches, the index is left unwritten.
  BrmResult FindRange(uint32_t cp, uint32_t* index) override {
    for (uint32_t k = 0; k < ranges.size(); ++k) {
      if (ranges[k].first <= cp && cp < ranges[k].end) {
        *index = k;
        return NO_ERROR;
      }
    }
    return wdmErrEntryIndexOutOfRange;
  }
  BrmResult AppendRange(const TrackChangeRange& range) override {
    ranges.push_back(range);
    return NO_ERROR;
  }
};

// The minute 3 sits in the lowest six bits, followed by the hour 14, the day 25, the month 12 and
// the year as 126 years after 1900. Adding 1 therefore changes just the minute.
constexpr uint32_t kDate1 = (3u << 0) | (14u << 6) | (25u << 11) | (12u << 16) | (126u << 20);
constexpr uint32_t kDate2 = kDate1 + 1;

// 0..10 untracked, 10..20 author 1, 20..30 author 2, 30..40 untracked, 40..45 author 1 (date 1),
// 45..50 author 1 (date 2), 50..61 the closing untracked range (text of 60 characters).
MemoryRanges Document() {
  // Tracked ranges stand at indexes 1, 2, 4 and 5, and the tests that pass an index count on that.
  MemoryRanges m;
  m.ranges = {{0, 10, -1, 0},       {10, 20, 1, kDate1}, {20, 30, 2, kDate1}, {30, 40, -1, 0},
              {40, 45, 1, kDate1},  {45, 50, 1, kDate2}, {50, 61, -1, 0}};
  return m;
}

TEST(TrackChangeRanges, RevisionBoundsAndAdjacentAuthors) {
  MemoryRanges m = Document();
  struct Case {
    uint32_t cp;
    uint32_t start;
    uint32_t end;
  };
  const Case cases[] = {
      {0, 0, 10},   {15, 10, 20}, {19, 10, 20}, {20, 20, 30}, {35, 30, 40},
      // Two ranges of one author with different dates form one revision.
      {42, 40, 50}, {47, 40, 50},
      // The closing range: its end is its own start.
      {55, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    uint32_t start = 99, end = 99;
    ASSERT_EQ(lettrino::GetRevisionStartCp(m, c.cp, &start), NO_ERROR);
    ASSERT_EQ(lettrino::GetRevisionEndCp(m, c.cp, &end), NO_ERROR);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  uint32_t out = 0;
  EXPECT_EQ(lettrino::GetRevisionStartCp(m, 61, &out), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(lettrino::GetRevisionEndCp(m, 1, nullptr), generalErrInvalidParameter);
}

TEST(TrackChangeRanges, NextAndPreviousRevisions) {
  MemoryRanges m = Document();
  struct Case {
    uint32_t cp;
    BrmResult nextResult;
    uint32_t next;
    BrmResult previousResult;
    uint32_t previous;
  };
  // A position at the start of a revision finds that revision in both directions, as 10 does.
  // Further inside, the next search moves on to the revision after it, while the previous search
  // returns the start of the one it is in: 47 gives 40, stepping back over the range 45..50 with
  // its different date.
  const Case cases[] = {
      {0, NO_ERROR, 10, wdmErrErrNoRevision, 0},
      {10, NO_ERROR, 10, NO_ERROR, 10},
      // Inside the first of two adjacent revisions: the second's start.
      {15, NO_ERROR, 20, NO_ERROR, 10},
      {25, NO_ERROR, 40, NO_ERROR, 20},
      {35, NO_ERROR, 40, NO_ERROR, 20},
      {47, wdmErrErrNoRevision, 0, NO_ERROR, 40},
      {55, wdmErrErrNoRevision, 0, NO_ERROR, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    uint32_t next = 0, previous = 0;
    EXPECT_EQ(lettrino::GetNextTracked(m, c.cp, &next), c.nextResult);
    if (c.nextResult == NO_ERROR) EXPECT_EQ(next, c.next);
    EXPECT_EQ(lettrino::GetPreviousTracked(m, c.cp, &previous), c.previousResult);
    if (c.previousResult == NO_ERROR) EXPECT_EQ(previous, c.previous);
  }
  uint32_t found = 0;
  EXPECT_EQ(lettrino::FindNextTrackedRange(m, 3, &found), NO_ERROR);
  EXPECT_EQ(found, 4u);
  EXPECT_EQ(lettrino::FindNextTrackedRange(m, 6, &found), wdmErrErrNoRevision);
  EXPECT_EQ(lettrino::FindPreviousTrackedRange(m, 3, &found), NO_ERROR);
  EXPECT_EQ(found, 2u);
  EXPECT_EQ(lettrino::FindPreviousTrackedRange(m, 0, &found), wdmErrErrNoRevision);
  // An index far past the end is accepted: the search starts from the end and, leaving out the
  // closing range at 6, finds 5.
  EXPECT_EQ(lettrino::FindPreviousTrackedRange(m, 1000, &found), NO_ERROR);
  EXPECT_EQ(found, 5u);
  EXPECT_EQ(lettrino::GetNextTracked(m, 1, nullptr), generalErrInvalidParameter);
}

TEST(TrackChangeRanges, TrackedQueriesAndTheRevisionRecord) {
  MemoryRanges m = Document();
  bool tracked = true, has = false;
  EXPECT_EQ(lettrino::IsTrackedRange(m, 0, &tracked), NO_ERROR);
  EXPECT_FALSE(tracked);
  EXPECT_EQ(lettrino::IsTrackedRange(m, 1, &tracked), NO_ERROR);
  EXPECT_TRUE(tracked);
  EXPECT_EQ(lettrino::IsTrackedRange(m, 7, &tracked), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(lettrino::HasTrackedChange(m, &has), NO_ERROR);
  EXPECT_TRUE(has);

  TrackChangeRevision revision{};
  ASSERT_EQ(lettrino::GetTrackedRevision(m, 12, &revision), NO_ERROR);
  EXPECT_EQ(revision.author, 1);
  EXPECT_EQ(revision.start, 10u);
  EXPECT_EQ(revision.length, 10u);
  EXPECT_EQ(revision.when.minute, 3);
  EXPECT_EQ(revision.when.hour, 14);
  EXPECT_EQ(revision.when.day, 25);
  EXPECT_EQ(revision.when.month, 12);
  EXPECT_EQ(revision.when.year, 2026);
  EXPECT_EQ(lettrino::GetTrackedRevision(m, 12, nullptr), generalErrInvalidParameter);

  // Only the closing range tracked (damaged): it is never reported.
  MemoryRanges closing;
  closing.ranges = {{0, 10, -1, 0}, {10, 11, 4, 0}};
  EXPECT_EQ(lettrino::HasTrackedChange(closing, &has), NO_ERROR);
  EXPECT_FALSE(has);
  MemoryRanges empty;
  EXPECT_EQ(lettrino::HasTrackedChange(empty, &has), NO_ERROR);
  EXPECT_FALSE(has);
  uint32_t found = 0;
  // With no ranges there is nothing to start from, so the search must report no revision before it
  // reads an entry.
  EXPECT_EQ(lettrino::FindPreviousTrackedRange(empty, 0, &found), wdmErrErrNoRevision);
}

TEST(TrackChangeRanges, BuildingFromMarkedRuns) {
  struct Step {
    bool start;
    uint32_t cp;
    // Used by start marks; the steps for an end leave it at 0.
    int32_t author;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<TrackChangeRange> expected;
  };
  // In the nested case the depth goes 1, 2, 1, 0, so one range 1..6 is written at the last end,
  // with author 1 of the outer start. In the overlapping case 0..6 is already written, so the run
  // 4..9 adds only 6..9. The empty run writes nothing, not even the untracked text before it.
  const std::vector<Case> cases = {
      {"from 0", {{true, 0, 2}, {false, 5, 0}}, {{0, 5, 2, 0}}},
      {"after untracked text", {{true, 5, 2}, {false, 9, 0}}, {{0, 5, -1, 0}, {5, 9, 2, 0}}},
      {"adjacent runs", {{true, 0, 1}, {false, 4, 0}, {true, 4, 3}, {false, 6, 0}}, {{0, 4, 1, 0}, {4, 6, 3, 0}}},
      {"a gap between runs",
       {{true, 2, 1}, {false, 4, 0}, {true, 7, 1}, {false, 8, 0}},
       {{0, 2, -1, 0}, {2, 4, 1, 0}, {4, 7, -1, 0}, {7, 8, 1, 0}}},
      {"nested marks count once", {{true, 1, 1}, {true, 2, 5}, {false, 3, 0}, {false, 6, 0}}, {{0, 1, -1, 0}, {1, 6, 1, 0}}},
      {"empty run", {{true, 3, 1}, {false, 3, 0}}, {}},
      {"overlapping damaged run keeps its tail", {{true, 0, 1}, {false, 6, 0}, {true, 4, 2}, {false, 9, 0}}, {{0, 6, 1, 0}, {6, 9, 2, 0}}},
      {"an end without a start", {{false, 4, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRanges m;
    DTrackChangeBuilder builder;
    int32_t depth = 0;
    for (const Step& s : c.steps) {
      if (s.start) {
        // HandleStart returns the number of open marks, this one included, and depth follows it
        // here. EXPECT_EQ evaluates its arguments once, so ++depth counts one step.
        EXPECT_EQ(builder.HandleStart(s.cp, s.author, 0), ++depth);
      } else {
        if (depth > 0) --depth;
        ASSERT_EQ(builder.HandleEnd(m, s.cp), NO_ERROR);
      }
    }
    // An ASSERT, because the loop below indexes m.ranges by the expected size.
    ASSERT_EQ(m.ranges.size(), c.expected.size());
    for (size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ(m.ranges[k].first, c.expected[k].first) << k;
      EXPECT_EQ(m.ranges[k].end, c.expected[k].end) << k;
      EXPECT_EQ(m.ranges[k].author, c.expected[k].author) << k;
    }
  }
}

}  // namespace
