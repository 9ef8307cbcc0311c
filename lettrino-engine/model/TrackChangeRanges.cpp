/*
 * Answers where revisions begin, end and follow one another in an ordered list of ranges, and
 * builds such a list from marked runs. A position query finds the range of its CP with FindRange
 * and then walks to the neighbours by index, because adjacent ranges of one author count as one
 * revision. GetNextTracked, GetPreviousTracked and GetTrackedRevision combine these walks with the
 * index searches. Position outs are written only on success, while the two bool outs become false
 * on a failure. Only the builder keeps state between calls.
 */
#include "lettrino-engine/model/TrackChangeRanges.h"

namespace lettrino {

namespace track_change_ranges {

// The author is written even when the read fails, and may then be the 0 of the empty range, which
// would pass for a tracked author. Callers therefore test the result code first.
BrmResult AuthorAt(ITrackChangeRanges& ranges, uint32_t index, int32_t* author) {
  TrackChangeRange range{};
  BrmResult rc = ranges.GetRange(index, &range);
  *author = range.author;
  return rc;
}

}  // namespace track_change_ranges

using namespace track_change_ranges;

// Fields are cut out without a range check, and bits 29 to 31 are dropped. For example 0x06932B9E
// gives minute 30, hour 14, day 5, month 3 and year 105 + 1900 = 2005.
WordDateTime DecodeWordDateTime(uint32_t packed) {
  WordDateTime when{};
  when.minute = static_cast<uint8_t>(packed & 0x3F);
  when.hour = static_cast<uint8_t>((packed >> 6) & 0x1F);
  when.day = static_cast<uint8_t>((packed >> 11) & 0x1F);
  when.month = static_cast<uint8_t>((packed >> 16) & 0x0F);
  when.year = static_cast<uint16_t>(((packed >> 20) & 0x1FF) + 1900);
  return when;
}

BrmResult IsTrackedRange(ITrackChangeRanges& ranges, uint32_t index, bool* tracked) {
  if (tracked == nullptr) return generalErrInvalidParameter;
  int32_t author = kUntrackedAuthor;
  BrmResult rc = AuthorAt(ranges, index, &author);
  *tracked = rc == NO_ERROR && author >= 0;
  return rc;
}

BrmResult HasTrackedChange(ITrackChangeRanges& ranges, bool* has) {
  if (has == nullptr) return generalErrInvalidParameter;
  uint32_t found = 0;
  BrmResult rc = FindNextTrackedRange(ranges, 0, &found);
  *has = rc == NO_ERROR;
  // Finding no revision is a valid answer here, so that code becomes NO_ERROR with has false;
  // other failures pass through.
  return rc == wdmErrErrNoRevision ? NO_ERROR : rc;
}

BrmResult FindNextTrackedRange(ITrackChangeRanges& ranges, uint32_t index, uint32_t* found) {
  if (found == nullptr) return generalErrInvalidParameter;
  const uint32_t count = ranges.GetRangeCount();
  // The search includes index itself and stops before the last range, the closing untracked one.
  // Testing count first keeps count - 1 from wrapping in an empty plex.
  for (uint32_t k = index; count > 0 && k < count - 1; ++k) {
    int32_t author = kUntrackedAuthor;
    BrmResult rc = AuthorAt(ranges, k, &author);
    if (rc != NO_ERROR) return rc;
    if (author >= 0) {
      *found = k;
      return NO_ERROR;
    }
  }
  return wdmErrErrNoRevision;
}

BrmResult FindPreviousTrackedRange(ITrackChangeRanges& ranges, uint32_t index, uint32_t* found) {
  if (found == nullptr) return generalErrInvalidParameter;
  const uint32_t count = ranges.GetRangeCount();
  if (count == 0) return wdmErrErrNoRevision;
  // k starts one above the first range to test, since the condition lowers it before the body
  // runs: index 2 tests 2, 1, 0. An index past the end starts at the last range.
  for (uint32_t k = index < count ? index + 1 : count; k-- > 0;) {
    int32_t author = kUntrackedAuthor;
    BrmResult rc = AuthorAt(ranges, k, &author);
    if (rc != NO_ERROR) return rc;
    if (author >= 0) {
      *found = k;
      return NO_ERROR;
    }
  }
  return wdmErrErrNoRevision;
}

// With ranges 0-5 untracked, 5-8 and 8-12 of author 1 and 12-20 untracked, CP 9 lies in the second
// range of author 1; the walk back stops at the untracked one and gives 5. GetRevisionEndCp gives
// 12 for the same CP.
BrmResult GetRevisionStartCp(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* start) {
  if (start == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  BrmResult rc = ranges.FindRange(cp, &index);
  TrackChangeRange range{};
  if (rc == NO_ERROR) rc = ranges.GetRange(index, &range);
  if (rc != NO_ERROR) return rc;
  const int32_t author = range.author;
  while (index > 0) {
    TrackChangeRange before{};
    rc = ranges.GetRange(index - 1, &before);
    if (rc != NO_ERROR) return rc;
    if (before.author != author) break;
    range = before;
    --index;
  }
  *start = range.first;
  return NO_ERROR;
}

BrmResult GetRevisionEndCp(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* end) {
  if (end == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  BrmResult rc = ranges.FindRange(cp, &index);
  TrackChangeRange range{};
  if (rc == NO_ERROR) rc = ranges.GetRange(index, &range);
  if (rc != NO_ERROR) return rc;
  const int32_t author = range.author;
  // FindRange has succeeded, so there is at least one range and the subtraction cannot wrap.
  const uint32_t last = ranges.GetRangeCount() - 1;
  while (index < last) {
    ++index;
    rc = ranges.GetRange(index, &range);
    if (rc != NO_ERROR) return rc;
    if (range.author != author) break;
  }
  *end = range.first;
  return NO_ERROR;
}

BrmResult GetNextTracked(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* next) {
  if (next == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  BrmResult rc = ranges.FindRange(cp, &index);
  bool tracked = false;
  if (rc == NO_ERROR) rc = IsTrackedRange(ranges, index, &tracked);
  if (rc != NO_ERROR) return rc;
  if (tracked) {
    uint32_t start = 0, end = 0;
    rc = GetRevisionStartCp(ranges, cp, &start);
    // A CP exactly at the start of a revision gets that revision itself.
    if (rc == NO_ERROR && start >= cp) {
      *next = start;
      return NO_ERROR;
    }
    // From inside a revision, index moves to the range that begins at its end. If that one is
    // untracked, the search below can start behind it.
    if (rc == NO_ERROR) rc = GetRevisionEndCp(ranges, cp, &end);
    if (rc == NO_ERROR) rc = ranges.FindRange(end, &index);
    if (rc == NO_ERROR) rc = IsTrackedRange(ranges, index, &tracked);
    if (rc != NO_ERROR) return rc;
    // Another author's revision follows directly.
    if (tracked && index + 1 < ranges.GetRangeCount()) {
      *next = end;
      return NO_ERROR;
    }
  }
  uint32_t found = 0;
  rc = FindNextTrackedRange(ranges, index + 1, &found);
  TrackChangeRange range{};
  if (rc == NO_ERROR) rc = ranges.GetRange(found, &range);
  if (rc == NO_ERROR) *next = range.first;
  return rc;
}

BrmResult GetPreviousTracked(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* previous) {
  if (previous == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  BrmResult rc = ranges.FindRange(cp, &index);
  bool tracked = false;
  if (rc == NO_ERROR) rc = IsTrackedRange(ranges, index, &tracked);
  if (rc != NO_ERROR) return rc;
  // A CP inside a revision yields that revision's own start. Otherwise the nearest tracked range
  // before it supplies a CP, from which GetRevisionStartCp still has to walk back over ranges of
  // the same author.
  uint32_t inside = cp;
  if (!tracked) {
    if (index == 0) return wdmErrErrNoRevision;
    uint32_t found = 0;
    TrackChangeRange range{};
    rc = FindPreviousTrackedRange(ranges, index - 1, &found);
    if (rc == NO_ERROR) rc = ranges.GetRange(found, &range);
    if (rc != NO_ERROR) return rc;
    inside = range.first;
  }
  return GetRevisionStartCp(ranges, inside, previous);
}

BrmResult GetTrackedRevision(ITrackChangeRanges& ranges, uint32_t cp, TrackChangeRevision* revision) {
  if (revision == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0, start = 0, end = 0;
  TrackChangeRange range{};
  BrmResult rc = ranges.FindRange(cp, &index);
  if (rc == NO_ERROR) rc = ranges.GetRange(index, &range);
  if (rc == NO_ERROR) rc = GetRevisionStartCp(ranges, cp, &start);
  if (rc == NO_ERROR) rc = GetRevisionEndCp(ranges, cp, &end);
  if (rc != NO_ERROR) return rc;
  revision->author = range.author;
  revision->start = start;
  revision->length = end >= start ? end - start : 0;
  revision->when = DecodeWordDateTime(range.dateTime);
  return NO_ERROR;
}

// Only the outermost mark sets the pending values; the author and date of nested marks are
// ignored.
int32_t DTrackChangeBuilder::HandleStart(uint32_t cp, int32_t author, uint32_t dateTime) {
  if (nesting++ == 0) {
    pendingStart = cp;
    pendingAuthor = author;
    pendingDateTime = dateTime;
  }
  return nesting;
}

// The zero test comes before the decrement, so a stray end cannot make the count negative. The
// closing untracked range that the searches rely on is not appended here.
BrmResult DTrackChangeBuilder::HandleEnd(ITrackChangeRanges& ranges, uint32_t cp) {
  // An end without a start closes nothing.
  if (nesting == 0 || --nesting != 0 || pendingStart >= cp) return NO_ERROR;
  const uint32_t count = ranges.GetRangeCount();
  uint32_t lastEnd = 0;
  if (count > 0) {
    TrackChangeRange last{};
    BrmResult rc = ranges.GetRange(count - 1, &last);
    if (rc != NO_ERROR) return rc;
    lastEnd = last.end;
  }
  // Ranges cover the document without gaps or overlaps: runs that overlap a range already built
  // (damaged marks) keep only their part after it.
  const uint32_t start = pendingStart > lastEnd ? pendingStart : lastEnd;
  if (start >= cp) return NO_ERROR;
  // With the last range ending at 10, a run 15-20 appends 10-15 untracked and then 15-20; a run
  // 8-20 appends just 10-20.
  if (lastEnd < start) {
    BrmResult rc = ranges.AppendRange(TrackChangeRange{lastEnd, start, kUntrackedAuthor, 0});
    if (rc != NO_ERROR) return rc;
  }
  return ranges.AppendRange(TrackChangeRange{start, cp, pendingAuthor, pendingDateTime});
}

}  // namespace lettrino
