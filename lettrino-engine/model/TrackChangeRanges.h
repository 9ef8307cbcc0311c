// The revision searches and the building of the engine's tracked-change plexes, over the ranges a
// plex holds. A tracked-change plex divides the whole document into ranges from CP 0 without gaps,
// each untracked (author index -1) or tracked with an author index and a Word date-time; its last
// range is an untracked one ending one past the document's text, which the searches never report.
// The insertion and deletion plexes answer the model's revision queries through these functions.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

constexpr int32_t kUntrackedAuthor = -1;

struct TrackChangeRange {
  uint32_t first;
  uint32_t end;  // exclusive
  int32_t author;
  uint32_t dateTime;
};

// A Word date-time (bits 0-5 minute, 6-10 hour, 11-15 day, 16-19 month, 20-28 year - 1900), decoded.
struct WordDateTime {
  uint8_t minute;
  uint8_t hour;
  uint8_t day;
  uint8_t month;
  uint16_t year;
};

WordDateTime DecodeWordDateTime(uint32_t packed);

// What the searches and the builder use of a plex.
class ITrackChangeRanges {
 public:
  virtual uint32_t GetRangeCount() = 0;
  // wdmErrEntryIndexOutOfRange for an index at or past the count.
  virtual BrmResult GetRange(uint32_t index, TrackChangeRange* range) = 0;
  // The range holding the CP; wdmErrEntryIndexOutOfRange when none does.
  virtual BrmResult FindRange(uint32_t cp, uint32_t* index) = 0;
  virtual BrmResult AppendRange(const TrackChangeRange& range) = 0;

 protected:
  ~ITrackChangeRanges() = default;
};

// The revision found around a CP.
struct TrackChangeRevision {
  int32_t author;
  uint32_t start;
  uint32_t length;
  WordDateTime when;
};

// Null outs give generalErrInvalidParameter; no tracked range wdmErrErrNoRevision.
BrmResult IsTrackedRange(ITrackChangeRanges& ranges, uint32_t index, bool* tracked);
BrmResult HasTrackedChange(ITrackChangeRanges& ranges, bool* has);
BrmResult FindNextTrackedRange(ITrackChangeRanges& ranges, uint32_t index, uint32_t* found);
BrmResult FindPreviousTrackedRange(ITrackChangeRanges& ranges, uint32_t index, uint32_t* found);
// Bounds of the revision around a CP: the run of adjacent ranges with the same author (dates are
// not compared). The end is the start of the first range of another author, or of the last range.
BrmResult GetRevisionStartCp(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* start);
BrmResult GetRevisionEndCp(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* end);
// The start of the next revision after the CP, or of the one at or before it.
BrmResult GetNextTracked(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* next);
BrmResult GetPreviousTracked(ITrackChangeRanges& ranges, uint32_t cp, uint32_t* previous);
BrmResult GetTrackedRevision(ITrackChangeRanges& ranges, uint32_t cp, TrackChangeRevision* revision);

// Builds a plex from the character runs that carry a revision mark, in CP order: HandleStart at a
// run's start, HandleEnd at its end. Nested marks count; only the outermost appends a range, with an
// untracked range before it over any gap. Empty ranges append nothing.
class DTrackChangeBuilder {
 public:
  // The new nesting count.
  int32_t HandleStart(uint32_t cp, int32_t author, uint32_t dateTime);
  BrmResult HandleEnd(ITrackChangeRanges& ranges, uint32_t cp);

 private:
  int32_t nesting = 0;
  uint32_t pendingStart = 0;
  int32_t pendingAuthor = kUntrackedAuthor;
  uint32_t pendingDateTime = 0;
};

}  // namespace lettrino
