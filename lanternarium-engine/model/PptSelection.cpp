/*
 * Marks, checks and compares text selections one field at a time. Start and end are not put in
 * order, so a backward selection is valid but differs from the same range taken forwards.
 */
#include "lanternarium-engine/model/PptSelection.h"

namespace lanternarium {

namespace {

// One marked field is enough to spoil the place.
bool IsValidOffset(const PptOffset& place) {
  return place.slide != kInvalidSelectionIndex && place.block != kInvalidSelectionIndex &&
         place.offset != kInvalidSelectionOffset;
}

bool IsSameOffset(const PptOffset& a, const PptOffset& b) {
  return a.slide == b.slide && a.block == b.block && a.offset == b.offset;
}

}  // namespace

PptSelection* InvalidateSelection(PptSelection* selection) {
  if (selection == nullptr) return nullptr;
  selection->start = PptOffset{kInvalidSelectionIndex, kInvalidSelectionIndex, kInvalidSelectionOffset};
  selection->end = selection->start;
  return selection;
}

bool IsValidSelection(const PptSelection* selection) {
  return selection != nullptr && IsValidOffset(selection->start) && IsValidOffset(selection->end);
}

bool IsSelectionEqual(const PptSelection& a, const PptSelection& b) {
  return IsSameOffset(a.start, b.start) && IsSameOffset(a.end, b.end);
}

// An invalidated selection passes too, as both its ends hold the same markers, so check validity
// separately.
bool IsSelectionInsertionPoint(const PptSelection& selection) {
  return IsSameOffset(selection.start, selection.end);
}

}  // namespace lanternarium
