// The first or last positions of bookmarks (kinds 22 and 23) or of comment ranges (42 and 43): a
// point plex at document CPs. A first position's entry links to its last position (ibkl, the index
// in the last-position plex, -1 for none) and carries bkc. Text typed at a bookmark's first CP lies
// inside it, text typed at its last CP outside; comment-range points at the typing position move
// with the text.
//
// Inserts and deletions are logged with their indexes (points often share a CP, and the first and
// last plexes must stay in step through undo and redo); a point that a removal moves is logged as an
// offset change with its old and new CP.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/strings/DSttbf.h"

namespace lettrino {

struct wdBKF {
  int16_t ibkl = 0;
  uint16_t bkc = 0;
};

class DBkmk : public DPointPlex {
 public:
  DBkmk();

  // A final CP before the last point (as some writers leave it when a bookmark lies in a story
  // after the main text) is read as the value CheckData gives, so that the CPs ascend.
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;
  // Kinds 22, 23, 110 and 111; the others are comment ranges.
  bool IsBookmarkKind() const;
  // Bookmark kinds: points at cp stay. Comment-range kinds: points at cp move.
  BrmResult AddText(uint32_t cp, int32_t count) override;
  // Shifts the points after cp (bookmark kinds) or from cp (comment ranges, moving text back).
  BrmResult UndoShift(uint32_t cp, int32_t amount) override;
  // Bookmark kinds tell the views that the bookmarks changed.
  BrmResult InsertAt(uint32_t index, uint32_t cp, const void* entry) override;
  BrmResult DeleteAt(uint32_t index) override;
  // With points present the final CP becomes all text + 2 (bookmarks) or the main text + 2.
  BrmResult CheckData() override;

  // First positions: every link at or above index moves down (removing) or up, logged.
  BrmResult UpdateLimitIndices(uint32_t index, bool removing);
  // Points inside a removal of [a, b] move to a, logged: bookmark kinds those after a, comment
  // ranges all of them. Then the points after b move back by b - a.
  BrmResult RemoveSurroundingText(uint32_t a, uint32_t b);
  // Appends a point at cp (not logged), the final CP kept, or cp for a plex without points.
  BrmResult AppendPoint(uint32_t cp, const void* entry);
  // First positions: appends an end at cp to the last plex (not logged) and links start id to it.
  BrmResult AppendEnd(DBkmk* lastPlex, uint32_t cp, uint32_t id);
  // First positions: removes (not logged) every one still without an end (link -1) with the table
  // entry of its index.
  BrmResult DropOpenStarts(DSttbf* table);
  // The link of first position i, or -1 when it leads outside the last plex of lastCount points.
  int32_t LinkOf(uint32_t i, uint32_t lastCount) const;

 private:
  void MarkBookmarksChanged();
};

}  // namespace lettrino
