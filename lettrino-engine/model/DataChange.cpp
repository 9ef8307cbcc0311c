/*
 * Widens one change record to cover another and gives records a sort order. Union works field by
 * field on the receiving record: starts take the lower value, ends the higher, deltas add up and
 * flags accumulate, and only then are story and text box compared.
 */
#include "lettrino-engine/model/DataChange.h"

namespace lettrino {

namespace data_change {

uint32_t Lower(uint32_t a, uint32_t b) { return a < b ? a : b; }
uint32_t Higher(uint32_t a, uint32_t b) { return a > b ? a : b; }

// An unset bound takes the other's; two set bounds keep the one that widens.
uint32_t WidenBound(uint32_t mine, uint32_t theirs, bool lower) {
  if (mine == kPositionNotSet) return theirs;
  if (theirs == kPositionNotSet) return mine;
  return lower ? Lower(mine, theirs) : Higher(mine, theirs);
}

// Comparing instead of subtracting keeps the sign right for unsigned values far apart.
int CompareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace data_change

BrmResult DataChange::Union(const DataChange& other) {
  using data_change::Higher;
  using data_change::Lower;
  preStart = Lower(preStart, other.preStart);
  postStart = Lower(postStart, other.postStart);
  preEnd = Higher(preEnd, other.preEnd);
  postEnd = Higher(postEnd, other.postEnd);
  delta = AddDelta(delta, other.delta);
  flags |= other.flags;
  // Depths 2 to 3 widened by 1 to 2 give 1 to 3.
  lowestDepth = data_change::WidenBound(lowestDepth, other.lowestDepth, true);
  highestDepth = data_change::WidenBound(highestDepth, other.highestDepth, false);
  undoSpan = 0;
  return story == other.story && textboxId == other.textboxId ? NO_ERROR : wpViewErrInvalidParam;
}

int DDataChangeCompare(DataChange* const& a, DataChange* const& b) {
  const int pre = data_change::CompareUnsigned(a->preStart, b->preStart);
  return pre != 0 ? pre : data_change::CompareUnsigned(a->postStart, b->postStart);
}

}  // namespace lettrino
