// The table queries of story positions: the story is made current, the position mapped into the
// document, the format model's row or cell asked, and its range mapped back into the story.
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"

namespace lettrino {

BrmResult DWordModelBase::GetRowFormat(DomainType story, unsigned cp, unsigned depth, unsigned* start,
                                       unsigned* end, wdSmallTAP* tap) {
  unsigned documentCp = 0, first = 0, last = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetRowFormat(documentCp, depth, &first, &last, tap);
  if (rc != NO_ERROR) return rc;
  ToStoryRange(story, &first, &last);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DWordModelBase::GetCellRange(DomainType story, unsigned cp, unsigned depth, unsigned* start,
                                       unsigned* end) {
  unsigned documentCp = 0, first = 0, last = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetCellRange(documentCp, depth, &first, &last);
  if (rc != NO_ERROR) return rc;
  ToStoryRange(story, &first, &last);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

// Counts the cells before the one holding cp back to the row's start; each step must move back.
BrmResult DWordModelBase::GetCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned* index) {
  if (index == nullptr) return generalErrNULLPointer;
  unsigned documentCp = 0, rowStart = 0, cellStart = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetRowFormat(documentCp, depth, &rowStart, nullptr, nullptr);
  if (rc == NO_ERROR) rc = GetCellRange(documentCp, depth, &cellStart, nullptr);
  unsigned count = 0;
  while (rc == NO_ERROR && cellStart > rowStart) {
    unsigned previous = 0;
    rc = GetCellRange(cellStart - 1, depth, &previous, nullptr);
    if (rc == NO_ERROR && previous >= cellStart) rc = wdmErrBadTableDefinition;
    cellStart = previous;
    ++count;
  }
  if (rc != NO_ERROR) return rc;
  if (cellStart != rowStart) return wdmErrBadTableDefinition;
  *index = count;
  return NO_ERROR;
}

// Cell n (from 0) of the row at cp; a row with fewer cells gives wdmErrEntryIndexOutOfRange.
BrmResult DWordModelBase::GetCellRangeFromCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned index,
                                                    unsigned* start, unsigned* end) {
  unsigned documentCp = 0, rowStart = 0, rowEnd = 0, first = 0, last = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetRowFormat(documentCp, depth, &rowStart, &rowEnd, nullptr);
  if (rc == NO_ERROR) rc = GetCellRange(rowStart, depth, &first, &last);
  for (unsigned n = 0; rc == NO_ERROR && n < index; ++n) {
    // The row's own mark is no cell.
    if (last + 1 >= rowEnd) return wdmErrEntryIndexOutOfRange;
    unsigned next = 0;
    rc = GetCellRange(last, depth, &first, &next);
    if (rc == NO_ERROR && next <= last) rc = wdmErrBadTableDefinition;
    last = next;
  }
  if (rc != NO_ERROR) return rc;
  if (last > rowEnd) return wdmErrBadTableDefinition;
  ToStoryRange(story, &first, &last);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

}  // namespace lettrino
