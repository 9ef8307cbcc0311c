// The search buffer of find and replace: the editable text of one story read run by run from a
// document position, with the document range each run came from. Replace-all keeps the buffer of a
// match past the replacement, so that the search after it goes on with the text already read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DomainType.h"

namespace lettrino {

struct FindTextBuffer {
  std::u16string text;
  std::vector<DRange> ranges;  // the document range of each run, in buffer order
  DomainType story = kDomainNone;
  uint32_t storyStart = 0;
  uint32_t next = 0;      // the story position the fill goes on from
  uint32_t end = 0;       // the story position the fill stops at
  bool complete = false;  // nothing more to read before end

  // The text after buffer offset matchEnd, which lies at document position documentEnd, kept at its
  // positions after the text before documentEnd grew by delta characters; false (and the buffer is
  // not to be used) when the runs do not account for that text.
  bool KeepAfter(uint32_t matchEnd, uint32_t documentEnd, int64_t delta) {
    if (matchEnd > text.size()) return false;
    text.erase(0, matchEnd);
    std::vector<DRange> kept;
    uint64_t held = 0;
    for (const DRange& range : ranges) {
      if (range.end <= documentEnd) continue;
      const int64_t start = std::max(range.start, documentEnd) + delta;
      const int64_t stop = range.end + delta;
      if (start < 0 || stop > int64_t{UINT32_MAX}) return false;
      kept.push_back(DRange{static_cast<uint32_t>(start), static_cast<uint32_t>(stop)});
      held += static_cast<uint64_t>(stop - start);
    }
    const int64_t movedNext = int64_t{next} + delta, movedEnd = int64_t{end} + delta;
    if (held != text.size() || uint64_t{storyStart} + next < documentEnd || movedNext < 0 || movedEnd < 0)
      return false;
    ranges = std::move(kept);
    next = static_cast<uint32_t>(movedNext);
    end = static_cast<uint32_t>(movedEnd);
    return true;
  }
};

}  // namespace lettrino
